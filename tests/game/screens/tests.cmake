# Tests of game/screens, relative to tests/game/.
list(APPEND GAME_TEST_SOURCES
  screens/ScoreTest.cpp
  screens/ScoresTest.cpp
  screens/ScreenImageTest.cpp
  screens/RoundupScreenTest.cpp
  screens/ScreenDrawingTest.cpp
  screens/TimelinesTest.cpp
  screens/ButtonTest.cpp
  screens/ShippedScreensTest.cpp
  screens/VeltaneScreenTest.cpp
  screens/wndNewHighScoreTest.cpp
  screens/ScreensFixture.h
)
set_property(SOURCE screens/ShippedScreensTest.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "VELTANE_SOURCE_RESOURCES=\"${PROJECT_SOURCE_DIR}/resources\"")

# The new-high-score window's test types into the window through the toolkit.
function(veltane_screens_tests_use_the_toolkit)
  if(TARGET test_game)
    target_link_libraries(test_game PRIVATE Qt6::Widgets)
  endif()
endfunction()
cmake_language(DEFER CALL veltane_screens_tests_use_the_toolkit)
