# Sources of game/play, relative to game/.
list(APPEND GAME_SOURCES
)
