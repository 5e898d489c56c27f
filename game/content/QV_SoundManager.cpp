/*
 * Plays looping music and short effects from one shared state, working on clones so that the
 * sounds passed in keep their own volume and pan. PlayMusic hands the old clone to StartFade,
 * whose thread calls Pass until the time is up. PlaySound clears finished effects before it counts
 * and makes room. Shutdown must end the fades as well, because each holds a reference to itself.
 */
#include "game/content/QV_SoundManager.h"

#include "game/content/Veltane.h"

#include "framework/sound/Sound.h"
#include "framework/base/System.h"

#include <algorithm>
#include <cmath>

namespace Veltane {
namespace {

struct Shared {
  fw::Ref<fw::Sound> music;
  fw::Ref<fw::Sound> musicClone;
  // The volume of the current track while music is on; SetMusicEnabled goes back to it after a
  // mute.
  double preservedVolume = 0.0;
  bool mMusicenabled = false;
  bool mSoundeffectsenabled = false;
  std::vector<fw::Ref<fw::Sound>> sounds;
  // Weak, so this list never keeps a finished fade alive.
  std::vector<fw::Ref<fw::Sound>> highPrioritySounds;
  // Fades still running, so that the way out can end them.
  std::vector<std::weak_ptr<QV_SoundManager>> fades;
};

Shared& State() {
  static Shared shared;
  return shared;
}

// Between two passes the fade sleeps, so a fade costs a few wake-ups per
// frame instead of a spinning thread.
constexpr int64_t kPassMilliseconds = 10;

// Cuts toward zero, so 59.9 gives 59. NaN and the infinities give 0, since converting them to an
// integer is undefined.
int64_t Truncate(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int64_t>(std::trunc(value));
}

// Goes from back to front, so an erase moves only entries already visited.
void DropFinished(std::vector<fw::Ref<fw::Sound>>& list) {
  for (std::size_t i = list.size(); i > 0; --i) {
    if (!list[i - 1] || !list[i - 1]->IsPlaying()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i - 1));
  }
}

// New sounds are added at the back, so the front is the oldest.
void StopOldest(std::vector<fw::Ref<fw::Sound>>& list) {
  if (list.empty()) return;
  if (list.front()) list.front()->Stop();
  list.erase(list.begin());
}

}  // namespace

QV_SoundManager::QV_SoundManager(const fw::Ref<fw::Sound>& sound, double fadeTime) : s(sound), time(fadeTime) {
  SetPriority(1);
  // The fade counts from the moment it is asked for, so that a frame that
  // keeps the thread waiting does not stretch it.
  private_start_ = fw::System::Microseconds();
  // The fade scales down from the volume at this moment; a nil sound gives a fade that only lets
  // the time run out.
  private_volume_ = s ? s->Volume() : 0;
  Run = [this] {
    while (!Pass()) fw::Thread::Sleep(kPassMilliseconds);
  };
}

QV_SoundManager::~QV_SoundManager() { StopInDestructor(); }

fw::Ref<QV_SoundManager> QV_SoundManager::StartFade(const fw::Ref<fw::Sound>& sound, double fadeTime) {
  auto fade = std::make_shared<QV_SoundManager>(sound, fadeTime);
  // The fade holds itself until it is done, so its creator may let it go.
  fade->ref = fade;
  // Listed before it starts, so Shutdown can find it from its first pass on.
  State().fades.push_back(fade);
  fade->Start();
  return fw::Ref<QV_SoundManager>(fade);
}

bool QV_SoundManager::Pass() {
  if (private_done_) return true;
  const double now = fw::System::Microseconds();
  const double elapsed = (now - private_start_) / 1000000.0;
  if (s) {
    // The volume falls in a straight line: from 80 over 2 seconds, after 0.5 seconds it is 80 *
    // 1.5 / 2 = 60. A time of 0 or less skips the division and goes straight to silence.
    const double left = time > 0.0 ? static_cast<double>(private_volume_) * (time - elapsed) / time : 0.0;
    // A late pass can find more time gone than the fade lasts, which makes the value negative; it
    // is held at 0.
    s->SetVolume(std::max<int64_t>(0, Truncate(left)));
  }
  if (elapsed >= time) {
    if (s) s->Stop();
    private_done_ = true;
    // Let go of ourselves last: the thread's record outlives this object.
    std::shared_ptr<QV_SoundManager> keep = std::move(ref);
    return true;
  }
  return false;
}

void QV_SoundManager::PlayMusic(const fw::Ref<fw::Sound>& sound, double factor) {
  Shared& st = State();
  // Asking for the current track again leaves it playing without a restart. The originals are
  // compared, as the clone is always another object.
  if (sound.get() == st.music.get()) return;
  if (st.music && st.musicClone) (void)StartFade(st.musicClone, 2.0);
  st.music = sound;
  // A nil sound just fades the music out. musicClone still holds the fading copy, but with music
  // nil no second fade is started on it.
  if (!sound) return;
  st.musicClone = sound->Clone();
  st.preservedVolume = static_cast<double>(MusicVolume) * factor;
  // With music off the track still loops, at volume 0, so that turning music on can bring it back
  // in mid-play.
  st.musicClone->SetVolume(st.mMusicenabled ? Truncate(static_cast<double>(MusicVolume) * factor) : 0);
  st.musicClone->PlayLooping();
}

void QV_SoundManager::PlaySound(const fw::Ref<fw::Sound>& sound, double factor, double x, bool highPriority) {
  Shared& st = State();
  if (!st.mSoundeffectsenabled || !sound) return;
  fw::Ref<fw::Sound> copy = sound->Clone();
  copy->SetVolume(Truncate(static_cast<double>(SoundVolume) * factor));
  const double width = WindowWidth > 0 ? static_cast<double>(WindowWidth) : 800.0;
  // Maps the screen to -100 at the left edge and 100 at the right: at width 800, x = 600 gives
  // (0.75 - 0.5) * 200 = 50.
  copy->SetPan(Truncate((x / width - 0.5) * 200.0));
  // Finished effects go first, or they would take up places in the counts below.
  DropFinished(st.highPrioritySounds);
  DropFinished(st.sounds);
  const std::size_t h = st.highPrioritySounds.size();
  const std::size_t total = h + st.sounds.size();
  if (highPriority) {
    // Three high-priority effects give up their own oldest. With fewer, a full total of three must
    // include an ordinary one, and that goes instead.
    if (h >= 3) {
      StopOldest(st.highPrioritySounds);
    } else if (total >= 3) {
      StopOldest(st.sounds);
    }
    st.highPrioritySounds.push_back(copy);
  } else {
    // An ordinary effect never displaces a high-priority one: with three of those it is dropped
    // unplayed, with two and one ordinary it replaces the ordinary one.
    if (h >= 3) return;
    if (total >= 3) StopOldest(st.sounds);
    st.sounds.push_back(copy);
  }
  copy->Play();
}

bool QV_SoundManager::MusicEnabled() { return State().mMusicenabled; }

void QV_SoundManager::SetMusicEnabled(bool value) {
  Shared& st = State();
  if (value == st.mMusicenabled) return;
  st.mMusicenabled = value;
  // The flag is already stored, so with no track playing the next PlayMusic picks it up.
  if (!st.music || !st.musicClone || !st.musicClone->IsPlaying()) return;
  st.musicClone->SetVolume(value ? Truncate(st.preservedVolume) : 0);
}

bool QV_SoundManager::SoundEffectsEnabled() { return State().mSoundeffectsenabled; }

void QV_SoundManager::SetSoundEffectsEnabled(bool value) {
  Shared& st = State();
  if (value == st.mSoundeffectsenabled) return;
  st.mSoundeffectsenabled = value;
  if (value) return;
  while (!st.highPrioritySounds.empty()) {
    if (st.highPrioritySounds.back()) st.highPrioritySounds.back()->Stop();
    st.highPrioritySounds.pop_back();
  }
}

fw::Ref<fw::Sound> QV_SoundManager::Music() { return State().music; }
fw::Ref<fw::Sound> QV_SoundManager::MusicClone() { return State().musicClone; }
const std::vector<fw::Ref<fw::Sound>>& QV_SoundManager::Sounds() { return State().sounds; }
const std::vector<fw::Ref<fw::Sound>>& QV_SoundManager::HighPrioritySounds() { return State().highPrioritySounds; }

// Removes ended fades from the list while counting.
int64_t QV_SoundManager::FadeCount() {
  auto& fades = State().fades;
  std::erase_if(fades, [](const std::weak_ptr<QV_SoundManager>& f) {
    auto fade = f.lock();
    return !fade || fade->Done();
  });
  return static_cast<int64_t>(fades.size());
}

void QV_SoundManager::Shutdown() {
  Shared& st = State();
  // Taken out of the shared state first, so the loop walks a list that nothing else can change.
  std::vector<std::weak_ptr<QV_SoundManager>> fades = std::move(st.fades);
  st.fades.clear();
  for (auto& f : fades) {
    std::shared_ptr<QV_SoundManager> fade = f.lock();
    if (!fade || fade->private_done_) continue;
    if (fade->s) fade->s->Stop();
    // Set before the thread is stopped, so a further Pass would return at once and leave the sound
    // alone.
    fade->private_done_ = true;
    fade->Stop();
    // Breaks the fade's hold on itself; the local pointer keeps the object alive until the end of
    // this round.
    fade->ref.reset();
  }
  if (st.musicClone) st.musicClone->Stop();
  for (auto& sound : st.sounds) if (sound) sound->Stop();
  for (auto& sound : st.highPrioritySounds) if (sound) sound->Stop();
  st.music.Reset();
  st.musicClone.Reset();
  st.sounds.clear();
  st.highPrioritySounds.clear();
  // The enabled flags and the two volume settings keep their values.
  st.preservedVolume = 0.0;
}

}  // namespace Veltane
