#pragma once
// The game's music and sound effects. One music track loops at a time; a
// new track starts at once while the old copy fades out over two seconds.
// Effects play as copies of the cached sounds, panned by the screen x of the
// sprite that makes them; at most three are tracked (high-priority effects
// evict ordinary ones first). An instance is one fade-out, running on its
// own cooperative thread and keeping itself alive until it is done.
// Everything else is shared and runs on the main thread.

#include "framework/base/Ref.h"
#include "framework/system/Thread.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace fw {
class Sound;
}

namespace Veltane {

class QV_SoundManager final : public fw::Thread {
 public:
  // Starts a fade of the sound to silence over time seconds; the sound is
  // stopped at the end. Use StartFade: the fade must be held by a Ref.
  QV_SoundManager(const fw::Ref<fw::Sound>& sound, double time);
  ~QV_SoundManager() override;
  [[nodiscard]] static fw::Ref<QV_SoundManager> StartFade(const fw::Ref<fw::Sound>& sound, double time);

  // One pass of the fade: the volume for the time passed; true when done
  // (the sound is then stopped). The thread runs passes until done.
  bool Pass();
  [[nodiscard]] bool Done() const noexcept { return private_done_; }

  static void PlayMusic(const fw::Ref<fw::Sound>& sound, double factor);
  static void PlaySound(const fw::Ref<fw::Sound>& sound, double factor, double x, bool highPriority);

  [[nodiscard]] static bool MusicEnabled();
  static void SetMusicEnabled(bool value);
  [[nodiscard]] static bool SoundEffectsEnabled();
  static void SetSoundEffectsEnabled(bool value);

  static inline int64_t MusicVolume = 100;
  static inline int64_t SoundVolume = 100;

  // What is playing, for the heads-up checks and tests.
  [[nodiscard]] static fw::Ref<fw::Sound> Music();
  [[nodiscard]] static fw::Ref<fw::Sound> MusicClone();
  [[nodiscard]] static const std::vector<fw::Ref<fw::Sound>>& Sounds();
  [[nodiscard]] static const std::vector<fw::Ref<fw::Sound>>& HighPrioritySounds();
  // Fades still running.
  [[nodiscard]] static int64_t FadeCount();

  // The way out: stops every fade, the music and the effects, so nothing
  // runs on after the quit. Also resets the shared state (tests).
  static void Shutdown();

 private:
  fw::Ref<fw::Sound> s;
  double time = 0.0;
  std::shared_ptr<QV_SoundManager> ref;
  double private_start_ = 0.0;
  int private_volume_ = 0;
  bool private_done_ = false;
};

}  // namespace Veltane
