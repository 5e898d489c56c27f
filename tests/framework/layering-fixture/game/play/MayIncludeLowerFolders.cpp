// Allowed: the top folder of the game includes its own folder and those
// below, from the root or relatively.
#include "GameSurface.h"
#include "game/content/Error.h"
#include "../content/Error.h"
