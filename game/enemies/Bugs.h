#pragma once
// The bug catalogue: the kinds of "scripts/bugs.xml". LoadList files every
// record under its name (letter case ignored) without building anything; a
// kind becomes a template on its first LoadBug, and every later request
// gets a fresh clone of that template. Failures raise Veltane::Error of the
// bugs kind through the loading frame that every catalogue shares. Main
// thread only.

#include "framework/base/Event.h"
#include "framework/base/Ref.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Veltane {

class Bug;

namespace Bugs {

// (Re)reads the script. A name holding "|", "," or ":" is refused: the
// score records use those characters to separate their fields. A script
// that fails to read leaves the kinds as they were.
void LoadList();
// The template on the first request of a kind, a new clone afterwards.
[[nodiscard]] fw::Ref<Bug> LoadBug(std::string_view name);
// Every kind once, in the order of the script.
[[nodiscard]] std::vector<std::string> GetList();
// True once for each change of the script's modification date.
[[nodiscard]] bool HasChanged();

// What the levels need of a script read again: the first bug name they
// release for which has answers false, as "Level N names the bug \"x\"";
// empty when they need nothing the new script lacks. The level catalogue
// sits above the bugs and fills it once, as the program starts; unfilled
// (a program without the levels), no level needs anything.
inline fw::Event<std::string(const std::function<bool(const std::string&)>& has)> LevelsMissing;

}  // namespace Bugs
}  // namespace Veltane
