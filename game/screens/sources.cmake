# Sources of game/screens, relative to game/.
list(APPEND GAME_SOURCES
  screens/Cursor.cpp screens/Cursor.h
  screens/GameHost.h
  screens/VeltaneScreen.cpp screens/VeltaneScreen.h
)
