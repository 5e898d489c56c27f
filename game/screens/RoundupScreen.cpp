#include "game/screens/RoundupScreen.h"

#include "game/enemies/Bug.h"
#include "game/enemies/Bugs.h"
#include "game/screens/Score.h"

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "core/UniversalExtension.h"

#include "framework/Variant.h"

#include <cmath>

namespace Veltane {

RoundupScreen::RoundupScreen() {
  Paint = [this](const fw::Ref<RBGL::RBGLGraphics>& g) { OnPaint(g); };
}

RoundupScreen::Kind RoundupScreen::LookUp(const std::string& name) {
  const fw::Ref<Bug> bug = Bugs::LoadBug(name);
  return Kind{bug->killPoints, bug->capturePoints, bug->GetDeathFrame()};
}

RoundupScreen::Layout RoundupScreen::private_Layout(const Veltane::Score& score,
                                                    const std::function<double(const std::string&)>& width,
                                                    const std::function<Kind(const std::string&)>& kind) {
  Layout layout;
  double y = 176;
  int64_t kills = 0;
  int64_t captures = 0;
  for (const std::string& name : Bugs::GetList()) {
    const int64_t k = score.Kills(name);
    const int64_t c = score.Captures(name);
    if (k > 0 || c > 0) {
      const Kind bug = kind ? kind(name) : LookUp(name);
      // A kind without a death picture still gets its numbers.
      if (const fw::Ref<fw::Picture> picture = bug.deathFrame; picture && picture->Height() > 0) {
        const double w = picture->Width();
        const double h = picture->Height();
        const double dw = std::trunc(w * (20.0 / h));
        layout.pictures.push_back({picture, 237 - dw / 2, y - 15, dw, 20});
      }
      const std::string killText =
          std::to_string(k) + " x " + UniversalExtension::Int2StrTVX(bug.killPoints, true) + "pts";
      const std::string captureText =
          std::to_string(c) + " x " + UniversalExtension::Int2StrTVX(bug.capturePoints, true) + "pts";
      // A row worth nothing still shows its 0.
      const std::string rowPoints = UniversalExtension::Int2StrTVX(k * bug.killPoints + c * bug.capturePoints, true);
      layout.texts.push_back({killText, 331 - width(killText) / 2, y});
      layout.texts.push_back({captureText, 444 - width(captureText) / 2, y});
      layout.texts.push_back({rowPoints, 585 - width(rowPoints), y});
      y += 22;
    }
    kills += k;
    captures += c;
  }
  layout.texts.push_back({UniversalExtension::Int2StrTVX(kills, true), 429, 414});
  layout.texts.push_back({UniversalExtension::Int2StrTVX(captures, true), 429, 432});
  if (const auto bosses = score.Bosses(); !bosses.empty()) {
    layout.texts.push_back({UniversalExtension::Int2StrTVX(score.BossPoints(bosses.front()), true), 429, 450});
  }
  layout.texts.push_back({UniversalExtension::Int2StrTVX(score.Points, true), 429, 468});
  return layout;
}

void RoundupScreen::OnPaint(const fw::Ref<RBGL::RBGLGraphics>& g) {
  if (!score) return;
  g->SetForeColor(RBGL::RBGLColor(fw::Color::RGB(255, 255, 255)));
  g->SetTextSize(16);
  g->SetBold(false);
  g->SetTextFont("Veltane Sans");
  if (kindsFor != score.get()) {
    kinds.clear();
    kindsFor = score.get();
  }
  const Layout layout = private_Layout(
      *score, [&g](const std::string& text) { return g->StringWidth(text); },
      [this](const std::string& name) {
        const auto found = kinds.find(name);
        if (found != kinds.end()) return found->second;
        return kinds[name] = LookUp(name);
      });
  for (const PicturePlacement& p : layout.pictures) {
    g->DrawPicture(RBGL::RBGLPicture::From(p.picture), p.x, p.y,
                   {fw::Variant(p.width), fw::Variant(p.height), fw::Variant(0), fw::Variant(0),
                    fw::Variant(p.picture->Width()), fw::Variant(p.picture->Height())});
  }
  for (const TextPlacement& t : layout.texts) g->DrawString(t.text, t.x, t.y);
}

}  // namespace Veltane
