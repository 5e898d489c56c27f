# Tests of game/content, relative to tests/game/.
list(APPEND GAME_TEST_SOURCES
  content/BossTest.cpp
  content/ErrorTest.cpp
  content/LevelsTest.cpp
  content/PowerupTest.cpp
  content/PlayScreenContentTest.cpp
  content/PowerupsTest.cpp
  content/ProjectileTest.cpp
  content/ResourcesTest.cpp
  content/SequenceTest.cpp
  content/SoundBankTest.cpp
  content/SoundManagerTest.cpp
  content/StartTextTest.cpp
  content/WeaponTest.cpp
  content/WeaponsTest.cpp
)
