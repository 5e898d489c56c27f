/*
 * Plays the credits from two values: the offset, which OnNextFrame lowers, and the running time,
 * which sets the veil and the page change. OnCustomLoad first fills three parallel vectors, one
 * entry each per line, and OnPaintOverlay reads them by the same index. The frame step and the
 * painting both work from fadeoutTime, so they agree on when the veil starts to go. The same
 * object lives through the page change, from the play screen onto the page that follows.
 */
#include "game/screens/CreditsScreen.h"

#include "game/content/Veltane.h"
#include "game/screens/Pointer.h"
#include "game/screens/Score.h"
#include "game/screens/Scores.h"
#include "game/screens/ScreenHost.h"

#include "rbgl/RBGLCanvas.h"
#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLGraphics.h"

#include "core/XMLData.h"

#include "framework/base/System.h"

#include <algorithm>
#include <cmath>

namespace Veltane {

CreditsScreen::CreditsScreen() {
  NextFrame = [this](double dt) { OnNextFrame(dt); };
  PaintOverlay = [this](const fw::Ref<RBGL::RBGLGraphics>& g) { OnPaintOverlay(g); };
  CustomLoad = [this](const fw::Ref<fw::XmlNode>& node) { OnCustomLoad(node); };
}

double CreditsScreen::fadeoutTime() const {
  // The 600 is the starting offset. Ten lines at spacing 30 and speed 50 give (12 * 30 + 600) / 50
  // = 19.2 seconds; the offset is then -360 and the last line at -60.
  return ((static_cast<double>(lines.size()) + 2.0) * lineHeight + 600.0) / scrollspeed;
}

void CreditsScreen::OnCustomLoad(const fw::Ref<fw::XmlNode>& node) {
  SetCursor(nullptr);
  const XMLData data(node);
  scrollspeed = data.GetDouble("speed", 50.0);
  // Written as a negation so that NaN, which fails every comparison, is caught too; infinity needs
  // the second test.
  if (!(scrollspeed > 0.0) || !std::isfinite(scrollspeed)) {
    fw::System::DebugLog("credits: a speed of " + data.GetRawString("speed", "") +
                         " would never end the credits; scrolling at 50 pixels per second");
    scrollspeed = 50.0;
  }
  lineHeight = data.GetDouble("linespacing", 30.0);
  fontsize = data.GetDouble("fontsize", 18.0);
  PlayMusic(data.GetRawString("music/@path", ""), 1.0);
  if (!node) return;
  const fw::Ref<fw::XmlNodeList> elements = node->Xql("line");
  for (int64_t i = 0; i < elements->Length(); ++i) {
    const fw::Ref<fw::XmlNode> line = elements->Item(i);
    const XMLData item(line);
    bold.push_back(item.GetBoolean("@bold", false));
    size.push_back(item.GetDouble("@size", 1.0));
    const fw::Ref<fw::XmlNode> text = line->FirstChild();
    // An empty element still adds an entry, which keeps the three vectors equally long and leaves
    // a blank row.
    lines.push_back(text ? text->Value() : std::string());
  }
}

void CreditsScreen::OnNextFrame(double dt) {
  // Keeps the credits alive for the whole step: the page's references are dropped below, and Stop
  // still runs on this object after that.
  const fw::Ref<CreditsScreen> self(std::static_pointer_cast<CreditsScreen>(shared_from_this()));
  offset -= dt * scrollspeed;
  // The lines scroll on every frame.
  Invalidate(true);
  const double t = RunTime;
  const double f = fadeoutTime();
  if (t <= f) return;
  // The switch is made on the first frame after f even when that frame
  // comes late (past f + 2): ending on the play screen would strand the
  // player there.
  if (const fw::Ref<ScreenHost> surface = Canvas().As<ScreenHost>(); surface && surface->ShowsPlay()) {
    const bool high = score && (score->IsHighScore() || Scores::Holds(*score));
    const fw::Ref<VeltaneScreen> page = surface->ShowScreen(high ? "scores" : "menu");
    page->credits = self;
    page->SetCursor(nullptr);
    page->AddView(self);
    return;
  }
  if (t <= f + 2.0) return;
  if (const fw::Ref<VeltaneScreen> host = Parent().As<VeltaneScreen>()) {
    // The page has had no cursor until now, so its buttons did not react under the fading veil.
    host->SetCursor(fw::New<Pointer>());
    host->credits = nullptr;
    host->RemoveView(self);
  }
  Stop();
}

// Reaches 0 at f + 2, just when OnNextFrame takes the credits off. With f = 19.2, t = 1 and t =
// 20.2 both give 0.5.
double CreditsScreen::private_Veil(double t, double f) {
  if (t < 2.0) return t / 2.0;
  if (t < f) return 1.0;
  if (t < f + 2.0) return 1.0 - (t - f) / 2.0;
  return 0.0;
}

// Lines fade in between y = 600 and 500 and out between 100 and 0, so 550 and 50 both give 0.5.
// The min keeps lines further down at 0 instead of below it.
double CreditsScreen::private_LineOpacity(double y) {
  if (y < 0.0) return 0.0;
  if (y < 100.0) return y / 100.0;
  if (y <= 500.0) return 1.0;
  return 1.0 - std::min(y - 500.0, 100.0) / 100.0;
}

void CreditsScreen::OnPaintOverlay(const fw::Ref<RBGL::RBGLGraphics>& g) {
  const double a = private_Veil(RunTime, fadeoutTime());
  g->SetForeColor(RBGL::RBGLColor(fw::Color::RGB(0, 0, 0), 0.75 * a));
  g->FillRect(0, 0, static_cast<double>(WindowWidth), static_cast<double>(WindowHeight));
  g->SetTextFont("Veltane Sans Bold");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double y = (static_cast<double>(i) + 1.0) * lineHeight + offset;
    g->SetForeColor(RBGL::RBGLColor(fw::Color::RGB(255, 255, 255), private_LineOpacity(y)));
    g->SetBold(bold[i]);
    g->SetTextSize(size[i] * fontsize);
    // The width depends on the bold and size settings, so it is measured only after both are set
    // for this line.
    const double x = (static_cast<double>(WindowWidth) - g->StringWidth(lines[i])) / 2.0;
    g->DrawString(lines[i], x, y);
  }
}

}  // namespace Veltane
