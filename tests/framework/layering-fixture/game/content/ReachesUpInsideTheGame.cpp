// An example the layering check must refuse: a folder of the game
// including a folder above it in the game's order.
#include "game/play/GameScreen.h"
