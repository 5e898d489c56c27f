#pragma once
// One segment of a utility button bar, drawn in code: two gradient bands in
// the light or dark appearance (pressed or not), an optional pop-up arrow, an
// icon in its normal or faded look, a caption placed left or centred, and
// border lines on the sides asked for. Its role comes from its flags: a push
// button (IsButton: pressed look while held, Action on release, Return, Enter
// and space push it), a resizer handle (IsResizerHandle: shows the grip and,
// dragged, asks its owner through RequestNewPosition to move it), or a plain
// segment whose mouse events go to the owner. Double clicks are its own: a
// press within 30 ticks of a plain press.
//
// Set handlers on its events (Action, ProvideIcons, MouseDown, MouseDrag,
// MouseUp, Open, RequestNewPosition, DoubleClick); the canvas events it does
// not use stay on Events. The resizer grip comes from the providers the
// application fills.

#include "framework/base/Color.h"
#include "framework/base/Event.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include "ui/CanvasTVX.h"
#include "ui/PictureTVX.h"

#include <cstdint>
#include <functional>
#include <string>

class UtilityButtonBar : public CanvasTVX {
 public:
  UtilityButtonBar();

  // The resizer grip at 1x and 2x ("picBorderlessResizer" and its 2x).
  static inline std::function<fw::Ref<fw::Picture>()> ResizerPictureProvider;
  static inline std::function<fw::Ref<fw::Picture>()> ResizerPicture2xProvider;

  std::string FontName;
  int64_t FontSize = 0;
  bool IsButton = false;
  bool HasLeftBorder = false;
  bool HasBottomBorder = false;
  bool HasRightBorder = false;
  bool IsPopupButton = false;
  fw::Variant CaptionTag;
  bool HasTopBorder = false;
  bool IsResizerHandle = false;

  [[nodiscard]] const std::string& Caption() const noexcept { return mCaption; }
  void SetCaption(const std::string& value);
  [[nodiscard]] bool TextItalic() const noexcept { return mTextItalic; }
  void SetTextItalic(bool value);
  [[nodiscard]] bool TextUnderline() const noexcept { return mTextUnderline; }
  void SetTextUnderline(bool value);
  [[nodiscard]] bool TextBold() const noexcept { return mTextBold; }
  void SetTextBold(bool value);
  // Repaints only when the value changes.
  [[nodiscard]] bool DrawPressed() const noexcept { return mDrawPressed; }
  void SetDrawPressed(bool value);
  // 1 places the caption at the left; anything else centres it. Shows at
  // the next paint.
  [[nodiscard]] int64_t CaptionAlignment() const noexcept { return mCaptionAlignment; }
  void SetCaptionAlignment(int64_t value) { mCaptionAlignment = value; }
  // The border lines' colour in the light appearance. Shows at the next paint.
  [[nodiscard]] fw::Color BorderColor() const noexcept { return mBorderColor; }
  void SetBorderColor(fw::Color value) { mBorderColor = value; }
  [[nodiscard]] fw::Ref<PictureTVX> Icon() const { return mIcon; }
  void SetIcon(const fw::Ref<PictureTVX>& value);

  // Raises Action with 0, 0 on a button; nothing otherwise.
  virtual void Push();

  // The icon of the last paint and its faded look (made again whenever the
  // icon's pictures change).
  [[nodiscard]] fw::Ref<PictureTVX> ShownIcon() const { return pIcon; }
  [[nodiscard]] fw::Ref<PictureTVX> ShownIconDisabled() const { return pIconDisabled; }
  // 1 when the last press was taken as a double click.
  [[nodiscard]] int64_t DownMode() const noexcept { return iDownMode; }

  fw::Event<void(int x, int y)> Action;
  fw::Event<fw::Ref<PictureTVX>()> ProvideIcons;
  fw::Event<bool(int x, int y)> MouseDown;
  fw::Event<void(int x, int y)> MouseDrag;
  fw::Event<void(int x, int y)> MouseUp;
  fw::Event<void()> Open;
  // The bar's proposed new top (wider than high) or left, in its window.
  fw::Event<void(int64_t position)> RequestNewPosition;
  fw::Event<void(int x, int y)> DoubleClick;

 protected:
  // The pointer in the window's coordinates (tests answer themselves).
  [[nodiscard]] virtual int64_t WindowMouseX() const;
  [[nodiscard]] virtual int64_t WindowMouseY() const;

 private:
  void ChooseIcon();
  void PaintBar(fw::Graphics& g);
  bool HandleMouseDown(int x, int y);
  void HandleMouseDrag(int x, int y);
  void HandleMouseUp(int x, int y);
  [[nodiscard]] bool LooksActive() const;

  std::string mCaption;
  int64_t mCaptionAlignment = 0;
  fw::Ref<PictureTVX> pIcon;
  fw::Ref<PictureTVX> pIconDisabled;
  // The pictures the faded look was made from.
  fw::Ref<fw::Picture> disabledFrom1x_;
  fw::Ref<fw::Picture> disabledFrom2x_;
  int64_t xMouseDown = 0;
  int64_t yMouseDown = 0;
  int64_t iDownMode = 0;
  // No earlier press: the first press is never a double click.
  double lastClickTicks = -1e18;
  bool mTextItalic = false;
  bool mTextBold = false;
  bool mTextUnderline = false;
  bool mDrawPressed = false;
  fw::Color mBorderColor;
  fw::Ref<PictureTVX> mIcon;
};
