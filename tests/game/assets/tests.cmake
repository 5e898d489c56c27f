# The content tests, relative to tests/game/. They read the content where the
# build lays it out beside the executable, so the test binary waits for it.
list(APPEND GAME_TEST_SOURCES
  assets/ContentTest.cpp
)
# Through the game's own catalogues, once the game has every one of them.
if(TARGET veltane_game)
  get_target_property(_assets_game_sources veltane_game SOURCES)
  set(_assets_catalogues ON)
  foreach(needed content/Levels.cpp content/Weapons.cpp content/Powerups.cpp enemies/Bugs.cpp
                 screens/Screens.cpp play/HUD.cpp)
    if(NOT needed IN_LIST _assets_game_sources)
      set(_assets_catalogues OFF)
    endif()
  endforeach()
  if(_assets_catalogues)
    list(APPEND GAME_TEST_SOURCES assets/ContentCatalogueTest.cpp)
  endif()
endif()
set_property(SOURCE assets/ContentTest.cpp assets/ContentCatalogueTest.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "VELTANE_BUILT_RESOURCES=\"${VELTANE_BUILT_RESOURCES}\""
  "VELTANE_CONTENT_MANIFEST=\"${VELTANE_CONTENT_MANIFEST}\"")

function(veltane_content_test_waits)
  if(TARGET test_game AND TARGET veltane_content)
    add_dependencies(test_game veltane_content)
  endif()
endfunction()
# The test binary is made after every list is read.
cmake_language(DEFER CALL veltane_content_test_waits)
