# Sources of game/play, relative to game/.
list(APPEND GAME_SOURCES
  play/HUD.cpp play/HUD.h
)
