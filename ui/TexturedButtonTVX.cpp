/*
 * Mouse handlers keep two flags, mousePressed_ and mouseIn_, and repaint when the pressed look may
 * change. PaintFace turns these flags, the form and the desktop's mode into a height, a corner
 * size and a look, then draws the face, the caption and last the Paint handler's additions. Both
 * faces are built in an off-screen picture measured in pixels (points times the window scale),
 * have their corners cut there, and are then drawn back at point size.
 */
#include "ui/TexturedButtonTVX.h"

#include "framework/graphics/Picture.h"
#include "framework/graphics/TextRenderer.h"
#include "framework/system/UserSettings.h"

#include "ui/CoreBasicUI.h"
#include "ui/ExtensionGraphics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr fw::Color Hex(uint32_t rgb) { return fw::Color(rgb); }

// The caption's standard sizes of the regular and the small form.
constexpr float kSystemSize = 12.0f;
constexpr float kSmallSystemSize = 10.0f;

// Pixels outside the rounded rectangle of the whole picture become
// transparent.
void RoundCorners(const fw::Ref<fw::Picture>& face, double arc) {
  (void)face->Mask(true);
  // The drawing goes to a copy of the mask: cleared all over, then filled in black where the face
  // stays visible. It has no effect until ApplyMask puts it back.
  auto mask = face->CopyMask();
  auto mg = mask->Graphics();
  mg->ClearRectangle(0, 0, face->Width(), face->Height());
  mg->SetForeColor(Hex(0x000000));
  mg->FillRoundRectangle(0, 0, face->Width(), face->Height(), arc, arc);
  face->ApplyMask(mask);
}

}  // namespace

TexturedButtonTVX::TexturedButtonTVX() {
  // The focus setting comes after the Open handler, so it overrides whatever that handler chose.
  Events.Open = [this] {
    Open();
    SetAllowFocus(CoreBasicUI::ButtonsAcceptFocus());
  };
  Events.Paint = [this](fw::Graphics& g) { PaintFace(g); };
  Events.MouseDown = [this](int, int) {
    mousePressed_ = true;
    mouseIn_ = true;
    Refresh(true);
    return true;
  };
  // Repaints only when the pointer crosses the edge, not on each move within or outside the
  // button.
  Events.MouseDrag = [this](int x, int y) {
    const bool inside = Inside(x, y);
    if (inside == mouseIn_) return;
    mouseIn_ = inside;
    Refresh(true);
  };
  Events.MouseUp = [this](int x, int y) {
    // Cleared before the repaint. mouseIn_ may stay true after the release, which is harmless to
    // the look because the pressed face needs both flags.
    mousePressed_ = false;
    mouseIn_ = Inside(x, y);
    Refresh(true);
    // The face is back to normal before the handler runs.
    if (mouseIn_) Action(x, y);
  };
  fw::CanvasControl::KeyDown = [this](const std::string& key) {
    // Other keys are passed on unhandled. A push key raises Action at once, without showing the
    // pressed face.
    if (!CoreBasicUI::IsPushKey(key)) return false;
    Push();
    return true;
  };
}

// Like the setters below, stores the value and asks for a repaint even when it is unchanged; the
// drawing code reads the fields afresh on each paint.
void TexturedButtonTVX::SetCaption(const std::string& value) {
  mCaption = value;
  Changed();
}
void TexturedButtonTVX::SetDrawPressed(bool value) {
  mDrawPressed = value;
  Changed();
}
void TexturedButtonTVX::SetTextBold(bool value) {
  mTextBold = value;
  Changed();
}
void TexturedButtonTVX::SetTextItalic(bool value) {
  mTextItalic = value;
  Changed();
}
void TexturedButtonTVX::SetTextUnderline(bool value) {
  mTextUnderline = value;
  Changed();
}
void TexturedButtonTVX::SetDarkButton(bool value) {
  mDarkButton = value;
  Changed();
}
void TexturedButtonTVX::SetOnDarkBackground(bool value) {
  mOnDarkBackground = value;
  Changed();
}
void TexturedButtonTVX::SetDynamicHeight(bool value) {
  mDynamicHeight = value;
  Changed();
}
void TexturedButtonTVX::SetFontSize(int64_t value) {
  mFontSize = value;
  Changed();
}
void TexturedButtonTVX::SetBold(bool value) {
  mBold = value;
  Changed();
}

void TexturedButtonTVX::Push() { Action(0, 0); }

// The height counts only at the first call: 22 gives the small form, 23 the regular one. A small
// button that later grows to 40 points stays small.
void TexturedButtonTVX::InitializeControl() {
  if (HasInitialized) return;
  small_version = Height() < 23;
  HasInitialized = true;
}

// Both upper bounds count: the column and row just past the control still
// push the button.
bool TexturedButtonTVX::Inside(int x, int y) const {
  if (x < 0 || y < 0) return false;
  return x <= Width() && y <= Height();
}

void TexturedButtonTVX::PaintFace(fw::Graphics& g) {
  const int64_t s = WindowScale();
  // Must come before the height is chosen below, which depends on small_version.
  InitializeControl();
  const bool darkMode = fw::UserSettings::IsDarkMode();
  int64_t r = mDarkButton || darkMode ? 6 : 8;
  if (g.Width() < 1 || g.Height() < 1) return;

  // The face height need not be the control's height. The small form uses 18 for a control of
  // exactly 18 points and 19 for any other, and ignores mDynamicHeight. The regular form uses 23
  // unless mDynamicHeight is set; then a control of 40 points gets a face of 40 and a corner size
  // of 40 / 3 = 13.
  int64_t h = 23;
  if (small_version) {
    h = Height() == 18 ? 18 : 19;
  } else if (mDynamicHeight) {
    h = Height();
    r = h / 3;
  }
  const bool pressed = mDrawPressed || (mousePressed_ && mouseIn_);
  // Changes only the caption's colours, not the face. A control without a parent skips the check
  // of its parents.
  const bool enabledLook = Active() && Enabled() && (Parent().IsNil() || CoreBasicUI::ParentsEnabledTVX(Parent()));
  const bool dark = mDarkButton || darkMode;
  if (dark) {
    DrawDarkFace(g, s, h, r, pressed);
  } else {
    DrawLightFace(g, s, h, r, pressed);
  }
  DrawCaption(g, h, r, dark, pressed, enabledLook);
  Paint(g);
}

void TexturedButtonTVX::DrawLightFace(fw::Graphics& g, int64_t s, int64_t h, int64_t r, bool pressed) {
  const int64_t W = static_cast<int64_t>(g.Width()) * s;
  // Two points less than the face, for the top and bottom frame lines. With h = 23 and a scale of
  // 2, H is 42 pixels, drawn from y = 1 over 21 points.
  const int64_t H = (h - 2) * s;
  // A face under 3 points high has no rows between its frame lines.
  if (H >= 1) {
    auto face = fw::New<fw::Picture>(static_cast<int>(W), static_cast<int>(H), 32);
    auto fg = face->Graphics();
    ExtensionGraphics::PaintGradientNewTVX(*fg, false, 0, 0, W, H, pressed ? Hex(0x7a787a) : Hex(0xfdfefd),
                                           pressed ? Hex(0xb2b3b3) : Hex(0xbbb9b9), 0, false);
    fg->SetForeColor(pressed ? Hex(0x565456) : Hex(0xfffffe));
    fg->DrawLine(0, 0, static_cast<double>(W - 1), 0);
    // The corner size is scaled like the picture, so the cut follows the frame drawn below in
    // points.
    RoundCorners(face, static_cast<double>(r * s));
    g.DrawPicture(face, 0, 1, static_cast<double>(W) / s, static_cast<double>(H) / s, 0, 0,
                  static_cast<double>(W), static_cast<double>(H));
  }
  g.SetForeColor(Hex(0x6a6a6a));
  g.DrawRoundRectangle(0, 0, g.Width(), static_cast<double>(h), static_cast<double>(r), static_cast<double>(r));
}

void TexturedButtonTVX::DrawDarkFace(fw::Graphics& g, int64_t s, int64_t h, int64_t r, bool pressed) {
  // Measured from the control, not from the graphics whose width PaintFace has checked, so W needs
  // its own test below.
  const int64_t W = static_cast<int64_t>(Width()) * s;
  // One point is left free at the bottom for the white line: with h = 23 the face covers 22 points
  // and the line lies at y = 22.
  const int64_t H = (h - 1) * s;
  if (H >= 1 && W >= 1) {
    auto face = fw::New<fw::Picture>(static_cast<int>(W), static_cast<int>(H), 32);
    auto fg = face->Graphics();
    if (pressed) {
      ExtensionGraphics::PaintGlassTVX(*fg, 0, 0, W, H, Hex(0x161616), Hex(0x151515), Hex(0x131313),
                                       Hex(0x1c1c1c), false);
    } else {
      ExtensionGraphics::PaintGlassTVX(*fg, 0, 0, W, H, Hex(0x444444), Hex(0x2b2b2b), Hex(0x222222),
                                       Hex(0x2a2a2a), false);
    }
    const auto sd = static_cast<double>(s);
    // Makes the lines one point thick at any scale.
    fg->SetPenWidth(static_cast<int>(s));
    fg->SetForeColor(pressed ? Hex(0x131313) : Hex(0x626262));
    // The highlight and the lower line run past both sides, so their ends fall outside the
    // picture. They lie one point inside the black frame, which is drawn after them; the corners
    // are cut last so that the cut applies to all of it.
    fg->DrawLine(-2 * sd, sd, static_cast<double>(W) + 2 * sd, sd);
    fg->SetForeColor(Hex(0x2f2f2f));
    fg->DrawLine(-2 * sd, static_cast<double>(H) - 2 * sd, static_cast<double>(W) + 2 * sd,
                 static_cast<double>(H) - 2 * sd);
    fg->SetForeColor(Hex(0x000000));
    fg->DrawRoundRectangle(0, 0, static_cast<double>(W), static_cast<double>(H), static_cast<double>(r * s),
                           static_cast<double>(r * s));
    RoundCorners(face, static_cast<double>(r * s));
    g.DrawPicture(face, 0, 0, static_cast<double>(W) / s, static_cast<double>(H) / s, 0, 0,
                  static_cast<double>(W), static_cast<double>(H));
  }
  // A faint white line under the face lifts it off the ground.
  g.SetForeColor(fw::Color::RGB(0xff, 0xff, 0xff, 0xee));
  // Drawn half a corner size short at each end: with r = 6 it runs from 3 to the width less 3.
  g.DrawLine(static_cast<double>(r) * 0.5, static_cast<double>(h - 1), g.Width() - static_cast<double>(r) * 0.5,
             static_cast<double>(h - 1));
}

void TexturedButtonTVX::DrawCaption(fw::Graphics& g, int64_t h, int64_t r, bool dark, bool pressed,
                                    bool enabledLook) {
  fw::TextRenderer font;
  // Zero or a negative size falls back to the standard size of the form.
  font.SetTextSize(mFontSize > 0 ? static_cast<float>(mFontSize) : (small_version ? kSmallSystemSize : kSystemSize));
  fw::Color colour;
  if (dark) {
    colour = enabledLook ? Hex(0xe5e5e5) : Hex(0x666666);
  } else {
    colour = enabledLook ? fw::UserSettings::TextColor() : Hex(0x606060);
  }
  // Measured before the styles are set, while the width is measured after them, so the styles
  // count for the horizontal position only.
  const double T = font.TextHeight();
  const double A = font.TextAscent();
  if (mCaption.empty()) return;
  font.SetBold(mTextBold);
  font.SetItalic(mTextItalic);
  font.SetUnderline(mTextUnderline);
  const double tw = font.StringWidth(mCaption);
  // Centres the caption but never starts it left of the corner size. With a width of 100 and r =
  // 8, a caption 60 wide starts at 20; one 120 wide would start at -10 and is moved to 8, with 84
  // points available.
  const int64_t x = std::max<int64_t>(r, static_cast<int64_t>((g.Width() - tw) * 0.5));
  const int64_t available = static_cast<int64_t>(g.Width()) - 2 * r;
  if (available < 1) return;
  // Baseline: half the spare height plus the ascent. With h = 23, a text height of 15 and an
  // ascent of 12 it is 4 + 12 = 16.
  int64_t y = static_cast<int64_t>((static_cast<double>(h) - T) * 0.5 + A);
  if (small_version) --y;
  // A lighter copy one point lower gives an engraved look. It is drawn first so that the caption
  // covers it.
  if (!dark && enabledLook) {
    g.SetForeColor(pressed ? Hex(0xc5c5c5) : Hex(0xdcdcdc));
    font.DrawString(g, mCaption, static_cast<double>(x), static_cast<double>(y + 1),
                    static_cast<double>(available), true);
  }
  g.SetForeColor(colour);
  font.DrawString(g, mCaption, static_cast<double>(x), static_cast<double>(y), static_cast<double>(available), true);
}
