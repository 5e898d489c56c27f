#include "game/content/Images.h"
#include "game/content/Images_p.h"

#include "game/content/Error.h"
#include "game/content/Veltane.h"

#include "framework/files/FolderItem.h"

#include <string>

namespace Veltane::Images {
namespace {

struct Slot {
  fw::Ref<fw::Picture> picture;
  bool done = false;
};

enum Which { kArm, kButton, kButtonDown, kButtonHover, kPointer, kSplat, kCount };

Slot* Slots() {
  static Slot slots[kCount];
  return slots;
}

// Marked done only once the picture is in: a failed load (the file not
// there yet, or broken) is tried again on the next call instead of leaving
// the slot empty for the rest of the run.
fw::Ref<fw::Picture> Get(Which which, const char* file) {
  Slot& slot = Slots()[which];
  if (slot.done) return slot.picture;
  const std::string path = std::string("miscellaneous/") + file;
  fw::Ref<fw::FolderItem> item = Resource(path);
  if (!item || !item->Exists() || item->IsFolder()) {
    throw Error(Error::ErrorType::Resources, nullptr, "Couldn't read picture " + path);
  }
  fw::Ref<fw::Picture> picture = ReadPicture(item, path, true);
  slot.picture = picture;
  slot.done = true;
  return picture;
}

}  // namespace

fw::Ref<fw::Picture> Arm() { return Get(kArm, "arm.png"); }
fw::Ref<fw::Picture> Button() { return Get(kButton, "button.png"); }
fw::Ref<fw::Picture> ButtonDown() { return Get(kButtonDown, "button-down.png"); }
fw::Ref<fw::Picture> ButtonHover() { return Get(kButtonHover, "button-hover.png"); }
fw::Ref<fw::Picture> Pointer() { return Get(kPointer, "pointer.png"); }
fw::Ref<fw::Picture> Splat() { return Get(kSplat, "splat.png"); }

void private_Reset() {
  for (int i = 0; i < kCount; ++i) Slots()[i] = Slot{};
}

}  // namespace Veltane::Images
