# Sources of game/enemies, relative to game/.
list(APPEND GAME_SOURCES
)
