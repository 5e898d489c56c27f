/*
 * Reads one picture's place, scale and mirroring from its script node and paints it through the GL
 * matrix. The constructor settles edge-relative positions once; each Draw then asks
 * private_Placement for the origin and axis signs and applies them around the picture call.
 */
#include "game/screens/ScreenImage.h"
#include "game/screens/ScriptPicture_p.h"

#include "game/content/Veltane.h"

#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "core/XMLData.h"

#include "framework/base/Variant.h"

#include <GL/gl.h>

namespace Veltane {

ScreenImage::ScreenImage(const fw::Ref<fw::XmlNode>& node) {
  const XMLData data(node);
  p = private_ScriptPicture(data.GetRawString("@path", ""));
  if (!p) return;
  // Only values below 0 count from the edge, so "-0" stays on the left.
  x = data.GetDouble("@x", 0.0);
  // With x at -10 and a picture 100 wide, the left edge lands 110 before the right border, leaving
  // a gap of 10.
  if (x < 0) x = x + static_cast<double>(WindowWidth) - p->Width();
  y = data.GetDouble("@y", 0.0);
  if (y < 0) y = y + static_cast<double>(WindowHeight) - p->Height();
  scale = data.GetDouble("@scale", 1.0);
  flipx = data.GetBoolean("@flipx", false);
  flipy = data.GetBoolean("@flipy", false);
  Foreground = data.GetBoolean("@foreground", false);
}

ScreenImage::Placement ScreenImage::private_Placement() const {
  Placement placement{x, y, 1.0, 1.0};
  if (!p) return placement;
  // A factor of -1 makes the picture run leftward from its origin, so the origin moves to the far
  // side: at scale 1, x 20 and width 100 give origin 120, and the picture still covers 20 to 120.
  if (flipx) {
    placement.ox = x + p->Width();
    placement.sx = -1.0;
  }
  if (flipy) {
    placement.oy = y + p->Height();
    placement.sy = -1.0;
  }
  return placement;
}

void ScreenImage::Draw(const fw::Ref<RBGL::RBGLGraphics>& g) const {
  if (!p) return;
  const Placement placement = private_Placement();
  const double w = p->Width();
  const double h = p->Height();
  glPushMatrix();
  glTranslatef(static_cast<float>(placement.ox), static_cast<float>(placement.oy), 0.0f);
  glScalef(static_cast<float>(placement.sx), static_cast<float>(placement.sy), 1.0f);
  try {
    g->DrawPicture(RBGL::RBGLPicture::From(p), 0, 0,
                   {fw::Variant(w * scale), fw::Variant(h * scale), fw::Variant(0), fw::Variant(0), fw::Variant(w),
                    fw::Variant(h)});
  } catch (...) {
    // The matrix is popped on failure too; otherwise whatever is drawn next would inherit this
    // picture's shift and mirroring.
    glPopMatrix();
    throw;
  }
  glPopMatrix();
}

}  // namespace Veltane
