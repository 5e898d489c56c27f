# Tests of game/enemies, relative to tests/game/.
list(APPEND GAME_TEST_SOURCES
)
