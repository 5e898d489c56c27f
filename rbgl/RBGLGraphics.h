#pragma once
// The drawing target: one rectangle of one GL context with its own
// coordinates (origin at the rectangle's top left, y downwards, one unit per
// pixel), a fore colour, an opacity, a rectangular pen and text settings.
// Every drawing call binds its target first, so calls on different targets
// may be interleaved freely. Shapes are drawn untextured in the fore colour
// times the opacity; pictures untinted at the opacity unless "Blend" asks
// for the tint; text through the text cache of the view being drawn.
//
// Trailing option lists (std::vector<fw::Variant>) are read as RBGLOptions:
// leading plain values by position, then names and values or Pairs.

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLRecords.h"

#include "framework/base/Ref.h"
#include "framework/graphics/TextRenderer.h"
#include "framework/base/Variant.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace RBGLSprites {
class RBGLSprite;
}  // namespace RBGLSprites

namespace RBGL {

class RBGLContext;
class RBGLPicture;
class RBGLText;
struct private_draw_options;

class RBGLGraphics final : public fw::Object, public std::enable_shared_from_this<RBGLGraphics> {
 public:
  // A target over the whole context, or over the rectangle (x, y, width,
  // height) of it (each cut to its low 32 bits). The new target is bound,
  // so it is the current one. A nil context raises NilObjectException.
  [[nodiscard]] static fw::Ref<RBGLGraphics> Create(const fw::Ref<RBGLContext>& context);
  [[nodiscard]] static fw::Ref<RBGLGraphics> Create(const fw::Ref<RBGLContext>& context, int64_t x,
                                                    int64_t y, int64_t width, int64_t height);
  RBGLGraphics(const RBGLGraphics&) = delete;
  RBGLGraphics& operator=(const RBGLGraphics&) = delete;

  // Makes this target current: its context, scissor box and viewport, the
  // top-left-origin projection, and the fore colour times the opacity.
  // Nothing happens while it already is the current one.
  void Bind();
  // A new target for a sub-rectangle, offset by (x, y) from this one's
  // origin and no larger than this one, with fresh drawing state; it
  // becomes the current one.
  [[nodiscard]] fw::Ref<RBGLGraphics> Clip(int64_t x, int64_t y, int64_t width, int64_t height);
  // Clears the box (cut at the right and bottom edges) to the context's
  // clear colour and depth.
  void ClearRect(int64_t x, int64_t y, int64_t width, int64_t height);
  // The context's Flush.
  void Flush();
  // The context's Handle; 0 without a context.
  [[nodiscard]] uint64_t Handle() const noexcept;

  // Shapes. Outlines use the pen (PenWidth x PenHeight); fills ignore it.
  void DrawLine(double x1, double y1, double x2, double y2);
  void DrawRect(double x, double y, double width, double height);
  void FillRect(double x, double y, double width, double height);
  void DrawOval(double x, double y, double width, double height);
  void FillOval(double x, double y, double width, double height);
  void DrawRoundRect(int64_t x, int64_t y, int64_t width, int64_t height, int64_t arcWidth, int64_t arcHeight);
  void FillRoundRect(int64_t x, int64_t y, int64_t width, int64_t height, int64_t arcWidth, int64_t arcHeight);
  // Points as x, y, x, y, ...; zeroBased False skips element 0. An odd
  // number of coordinates raises OutOfBoundsException after the complete
  // points were drawn.
  void DrawPolygon(const std::vector<double>& points, bool zeroBased);
  void DrawPolygon(const std::vector<int64_t>& points, bool zeroBased);
  void DrawPolygon(const std::vector<float>& points, bool zeroBased);
  void FillPolygon(const std::vector<double>& points, bool zeroBased);
  void FillPolygon(const std::vector<int64_t>& points, bool zeroBased);
  void FillPolygon(const std::vector<float>& points, bool zeroBased);

  // Read-back of a rectangle, top row first; kDefaultSize (-10000) means
  // Width or Height.
  [[nodiscard]] fw::Ref<RBGLPicture> GetPicture(int64_t x, int64_t y, int64_t width, int64_t height);
  [[nodiscard]] RBGLColor Pixel(int64_t x, int64_t y);
  // Writes one pixel; the opacity is not applied.
  void SetPixel(int64_t x, int64_t y, const RBGLColor& colour);

  // Pictures. Options of DrawPicture by position, chosen by their number:
  // 1 "Blend"; 2 "Orientation", "Blend"; 3 "DestWidth", "DestHeight",
  // "Blend"; 4 adds "Orientation" before "Blend"; 5 to 7 "DestWidth",
  // "DestHeight", "SourceX", "SourceY", "SourceWidth", "SourceHeight",
  // "Blend"; 8 or more those six, "Orientation", "Blend". Without Blend the
  // picture shows its own colours at the opacity; with Blend it is tinted
  // by the fore colour. A nil picture raises NilObjectException.
  void DrawPicture(const fw::Ref<RBGLPicture>& picture, double x, double y,
                   const std::vector<fw::Variant>& options = {});
  // Fills the rectangle with repeats; options "OffsetX", "OffsetY", "Blend".
  void TilePicture(const fw::Ref<RBGLPicture>& picture, double x, double y, double width, double height,
                   const std::vector<fw::Variant>& options = {});

  // The system's alert icons, 32 x 32, top left at (x, y); option "Blend".
  void DrawCautionIcon(int64_t x, int64_t y, const std::vector<fw::Variant>& options = {});
  void DrawNoteIcon(int64_t x, int64_t y, const std::vector<fw::Variant>& options = {});
  void DrawStopIcon(int64_t x, int64_t y, const std::vector<fw::Variant>& options = {});

  // Text with the current settings, the left end of its first baseline at
  // (x, y), in the fore colour; options "WrapWidth", "Condense". The block
  // is kept in the current view's text cache; without one (no view is being
  // drawn) NilObjectException.
  void DrawString(const std::string& text, double x, double y, const std::vector<fw::Variant>& options = {});
  [[nodiscard]] double StringWidth(const std::string& text);
  [[nodiscard]] int64_t StringHeight(const std::string& text, int64_t wrapWidth);
  [[nodiscard]] fw::TextDirection StringDirection(const std::string& text);

  // Text settings. A TextFont under which a bitmap font is registered
  // selects that font; any other name is a platform font.
  [[nodiscard]] bool Bold();
  void SetBold(bool value);
  [[nodiscard]] bool Italic();
  void SetItalic(bool value);
  [[nodiscard]] bool Underline();
  void SetUnderline(bool value);
  [[nodiscard]] std::string TextFont();
  void SetTextFont(const std::string& name);
  [[nodiscard]] double TextSize();
  void SetTextSize(double size);
  [[nodiscard]] double TextAscent();
  [[nodiscard]] double TextHeight();
  [[nodiscard]] bool UseOldRenderer() const noexcept { return false; }
  void SetUseOldRenderer(bool) noexcept {}

  [[nodiscard]] fw::Ref<RBGLContext> Context() const noexcept { return context_; }
  [[nodiscard]] int64_t Width() const noexcept { return rect_.width; }
  [[nodiscard]] int64_t Height() const noexcept { return rect_.height; }

  [[nodiscard]] RBGLColor ForeColor() const noexcept { return color_; }
  void SetForeColor(const RBGLColor& colour);
  [[nodiscard]] double Opacity() const noexcept { return opacity_; }
  // A value that is not a number is ignored; nothing clamps.
  void SetOpacity(double opacity);
  [[nodiscard]] double PenWidth() const noexcept { return pen_width_; }
  [[nodiscard]] double PenHeight() const noexcept { return pen_height_; }
  // Stored rounded to single precision.
  void SetPenWidth(double value);
  void SetPenHeight(double value);

  // Whether this target is the one bound last.
  [[nodiscard]] bool IsCurrent() const noexcept;

 private:
  // A sprite draws every frame through the typed path below.
  friend class RBGLSprites::RBGLSprite;
  // A view tells where its target lies in the framebuffer.
  friend class RBGLView;
  // The tests reach the typed path, the text block and the icon textures.
  friend struct RBGLGraphicsTestPeer;

  // The same as DrawPicture with options already read (the path of a caller
  // that draws every frame: nothing is built or parsed, nothing allocated).
  void private_draw_picture(const fw::Ref<RBGLPicture>& picture, double x, double y,
                            const private_draw_options& options);
  // DrawPicture's option list read as DrawPicture reads it.
  [[nodiscard]] static private_draw_options private_read_picture_options(const std::vector<fw::Variant>& options);

  [[nodiscard]] const private_rect_2ui& private_rect() const noexcept { return rect_; }

  // The key under which DrawString files the text in the text cache.
  [[nodiscard]] std::string private_text_cache_key(const std::string& text);
  // The template text block holding this target's text settings.
  [[nodiscard]] fw::Ref<RBGLText> private_text();
  // The alert icon textures (0 caution, 1 note, 2 stop), built on first use.
  static void private_build_icon_texture(int kind);
  [[nodiscard]] static const std::array<fw::Ref<RBGLPicture>, 3>& private_icons() noexcept;

  RBGLGraphics() = default;
  void BindColor() const;
  void ShapePrologue();
  void DrawOvalPoints(double x, double y, double width, double height, bool fill);
  void RoundRect(int64_t x, int64_t y, int64_t width, int64_t height, int64_t arcWidth, int64_t arcHeight, bool fill);
  template <class T>
  void PolygonImpl(const std::vector<T>& points, bool zeroBased, bool fill);
  void PictureImpl(const fw::Ref<RBGLPicture>& picture, bool tile, double x, double y, double width, double height,
                   const std::vector<fw::Variant>& options);
  void DrawIcon(int kind, int64_t x, int64_t y, const std::vector<fw::Variant>& options);

  fw::Ref<RBGLContext> context_;
  private_rect_2ui rect_;
  RBGLColor color_{0, 0, 0, 255};
  double opacity_ = 1.0;
  float pen_width_ = 1.0f;
  float pen_height_ = 1.0f;
  bool pixel_pen_ = true;
  fw::Ref<RBGLText> text_;
};

}  // namespace RBGL
