# Sources of game/content, relative to game/.
list(APPEND GAME_SOURCES
)
