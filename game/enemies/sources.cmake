# Sources of game/enemies, relative to game/.
list(APPEND GAME_SOURCES
  enemies/Bug.cpp
  enemies/BugFactory.cpp
  enemies/BugHover.cpp
  enemies/Bugs.cpp
  enemies/BugSequences.cpp
  enemies/Smear.cpp
  enemies/Smoke.cpp
  enemies/Splat.cpp
)
