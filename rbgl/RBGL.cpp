/*
 * Defines the drawing library's module state and its small helpers for masks, texture sizes and
 * colours. The current context and graphics are weak references, so this state keeps neither
 * alive, and they are reset together.
 */
#include "rbgl/RBGL.h"
#include "rbgl/RBGL_p.h"

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"

#include <algorithm>

namespace RBGL {

fw::WeakRef<RBGLContext> private_current_context;
fw::WeakRef<RBGLGraphics> private_current_graphics;
fw::Ref<fw::Dictionary> private_current_text_cache;
std::unordered_map<uint64_t, std::vector<uint32_t>> private_deleted_textures_by_context;
std::unordered_set<uint64_t> private_live_contexts;
fw::Ref<fw::Dictionary> private_fonts;

// True as soon as one mask pixel within the area common to picture and mask is not zero; an
// all-zero mask counts as none.
bool private_has_mask(const fw::Ref<fw::Picture>& picture) {
  if (picture.IsNil() || picture->Depth() < 32) return false;
  fw::Ref<fw::Picture> mask = picture->Mask(false);
  if (mask.IsNil()) return false;
  const int w = std::min(picture->Width(), mask->Width());
  const int h = std::min(picture->Height(), mask->Height());
  const int bpp = mask->BytesPerPixel();
  for (int y = h - 1; y >= 0; --y) {
    const uint8_t* row = mask->ScanLine(y);
    for (int x = w - 1; x >= 0; --x) {
      const uint8_t* p = row + x * bpp;
      // An 8-bit mask (read from a file) has one grey byte a pixel.
      if (bpp < 3 ? p[0] : (p[0] | p[1] | p[2])) return true;
    }
  }
  return false;
}

uint32_t private_round_to_power_of_two(uint32_t value) noexcept {
  if (value == 0 || (value & (value - 1)) == 0) return value;
  // The next power, 2^32, does not fit: without this exit p would wrap to 0 and the loop never
  // end. Otherwise 300 gives 512.
  if (value > 0x80000000u) return 0;
  uint32_t p = 1;
  while (p < value) p <<= 1;
  return p;
}

void private_forget_current() noexcept {
  private_current_context.Reset();
  private_current_graphics.Reset();
}

RBGLColor RGBA(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  return RBGLColor(red, green, blue, alpha);
}

}  // namespace RBGL
