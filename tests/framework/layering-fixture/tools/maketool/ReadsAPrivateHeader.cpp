// An example the check must refuse: a tool reading a layer's private header;
// and one it must let by: the tool's own.
#include "rbgl/RBGL_p.h"
#include "Own_p.h"
