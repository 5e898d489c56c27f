# The content test, relative to tests/game/. It reads the content where the
# build lays it out beside the executable, so the test binary waits for it.
list(APPEND GAME_TEST_SOURCES
  assets/ContentTest.cpp
)
set_property(SOURCE assets/ContentTest.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "VELTANE_BUILT_RESOURCES=\"${VELTANE_BUILT_RESOURCES}\"")

function(veltane_content_test_waits)
  if(TARGET test_game AND TARGET veltane_content)
    add_dependencies(test_game veltane_content)
  endif()
endfunction()
# The test binary is made after every list is read.
cmake_language(DEFER CALL veltane_content_test_waits)
