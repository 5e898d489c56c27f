#pragma once
// Where the effect sprites sit in their view's drawing order, relative to
// the bug they come from. Splat and smear lie under their bug, a smoke puff
// over it. Each kind is also moved a hair apart from the others, so that the
// view draws all splats of a layer in a row, then all smears, then (over the
// bugs) all puffs: the software renderer pays for every change of picture
// from one draw to the next, and effects that interleaved by the order of
// their kills changed picture on nearly every draw. The hairs are far below
// any gap between the game's own priorities, so nothing else moves.

namespace Veltane::EffectLayers {

// Added to the bug's Priority.
inline constexpr double kSplat = -1.0 - 0.002;
inline constexpr double kSmear = -1.0 - 0.001;
inline constexpr double kSmoke = 0.001;

}  // namespace Veltane::EffectLayers
