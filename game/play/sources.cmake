# Sources of game/play, relative to game/.
list(APPEND GAME_SOURCES
  play/GameScreen.cpp play/GameScreen.h
  play/HUD.cpp play/HUD.h play/HUD_p.h
  play/ModalHold.cpp play/ModalHold.h
)
