// An example the layering check must refuse: inside the game, a private
// header is its folder's too.
#include "game/combat/Levels_p.h"
