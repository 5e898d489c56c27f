/*
 * Paints the play screen's indicators from a layout kept in namespace-level variables. LoadFrom
 * fills them from the script's record, and Draw and DrawBar only read them, so a load has to come
 * before the first drawing; until then the places are zero and the bar pictures nil. Bars are
 * drawn by setting a colour on the graphics object and then blending part of a picture with it,
 * which makes the order of colour and drawing calls matter. A missing picture is skipped at
 * drawing time and logged once under its label.
 */
#include "game/play/HUD.h"
#include "game/play/HUD_p.h"

#include "game/content/Error.h"
#include "game/content/Numbers.h"
#include "game/content/StartText.h"
#include "game/content/Veltane.h"
#include "game/screens/Score.h"

#include "core/UniversalExtension.h"
#include "core/XMLData.h"

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/base/System.h"
#include "framework/files/Xml.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <string>

namespace Veltane::HUD {

double weaponKeyX = 0, weaponKeyY = 0;
fw::Ref<fw::Picture> ammoBar;
fw::Ref<fw::Picture> unlimitedAmmoBar;
double ammoBarX = 0, ammoBarY = 0;
bool ammoBarRTL = false;
fw::Ref<fw::Picture> healthBar;
double healthBarX = 0, healthBarY = 0;
bool healthBarRTL = false;
bool healthBarFlipX = false;
bool HealthBarFlipY = false;
fw::Ref<fw::Picture> bossPanel;
double bossPanelX = 0, bossPanelY = 0;
fw::Ref<fw::Picture> bossBar;
double bossBarX = 0, bossBarY = 0;
bool bossBarRTL = false;
// Kept as a whole number, unlike the other places, so a fraction given in the script does not
// survive the load.
int64_t bossNameX = 0;
double bossNameY = 0;
bool bossNameCentered = false;
double pointsTextX = 0, pointsTextY = 0;

namespace {

constexpr const char* kScript = "scripts/screens.xml";
constexpr double kFieldWidth = 800.0;
constexpr double kFieldHeight = 600.0;

// Labels of the pictures the layout names, for the log of missing ones.
std::string& Label(const fw::Ref<fw::Picture>* slot) {
  static std::string ammo = "hud/ammo-bar", unlimited = "hud/unlimited-ammo", health = "hud/health-bar",
                     panel = "hud/boss-panel", boss = "hud/boss-health", other = "picture";
  // The address of the variable is compared, not the picture in it: the label is needed just when
  // the picture is nil, and nil slots could not be told apart by value.
  if (slot == &ammoBar) return ammo;
  if (slot == &unlimitedAmmoBar) return unlimited;
  if (slot == &healthBar) return health;
  if (slot == &bossPanel) return panel;
  if (slot == &bossBar) return boss;
  return other;
}

// The missing pictures already written to the log.
std::set<std::string>& Logged() {
  static std::set<std::string> logged;
  return logged;
}

// A missing picture costs one line in the log for the life of the process,
// not an error on every frame: the display goes on without it.
bool Present(const fw::Ref<fw::Picture>& picture, const std::string& what) {
  if (picture) return true;
  // insert reports true only for a label not yet in the set, so later frames with the same missing
  // picture pass here silently.
  if (Logged().insert(what).second) fw::System::DebugLog("HUD: no picture for " + what + ", drawn as nothing");
  return false;
}

// A negative place is counted back from the far edge: -20 with an edge of 800 gives 780.
double Point(double v, double edge) { return v < 0 ? edge + v : v; }

double PictureCoordinate(double v, double edge, const fw::Ref<fw::Picture>& picture, bool horizontal) {
  // Returned before the picture is looked at, so a missing picture makes the load fail only when
  // its place is counted from the far edge.
  if (v >= 0) return v;
  // A negative place counts the picture's far edge from the playfield's,
  // so the picture's own size is needed.
  if (!picture) throw fw::NilObjectException("no picture to place from the edge");
  // With -10, an edge of 800 and a picture 200 wide this gives 590: the picture ends at 790, 10
  // pixels short of the edge.
  return v + edge - (horizontal ? picture->Width() : picture->Height());
}

// Sets the colour along with the font, because the bars leave their tint behind on g and the text
// would take it over.
void SetText(const fw::Ref<RBGL::RBGLGraphics>& g) {
  g->SetForeColor(RBGL::RBGLColor(255, 255, 255, 255));
  g->SetTextFont(TextFontFamily());
  g->SetTextSize(13);
  g->SetBold(true);
}

void DrawCentred(const fw::Ref<RBGL::RBGLGraphics>& g, const fw::Ref<fw::Picture>& picture, const std::string& what,
                 double x, double y) {
  if (!Present(picture, what)) return;
  // x and y are the centre, so half the size is taken off: a picture 32 wide centred on 100 starts
  // at 84.
  g->DrawPicture(RBGL::RBGLPicture::From(picture), x - picture->Width() / 2.0, y - picture->Height() / 2.0);
}

double Clamp01(double f) {
  if (!(f > 0)) return 0;  // also catches NaN
  return f > 1 ? 1 : f;
}

// Ammunition and boss bars: a fractional width, blended with the tint
// already set, taken from the end of the picture that the bar fills from.
void DrawFractionBar(const fw::Ref<RBGL::RBGLGraphics>& g, const fw::Ref<fw::Picture>& picture, double shown,
                     double x, double y, bool rtl) {
  // The picture is used without a check, so callers test it with Present first.
  const double w = picture->Width();
  const double h = picture->Height();
  if (!(shown > 0)) return;
  // The piece shown stays where it lies in the full bar. With a width of 200 and 50 shown from the
  // right, the source starts at 150 and the target at x + 150.
  const double sourceX = rtl ? w - shown : 0.0;
  g->DrawPicture(RBGL::RBGLPicture::From(picture), rtl ? x + w - shown : x, y,
                 {shown, h, sourceX, 0.0, shown, h, true});
}

}  // namespace

void private_Reset() {
  Logged().clear();
  // The fly-to points belong to the layout as well, since LoadFrom sets them with the rest.
  WeaponX = WeaponY = HealthX = HealthY = BugX = BugY = PointsX = PointsY = 0;
  weaponKeyX = weaponKeyY = 0;
  ammoBar = unlimitedAmmoBar = healthBar = bossPanel = bossBar = nullptr;
  ammoBarX = ammoBarY = healthBarX = healthBarY = bossPanelX = bossPanelY = bossBarX = bossBarY = 0;
  ammoBarRTL = healthBarRTL = healthBarFlipX = HealthBarFlipY = bossBarRTL = bossNameCentered = false;
  bossNameX = 0;
  bossNameY = pointsTextX = pointsTextY = 0;
}

void Load() {
  fw::Ref<fw::FolderItem> file = Resource(kScript);
  if (!file || !file->Exists()) throw Error::LoadHUD(nullptr, Error::CouldNotLocate(kScript));
  auto doc = fw::New<fw::XmlDocument>();
  try {
    doc->LoadXmlFile(file->NativePath(), kMaxScriptBytes);
  } catch (...) {
    throw Error::LoadHUD(std::current_exception(), Error::CouldNotParse(kScript));
  }
  // Called outside the try, so an error LoadFrom has already wrapped is not wrapped a second time.
  LoadFrom(doc);
}

void LoadFrom(const fw::Ref<fw::XmlNode>& document) {
  fw::Ref<fw::XmlNode> record;
  try {
    fw::Ref<fw::XmlNodeList> found = document->Xql("screens/screen[name='game']");
    // The first of several matching records counts. With no match the record stays nil and is
    // reported after the try, where the catch cannot replace the not-found message.
    if (found->Length() > 0) record = found->Item(0);
  } catch (...) {
    throw Error::LoadHUD(std::current_exception(), Error::CouldNotParse(kScript));
  }
  // Without the record there is no layout to draw from: say so at start-up
  // rather than draw a display of zeros.
  if (!record) throw Error::LoadHUD(nullptr, Error::NotFound("game", kScript));

  try {
    XMLData data(record);
    auto num = [&](const char* element, const char* attribute) {
      return data.GetDouble(std::string("hud/") + element + "/@" + attribute, 0.0);
    };
    auto flag = [&](const char* element, const char* attribute) {
      return data.GetBoolean(std::string("hud/") + element + "/@" + attribute, false);
    };
    auto picture = [&](const char* element) {
      return LoadPicture(data.GetRawString(std::string("hud/") + element + "/@path", ""));
    };

    // Values go straight into the shared variables one by one, so a failure further down leaves
    // the new values before it mixed with the old ones after it.
    WeaponX = Point(num("weapon-pickup-position", "x"), kFieldWidth);
    WeaponY = Point(num("weapon-pickup-position", "y"), kFieldHeight);
    weaponKeyX = Point(num("weapon-key-position", "x"), kFieldWidth);
    weaponKeyY = Point(num("weapon-key-position", "y"), kFieldHeight);
    HealthX = Point(num("health-pickup-position", "x"), kFieldWidth);
    HealthY = Point(num("health-pickup-position", "y"), kFieldHeight);
    BugX = Point(num("bug-pickup-position", "x"), kFieldWidth);
    BugY = Point(num("bug-pickup-position", "y"), kFieldHeight);
    PointsX = Point(num("points-pickup-position", "x"), kFieldWidth);
    PointsY = Point(num("points-pickup-position", "y"), kFieldHeight);

    // Each bar's picture is loaded before its coordinates, because a negative coordinate needs the
    // picture's size.
    ammoBar = picture("ammo-bar");
    // No place is read for this one: Draw puts it at the ammunition bar's coordinates, which are
    // worked out from the size of ammoBar.
    unlimitedAmmoBar = picture("unlimited-ammo");
    ammoBarX = PictureCoordinate(num("ammo-bar", "x"), kFieldWidth, ammoBar, true);
    ammoBarY = PictureCoordinate(num("ammo-bar", "y"), kFieldHeight, ammoBar, false);
    ammoBarRTL = flag("ammo-bar", "rtl");

    healthBar = picture("health-bar");
    healthBarX = PictureCoordinate(num("health-bar", "x"), kFieldWidth, healthBar, true);
    healthBarY = PictureCoordinate(num("health-bar", "y"), kFieldHeight, healthBar, false);
    healthBarRTL = flag("health-bar", "rtl");
    healthBarFlipX = flag("health-bar", "flipx");
    HealthBarFlipY = flag("health-bar", "flipy");

    bossPanel = picture("boss-panel");
    bossPanelX = PictureCoordinate(num("boss-panel", "x"), kFieldWidth, bossPanel, true);
    bossPanelY = PictureCoordinate(num("boss-panel", "y"), kFieldHeight, bossPanel, false);

    bossBar = picture("boss-health");
    bossBarX = PictureCoordinate(num("boss-health", "x"), kFieldWidth, bossBar, true);
    bossBarY = PictureCoordinate(num("boss-health", "y"), kFieldHeight, bossBar, false);
    bossBarRTL = flag("boss-health", "rtl");

    const int64_t nameX = SaturatingInt64(num("boss-name-position", "x"));
    // The same rule as Point, but applied after the conversion to a whole number: -300 becomes
    // 500. The 800 is kFieldWidth as an integer.
    bossNameX = nameX < 0 ? SaturatingAdd(nameX, 800) : nameX;
    bossNameY = Point(num("boss-name-position", "y"), kFieldHeight);
    bossNameCentered = flag("boss-name-position", "centered");

    pointsTextX = Point(num("points-text-position", "x"), kFieldWidth);
    pointsTextY = Point(num("points-text-position", "y"), kFieldHeight);
  } catch (...) {
    // Whatever failed above, the nil picture of PictureCoordinate included, is reported as a
    // script that could not be parsed, with the original exception as its cause.
    throw Error::LoadHUD(std::current_exception(), Error::CouldNotParse(kScript));
  }
}

// Expects 0 to 1, and callers clamp first; 1.5 would give a red of -255. At 0.25 green is 127
// under full red, at 0.75 red is 127 under full green, and at 0.5 the second branch gives 255 for
// both.
RBGL::RBGLColor GetTint(double f) {
  if (f < 0.5) return RBGL::RBGLColor(255, static_cast<int64_t>(2 * f * 255), 0, 255);
  return RBGL::RBGLColor(static_cast<int64_t>((1 - (f - 0.5) * 2) * 255), 255, 0, 255);
}

void DrawBar(const fw::Ref<RBGL::RBGLGraphics>& g, const fw::Ref<fw::Picture>& bar, double fraction, double x,
             double y, bool flipX, bool flipY, bool fillFromRight) {
  if (!Present(bar, Label(&healthBar))) return;
  const double w = bar->Width();
  const double h = bar->Height();
  double sx = 1, sy = 1;
  // Mirroring turns the picture about its origin, so the origin moves to the right edge first: at
  // x 100 and width 200, local 0 to 200 runs from 300 back to 100. The fill side is swapped
  // because the local left end is now the right end on screen.
  if (flipX) {
    x += w;
    sx = -1;
    fillFromRight = !fillFromRight;
  }
  // The fill runs horizontally, so this flip leaves its side alone.
  if (flipY) {
    y += h;
    sy = -1;
  }
  fraction = Clamp01(fraction);
  g->SetForeColor(GetTint(fraction));
  // Cut down to whole pixels: 0.333 of 150 is 49.95 and shows 49. A fraction worth less than one
  // pixel returns here, before the matrix is pushed.
  const auto k = static_cast<double>(static_cast<int64_t>(w * fraction));
  if (k <= 0) return;
  glPushMatrix();
  glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
  glScalef(static_cast<float>(sx), static_cast<float>(sy), 1.0f);
  // The matrix has to be popped on failure too, or everything drawn afterwards would keep this
  // bar's offset and mirroring.
  try {
    g->DrawPicture(RBGL::RBGLPicture::From(bar), fillFromRight ? w - k : 0.0, 0.0,
                   {k, h, fillFromRight ? w - k : 0.0, 0.0, k, h, true});
  } catch (...) {
    glPopMatrix();
    throw;
  }
  glPopMatrix();
}

void Draw(const fw::Ref<RBGL::RBGLGraphics>& g, const fw::Ref<fw::Picture>& weaponIcon, double ammo,
          double fullAmmo, double health, double fullHealth, const std::string& bossName, double bossHealth,
          double bossFullHealth, double bossOpacity, int64_t points, int64_t captures) {
  DrawCentred(g, weaponIcon, "the weapon icon", WeaponX, WeaponY);
  DrawCentred(g, LoadPicture("interface/health.png"), "interface/health.png", HealthX, HealthY);
  // A full health of zero or less shows an empty bar instead of dividing by it.
  DrawBar(g, healthBar, fullHealth > 0 ? health / fullHealth : 0.0, healthBarX, healthBarY, healthBarFlipX,
          HealthBarFlipY, healthBarRTL);

  if (fullAmmo > 0) {
    // 30 rounds of 120 give 0.25, which shows 50 pixels of a bar 200 wide; more than the full
    // amount still shows just the full bar.
    const double f = Clamp01(ammo / fullAmmo);
    g->SetForeColor(GetTint(f));
    if (Present(ammoBar, Label(&ammoBar)))
      DrawFractionBar(g, ammoBar, f * ammoBar->Width(), ammoBarX, ammoBarY, ammoBarRTL);
  } else {
    g->SetForeColor(RBGL::RBGLColor(255, 255, 255, 255));
    if (Present(unlimitedAmmoBar, Label(&unlimitedAmmoBar)))
      DrawFractionBar(g, unlimitedAmmoBar, unlimitedAmmoBar->Width(), ammoBarX, ammoBarY, ammoBarRTL);
  }

  SetText(g);
  g->DrawString(UniversalExtension::Int2StrTVX(points, true), pointsTextX, pointsTextY);
  DrawCentred(g, LoadPicture("interface/points.png"), "interface/points.png", PointsX, PointsY);
  const std::string captured = UniversalExtension::Int2StrTVX(captures, true);
  // Mirrors the margin of the points count: with pointsTextX 20 and a text 45 wide it starts at
  // 735 and ends at 780. The width depends on the font, so SetText has to come first.
  g->DrawString(captured, kFieldWidth - pointsTextX - g->StringWidth(captured), pointsTextY);
  DrawCentred(g, LoadPicture("interface/bug.png"), "interface/bug.png", BugX, BugY);

  SetText(g);
  g->DrawString("TAB", weaponKeyX - g->StringWidth("TAB") / 2.0, weaponKeyY);

  // Everything below belongs to the boss; drawing wanted on every frame has to go above this
  // return.
  if (bossName.empty()) return;
  // Clamped before scaling, so the alpha stays within 0 to 255; an opacity of 0.5 gives 127.
  const auto alpha = static_cast<int64_t>(std::clamp(bossOpacity, 0.0, 1.0) * 255);
  g->SetForeColor(RBGL::RBGLColor(255, 255, 255, alpha));
  if (Present(bossPanel, Label(&bossPanel)))
    g->DrawPicture(RBGL::RBGLPicture::From(bossPanel), bossPanelX, bossPanelY, {true});

  // A boss without a full health has nothing to measure against: its bar
  // stays empty rather than dividing by zero.
  const double f = bossFullHealth > 0 ? Clamp01(bossHealth / bossFullHealth) : 0.0;
  g->SetForeColor(GetTint(f));
  // The font is set line by line here because SetText would replace the bar's tint with white.
  g->SetTextFont(TextFontFamily());
  g->SetTextSize(13);
  g->SetBold(true);
  if (Present(bossBar, Label(&bossBar))) DrawFractionBar(g, bossBar, f * bossBar->Width(), bossBarX, bossBarY, bossBarRTL);

  // The bar's tint is still set at this point and would colour the name.
  g->SetForeColor(RBGL::RBGLColor(255, 255, 255, alpha));
  // With bossNameX 400 and a name 120 wide, a centred name starts at 340.
  const double nameX = bossNameCentered ? bossNameX - g->StringWidth(bossName) / 2.0 : static_cast<double>(bossNameX);
  g->DrawString(bossName, nameX, bossNameY);
}

void Draw(const fw::Ref<RBGL::RBGLGraphics>& g, const fw::Ref<fw::Picture>& weaponIcon, double ammo,
          double fullAmmo, double health, double fullHealth, const std::string& bossName, double bossHealth,
          double bossFullHealth, double bossOpacity, const fw::Ref<Veltane::Score>& score) {
  // Without a score both counts are shown as 0.
  Draw(g, weaponIcon, ammo, fullAmmo, health, fullHealth, bossName, bossHealth, bossFullHealth, bossOpacity,
       score ? score->Points : 0, score ? score->TotalCaptures() : 0);
}

}  // namespace Veltane::HUD
