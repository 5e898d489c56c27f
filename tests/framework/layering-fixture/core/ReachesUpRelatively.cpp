// An example the layering check must refuse: a relative way up.
#include "../ui/Window.h"
