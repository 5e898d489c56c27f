#pragma once
// The framework's private parts that code outside its folder measures: the
// benchmarks include no private header themselves, they reach one through
// the tests' peers, as they reach the other layers' (tests/rbgl/RBGLTestPeers.h).

#include "framework/gl/FrameScale_p.h"
