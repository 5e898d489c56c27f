# Sources of game/play, relative to game/.
list(APPEND GAME_SOURCES
  play/Arm.cpp play/Arm.h
  play/GameScreen.cpp play/GameScreen.h
  play/GameSurface.cpp play/GameSurface.h
  play/HUD.cpp play/HUD.h play/HUD_p.h
  play/ModalHold.cpp play/ModalHold.h
  play/Screens.cpp play/Screens.h play/Screens_p.h
)
