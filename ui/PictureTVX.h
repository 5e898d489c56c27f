#pragma once
// A picture kept at two resolutions: Pic at 1x and Pic2x at twice the pixel
// size, for high-density displays, both declared at 72 dots per inch (the
// 2x picture is told apart by its size). Text and rectangles drawn through
// the pair land on both, every length doubled on the 2x picture; derived
// pairs (copy, scaled, disabled, mirrored, inverted) are made from both.
// Measures read the 1x picture. A missing picture raises NilObjectException
// where it is needed.

#include "framework/base/Color.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/graphics/TextRenderer.h"

#include <cstdint>
#include <string>

class PictureTVX {
 public:
  PictureTVX() = default;
  // Keeps the pictures given and makes a missing one by scaling the other;
  // both missing raise NilObjectException.
  PictureTVX(const fw::Ref<fw::Picture>& pic, const fw::Ref<fw::Picture>& pic2x);
  virtual ~PictureTVX() = default;

  fw::Ref<fw::Picture> Pic;
  fw::Ref<fw::Picture> Pic2x;

  [[nodiscard]] virtual int64_t WidthTVX() const;
  [[nodiscard]] virtual int64_t HeightTVX() const;
  virtual void DrawTextTVX(const std::string& text, int64_t x, int64_t y, int64_t wrapWidth, bool condense);
  virtual void SetTextFontTVX(const std::string& name);
  [[nodiscard]] virtual std::string TextFontTVX() const;
  virtual void SetFontSizeTVX(double size);
  [[nodiscard]] virtual double FontSizeTVX() const;
  [[nodiscard]] virtual fw::Color ForeColorTVX() const;
  virtual void SetForeColorTVX(fw::Color color);
  virtual void FillRectangleTVX(int64_t x, int64_t y, int64_t width, int64_t height);
  [[nodiscard]] virtual double TextWidthTVX(const std::string& text) const;
  [[nodiscard]] virtual int64_t TextHeightTVX() const;
  [[nodiscard]] virtual int64_t StringHeightTVX(const std::string& text, int64_t wrapWidth) const;
  virtual void SetBoldTVX(bool value);
  [[nodiscard]] virtual int64_t FontAscentTVX() const;
  [[nodiscard]] virtual fw::Ref<PictureTVX> CreateDisabledTVX() const;
  [[nodiscard]] virtual fw::Ref<PictureTVX> HMirrorTVX() const;
  [[nodiscard]] virtual fw::Ref<PictureTVX> ScaleTVX(int64_t width, int64_t height, bool enlarge, bool centre,
                                                     bool exact, bool unused) const;
  [[nodiscard]] virtual fw::Ref<PictureTVX> InvertTVX() const;
  [[nodiscard]] virtual fw::Ref<PictureTVX> MakeDisabledTVX() const;
  [[nodiscard]] virtual fw::Ref<PictureTVX> CloneTVX() const;

 private:
  // The text settings of each picture's drawing.
  fw::TextRenderer text1x_;
  fw::TextRenderer text2x_;
};
