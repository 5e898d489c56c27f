// An example the layering check must refuse: the framework's private
// headers are for the framework alone.
#include "framework/graphics/Picture_p.h"
