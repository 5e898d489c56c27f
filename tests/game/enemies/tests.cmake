# Tests of game/enemies, relative to tests/game/.
list(APPEND GAME_TEST_SOURCES
  enemies/BugDamageTest.cpp
  enemies/BugFactoryTest.cpp
  enemies/BugHoverTest.cpp
  enemies/BugMovementTest.cpp
  enemies/BugTest.cpp
  enemies/BugsTest.cpp
  enemies/EffectsTest.cpp
)
