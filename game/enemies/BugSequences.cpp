/*
 * Keeps each animation in a list and, for seven fixed names, also in a field, so that Find can
 * answer those names without searching the list.
 */
#include "game/enemies/BugSequences.h"

#include "framework/base/Text.h"

namespace Veltane {

void BugSequences::Add(const std::string& name, const fw::Ref<RBGLSprites::RBGLImageSequence>& sequence) {
  bool replaced = false;
  for (auto& entry : entries_) {
    if (fw::Equals(entry.first, name)) {
      entry.second = sequence;
      replaced = true;
      break;
    }
  }
  if (!replaced) entries_.emplace_back(name, sequence);
  // A replacement must reach the field as well as the list, or Find would go on returning the old
  // sequence for these names.
  const std::pair<const char*, fw::Ref<RBGLSprites::RBGLImageSequence>*> known[] = {
      {"attack", &attack},     {"crawling", &crawling}, {"death", &death}, {"descending", &descending},
      {"flying", &flying},     {"hovering", &hovering}, {"top", &top},
  };
  for (const auto& [key, slot] : known)
    if (fw::Equals(name, key)) *slot = sequence;
}

fw::Ref<RBGLSprites::RBGLImageSequence> BugSequences::Find(std::string_view name) const {
  // The game's own names first: they are asked for on every frame.
  if (name == "crawling") return crawling;
  if (name == "attack") return attack;
  if (name == "top") return top;
  if (name == "flying") return flying;
  if (name == "hovering") return hovering;
  if (name == "death") return death;
  if (name == "descending") return descending;
  // The checks above are exact, so "Flying" falls through to here and is matched without regard to
  // case.
  for (const auto& entry : entries_)
    if (fw::Equals(entry.first, name)) return entry.second;
  return {};
}

}  // namespace Veltane
