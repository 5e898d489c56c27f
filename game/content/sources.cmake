# Sources of game/content, relative to game/.
list(APPEND GAME_SOURCES
  content/ContentScript.cpp content/ContentScript.h
  content/EndText.cpp content/EndText.h
  content/Error.cpp content/Error.h
  content/GameHost.h
  content/Images.cpp content/Images.h content/Images_p.h
  content/NameTable.cpp content/NameTable.h
  content/Numbers.h
  content/QV_SoundManager.cpp content/QV_SoundManager.h
  content/Sequence.cpp content/Sequence.h
  content/SoundBank.cpp content/SoundBank.h
  content/StartText.cpp content/StartText.h
  content/Veltane.cpp content/Veltane.h content/Veltane_p.h
)
