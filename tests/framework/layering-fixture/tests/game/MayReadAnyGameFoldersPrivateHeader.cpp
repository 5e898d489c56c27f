// Allowed: the game's tests read the private headers of any of its folders.
#include "game/combat/Levels_p.h"
