// An example the check must refuse: a benchmark reading a private header
// itself; and one it must let by: the tests' peers.
#include "rbgl/RBGL_p.h"
#include "tests/rbgl/RBGLTestPeers.h"
