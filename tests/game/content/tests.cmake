# Tests of game/content, relative to tests/game/.
list(APPEND GAME_TEST_SOURCES
)
