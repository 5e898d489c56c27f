# Sources of game/screens, relative to game/.
list(APPEND GAME_SOURCES
)
