# Sources of game/screens, relative to game/.
list(APPEND GAME_SOURCES
  screens/Base64_p.h
  screens/Button.cpp screens/Button.h
  screens/CreditsScreen.cpp screens/CreditsScreen.h
  screens/GameOverScreen.cpp screens/GameOverScreen.h
  screens/HighScoresScreen.cpp screens/HighScoresScreen.h
  screens/LoadingScreen.cpp screens/LoadingScreen.h
  screens/Pointer.cpp screens/Pointer.h
  screens/RoundupScreen.cpp screens/RoundupScreen.h
  screens/Score.cpp screens/Score.h
  screens/Scores.cpp screens/Scores.h screens/Scores_p.h
  screens/ScreenHost.h
  screens/ScreenImage.cpp screens/ScreenImage.h
  screens/ScriptPicture_p.h
  screens/VeltaneScreen.cpp screens/VeltaneScreen.h
  screens/wndNewHighScore.cpp screens/wndNewHighScore.h
)
