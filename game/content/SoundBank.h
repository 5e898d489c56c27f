#pragma once
// The named sound effects of one content record (a weapon, the boss, a
// bug), read from its "sound" elements: name (any letter case) to a sound
// path and a volume factor. Sounds load on their first play.

#include "game/content/NameTable.h"

#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <string>
#include <utility>
#include <vector>

namespace Veltane {

class SoundBank final {
 public:
  // The owner's "sound" elements (its Xql("sound")); nil or empty gives an
  // empty bank.
  explicit SoundBank(const fw::Ref<fw::XmlNodeList>& list);
  explicit SoundBank(const std::vector<fw::Ref<fw::XmlNode>>& nodes);

  // Plays the sound of that name at the screen x; nothing for a name the
  // bank lacks.
  void Play(const std::string& name, bool highPriority, double x) const;

  // The path and volume factor of a name; false when the bank lacks it.
  [[nodiscard]] bool Lookup(const std::string& name, std::string& path, double& volume) const;
  [[nodiscard]] int64_t Count() const;

 private:
  void Add(const fw::Ref<fw::XmlNode>& node);
  NameTable<std::pair<std::string, double>> sounds;
};

}  // namespace Veltane
