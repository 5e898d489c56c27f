// The fuzz entries are tests of every loader: no breach.
#include "game/combat/Levels_p.h"
#include "rbgl/RBGL_p.h"
