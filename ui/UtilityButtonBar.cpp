/*
 * Draws one bar segment and turns raw canvas mouse and key events into the segment's own events.
 * Each paint first runs ChooseIcon, which settles the icon and its faded copy, and then PaintBar,
 * which draws bands, arrow, icon, caption and borders in that order. A press records its position
 * and time; the drag handler uses that position to work out where a resizer handle should go, and
 * the next press uses the time to recognise a double click. The bar never moves itself: it only
 * proposes a position through RequestNewPosition.
 */
#include "ui/UtilityButtonBar.h"

#include "framework/controls/ControlMouse.h"
#include "framework/base/Exceptions.h"
#include "framework/base/System.h"
#include "framework/graphics/TextRenderer.h"
#include "framework/system/UserSettings.h"

#include "ui/CoreBasicUI.h"
#include "ui/ExtensionGraphics.h"

#include <vector>

namespace {

constexpr fw::Color Hex(uint32_t rgb) { return fw::Color(rgb); }

// Two presses at most this many ticks apart make a double click.
constexpr double kDoubleClickTicks = 30;

// Start and end colours of the two gradients that make up the background.
struct Bands {
  fw::Color upperStart, upperEnd, lowerStart, lowerEnd;
};

// In the light appearance the lower band has equal ends and so is flat; in the dark one both bands
// shade.
Bands BandsFor(bool pressed, bool dark) {
  if (!pressed && !dark) return {Hex(0xfefefe), Hex(0xf6f6f6), Hex(0xebebeb), Hex(0xebebeb)};
  if (!pressed) return {Hex(0x262626), Hex(0x171717), Hex(0x121212), Hex(0x000000)};
  if (!dark) return {Hex(0xc5c5c5), Hex(0xc1c1c1), Hex(0xbababa), Hex(0xbababa)};
  return {Hex(0x161616), Hex(0x151515), Hex(0x131313), Hex(0x1c1c1c)};
}

}  // namespace

UtilityButtonBar::UtilityButtonBar() {
  Events.Paint = [this](fw::Graphics& g) {
    ChooseIcon();
    PaintBar(g);
  };
  // The lambdas capture this, and names such as Open, MouseDown and DoubleClick inside the class
  // mean the bar's own events, which hide canvas events of the same name.
  Events.MouseDown = [this](int x, int y) { return HandleMouseDown(x, y); };
  Events.MouseDrag = [this](int x, int y) { HandleMouseDrag(x, y); };
  Events.MouseUp = [this](int x, int y) { HandleMouseUp(x, y); };
  Events.Open = [this] {
    if (IsResizerHandle)
      SetMouseCursor(Height() < Width() ? Cursor::SplitterNorthSouth : Cursor::SplitterEastWest);
    if (IsButton) SetAllowFocus(CoreBasicUI::ButtonsAcceptFocus());
    Open();
  };
  fw::CanvasControl::KeyDown = [this](const std::string& key) {
    // Returning false leaves the key unclaimed, so a segment that is not a button does not swallow
    // Return or space.
    if (!IsButton || !CoreBasicUI::IsPushKey(key)) return false;
    Push();
    return true;
  };
  // The qualified name reaches the canvas's event; the call inside the lambda raises the bar's
  // own.
  fw::CanvasControl::DoubleClick = [this](int x, int y) { DoubleClick(x, y); };
}

void UtilityButtonBar::SetCaption(const std::string& value) {
  mCaption = value;
  Invalidate(false);
}
void UtilityButtonBar::SetTextItalic(bool value) {
  mTextItalic = value;
  Invalidate(false);
}
void UtilityButtonBar::SetTextUnderline(bool value) {
  mTextUnderline = value;
  Invalidate(false);
}
void UtilityButtonBar::SetTextBold(bool value) {
  mTextBold = value;
  Invalidate(false);
}
void UtilityButtonBar::SetDrawPressed(bool value) {
  if (value == mDrawPressed) return;
  mDrawPressed = value;
  Invalidate(false);
}
void UtilityButtonBar::SetIcon(const fw::Ref<PictureTVX>& value) {
  mIcon = value;
  Invalidate(false);
}

void UtilityButtonBar::Push() {
  if (IsButton) Action(0, 0);
}

int64_t UtilityButtonBar::WindowMouseX() const { return fw::ControlMouse::MouseX(*this); }
int64_t UtilityButtonBar::WindowMouseY() const { return fw::ControlMouse::MouseY(*this); }

// Runs at every paint, so a changed icon or provider result shows without further notice. An icon
// set through SetIcon wins; ProvideIcons is asked only when there is none.
void UtilityButtonBar::ChooseIcon() {
  if (IsResizerHandle) {
    fw::Ref<fw::Picture> grip = ResizerPictureProvider ? ResizerPictureProvider() : nullptr;
    fw::Ref<fw::Picture> grip2x = ResizerPicture2xProvider ? ResizerPicture2xProvider() : nullptr;
    // A grip missing from the resources leaves the handle without an icon
    // rather than failing every paint.
    pIcon = grip || grip2x ? fw::New<PictureTVX>(grip, grip2x) : nullptr;
  } else {
    pIcon = Icon();
    if (pIcon.IsNil()) pIcon = ProvideIcons();
  }
  if (pIcon.IsNil()) return;
  // The faded look follows the icon: made again when its pictures change.
  if (pIconDisabled && pIcon->Pic == disabledFrom1x_ && pIcon->Pic2x == disabledFrom2x_) return;
  // Both sizes are required to make the faded look. A missing one throws before pIconDisabled or
  // the remembered pictures are changed.
  if (pIcon->Pic.IsNil()) throw fw::NilObjectException("The icon has no 1x picture");
  fw::Ref<fw::Picture> faded = ExtensionGraphics::MakeDisabledTVX(pIcon->Pic);
  if (pIcon->Pic2x.IsNil()) throw fw::NilObjectException("The icon has no 2x picture");
  fw::Ref<fw::Picture> faded2x = ExtensionGraphics::MakeDisabledTVX(pIcon->Pic2x);
  pIconDisabled = fw::New<PictureTVX>(faded, faded2x);
  // The pictures are remembered rather than the PictureTVX, because a grip gets a new PictureTVX
  // at each paint and would otherwise be faded again every time.
  disabledFrom1x_ = pIcon->Pic;
  disabledFrom2x_ = pIcon->Pic2x;
}

// A bar without a parent needs only to be active and enabled itself.
bool UtilityButtonBar::LooksActive() const {
  return Active() && Enabled() && (Parent().IsNil() || CoreBasicUI::ParentsEnabledTVX(Parent()));
}

void UtilityButtonBar::PaintBar(fw::Graphics& g) {
  const double W = g.Width();
  const double H = g.Height();
  if (W < 1 || H < 1) return;
  const int64_t top = HasTopBorder ? 1 : 0;
  const int64_t bottom = HasBottomBorder ? 1 : 0;
  const int64_t left = HasLeftBorder ? 1 : 0;
  const int64_t right = HasRightBorder ? 1 : 0;
  // 1 with only a top line, -1 with only a bottom line, 0 with both or neither; only the first
  // case moves the caption.
  const int64_t shift = top - bottom;

  fw::TextRenderer font;
  // An empty name keeps the standard font.
  if (!FontName.empty()) font.SetTextFont(FontName);
  font.SetTextSize(static_cast<float>(FontSize));
  if (mTextBold) font.SetBold(true);
  if (mTextItalic) font.SetItalic(true);
  if (mTextUnderline) font.SetUnderline(true);

  // Held with the pointer inside, or forced through SetDrawPressed; dragging out of the bar ends
  // the held look.
  const bool pressed = (MouseIsWithin && MouseIsDown) || DrawPressed();
  const Bands bands = BandsFor(pressed, fw::UserSettings::IsDarkMode());
  ExtensionGraphics::PaintGradientTVX(g, 0, 9, top, bands.upperStart, bands.upperEnd, -1, -1, false);
  // A bar of 11 rows or fewer (12 with a top line) has no lower band, or one
  // of a single row in the band's first colour.
  ExtensionGraphics::PaintGradientTVX(g, 0, static_cast<int64_t>(H - 1 - static_cast<double>(top) - 10), 10 + top,
                                      bands.lowerStart, bands.lowerEnd, -1, -1, false);

  if (IsPopupButton) {
    // The arrow points down: at 100 by 24 its corners are (86, 11), (92, 11) and (89, 14).
    const auto x0 = static_cast<double>(static_cast<int64_t>(W - 14));
    const auto y0 = static_cast<double>(static_cast<int64_t>(H * 0.5 - 1));
    g.SetForeColor(fw::UserSettings::IsDarkMode() ? fw::UserSettings::TextColor() : Hex(0x000000));
    g.FillPolygon({x0, y0, x0 + 6, y0, x0 + 3, y0 + 3});
  }

  const bool active = LooksActive();
  g.SetForeColor(active ? fw::UserSettings::TextColor() : fw::UserSettings::DisabledTextColor());
  // Kept so that the caption gets its colour back after the icon has been drawn.
  const fw::Color textColour = g.ForeColor();
  const double textHeight = font.TextHeight();
  const double ascent = font.TextAscent();
  // The baseline for vertically centred text. At height 25, text height 14 and ascent 11 it is 16;
  // with only a top line it is 17.
  const auto y = static_cast<int64_t>(shift > 0 ? (H + static_cast<double>(shift) - textHeight) * 0.5 + ascent
                                                : (H - textHeight) * 0.5 + ascent);

  const fw::Ref<PictureTVX> icon = LooksActive() ? pIcon : pIconDisabled;
  int64_t indent = 0;
  if (icon) {
    if (icon->Pic.IsNil()) throw fw::NilObjectException("The icon has no 1x picture");
    const int pw = icon->Pic->Width();
    const int ph = icon->Pic->Height();
    const int64_t scale = WindowScale();
    // An icon alone is centred. Next to a caption it sits 8 from the left, and indent becomes its
    // width plus 8, so 24 for a 16 wide icon.
    if (mCaption.empty()) {
      ExtensionGraphics::DrawPictureTVX(g, icon, static_cast<int64_t>((W - pw) * 0.5),
                                        static_cast<int64_t>((H - ph) * 0.5), scale);
    } else {
      ExtensionGraphics::DrawPictureTVX(g, icon, 8, static_cast<int64_t>((H - ph) * 0.5), scale);
      indent = pw + 8;
    }
  }

  g.SetForeColor(textColour);
  const auto width = static_cast<int64_t>(W);
  if (IsPopupButton) {
    font.DrawString(g, mCaption, static_cast<double>(indent + 8), static_cast<double>(y),
                    static_cast<double>(static_cast<int64_t>(W - 14)), true);
  } else if (!mCaption.empty()) {
    if (mCaptionAlignment == 1) {
      // A width of 100 with both side lines leaves 74 for the caption. In a bar too narrow for
      // any, the caption is left out.
      const int64_t wrap = width - 24 - left - right;
      if (wrap > 0) {
        // With a left line the caption starts at 13, or at 29 after a 16 wide icon.
        const int64_t x = (indent != 0 ? indent + 4 : 12) + left;
        font.DrawString(g, mCaption, static_cast<double>(x), static_cast<double>(y), static_cast<double>(wrap), true);
      }
    } else {
      const double tw = font.StringWidth(mCaption);
      // Without an icon, a 40 wide caption in a 100 wide bar starts at 30; a left line alone
      // shifts it to 31, a right line alone to 29.
      const auto x = static_cast<int64_t>(static_cast<double>(indent) + (static_cast<double>(width) - tw) * 0.5 +
                                          static_cast<double>(left - right));
      font.DrawString(g, mCaption, static_cast<double>(x), static_cast<double>(y), 0, false);
    }
  }

  // The borders come last so that the bands cannot cover them.
  g.SetForeColor(fw::UserSettings::IsDarkMode() ? fw::UserSettings::FillColor() : mBorderColor);
  if (HasTopBorder) g.DrawLine(0, 0, W - 1, 0);
  if (HasLeftBorder) g.DrawLine(0, 0, 0, H - 1);
  if (HasRightBorder) g.DrawLine(W - 1, 0, W - 1, H - 1);
  if (HasBottomBorder) g.DrawLine(0, H - 1, W - 1, H - 1);
}

bool UtilityButtonBar::HandleMouseDown(int x, int y) {
  xMouseDown = x;
  yMouseDown = y;
  const auto now = static_cast<double>(fw::System::Ticks());
  // The previous press must have been a plain one, so quick presses pair up: at ticks 100, 120,
  // 140 and 160 the second and fourth are double clicks and the third is plain.
  const bool twice = lastClickTicks + kDoubleClickTicks >= now && iDownMode == 0;
  lastClickTicks = static_cast<double>(fw::System::Ticks());
  if (twice) {
    // DoubleClick is raised before iDownMode changes, and MouseDown still follows for the same
    // press.
    DoubleClick(x, y);
    iDownMode = 1;
  } else {
    iDownMode = 0;
  }
  // A button or a handle claims the press whatever its MouseDown handler answers; a plain segment
  // passes that answer on.
  if (IsButton) {
    Refresh(false);
    (void)MouseDown(x, y);
    return true;
  }
  if (IsResizerHandle) {
    (void)MouseDown(x, y);
    return true;
  }
  return MouseDown(x, y);
}

void UtilityButtonBar::HandleMouseDrag(int x, int y) {
  if (IsButton) {
    // Repaints at each drag step, since the pressed look depends on whether the pointer is still
    // inside.
    Refresh(false);
  } else if (IsResizerHandle && iDownMode == 0) {
    if (Height() < Width()) {
      // Window coordinates are used because local ones shift when the owner moves the bar. Pressed
      // at 4 and now at window position 210, the bar should have its top at 206, which keeps the
      // grip under the pointer.
      const int64_t position = WindowMouseY() - yMouseDown;
      if (position != Top()) RequestNewPosition(position);
    } else {
      const int64_t position = WindowMouseX() - xMouseDown;
      if (position != Left()) RequestNewPosition(position);
    }
  }
  MouseDrag(x, y);
}

void UtilityButtonBar::HandleMouseUp(int x, int y) {
  if (IsButton) {
    Refresh(false);
    MouseUp(x, y);
    // Action comes after MouseUp, so a MouseUp handler can prepare for it.
    Action(x, y);
    return;
  }
  MouseUp(x, y);
}
