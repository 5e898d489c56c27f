// An example the layering check must refuse: a relative way up the
// framework's folders.
#include "../graphics/Picture_p.h"
