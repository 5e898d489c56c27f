#pragma once
// A bug kind's animations by name, shared by the template and all its
// clones. Names match without regard to letter case, as the script's
// dictionaries did; the names the game asks for on every frame are looked
// up once, when the kind is read, so a frame never compares text.

#include "sprites/RBGLImageSequence.h"

#include "framework/base/Ref.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Veltane {

class BugSequences final {
 public:
  // A later sequence of the same name replaces the earlier one.
  void Add(const std::string& name, const fw::Ref<RBGLSprites::RBGLImageSequence>& sequence);
  // The stored sequence, or nil.
  [[nodiscard]] fw::Ref<RBGLSprites::RBGLImageSequence> Find(std::string_view name) const;
  [[nodiscard]] bool Has(std::string_view name) const { return !Find(name).IsNil(); }
  [[nodiscard]] std::size_t Count() const noexcept { return entries_.size(); }

  // The names the game uses, resolved as they are added.
  fw::Ref<RBGLSprites::RBGLImageSequence> attack, crawling, death, descending, flying, hovering, top;

 private:
  std::vector<std::pair<std::string, fw::Ref<RBGLSprites::RBGLImageSequence>>> entries_;
};

}  // namespace Veltane
