# Sources of game/content, relative to game/.
list(APPEND GAME_SOURCES
  content/Boss.cpp content/Boss.h
  content/ContentScript.cpp content/ContentScript.h
  content/EndText.cpp content/EndText.h
  content/Error.cpp content/Error.h
  content/Images.cpp content/Images.h content/Images_p.h
  content/Level.cpp content/Level.h
  content/Levels.cpp content/Levels.h content/Levels_p.h
  content/NameTable.cpp content/NameTable.h
  content/Numbers.h
  content/Powerup.cpp content/Powerup.h
  content/Powerups.cpp content/Powerups.h content/Powerups_p.h
  content/Projectile.cpp content/Projectile.h
  content/QV_SoundManager.cpp content/QV_SoundManager.h
  content/Sequence.cpp content/Sequence.h
  content/SoundBank.cpp content/SoundBank.h
  content/StartText.cpp content/StartText.h
  content/Veltane.cpp content/Veltane.h content/Veltane_p.h
  content/Weapon.cpp content/Weapon.h
  content/Weapons.cpp content/Weapons.h content/Weapons_p.h
)
