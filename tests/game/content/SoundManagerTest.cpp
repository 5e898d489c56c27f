// The sound manager on SDL's dummy audio driver with a test clock: music
// and its cross-fade, the two switches, effects with their volume, pan and
// the three-copy limit.

#include "ContentFixture.h"

#include "framework/sound/Sound.h"
#include "framework/system/Thread.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace ContentTest {
namespace {

using Veltane::QV_SoundManager;

// Drives the sound manager with sounds that really play and reads back its static state: the
// current music and its playing copy, the number of fades, and the two lists of effects. Music and
// effects start switched off, so a test that needs them audible switches them on first. Fades take
// their time from the fixture's clock, which counts microseconds and is moved by hand, but their
// threads run in real time and have to be waited for.
class SoundManagerTest : public ContentFixture {
 protected:
  // The driver is chosen before the first audio call, and the last argument 0 keeps one already
  // set in the environment. The sounds last 5 seconds, so they do not run out in the middle of a
  // test.
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ContentFixture::SetUp();
    if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver, not even the dummy one";
    WriteSound("music/one.wav", 5.0);
    WriteSound("music/two.wav", 5.0);
    for (int i = 0; i < 5; ++i) WriteSound("fx/" + std::to_string(i) + ".wav", 5.0);
  }

  // The default x of 400 is the middle of the screen, which gives a pan of 0.
  static void Effect(int i, bool high, double x = 400.0, double factor = 1.0) {
    Veltane::PlaySound("fx/" + std::to_string(i) + ".wav", factor, x, high);
  }

  // Lets the fade threads run until none is left (or time runs out).
  static bool WaitForFades() {
    // The limit is in real time: the test clock moves only when a test moves it, so it could not
    // end this wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (QV_SoundManager::FadeCount() > 0 && std::chrono::steady_clock::now() < until) fw::Thread::Sleep(20);
    return QV_SoundManager::FadeCount() == 0;
  }
};

TEST_F(SoundManagerTest, SameMusicTwiceKeepsPlayingAndAnotherCrossFades) {
  QV_SoundManager::SetMusicEnabled(true);
  Veltane::PlayMusic("music/one.wav", 1.0);
  fw::Ref<fw::Sound> first = QV_SoundManager::MusicClone();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->IsPlaying());
  EXPECT_EQ(first->Volume(), 100);
  // Asking for half the volume has no effect here: for the track that is already playing, the copy
  // and its volume of 100 are kept.
  Veltane::PlayMusic("music/one.wav", 0.5);
  EXPECT_EQ(QV_SoundManager::MusicClone(), first);
  EXPECT_EQ(first->Volume(), 100);
  EXPECT_EQ(QV_SoundManager::FadeCount(), 0);

  Veltane::PlayMusic("music/two.wav", 1.0);
  fw::Ref<fw::Sound> second = QV_SoundManager::MusicClone();
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->IsPlaying());
  EXPECT_TRUE(first->IsPlaying());  // fading, not cut
  EXPECT_EQ(QV_SoundManager::FadeCount(), 1);
  // Moves the clock on by 2.5 s, which must be enough to end the fade; with the clock standing
  // still, the wait below would run out.
  clock += 2.5e6;
  ASSERT_TRUE(WaitForFades());
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_TRUE(second->IsPlaying());
}

// Music is the largest content the game holds: the track the loading
// screen preloaded is the one that plays, decoded once, and its playing copy
// shares its samples.
TEST_F(SoundManagerTest, PreloadedMusicIsPlayedFromTheCacheNotLoadedAgain) {
  QV_SoundManager::SetMusicEnabled(true);
  Veltane::Preload("music/one.wav");
  const fw::Ref<fw::Sound> cached = Veltane::LoadSound("music/one.wav");
  ASSERT_TRUE(cached);
  // Without the file, PlayMusic has nothing but the cached sound to play.
  std::filesystem::remove(std::filesystem::path(root) / "music/one.wav");
  Veltane::PlayMusic("music/one.wav", 1.0);
  EXPECT_EQ(QV_SoundManager::Music(), cached);
  ASSERT_TRUE(QV_SoundManager::MusicClone());
  EXPECT_TRUE(QV_SoundManager::MusicClone()->IsPlaying());
  EXPECT_EQ(QV_SoundManager::MusicClone()->DecodedBytes(), cached->DecodedBytes());
  // 5 seconds at 22050 samples a second and 2 bytes a sample make 220500 bytes.
  EXPECT_EQ(cached->DecodedBytes(), static_cast<int64_t>(5.0 * 22050) * 2);
}

TEST_F(SoundManagerTest, NoMusicFadesOutAndTheEarlierTrackStartsAnew) {
  QV_SoundManager::SetMusicEnabled(true);
  Veltane::PlayMusic("music/one.wav", 1.0);
  fw::Ref<fw::Sound> first = QV_SoundManager::MusicClone();
  // A track that cannot be found counts as no music: the current one fades out and nothing takes
  // its place.
  Veltane::PlayMusic("music/missing.wav", 1.0);
  EXPECT_FALSE(QV_SoundManager::Music());
  EXPECT_EQ(QV_SoundManager::FadeCount(), 1);
  clock += 3e6;
  ASSERT_TRUE(WaitForFades());
  EXPECT_FALSE(first->IsPlaying());
  // The manager let go of this track when it faded out, so the same path no longer counts as
  // already playing and gets a new copy.
  Veltane::PlayMusic("music/one.wav", 1.0);
  EXPECT_EQ(QV_SoundManager::FadeCount(), 0);
  EXPECT_NE(QV_SoundManager::MusicClone(), first);
  EXPECT_TRUE(QV_SoundManager::MusicClone()->IsPlaying());
}

TEST_F(SoundManagerTest, FadeTimelineFollowsTheClock) {
  // A clone is faded, so the volume changes and the stop are made on it and not on the cached
  // sound.
  fw::Ref<fw::Sound> sound = Veltane::LoadSound("music/one.wav")->Clone();
  sound->PlayLooping();
  fw::Ref<QV_SoundManager> fade = QV_SoundManager::StartFade(sound, 2.0);
  // The volume falls in a straight line over the 2 s: after 0.5 s it is 100 * (1 - 0.5 / 2) = 75.
  // At 1.999 s only 0.05 is left, which shows as 0, yet the fade is not done until the full 2 s
  // have passed.
  struct Step {
    double after;  // seconds since the first pass
    int volume;
    bool done;
  } steps[] = {{0.0, 100, false}, {0.5, 75, false}, {1.0, 50, false}, {1.999, 0, false}, {2.0, 0, true}};
  const double start = clock;
  for (const Step& s : steps) {
    clock = start + s.after * 1e6;
    EXPECT_EQ(fade->Pass(), s.done) << s.after;
    EXPECT_EQ(sound->Volume(), s.volume) << s.after;
  }
  EXPECT_FALSE(sound->IsPlaying());
  // Once the last pass has returned true, the sound is stopped and the fade no longer counts.
  EXPECT_EQ(QV_SoundManager::FadeCount(), 0);
}

TEST_F(SoundManagerTest, ShutdownDuringAFadeLeavesNothingRunning) {
  QV_SoundManager::SetMusicEnabled(true);
  Veltane::PlayMusic("music/one.wav", 1.0);
  fw::Ref<fw::Sound> first = QV_SoundManager::MusicClone();
  Veltane::PlayMusic("music/two.wav", 1.0);
  fw::Ref<fw::Sound> second = QV_SoundManager::MusicClone();
  ASSERT_EQ(QV_SoundManager::FadeCount(), 1);
  fw::Thread::Sleep(30);  // the fade is between two passes now
  QV_SoundManager::Shutdown();
  // The clock was not moved, so the fade had no time to finish by itself; Shutdown has to end it
  // and stop both tracks.
  EXPECT_EQ(QV_SoundManager::FadeCount(), 0);
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_FALSE(second->IsPlaying());
  EXPECT_FALSE(QV_SoundManager::Music());
}

TEST_F(SoundManagerTest, MusicSwitch) {
  Veltane::PlayMusic("music/one.wav", 1.0);
  fw::Ref<fw::Sound> clone = QV_SoundManager::MusicClone();
  EXPECT_TRUE(clone->IsPlaying());
  EXPECT_EQ(clone->Volume(), 0);  // off: loops in silence
  QV_SoundManager::SetMusicEnabled(true);
  EXPECT_EQ(clone->Volume(), 100);
  QV_SoundManager::SetMusicEnabled(false);
  EXPECT_EQ(clone->Volume(), 0);
  EXPECT_TRUE(clone->IsPlaying());
  // 30 is a volume the switch does not set by itself, so finding it unchanged shows that the
  // repeated call did nothing.
  clone->SetVolume(30);
  QV_SoundManager::SetMusicEnabled(false);  // same value: nothing
  EXPECT_EQ(clone->Volume(), 30);
  QV_SoundManager::SetMusicEnabled(true);
  EXPECT_EQ(clone->Volume(), 100);
}

TEST_F(SoundManagerTest, EffectVolumeAndPanFromTheScreenX) {
  QV_SoundManager::SetSoundEffectsEnabled(true);
  // The pan is (x - 400) / 4, held between -100 and 100: x = 200 gives -50, while -300 would give
  // -175 and is held at -100. The volume is the factor times 100 and at most 100, so a factor of
  // 2.0 still gives 100.
  struct Case {
    double x;
    double factor;
    int pan;
    int volume;
  } cases[] = {{0, 1.0, -100, 100},  {200, 1.0, -50, 100}, {400, 0.5, 0, 50},
               {800, 1.0, 100, 100}, {-300, 2.0, -100, 100}, {1000, 0.25, 100, 25}};
  for (const Case& c : cases) {
    Effect(0, false, c.x, c.factor);
    ASSERT_FALSE(QV_SoundManager::Sounds().empty());
    // The newest effect is at the back, also once the limit has pushed older ones out at the
    // front.
    EXPECT_EQ(QV_SoundManager::Sounds().back()->Pan(), c.pan) << c.x;
    EXPECT_EQ(QV_SoundManager::Sounds().back()->Volume(), c.volume) << c.x;
  }
}

TEST_F(SoundManagerTest, AtMostThreeEffectsWithHighPriorityFirst) {
  QV_SoundManager::SetSoundEffectsEnabled(true);
  // Four ordinary: the fourth evicts the first.
  Effect(0, false);
  // The reference is kept so that the sound can still be asked whether it plays after it has left
  // the list.
  fw::Ref<fw::Sound> oldest = QV_SoundManager::Sounds().front();
  Effect(1, false);
  Effect(2, false);
  Effect(3, false);
  EXPECT_EQ(QV_SoundManager::Sounds().size(), 3u);
  EXPECT_FALSE(oldest->IsPlaying());
  // A high-priority one evicts the oldest ordinary one.
  oldest = QV_SoundManager::Sounds().front();
  Effect(4, true);
  // Two ordinary effects and one of high priority make three, so both lists share one limit.
  EXPECT_EQ(QV_SoundManager::Sounds().size(), 2u);
  EXPECT_EQ(QV_SoundManager::HighPrioritySounds().size(), 1u);
  EXPECT_FALSE(oldest->IsPlaying());
  // These two push out the last two ordinary effects, one each.
  Effect(0, true);
  Effect(1, true);
  EXPECT_EQ(QV_SoundManager::Sounds().size(), 0u);
  EXPECT_EQ(QV_SoundManager::HighPrioritySounds().size(), 3u);
  // Three high-priority ones: an ordinary one is dropped, a fourth
  // high-priority one evicts the oldest.
  Effect(2, false);
  // The new effect itself is dropped here, since an ordinary one may not push out one of high
  // priority.
  EXPECT_EQ(QV_SoundManager::Sounds().size(), 0u);
  fw::Ref<fw::Sound> oldestHigh = QV_SoundManager::HighPrioritySounds().front();
  Effect(3, true);
  EXPECT_EQ(QV_SoundManager::HighPrioritySounds().size(), 3u);
  EXPECT_FALSE(oldestHigh->IsPlaying());
  for (const auto& s : QV_SoundManager::HighPrioritySounds()) EXPECT_TRUE(s->IsPlaying());
}

TEST_F(SoundManagerTest, FinishedEffectsMakeRoom) {
  QV_SoundManager::SetSoundEffectsEnabled(true);
  WriteSound("fx/short.wav", 0.05);
  for (int i = 0; i < 3; ++i) Veltane::PlaySound("fx/short.wav", 1.0, 400, false);
  // These sounds end in real time on the driver, so the test waits for them and does not move its
  // clock.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    bool any = false;
    for (const auto& s : QV_SoundManager::Sounds()) any = any || s->IsPlaying();
    if (!any) break;
    fw::Thread::Sleep(20);
  }
  Effect(0, false);
  // All three finished effects must be gone: pushing out just the oldest would leave three in the
  // list.
  ASSERT_EQ(QV_SoundManager::Sounds().size(), 1u);
  EXPECT_TRUE(QV_SoundManager::Sounds().front()->IsPlaying());
}

TEST_F(SoundManagerTest, EffectsSwitch) {
  Effect(0, false);
  EXPECT_TRUE(QV_SoundManager::Sounds().empty());  // off until switched on
  QV_SoundManager::SetSoundEffectsEnabled(true);
  Effect(0, false);
  Effect(1, true);
  fw::Ref<fw::Sound> ordinary = QV_SoundManager::Sounds().front();
  fw::Ref<fw::Sound> high = QV_SoundManager::HighPrioritySounds().front();
  QV_SoundManager::SetSoundEffectsEnabled(true);  // same value: nothing stops
  EXPECT_TRUE(high->IsPlaying());
  QV_SoundManager::SetSoundEffectsEnabled(false);
  EXPECT_FALSE(high->IsPlaying());
  EXPECT_TRUE(QV_SoundManager::HighPrioritySounds().empty());
  // Switching effects off stops those of high priority at once, but an ordinary one that has
  // started plays on.
  EXPECT_TRUE(ordinary->IsPlaying());
  Effect(2, true);
  EXPECT_TRUE(QV_SoundManager::HighPrioritySounds().empty());
}

TEST_F(SoundManagerTest, MissingSoundPlaysNothing) {
  QV_SoundManager::SetSoundEffectsEnabled(true);
  Veltane::PlaySound("fx/none.wav", 1.0, 0.0, true);
  EXPECT_TRUE(QV_SoundManager::HighPrioritySounds().empty());
}

}  // namespace
}  // namespace ContentTest
