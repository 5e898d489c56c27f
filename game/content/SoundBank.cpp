/*
 * Turns "sound" elements into a table of path and volume factor by name. Both constructors feed
 * Add, and Play passes an entry on to the game's PlaySound, so no sound is opened while the bank
 * is built.
 */
#include "game/content/SoundBank.h"

#include "game/content/Veltane.h"

#include "core/XMLData.h"

namespace Veltane {

SoundBank::SoundBank(const fw::Ref<fw::XmlNodeList>& list) {
  if (!list) return;
  for (int64_t i = 0; i < list->Length(); ++i) Add(list->Item(i));
}

SoundBank::SoundBank(const std::vector<fw::Ref<fw::XmlNode>>& nodes) {
  for (const auto& node : nodes) Add(node);
}

void SoundBank::Add(const fw::Ref<fw::XmlNode>& node) {
  XMLData data(node);
  // A repeated name replaces the earlier entry, so the last element wins. A missing volume counts
  // as 1.0.
  sounds.Set(data.GetRawString("@name", ""),
             std::make_pair(data.GetRawString("@path", ""), data.GetDouble("@volume", 1.0)));
}

void SoundBank::Play(const std::string& name, bool highPriority, double x) const {
  const auto* entry = sounds.Find(name);
  if (!entry) return;
  PlaySound(entry->first, entry->second, x, highPriority);
}

bool SoundBank::Lookup(const std::string& name, std::string& path, double& volume) const {
  const auto* entry = sounds.Find(name);
  // The caller's path and volume stay untouched when the name is missing.
  if (!entry) return false;
  path = entry->first;
  volume = entry->second;
  return true;
}

int64_t SoundBank::Count() const { return sounds.Count(); }

}  // namespace Veltane
