// An example the layering check must refuse: a relative way up inside the
// game.
#include "../play/GameSurface.h"
