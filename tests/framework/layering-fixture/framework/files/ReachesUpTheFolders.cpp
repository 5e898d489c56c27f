// An example the layering check must refuse: a folder of the framework
// including a folder above it in the framework's order.
#include "framework/graphics/Picture.h"
