#pragma once
// The game's module: content found by relative path ("scripts/levels.xml",
// "interface/beep.wav", parts between "/") in the resources folder, one
// process-wide cache of pictures and sounds, music and sound effects, the
// playfield size and the game's random source. Main thread only.

#include "framework/files/FolderItem.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {
class Sound;
}

namespace Veltane {

class Error;

// The playfield size in pixels; the display switch writes them.
extern int64_t WindowWidth;
extern int64_t WindowHeight;

// The resources folder: the one set with SetResourcesFolder, else the
// application's own ("resources" beside the executable).
[[nodiscard]] fw::Ref<fw::FolderItem> Resources();
// Points every lookup at another folder (tests, content checks); nil goes
// back to the application's own. The caches are not emptied: use
// private_ResetCaches (Veltane_p.h) in tests that reuse paths.
void SetResourcesFolder(const fw::Ref<fw::FolderItem>& folder);

// The item at the relative path, or nil when a part is missing. Empty parts
// (a leading, trailing or doubled "/") are skipped, so "" is the resources
// folder itself. A part ".", ".." or holding a NUL finds nothing and is
// written to the debug log: scripts name these paths and must not reach
// outside the resources.
[[nodiscard]] fw::Ref<fw::FolderItem> Resource(std::string_view path);

// Content files beyond these sizes are refused with the cause, as is
// anything that is no regular file (a FIFO or a device never ends a read).
inline constexpr uint64_t kMaxPictureBytes = 32u * 1024u * 1024u;
inline constexpr uint64_t kMaxScriptBytes = 4u * 1024u * 1024u;

// The picture in the file, read now without the cache. Nil for data that
// is no picture; when png, Veltane::Error "Couldn't read picture <path>"
// instead, with the reading's error as root cause where there was one.
[[nodiscard]] fw::Ref<fw::Picture> ReadPicture(const fw::Ref<fw::FolderItem>& file, const std::string& path, bool png);

// The picture at the path, read once and then served from the cache, with
// its collision boxes computed on the first load. Nil for a missing file
// (looked for again next time) or a file that is no picture (remembered).
// A ".png" file that cannot be decoded raises Veltane::Error naming it.
// A path cached as a sound is no picture (written to the debug log); one
// remembered as nothing is nothing for both kinds.
[[nodiscard]] fw::Ref<fw::Picture> LoadPicture(const std::string& path);
// The sound at the path, a template that the sound manager copies for
// each playing; nil for a missing or undecodable file, remembered. A path
// cached as a picture is no sound (written to the debug log).
[[nodiscard]] fw::Ref<fw::Sound> LoadSound(const std::string& path);
// Loads one resource into the caches by its ending: ".wav"/".mp3" sounds,
// ".jpg"/".png" pictures, "Font" a bitmap font folder (registered under its
// name; a missing folder raises fw::NilObjectException, a broken font the
// drawing library's error); anything else nothing.
void Preload(const std::string& path);
// Starts decoding a ".jpg"/".png" picture not loaded yet on a worker thread,
// so that its Preload finds the pixels ready; anything else, nothing.
void DecodeAhead(const std::string& path);
// Writes the error's message to the debug log and goes on: the bug loader
// hands it the attack patterns it does not know, which are then ignored.
void Log(const Error& error);

// Music and effects through the sound manager (QV_SoundManager).
void PlayMusic(const std::string& path, double factor);
void PlaySound(const std::string& path, double factor, double x, bool highPriority);

// The game's random source: uniform in [0, 1). Tests inject their own draws
// with SetRandomSource; an empty function restores the framework's.
[[nodiscard]] double Rnd();
void SetRandomSource(std::function<double()> source);
// In-place shuffle drawing from Rnd.
template <class T>
void Shuffle(std::vector<T>& items) {
  for (std::size_t i = items.size(); i > 1; --i) {
    auto j = static_cast<std::size_t>(Rnd() * static_cast<double>(i));
    if (j >= i) j = i - 1;
    using std::swap;
    swap(items[i - 1], items[j]);
  }
}

}  // namespace Veltane
