// An example the layering check must refuse: a layer including one above it.
#include "core/XMLData.h"
