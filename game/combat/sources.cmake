# Sources of game/combat, relative to game/.
list(APPEND GAME_SOURCES
  combat/Boss.cpp combat/Boss.h
  combat/CombatHost.h
  combat/Cursor.cpp combat/Cursor.h
  combat/CursorHost.h
  combat/FlyToPoints.h
  combat/Level.cpp combat/Level.h
  combat/Levels.cpp combat/Levels.h combat/Levels_p.h
  combat/Powerup.cpp combat/Powerup.h
  combat/Powerups.cpp combat/Powerups.h combat/Powerups_p.h
  combat/Projectile.cpp combat/Projectile.h
  combat/Weapon.cpp combat/Weapon.h
  combat/Weapons.cpp combat/Weapons.h combat/Weapons_p.h
)
