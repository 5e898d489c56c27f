/*
 * Static forwarders that let tests reach library members closed to outside code, passing arguments
 * through and handing results back unchanged. Most take the object under test as their first
 * argument, while those for static members need no object. The peers hold no state of their own.
 * The scope class at the end is different: it writes the library's module-wide current text cache,
 * so text drawn through a graphics object while it lives has a cache to land in.
 */
#pragma once
// The tests' way to the drawing library's own members (those named
// private_...): each class names its peer a friend, and the peer forwards,
// so the members stay out of the classes' public interface.

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLCanvas.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLFont.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLMatrix.h"
#include "rbgl/RBGLPicture.h"
#include "rbgl/RBGLText.h"
#include "rbgl/RBGLView.h"

#include "framework/base/Dictionary.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace RBGL {

struct RBGLCanvasTestPeer {
  [[nodiscard]] static fw::Ref<RBGLContext> private_context(const RBGLCanvas& canvas) {
    return canvas.private_context();
  }
  [[nodiscard]] static bool private_refreshing(const RBGLCanvas& canvas) { return canvas.private_refreshing(); }
  [[nodiscard]] static bool private_refresh_queued(const RBGLCanvas& canvas) {
    return canvas.private_refresh_queued();
  }
};

struct RBGLViewTestPeer {
  [[nodiscard]] static bool private_is_main_view(const RBGLView& view) { return view.private_is_main_view(); }
  [[nodiscard]] static fw::Ref<fw::Dictionary> private_text_cache(const RBGLView& view) {
    return view.private_text_cache();
  }
  // Static and given the dictionary by reference, so a test can age a cache it built by hand,
  // without a view or a drawn frame; the cache is changed in place.
  static void private_sweep_cache(fw::Dictionary& cache) { RBGLView::private_sweep_cache(cache); }
};

struct RBGLFontTestPeer {
  [[nodiscard]] static bool private_bold(const RBGLFont& font) { return font.private_bold(); }
  [[nodiscard]] static bool private_italic(const RBGLFont& font) { return font.private_italic(); }
  [[nodiscard]] static bool private_underlined(const RBGLFont& font) { return font.private_underlined(); }
  [[nodiscard]] static bool private_condensed(const RBGLFont& font) { return font.private_condensed(); }
  [[nodiscard]] static fw::Ref<RBGLPicture> private_image(const RBGLFont& font) { return font.private_image(); }
  // The font is taken non-const here, unlike in the peers above, which only read it.
  [[nodiscard]] static private_glyph private_lookup_char(RBGLFont& font, int64_t code) {
    return font.private_lookup_char(code);
  }
};

struct RBGLGraphicsTestPeer {
  static void private_draw_picture(RBGLGraphics& g, const fw::Ref<RBGLPicture>& picture, double x, double y,
                                   const private_draw_options& options) {
    g.private_draw_picture(picture, x, y, options);
  }
  [[nodiscard]] static private_draw_options private_read_picture_options(const std::vector<fw::Variant>& options) {
    return RBGLGraphics::private_read_picture_options(options);
  }
  [[nodiscard]] static std::string private_text_cache_key(RBGLGraphics& g, const std::string& text) {
    return g.private_text_cache_key(text);
  }
  [[nodiscard]] static fw::Ref<RBGLText> private_text(RBGLGraphics& g) { return g.private_text(); }
  // Returns a reference to the library's own array and not a copy, so what a test sees through it
  // can change as the library changes its icons.
  [[nodiscard]] static const std::array<fw::Ref<RBGLPicture>, 3>& private_icons() noexcept {
    return RBGLGraphics::private_icons();
  }
};

struct RBGLPictureTestPeer {
  [[nodiscard]] static fw::Ref<fw::Picture> private_sanitise_picture(const fw::Ref<fw::Picture>& picture,
                                                                     bool stretch) {
    return RBGLPicture::private_sanitise_picture(picture, stretch);
  }
  [[nodiscard]] static fw::Ref<fw::Picture> private_clone_picture(const fw::Ref<fw::Picture>& picture) {
    return RBGLPicture::private_clone_picture(picture);
  }
  // How many contexts hold a copy of the picture to draw it pixel for pixel.
  [[nodiscard]] static std::size_t private_copies(const RBGLPicture& picture) {
    // Reads the field itself instead of calling a member, so renaming the map or changing its
    // layout breaks this line.
    return picture.copies_by_context_->by_context.size();
  }
  [[nodiscard]] static bool private_keeps_data(const RBGLPicture& picture) { return picture.private_keeps_data(); }
};

struct RBGLTextTestPeer {
  // Nil means that no bitmap font goes by the text's font name and the platform's renderer is
  // used.
  [[nodiscard]] static fw::Ref<RBGLFont> private_font(const RBGLText& text) { return text.private_font(); }
  // Renders the picture if there is none yet, which is why the text is non-const; a second call
  // returns the same object until a setting changes.
  [[nodiscard]] static fw::Ref<RBGLPicture> private_get_picture(RBGLText& text) { return text.private_get_picture(); }
  // Only reports the picture held now, nil before the first rendering or after a change, so a test
  // can check for it without causing it.
  [[nodiscard]] static fw::Ref<RBGLPicture> private_picture(const RBGLText& text) { return text.private_picture(); }
};

struct RBGLMatrixTestPeer {
  [[nodiscard]] static double private_determinant_3x3(const RBGLMatrix& m, int64_t row, int64_t column) {
    return m.private_determinant_3x3(row, column);
  }
};

// Lends drawing a text cache for the length of the scope, as a view's paint
// does, for text drawn outside any view (the library's own module state).
class TextCacheTestScope final {
 public:
  // Puts a new, empty cache in place of whatever was current. Scopes do not nest: the destructor
  // leaves no cache at all instead of bringing an earlier one back.
  TextCacheTestScope() { private_current_text_cache = fw::New<fw::Dictionary>(); }
  ~TextCacheTestScope() { private_current_text_cache.Reset(); }
  // A copy would reset the shared cache when it died, while the first scope was still in use.
  TextCacheTestScope(const TextCacheTestScope&) = delete;
  TextCacheTestScope& operator=(const TextCacheTestScope&) = delete;
};

}  // namespace RBGL
