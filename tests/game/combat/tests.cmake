# Tests of game/combat, relative to tests/game/.
list(APPEND GAME_TEST_SOURCES
  combat/BossTest.cpp
  combat/CursorTest.cpp
  combat/LevelsTest.cpp
  combat/PowerupTest.cpp
  combat/PowerupsTest.cpp
  combat/ProjectileTest.cpp
  combat/WeaponTest.cpp
  combat/WeaponsTest.cpp
)
