# Tests of game/play, relative to tests/game/.
list(APPEND GAME_TEST_SOURCES
)
