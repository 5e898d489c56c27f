// Allowed: a layer's tests read its private headers.
#include "rbgl/RBGL_p.h"
