# Tests of game/play, relative to tests/game/.
list(APPEND GAME_TEST_SOURCES
  play/ContentInPlayTest.cpp
  play/GameScreenAwardsTest.cpp
  play/GameScreenCourseTest.cpp
  play/GameScreenFrameTest.cpp
  play/GameScreenKeysTest.cpp
  play/GameScreenOverlayTest.cpp
  play/HUDTest.cpp
  play/PlayFixture.h
  play/GameSurfaceTest.cpp
  play/PlayMenuActionsTest.cpp
  play/ScreensCatalogueTest.cpp
)
