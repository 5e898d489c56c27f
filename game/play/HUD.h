#pragma once
// The heads-up display of the play screen, laid out by data: the "hud"
// element of the "game" screen record of the screens script gives the
// places of the indicators and the pictures of the bars. Load reads it once
// at start-up; Draw paints the display from it on every frame of play.
// Four of the places are also fly-to points for other sprites: a collected
// power-up flies to the weapon, health or points spot, a captured bug to
// the bug spot.
//
// Positions are pixels of the fixed 800 x 600 playfield; a negative value in
// the script counts from the right or bottom edge. Main thread only.

#include "game/combat/FlyToPoints.h"

#include "framework/graphics/Picture.h"
#include "framework/files/Xml.h"
#include "framework/base/Ref.h"

#include <cstdint>
#include <string>

namespace RBGL {
class RBGLColor;
class RBGLGraphics;
}  // namespace RBGL

namespace Veltane {
class Score;
}  // namespace Veltane

namespace Veltane::HUD {

// The fly-to points (WeaponX ... PointsY) are in FlyToPoints.h.
// Centre and baseline of the key hint "TAB".
extern double weaponKeyX, weaponKeyY;

// The bars, each with its top-left corner.
extern fw::Ref<fw::Picture> ammoBar;
extern fw::Ref<fw::Picture> unlimitedAmmoBar;
extern double ammoBarX, ammoBarY;
extern bool ammoBarRTL;
extern fw::Ref<fw::Picture> healthBar;
extern double healthBarX, healthBarY;
extern bool healthBarRTL;
extern bool healthBarFlipX;
extern bool HealthBarFlipY;
extern fw::Ref<fw::Picture> bossPanel;
extern double bossPanelX, bossPanelY;
extern fw::Ref<fw::Picture> bossBar;
extern double bossBarX, bossBarY;
extern bool bossBarRTL;
// The boss's name: left edge (or centre when bossNameCentered) and baseline.
extern int64_t bossNameX;
extern double bossNameY;
extern bool bossNameCentered;
// Left edge and baseline of the points count; the captures count is
// right-aligned the same distance from the right edge.
extern double pointsTextX, pointsTextY;

// Reads the layout from "scripts/screens.xml" of the resources. Raises
// Veltane::Error of the HUD kind when the file is missing, does not parse,
// holds no "game" screen record, or a value cannot be read; values read
// before the failure keep their new values.
void Load();
// The same from a document already parsed (the "game" record is looked up
// in it); errors as Load.
void LoadFrom(const fw::Ref<fw::XmlNode>& document);

// Paints the display into g. weaponIcon is the current frame of the held
// weapon's icon; a full ammunition of 0 means unlimited; an empty boss name
// draws no boss panel. A picture that is missing draws nothing in its place
// (logged once per picture, never an error).
void Draw(const fw::Ref<RBGL::RBGLGraphics>& g, const fw::Ref<fw::Picture>& weaponIcon, double ammo,
          double fullAmmo, double health, double fullHealth, const std::string& bossName, double bossHealth,
          double bossFullHealth, double bossOpacity, const fw::Ref<Veltane::Score>& score);
// The same with the score's points and total captures given as numbers.
void Draw(const fw::Ref<RBGL::RBGLGraphics>& g, const fw::Ref<fw::Picture>& weaponIcon, double ammo,
          double fullAmmo, double health, double fullHealth, const std::string& bossName, double bossHealth,
          double bossFullHealth, double bossOpacity, int64_t points, int64_t captures);
// The health bar: the full bar's picture shown to the fraction (cut to
// whole pixels), optionally mirrored, filled from its right end on screen
// when fillFromRight.
void DrawBar(const fw::Ref<RBGL::RBGLGraphics>& g, const fw::Ref<fw::Picture>& bar, double fraction, double x,
             double y, bool flipX, bool flipY, bool fillFromRight);
// The colour of a bar filled to the fraction: red at 0, yellow at 0.5,
// green at 1; opaque.
[[nodiscard]] RBGL::RBGLColor GetTint(double fraction);

}  // namespace Veltane::HUD
