#pragma once
// The heads-up display's fly-to points, also the centres of their icons: a
// collected power-up flies to the weapon, health or points spot, a captured
// bug to the bug spot. The display sets them when it loads its layout; they
// live here, below the display, so that what flies there need not include
// it. Pixels of the fixed 800 x 600 playfield. Main thread only.

namespace Veltane::HUD {

inline double WeaponX = 0, WeaponY = 0;
inline double HealthX = 0, HealthY = 0;
inline double BugX = 0, BugY = 0;
inline double PointsX = 0, PointsY = 0;

}  // namespace Veltane::HUD
