/*
 * Paints a score as a table: one row per kind of bug killed or captured, then the totals. OnPaint
 * sets the font first, because private_Layout measures texts with it, and then draws the pictures
 * and texts that private_Layout has placed. The layout itself draws nothing and gets the measuring
 * and the kind lookup as functions. LookUp loads a bug and scans its picture pixel by pixel, so
 * OnPaint keeps each result by name for as long as the score object stays the same.
 */
#include "game/screens/RoundupScreen.h"

#include "game/enemies/Bug.h"
#include "game/enemies/BugSequences.h"
#include "game/enemies/Bugs.h"
#include "game/screens/Score.h"

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "core/UniversalExtension.h"

#include "framework/base/Variant.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Veltane {

RoundupScreen::RoundupScreen() {
  Paint = [this](const fw::Ref<RBGL::RBGLGraphics>& g) { OnPaint(g); };
}

RoundupScreen::Kind RoundupScreen::LookUp(const std::string& name) {
  const fw::Ref<Bug> bug = Bugs::LoadBug(name);
  // The kind as the player met it, alive: squashed, most kinds look alike.
  fw::Ref<fw::Picture> picture;
  if (const auto& sequences = bug->Sequences()) {
    // The order decides: the first sequence with a current frame wins, crawling before flying
    // before hovering. The death frame is only the fallback.
    for (const auto& sequence : {sequences->crawling, sequences->flying, sequences->hovering})
      if (!picture && sequence) picture = sequence->CurrentFrame();
  }
  if (!picture) picture = bug->GetDeathFrame();
  Kind kind{bug->killPoints, bug->capturePoints, picture};
  if (picture && picture->HasMask()) {
    // The bounds of what is not transparent (the mask is black where the
    // picture shows).
    const fw::Ref<fw::Picture> mask = picture->Mask(false);
    // The bounds start inside out, so the first visible pixel sets all four. If none is found,
    // right stays below left, the test after the loop fails, and private_Layout uses the whole
    // picture.
    int left = picture->Width(), top = picture->Height(), right = -1, bottom = -1;
    for (int y = 0; y < picture->Height(); ++y)
      for (int x = 0; x < picture->Width(); ++x) {
        // Only the red channel is read: 201 and above counts as transparent, 200 still as visible.
        if (mask->Pixel(x, y).Red() > 200) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    if (right >= left && bottom >= top) {
      kind.left = left;
      kind.top = top;
      // Both edges are inclusive, hence the + 1: columns 5 to 24 are 20 wide.
      kind.width = right - left + 1;
      kind.height = bottom - top + 1;
    }
  }
  return kind;
}

// Walks the full bug list in its order, but only kinds with a kill or a capture take a row and
// move y on, so the rows have no gaps. Without a kind function it calls LookUp directly, uncached.
RoundupScreen::Layout RoundupScreen::private_Layout(const Veltane::Score& score,
                                                    const std::function<double(const std::string&)>& width,
                                                    const std::function<Kind(const std::string&)>& kind) {
  Layout layout;
  // Each row shows the kind as the player knows it: its picture at a size
  // that reads, and its name beside it.
  constexpr double kPictureHeight = 30;
  constexpr double kPictureWidest = 40;
  constexpr double kPictureCentre = 160;
  constexpr double kNameLeft = 188;
  constexpr double kRowStep = 32;
  double y = 176;
  int64_t kills = 0;
  int64_t captures = 0;
  for (const std::string& name : Bugs::GetList()) {
    const int64_t k = score.Kills(name);
    const int64_t c = score.Captures(name);
    if (k > 0 || c > 0) {
      const Kind bug = kind ? kind(name) : LookUp(name);
      // A kind without a death picture still gets its numbers.
      if (const fw::Ref<fw::Picture> picture = bug.picture; picture && picture->Height() > 0) {
        // With bounds from the mask, only the visible part is scaled and centred, so a wide
        // transparent margin does not shrink the bug.
        const bool part = bug.width > 0 && bug.height > 0;
        const double w = part ? bug.width : picture->Width();
        const double h = part ? bug.height : picture->Height();
        // As tall as a row allows, and no wider than its column.
        const double scale = std::min(kPictureHeight / h, kPictureWidest / w);
        // An 80 x 40 part gets the scale min(0.75, 0.5) and becomes 40 x 20, with its left edge at
        // 140. Small pictures are enlarged the same way: 10 x 15 becomes 20 x 30.
        const double dw = std::trunc(w * scale), dh = std::trunc(h * scale);
        layout.pictures.push_back({picture, kPictureCentre - dw / 2, y - 7 - dh / 2, dw, dh, part ? bug.left : 0.0,
                                   part ? bug.top : 0.0, w, h});
      }
      std::string shown = name;
      // toupper is undefined for negative values other than EOF, hence the cast; the empty test
      // guards the index.
      if (!shown.empty()) shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
      layout.texts.push_back({shown, kNameLeft, y});
      const std::string killText =
          std::to_string(k) + " x " + UniversalExtension::Int2StrTVX(bug.killPoints, true) + "pts";
      const std::string captureText =
          std::to_string(c) + " x " + UniversalExtension::Int2StrTVX(bug.capturePoints, true) + "pts";
      // A row worth nothing still shows its 0.
      const std::string rowPoints = UniversalExtension::Int2StrTVX(k * bug.killPoints + c * bug.capturePoints, true);
      // Kills and captures are centred on 331 and 444, while the points end at 585: a kill text
      // 100 wide starts at 281, points 40 wide at 545.
      layout.texts.push_back({killText, 331 - width(killText) / 2, y});
      layout.texts.push_back({captureText, 444 - width(captureText) / 2, y});
      layout.texts.push_back({rowPoints, 585 - width(rowPoints), y});
      y += kRowStep;
    }
    kills += k;
    captures += c;
  }
  layout.texts.push_back({UniversalExtension::Int2StrTVX(kills, true), 429, 414});
  layout.texts.push_back({UniversalExtension::Int2StrTVX(captures, true), 429, 432});
  // Only the first boss is shown. Without one, the place at 450 stays blank and the total below
  // keeps its position.
  if (const auto bosses = score.Bosses(); !bosses.empty()) {
    layout.texts.push_back({UniversalExtension::Int2StrTVX(score.BossPoints(bosses.front()), true), 429, 450});
  }
  // The total comes from the score itself and is not summed from the rows above.
  layout.texts.push_back({UniversalExtension::Int2StrTVX(score.Points, true), 429, 468});
  return layout;
}

void RoundupScreen::OnPaint(const fw::Ref<RBGL::RBGLGraphics>& g) {
  if (!score) return;
  g->SetForeColor(RBGL::RBGLColor(fw::Color::RGB(255, 255, 255)));
  g->SetTextSize(16);
  g->SetBold(false);
  g->SetTextFont("Veltane Sans");
  // Compares the object, not its contents. Counts that change in the same score still show, since
  // the cache holds only points, pictures and bounds, and the counts are read at every paint.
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
    // The first two values are the size on screen, the last four the part of the picture to take.
    g->DrawPicture(RBGL::RBGLPicture::From(p.picture), p.x, p.y,
                   {fw::Variant(p.width), fw::Variant(p.height), fw::Variant(p.sourceLeft), fw::Variant(p.sourceTop),
                    fw::Variant(p.sourceWidth), fw::Variant(p.sourceHeight)});
  }
  for (const TextPlacement& t : layout.texts) g->DrawString(t.text, t.x, t.y);
}

}  // namespace Veltane
