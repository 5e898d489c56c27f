# Tests of game/screens, relative to tests/game/.
list(APPEND GAME_TEST_SOURCES
  screens/ScoreTest.cpp
  screens/ScoresTest.cpp
  screens/ScreenImageTest.cpp
  screens/ScreensCatalogueTest.cpp
  screens/CursorTest.cpp
  screens/VeltaneScreenTest.cpp
  screens/ScreensFixture.h
)
