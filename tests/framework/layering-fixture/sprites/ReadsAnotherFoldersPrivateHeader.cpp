// An example the layering check must refuse: a private header of a folder
// below, included from outside that folder.
#include "rbgl/RBGL_p.h"
