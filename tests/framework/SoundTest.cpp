// fw::Sound on SDL's dummy audio driver: loading, independent copies,
// volume and pan ranges, playing once and in a loop, and the silent mode
// when no device opens.

#include "framework/files/FolderItem.h"
#include "framework/sound/Sound.h"
#include "framework/base/System.h"
#include "framework/system/Thread.h"
#include "tests/common/TempFolder.h"
#include "tests/common/TestWav.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include <unistd.h>
#include <string>
#include <vector>

namespace {

std::string Wav(double seconds) { return testwav::MonoWav(seconds); }

// The same tone in the other container the mixer reads, whose decoder
// learns the size only as it goes: AIFF, big-endian, its rate an 80-bit
// float.
std::string MonoAiff(double seconds, int rate) {
  const auto frames = static_cast<uint32_t>(seconds * rate);
  std::string d;
  auto u32 = [&d](uint32_t v) {
    for (int i = 3; i >= 0; --i) d.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&d](uint16_t v) {
    d.push_back(static_cast<char>(v >> 8));
    d.push_back(static_cast<char>(v & 0xFF));
  };
  d += "FORM";
  u32(4 + 8 + 18 + 8 + 8 + frames * 2);
  d += "AIFFCOMM";
  u32(18);
  u16(1);
  u32(frames);
  u16(16);
  int exponent = 0;
  while ((uint64_t{1} << (exponent + 1)) <= static_cast<uint64_t>(rate)) ++exponent;
  u16(static_cast<uint16_t>(16383 + exponent));
  const uint64_t mantissa = static_cast<uint64_t>(rate) << (63 - exponent);
  u32(static_cast<uint32_t>(mantissa >> 32));
  u32(static_cast<uint32_t>(mantissa));
  d += "SSND";
  u32(8 + frames * 2);
  u32(0);
  u32(0);
  for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(1500.0 * std::sin(i * 0.05))));
  return d;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  fw::Ref<fw::FolderItem> Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    return fw::New<fw::FolderItem>(dir + "/" + name);
  }
  template <class Pred>
  static bool WaitFor(Pred pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred() && std::chrono::steady_clock::now() < until) fw::Thread::Sleep(10);
    return pred();
  }
  veltanetest::TempFolder folder{"veltane-sound"};
  const std::string dir = folder.String();
};

TEST_F(SoundTest, OpenRefusesWhatIsNoSound) {
  EXPECT_FALSE(fw::Sound::Open(nullptr));
  EXPECT_FALSE(fw::Sound::Open(fw::New<fw::FolderItem>(dir + "/missing.wav")));
  EXPECT_FALSE(fw::Sound::Open(fw::New<fw::FolderItem>(dir)));
  if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver";
  EXPECT_FALSE(fw::Sound::Open(Write("text.wav", "this is not a sound")));
  EXPECT_TRUE(fw::Sound::Open(Write("tone.wav", Wav(0.1))));
}

TEST_F(SoundTest, VolumeAndPanAreClamped) {
  if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver";
  auto sound = fw::Sound::Open(Write("tone.wav", Wav(0.1)));
  ASSERT_TRUE(sound);
  struct Case {
    int64_t in;
    int volume;
    int pan;
  } cases[] = {{-5, 0, -5}, {0, 0, 0}, {50, 50, 50}, {100, 100, 100}, {150, 100, 100}, {-500, 0, -100}};
  for (const Case& c : cases) {
    sound->SetVolume(c.in);
    sound->SetPan(c.in);
    EXPECT_EQ(sound->Volume(), c.volume) << c.in;
    EXPECT_EQ(sound->Pan(), c.pan) << c.in;
  }
}

// The game loads every sound up front: a decoded sound costs its samples
// as they were made (the content's own 22050 Hz, 16 bits, mono), made
// stereo only as they play; no resampled copy, nor the converter's room.
TEST_F(SoundTest, ADecodedSoundCostsItsSamplesAsMade) {
  if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver";
  for (double seconds : {0.05, 1.0, 3.0}) {
    auto sound = fw::Sound::Open(Write("tone.wav", Wav(seconds)));
    ASSERT_TRUE(sound);
    const auto samples = static_cast<int64_t>(seconds * 22050);
    EXPECT_EQ(sound->DecodedBytes(), samples * 2) << seconds;
    EXPECT_EQ(sound->Clone()->DecodedBytes(), sound->DecodedBytes()) << "copies share the samples";
  }
}

// What the mixer sends to the device, caught after mixing: the frames from
// the first that is not silent, up to count.
class DeviceOutput {
 public:
  explicit DeviceOutput(std::size_t count) : count_(count) {
    Mix_SetPostMix(&DeviceOutput::Catch, this);
  }
  ~DeviceOutput() { Mix_SetPostMix(nullptr, nullptr); }
  DeviceOutput(const DeviceOutput&) = delete;
  DeviceOutput& operator=(const DeviceOutput&) = delete;
  // Interleaved left and right.
  std::vector<int16_t> Frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  [[nodiscard]] bool Full() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_.size() >= 2 * count_;
  }

 private:
  static void Catch(void* self, Uint8* stream, int length) {
    auto& me = *static_cast<DeviceOutput*>(self);
    std::lock_guard<std::mutex> lock(me.mutex_);
    const auto* samples = reinterpret_cast<const int16_t*>(stream);
    for (int i = 0; i + 1 < length / 2 && me.frames_.size() < 2 * me.count_; i += 2) {
      if (me.frames_.empty() && samples[i] == 0 && samples[i + 1] == 0) continue;
      me.frames_.push_back(samples[i]);
      me.frames_.push_back(samples[i + 1]);
    }
  }
  std::size_t count_;
  std::mutex mutex_;
  std::vector<int16_t> frames_;
};

// A mono sound kept mono reaches the device as it was made, on both sides
// at full volume and centred; the same when it is long enough to be read
// from its file as it plays (music), which then costs no memory of samples.
// A sound loaded from bytes has no file to read and is held.
TEST_F(SoundTest, AMonoSoundPlaysAsMadeOnBothSidesHeldOrReadFromItsFile) {
  if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver";
  struct Case {
    const char* name;
    double seconds;
    bool fromFile;
    bool held;
  } cases[] = {{"short.wav", 1.0, true, true}, {"music.wav", 15.0, true, false}, {"bytes.wav", 15.0, false, true}};
  for (const Case& c : cases) {
    const std::string wav = Wav(c.seconds);
    auto sound = c.fromFile ? fw::Sound::Open(Write(c.name, wav)) : fw::Sound::FromData(wav, c.name);
    ASSERT_TRUE(sound) << c.name;
    EXPECT_EQ(sound->DecodedBytes() > 0, c.held) << c.name;
    auto copy = sound->Clone();
    DeviceOutput output(2000);
    copy->PlayLooping();
    ASSERT_TRUE(WaitFor([&] { return output.Full(); })) << c.name;
    copy->Stop();
    const std::vector<int16_t> frames = output.Frames();
    // The first sample of the tone is 0; the device's first sound is the
    // second.
    for (std::size_t i = 0; i < 2000; ++i) {
      const auto expected = static_cast<int16_t>(1500.0 * std::sin(static_cast<double>(i + 1) * 0.05));
      ASSERT_EQ(frames[2 * i], expected) << c.name << " frame " << i;
      ASSERT_EQ(frames[2 * i + 1], expected) << c.name << " frame " << i;
    }
  }
}

// A long sound read from its file whose file went away plays nothing and
// says so; its copies are still copies.
TEST_F(SoundTest, ALongSoundWhoseFileWentAwayPlaysNothing) {
  if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver";
  auto file = Write("music.wav", Wav(15.0));
  auto sound = fw::Sound::Open(file);
  ASSERT_TRUE(sound);
  ASSERT_EQ(sound->DecodedBytes(), 0);
  std::filesystem::remove(file->NativePath());
  auto copy = sound->Clone();
  copy->PlayLooping();
  EXPECT_FALSE(copy->IsPlaying());
  // One made again in its place plays again, from the same start.
  (void)Write("music.wav", Wav(15.0));
  copy->Play();
  EXPECT_TRUE(copy->IsPlaying());
}

// In a process of its own: whether the WAV decodes to its samples when the process may take only 1 GB more address space.
bool DecodesUnderAnAddressBound(const std::string& wav, double seconds) {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t bound = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 30);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = bound;
  ::setrlimit(RLIMIT_AS, &limit);
  auto sound = fw::Sound::FromData(wav);
  return sound && sound->DecodedBytes() == static_cast<int64_t>(seconds * 22050) * 2;
}

// A sound file's chunk that claims more bytes than the file holds (up to
// 4 GB) must not make the decoder ask for that much memory: it is cut to
// what is there.
TEST_F(SoundTest, AChunkClaimingMoreThanTheFileHoldsIsCutToItsBytes) {
  if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver";
  std::string wav = Wav(0.05);
  const auto data = wav.find("data");
  ASSERT_NE(data, std::string::npos);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (uint32_t claim : {0xEF000018u, 0xFFFFFFFFu}) {
    for (int i = 0; i < 4; ++i) wav[data + 4 + i] = static_cast<char>((claim >> (8 * i)) & 0xFF);
    // Under a bound of 1 GB more address space than the process has, an
    // allocation of what the chunk claims fails and the sound is lost.
    EXPECT_EXIT(std::_Exit(DecodesUnderAnAddressBound(wav, 0.05) ? 0 : 1), ::testing::ExitedWithCode(0), "")
        << claim;
  }
}

// A sound is held at the device's 22050 Hz: a file made at a few hertz
// grows by thousands of times as it is converted (a 3 KB file at 1 Hz took
// 141 MB, a 6 KB one half a gigabyte). What would take more than a sound
// may is refused, with a log line naming the file; slow rates within the
// bound still decode to their samples at the device's rate. The same for
// the mixer's other decoders (AIFF here), which learn the size as they go.
// Within the bound a WAV at a few hertz still cost hundreds of times its file
// to make ready (a 1.5 KB file at 1 Hz took seconds and hundreds of
// megabytes): one that would grow more than 256 times, past a megabyte, is
// refused by name too. An empty data chunk is read without fault.
TEST_F(SoundTest, ASoundThatWouldDecodeBeyondTheBoundIsRefusedByName) {
  if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver";
  std::vector<std::string> lines;
  fw::System::SetDebugLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
  struct Case {
    const char* name;
    double seconds;
    int rate;
    bool loads;
    const char* why = "64 MB";  // in the refusal's log line
  } cases[] = {
      {"slow.wav", 1.0, 100, true},          {"half-rate.wav", 1.0, 11025, true}, {"one-hertz.wav", 1600, 1, false},
      {"just-over.wav", 1522, 1, false},      {"tone.aiff", 0.5, 22050, true},     {"slow.aiff", 1.0, 100, true},
      {"hundred-hertz.aiff", 2500, 100, false},
      {"one-hertz-small.wav", 750, 1, false, "256 times"}, {"ten-hertz.wav", 600, 10, false, "256 times"},
      {"tiny-one-hertz.wav", 20, 1, true},    {"hundred-hertz.wav", 30, 100, true},
  };
  for (const Case& c : cases) {
    lines.clear();
    const bool aiff = std::string_view(c.name).ends_with(".aiff");
    const auto file = Write(c.name, aiff ? MonoAiff(c.seconds, c.rate) : testwav::MonoWav(c.seconds, c.rate));
    auto sound = fw::Sound::Open(file);
    EXPECT_EQ(static_cast<bool>(sound), c.loads) << c.name;
    if (c.loads && sound) {
      // Mono WAV kept mono; the mixer's other decoders give stereo.
      const auto expected = static_cast<int64_t>(c.seconds * 22050) * 2 * (aiff ? 2 : 1);
      EXPECT_NEAR(static_cast<double>(sound->DecodedBytes()), static_cast<double>(expected), 64.0 * 4) << c.name;
    }
    if (!c.loads) {
      const bool named = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(file->NativePath()) != std::string::npos && line.find(c.why) != std::string::npos &&
               line.find("not loaded") != std::string::npos;
      });
      EXPECT_TRUE(named) << c.name;
    }
  }
  for (int rate : {22050, 8000}) (void)fw::Sound::Open(Write("empty.wav", testwav::MonoWav(0, rate)));
  fw::System::SetDebugLogSink(nullptr);
}

// What the mixer would refuse costs nothing: its AIFF and 8SVX reader asks
// for the buffer the header declares and keeps it when the file is short
// (a 174-byte file declaring 16 M frames took 32 MB each time), and some of
// its readers keep the source of a file they refuse. Such files are refused
// before the mixer, and SDL holds no more blocks after them than before; a
// whole file still loads.
TEST_F(SoundTest, ASoundTheMixerRefusesLeavesNothingBehind) {
  if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver";
  const std::string whole = MonoAiff(0.05, 22050);
  auto be32 = [](std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
  };
  const size_t comm = whole.find("COMM"), ssnd = whole.find("SSND");
  ASSERT_NE(comm, std::string::npos);
  ASSERT_NE(ssnd, std::string::npos);
  std::string huge = whole.substr(0, 174);
  be32(huge, comm + 10, 16u * 1024 * 1024);
  std::string farOffset = whole;
  be32(farOffset, ssnd + 8, 0x7FFFFFF0u);
  std::string noFrames = whole;
  be32(noFrames, comm + 10, 0);
  std::string wrapping = whole;  // 65535 channels of 65537 frames: 2^32 + ... bytes
  wrapping[comm + 8] = static_cast<char>(0xFF);
  wrapping[comm + 9] = static_cast<char>(0xFF);
  be32(wrapping, comm + 10, 0x00010001u);
  // An 8SVX sound whose BODY claims more than the file holds.
  std::string svx = std::string("FORM") + std::string(4, '\0') + "8SVXVHDR" + std::string("\0\0\0\x14", 4) +
                    std::string(20, '\0') + "BODY" + std::string("\x01\0\0\0", 4) + std::string(64, 'x');
  svx[32] = static_cast<char>(0x56);  // a rate of 0x5622 (22050) Hz
  svx[33] = static_cast<char>(0x22);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"an AIFF declaring 16 M frames in 174 bytes", huge},
      {"an AIFF whose samples start past its end", farOffset},
      {"an AIFF of no frames", noFrames},
      {"an AIFF whose size wraps round", wrapping},
      {"an 8SVX whose body claims 16 MB", svx},
      {"bytes the mixer's other readers try", std::string("\xF4#\x10\0\0\0\0\x01\0S", 10)},
      {"no sound at all", "this is not a sound"},
  };
  // SDL keeps a block or two of its own for the first error of a thread.
  (void)fw::Sound::FromData("this is not a sound");
  ASSERT_TRUE(fw::Sound::FromData(whole)) << "a whole AIFF loads";
  for (const Case& c : cases) {
    const int before = SDL_GetNumAllocations();
    EXPECT_FALSE(fw::Sound::FromData(c.bytes)) << c.what;
    EXPECT_EQ(SDL_GetNumAllocations(), before) << c.what << ": SDL keeps blocks for a refused sound";
  }
  const int before = SDL_GetNumAllocations();
  { EXPECT_TRUE(fw::Sound::FromData(whole)); }
  EXPECT_EQ(SDL_GetNumAllocations(), before) << "a whole sound's samples go with it";
}

TEST_F(SoundTest, CopiesPlayIndependently) {
  if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver";
  auto sound = fw::Sound::Open(Write("tone.wav", Wav(3.0)));
  ASSERT_TRUE(sound);
  fw::Ref<fw::Sound> a = sound->Clone();
  fw::Ref<fw::Sound> b = sound->Clone();
  EXPECT_EQ(a->Volume(), 100);
  EXPECT_EQ(a->Pan(), 0);
  a->SetVolume(20);
  a->Play();
  b->PlayLooping();
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_TRUE(b->IsPlaying());
  EXPECT_FALSE(sound->IsPlaying());
  EXPECT_EQ(b->Volume(), 100);
  a->Stop();
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_TRUE(b->IsPlaying());
  // Many at once: the mixer grows its channels.
  std::vector<fw::Ref<fw::Sound>> many;
  for (int i = 0; i < 40; ++i) {
    many.push_back(sound->Clone());
    many.back()->Play();
  }
  for (const auto& s : many) EXPECT_TRUE(s->IsPlaying());
}

TEST_F(SoundTest, PlayOnceEndsAndALoopGoesOn) {
  if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver";
  auto sound = fw::Sound::Open(Write("short.wav", Wav(0.05)));
  ASSERT_TRUE(sound);
  fw::Ref<fw::Sound> once = sound->Clone();
  fw::Ref<fw::Sound> loop = sound->Clone();
  once->Play();
  loop->PlayLooping();
  ASSERT_TRUE(WaitFor([&] { return !once->IsPlaying(); }));
  EXPECT_TRUE(loop->IsPlaying());
  // Its channel may now play another copy; it still knows it is done.
  fw::Ref<fw::Sound> next = sound->Clone();
  next->PlayLooping();
  EXPECT_FALSE(once->IsPlaying());
  // Playing again starts anew.
  once->Play();
  EXPECT_TRUE(once->IsPlaying());
}

TEST_F(SoundTest, ACopyLetGoStops) {
  if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver";
  auto sound = fw::Sound::Open(Write("tone.wav", Wav(3.0)));
  fw::Ref<fw::Sound> keep = sound->Clone();
  {
    fw::Ref<fw::Sound> copy = sound->Clone();
    copy->PlayLooping();
  }
  keep->Play();
  EXPECT_TRUE(keep->IsPlaying());
}

// The device opened ahead on a worker is the one the first load takes; a
// device that could not be opened there is said so once, as on the main
// thread. Each in a process of its own: the device is the process's.
TEST_F(SoundTest, ADeviceOpenedAheadIsTakenByTheFirstLoad) {
  if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = Write("tone.wav", Wav(0.5))->NativePath();
  EXPECT_EXIT(
      {
        fw::Sound::CloseAudio();
        fw::Sound::OpenDeviceAhead();
        fw::Sound::OpenDeviceAhead();
        auto sound = fw::Sound::Open(fw::New<fw::FolderItem>(path));
        bool ok = sound && fw::Sound::AudioAvailable() && sound->DecodedBytes() > 0;
        if (ok) {
          auto copy = sound->Clone();
          copy->Play();
          ok = copy->IsPlaying();
        }
        // Opened ahead and closed before any load took it: closed, and the
        // next load opens it again.
        fw::Sound::CloseAudio();
        fw::Sound::OpenDeviceAhead();
        fw::Sound::CloseAudio();
        ok = ok && fw::Sound::AudioAvailable();
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        fw::Sound::CloseAudio();
        int lines = 0;
        fw::System::SetDebugLogSink([&lines](std::string_view line) {
          if (line.starts_with("Sound: no audio device could be opened (")) ++lines;
        });
        fw::Sound::OpenDeviceAhead();
        auto sound = fw::Sound::Open(fw::New<fw::FolderItem>(path));
        const bool ok = sound && !fw::Sound::AudioAvailable() && lines == 1;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SoundTest, WithoutADeviceTheProgramGoesOnSilent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = Write("tone.wav", Wav(0.5))->NativePath();
  EXPECT_EXIT(
      {
        ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        fw::Sound::CloseAudio();
        int lines = 0;
        bool clear = false;
        fw::System::SetDebugLogSink([&lines, &clear](std::string_view line) {
          ++lines;
          // Says what failed, why (the driver asked for) and what follows.
          clear = line.starts_with("Sound: no audio device could be opened (") &&
                  line.find("SDL_AUDIODRIVER=no-such-driver") != std::string_view::npos &&
                  line.ends_with("the program goes on without sound");
        });
        auto sound = fw::Sound::Open(fw::New<fw::FolderItem>(path));
        bool ok = sound && !fw::Sound::AudioAvailable();
        if (sound) {
          auto copy = sound->Clone();
          copy->SetVolume(40);
          copy->PlayLooping();
          ok = ok && !copy->IsPlaying() && copy->Volume() == 40;
          copy->Stop();
        }
        (void)fw::Sound::Open(fw::New<fw::FolderItem>(path));
        // Straight out: the test process's own teardown is not what is tested.
        std::_Exit(ok && lines == 1 && clear ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SoundTest, WithoutASoundCardTheStandardErrorGetsOneLineInWords) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The sound library's own driver on a machine without a card: it
        // complains on the standard error by itself.
        ::setenv("SDL_AUDIODRIVER", "alsa", 1);
        fw::Sound::CloseAudio();
        char pattern[] = "/tmp/veltane-stderr-XXXXXX";
        const int file = ::mkstemp(pattern);
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(file, STDERR_FILENO);
        const bool available = fw::Sound::AudioAvailable();
        (void)fw::Sound::AudioAvailable();
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        std::ifstream in(pattern);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ::unlink(pattern);
        // A machine with a card has nothing to say.
        if (available) std::_Exit(0);
        std::_Exit(text == "Sound is off: no sound device was found.\n" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
