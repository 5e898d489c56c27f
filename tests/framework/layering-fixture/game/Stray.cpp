// An example the layering check must refuse: a file of the game in no
// folder of its order.
#include "game/content/Error.h"
