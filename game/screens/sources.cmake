# Sources of game/screens, relative to game/.
list(APPEND GAME_SOURCES
  screens/Arm.cpp screens/Arm.h
  screens/Base64_p.h
  screens/Button.cpp screens/Button.h
  screens/Cursor.cpp screens/Cursor.h
  screens/GameHost.h
  screens/Pointer.cpp screens/Pointer.h
  screens/ScreenImage.cpp screens/ScreenImage.h
  screens/Scores.cpp screens/Scores.h
  screens/VeltaneScreen.cpp screens/VeltaneScreen.h
)
