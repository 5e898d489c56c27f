#pragma once
// An example the check must refuse: the shared test code is no layer's tests.
#include "rbgl/RBGL_p.h"
