// An example the layering check must refuse: a file of the framework in no
// folder of its order.
#include "framework/base/Ref.h"
