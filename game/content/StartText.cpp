/*
 * Shows a line of text over a darkened screen, with an optional count-down, all worked out from
 * one clock. Start resets the clock and calls the virtual Init, where a subclass sets its own
 * times. Update moves the clock on, and Draw asks FadeFactor and CountDownState what that moment
 * looks like. Neither keeps state of its own, so a frame depends only on the time and the
 * settings.
 */
#include "game/content/StartText.h"

#include "game/content/Veltane.h"

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLGraphics.h"

#include "framework/base/Color.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace Veltane {
namespace {

constexpr const char* kCountdownFontFamily = "Veltane Countdown";

std::string& FontFamily() {
  // The game's one bold text face, built from a freely licensed font.
  static std::string family = "Veltane Sans Bold";
  return family;
}

// Pushes the GL matrix and pops it again on every way out.
struct MatrixScope {
  MatrixScope() { glPushMatrix(); }
  ~MatrixScope() { glPopMatrix(); }
  MatrixScope(const MatrixScope&) = delete;
  MatrixScope& operator=(const MatrixScope&) = delete;
};

}  // namespace

std::string TextFontFamily() { return FontFamily(); }
// Draw asks for the family each time, so a change shows from the next frame.
void SetTextFontFamily(const std::string& family) { FontFamily() = family; }

StartText::StartText(const fw::Ref<fw::XmlNode>& node) {
  // Without a node the text stays empty, and Start then shows nothing.
  if (!node) return;
  if (node->IsAttribute()) {
    Text = node->Value();
  } else if (node->IsElement() && node->ChildCount() > 0) {
    Text = node->FirstChild()->Value();
  }
}

void StartText::Start() {
  if (Text.empty()) {
    // Clears the flag of an earlier run too, so an empty text neither draws nor counts as
    // finished.
    hasStarted = false;
    return;
  }
  time = 0.0;
  hasStarted = true;
  // Called on every start, so times changed since the last run are set again.
  Init();
}

// False for a text that never started. With the times set in Init it turns true once the clock
// passes 5 + 1 = 6 seconds.
bool StartText::Finished() const noexcept { return hasStarted && time > fadeOutStart + fadeOut; }

void StartText::Update(double dt) { time += dt; }

void StartText::Init() {
  FadeIn(1.0, 0.75);
  FadeOut(5.0, 1.0);
  CountDown(2.0, 4.0, 3);
}

void StartText::CountDown(double start, double length, int64_t count) {
  countDownStart = start;
  CountDownDuration = length;
  // One step more than the count, for the closing "GO!": 3 gives the four steps 3, 2, 1, GO!.
  from = count + 1;
}

void StartText::FadeIn(double length, double opacityValue) {
  fadein = length;
  opacity = opacityValue;
}

void StartText::FadeOut(double start, double length) {
  fadeOutStart = start;
  fadeOut = length;
}

// Rises from 0 to 1, holds, then falls to 0: with the times from Init, 0.25 at 0.25 seconds and
// 0.75 at 5.25. A fade of length 0 has an empty range, so its division is never reached.
double StartText::FadeFactor() const noexcept {
  const double t = time;
  if (t > 0.0 && t < fadein) return t / fadein;
  if (t >= fadein && t < fadeOutStart) return 1.0;
  if (t >= fadeOutStart && t < fadeOutStart + fadeOut) return 1.0 - (t - fadeOutStart) / fadeOut;
  return 0.0;
}

// With start 2, length 4 and four steps, t = 4.5 gives p = 0.625 and l = 2, half way through that
// step (m = 0.5). The label is then 4 - 2 - 1 = "1", at scale 1.25 and opacity 0.5. Outside the
// count-down it returns false and leaves the outputs alone.
bool StartText::CountDownState(std::string& label, double& scale, double& labelOpacity) const {
  const double t = time;
  if (from <= 0 || CountDownDuration <= 0.0) return false;
  if (!(t >= countDownStart && t < countDownStart + CountDownDuration)) return false;
  const double p = (t - countDownStart) / CountDownDuration;
  const double step = 1.0 / static_cast<double>(from);
  const auto l = static_cast<int64_t>(std::trunc(p / step));
  // Rounding in the division can land just outside the step, hence the clamp.
  const double m = std::clamp((p - static_cast<double>(l) * step) / step, 0.0, 1.0);
  scale = 1.5 - 0.5 * (1.0 - m);
  const int64_t n = from - l - 1;
  label = n == 0 ? "GO!" : std::to_string(n);
  labelOpacity = 1.0 - m;
  return true;
}

void StartText::Draw(const fw::Ref<RBGL::RBGLGraphics>& g) {
  if (!hasStarted || !g) return;
  const double w = static_cast<double>(WindowWidth);
  const double h = static_cast<double>(WindowHeight);
  const double a = FadeFactor();
  // The dark layer fades with the text but reaches only the set opacity, so the game can show
  // through.
  g->SetForeColor(RBGL::RBGLColor(fw::Color(0x000000), opacity * a));
  g->FillRect(0.0, 0.0, w, h);
  g->SetForeColor(RBGL::RBGLColor(fw::Color(0xFFFFFF), a));
  g->SetTextFont(TextFontFamily());
  g->SetTextSize(20.0);
  g->SetBold(true);
  const double width = g->StringWidth(Text);
  g->DrawString(Text, (w - width) * 0.5, h * 0.6);

  std::string label;
  double scale = 1.0;
  double labelOpacity = 0.0;
  if (!CountDownState(label, scale, labelOpacity)) return;
  // Must live until the end of Draw, as the label is drawn under the changed matrix.
  MatrixScope matrix;
  // The origin moves to the middle before scaling, so the label grows about the screen's centre;
  // drawing it from minus half its width keeps it centred.
  glTranslated(w * 0.5, h * 0.5, 0.0);
  glScaled(scale, scale, 1.0);
  // The countdown's own face is made larger than it is drawn: the digits
  // stay sharp until they have grown and faded.
  g->SetTextFont(kCountdownFontFamily);
  g->SetTextSize(200.0);
  g->SetForeColor(RBGL::RBGLColor(fw::Color(0xFFFFFF), labelOpacity));
  const double labelWidth = g->StringWidth(label);
  g->DrawString(label, -labelWidth * 0.5, 0.0);
}

}  // namespace Veltane
