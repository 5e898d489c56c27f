# Tests of game/content, relative to tests/game/.
list(APPEND GAME_TEST_SOURCES
  content/ErrorTest.cpp
  content/PlayScreenContentTest.cpp
  content/ResourcesTest.cpp
  content/SequenceTest.cpp
  content/SoundBankTest.cpp
  content/SoundManagerTest.cpp
  content/StartTextTest.cpp
)
