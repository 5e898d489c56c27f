# Tests of game/screens, relative to tests/game/.
list(APPEND GAME_TEST_SOURCES
  screens/ScoreTest.cpp
  screens/ScreensFixture.h
)
