# Tests of game/screens, relative to tests/game/.
list(APPEND GAME_TEST_SOURCES
  screens/ScoreTest.cpp
  screens/ScoresTest.cpp
  screens/ScreenImageTest.cpp
  screens/RoundupScreenTest.cpp
  screens/ScreenDrawingTest.cpp
  screens/ScreensCatalogueTest.cpp
  screens/TimelinesTest.cpp
  screens/ButtonTest.cpp
  screens/CursorTest.cpp
  screens/GameSurfaceTest.cpp
  screens/PlayMenuActionsTest.cpp
  screens/ShippedScreensTest.cpp
  screens/VeltaneScreenTest.cpp
  screens/wndNewHighScoreTest.cpp
  screens/ScreensFixture.h
)
set_property(SOURCE screens/ShippedScreensTest.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "VELTANE_SOURCE_RESOURCES=\"${PROJECT_SOURCE_DIR}/resources\"")
