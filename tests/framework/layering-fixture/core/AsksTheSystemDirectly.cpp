// Examples the check must refuse above the framework: the system's own
// headers (the account, the kernel, the allocator); and what it must let
// by: the C++ standard library and its C headers, OpenGL, the compiler's own.
#include <pwd.h>
#include <sys/utsname.h>
#include <malloc.h>

#include <string>
#include <cstdio>
#include <stdio.h>
#include <GL/gl.h>
#include <emmintrin.h>
#include <cxxabi.h>
