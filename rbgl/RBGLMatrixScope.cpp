/*
 * Pushes and pops the stack of whichever GL matrix mode is current.
 */
#include "rbgl/RBGLMatrixScope.h"

#include <GL/gl.h>

namespace RBGL {

RBGLMatrixScope::RBGLMatrixScope() { glPushMatrix(); }

RBGLMatrixScope::~RBGLMatrixScope() { glPopMatrix(); }

}  // namespace RBGL
