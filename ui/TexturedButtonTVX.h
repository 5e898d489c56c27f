#pragma once
// The library's own push button: a canvas that draws its whole face on every
// paint (a light gradient face, or a dark glass face when asked or when the
// desktop is dark), shows the pressed face while a press on it lasts and
// raises Action when a press ends over it, or when Return, Enter or space
// push it while it has the focus (it takes the focus only when the desktop
// gives every control the keyboard). Its form (regular, or small below 23
// points) is fixed at its first paint.
//
// Set handlers on Action, Open and Paint (drawn over the finished face); the
// canvas events it does not use stay on Events.

#include "framework/base/Event.h"
#include "framework/graphics/Graphics.h"

#include "ui/CanvasTVX.h"

#include <cstdint>
#include <string>

class TexturedButtonTVX : public CanvasTVX {
 public:
  TexturedButtonTVX();

  [[nodiscard]] const std::string& Caption() const noexcept { return mCaption; }
  void SetCaption(const std::string& value);
  [[nodiscard]] bool DrawPressed() const noexcept { return mDrawPressed; }
  void SetDrawPressed(bool value);
  [[nodiscard]] bool TextBold() const noexcept { return mTextBold; }
  void SetTextBold(bool value);
  [[nodiscard]] bool TextItalic() const noexcept { return mTextItalic; }
  void SetTextItalic(bool value);
  [[nodiscard]] bool TextUnderline() const noexcept { return mTextUnderline; }
  void SetTextUnderline(bool value);
  [[nodiscard]] bool DarkButton() const noexcept { return mDarkButton; }
  void SetDarkButton(bool value);
  [[nodiscard]] bool OnDarkBackground() const noexcept { return mOnDarkBackground; }
  void SetOnDarkBackground(bool value);
  [[nodiscard]] bool DynamicHeight() const noexcept { return mDynamicHeight; }
  void SetDynamicHeight(bool value);
  // Caption size in points; 0 is the font's standard size.
  [[nodiscard]] int64_t FontSize() const noexcept { return mFontSize; }
  void SetFontSize(int64_t value);
  // Kept for forms that set it; the caption's weight follows TextBold.
  [[nodiscard]] bool Bold() const noexcept { return mBold; }
  void SetBold(bool value);

  // Raises Action with 0, 0.
  virtual void Push();
  // Fixes the form at the first call (the first paint calls it).
  virtual void InitializeControl();

  // The press under way and where its pointer is (the face is pressed while
  // both hold, or while DrawPressed).
  [[nodiscard]] bool MousePressed() const noexcept { return mousePressed_; }
  [[nodiscard]] bool MouseIn() const noexcept { return mouseIn_; }
  [[nodiscard]] bool SmallVersion() const noexcept { return small_version; }

  fw::Event<void(int x, int y)> Action;
  fw::Event<void()> Open;
  fw::Event<void(fw::Graphics& g)> Paint;

 private:
  void PaintFace(fw::Graphics& g);
  void DrawLightFace(fw::Graphics& g, int64_t s, int64_t h, int64_t r, bool pressed);
  void DrawDarkFace(fw::Graphics& g, int64_t s, int64_t h, int64_t r, bool pressed);
  void DrawCaption(fw::Graphics& g, int64_t h, int64_t r, bool dark, bool pressed, bool enabledLook);
  [[nodiscard]] bool Inside(int x, int y) const;
  void Changed() { Invalidate(true); }

  std::string mCaption;
  bool mousePressed_ = false;
  bool mouseIn_ = false;
  bool HasInitialized = false;
  bool small_version = false;
  bool mDrawPressed = false;
  bool mTextBold = false;
  bool mTextItalic = false;
  bool mTextUnderline = false;
  bool mDarkButton = false;
  bool mOnDarkBackground = false;
  bool mDynamicHeight = false;
  int64_t mFontSize = 0;
  bool mBold = false;
};
