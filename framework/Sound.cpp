#include "framework/Sound.h"

#include "framework/Exceptions.h"
#include "framework/FolderItem.h"
#include "framework/RegularFile.h"
#include "framework/System.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fw {

struct Sound::Data {
  Mix_Chunk* chunk = nullptr;
  ~Data() {
    if (chunk) Mix_FreeChunk(chunk);
  }
};

namespace {

struct Audio {
  bool tried = false;
  bool open = false;
  uint64_t nextId = 1;
  // Which playing started on each channel, so that a copy whose channel was
  // handed to another copy after it finished knows it is no longer playing.
  std::vector<uint64_t> owners;
};

// Never destroyed: copies held by other objects that die at exit still ask
// it whether they play.
Audio& State() {
  static Audio* audio = new Audio;
  return *audio;
}

constexpr int kFirstChannels = 16;
// The game's sounds are made at 22050 Hz, 16 bits. A device opened at their
// own rate and sample format keeps every decoded sound at twice its size on
// disk (mono made stereo, for panning); one opened at 44100 Hz, with the
// mixer free to pick its sample format, held resampled copies several times
// larger. SDL converts for the hardware while it plays, a few milliseconds
// at a time.
constexpr int kRate = 22050;

// The one line that says why nothing will be heard. The driver is named
// because a wrong SDL_AUDIODRIVER is the usual cause on a machine that has
// sound.
void LogNoDevice(const char* reason) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  std::string line = "Sound: no audio device could be opened (";
  line += reason && *reason ? reason : "no reason given";
  if (driver && *driver) line += std::string("; SDL_AUDIODRIVER=") + driver;
  line += "); the program goes on without sound";
  System::DebugLog(line);
}

// The sound libraries' search for a device writes its own complaints
// straight to the standard error (ALSA's library, nine lines when the
// machine has no sound card), which a newcomer takes for the program's
// errors. While the search runs the standard error goes nowhere; what it
// found is said once, in words, by the program.
class QuietStandardError final {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

void SayNoDevice(const char* reason) {
  LogNoDevice(reason);
  std::fprintf(stderr, "Sound is off: no sound device was found.\n");
}

bool EnsureAudio() {
  Audio& a = State();
  if (a.open) return true;
  if (a.tried) return false;
  a.tried = true;
  bool opened = false;
  std::string failure;
  {
    const QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failure = SDL_GetError();
    } else {
      (void)Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
      opened = Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) == 0;
      if (!opened) {
        failure = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      }
    }
  }
  if (!opened) {
    SayNoDevice(failure.c_str());
    return false;
  }
  Mix_AllocateChannels(kFirstChannels);
  a.owners.assign(kFirstChannels, 0);
  a.open = true;
  return true;
}

// A channel that plays nothing, growing the mixer's channels when all are
// busy; -1 when there is no device.
int FreeChannel() {
  Audio& a = State();
  if (!a.open) return -1;
  const int count = static_cast<int>(a.owners.size());
  for (int i = 0; i < count; ++i) {
    if (!Mix_Playing(i)) return i;
  }
  const int grown = count * 2;
  Mix_AllocateChannels(grown);
  a.owners.resize(static_cast<std::size_t>(grown), 0);
  return count;
}

// The converter hands back its working buffer, sized for the worst case of
// the conversion; the samples need only the first alen bytes of it.
void ShrinkToFit(Mix_Chunk* chunk) {
  if (!chunk->allocated || !chunk->abuf || chunk->alen == 0) return;
  if (void* fitted = SDL_realloc(chunk->abuf, chunk->alen)) chunk->abuf = static_cast<Uint8*>(fitted);
}

uint32_t ReadLE32(const std::string& b, std::size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

void WriteLE32(std::string& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The decoder takes a WAV chunk's size as it stands and asks for that much
// memory before it reads (up to 4 GB for a file of a few bytes): every size
// is cut to the bytes the file holds.
std::string WithChunksCutToTheFile(std::string_view bytes) {
  std::string b(bytes);
  std::size_t at = 0;
  if (b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WAVE") == 0) {
    if (ReadLE32(b, 4) > b.size() - 8) WriteLE32(b, 4, static_cast<uint32_t>(b.size() - 8));
    at = 12;
  } else if (b.size() >= 4 && b.compare(0, 4, "WAVE") == 0) {
    // The decoder also takes a bare form without the RIFF header.
    at = 4;
  } else {
    return b;
  }
  while (at + 8 <= b.size()) {
    const std::size_t room = b.size() - at - 8;
    uint32_t size = ReadLE32(b, at + 4);
    if (size > room) {
      size = static_cast<uint32_t>(room);
      WriteLE32(b, at + 4, size);
    }
    at += 8 + size + (size & 1);
  }
  return b;
}

}  // namespace

Sound::Sound(std::shared_ptr<Data> data) : data_(std::move(data)) {}

Sound::~Sound() { Stop(); }

Ref<Sound> Sound::Open(const Ref<FolderItem>& file) {
  if (!file || !file->Exists() || file->IsFolder()) return nullptr;
  std::string bytes;
  try {
    bytes = ReadRegularFile(file->NativePath(), kMaxFileBytes);
  } catch (const IOException& e) {
    System::DebugLog("Sound: " + file->NativePath() + " not read: " + e.Message);
    return nullptr;
  }
  return FromData(bytes);
}

Ref<Sound> Sound::FromData(std::string_view bytes) {
  if (bytes.empty()) return nullptr;
  auto data = std::make_shared<Data>();
  if (EnsureAudio()) {
    const std::string sane = WithChunksCutToTheFile(bytes);
    SDL_RWops* rw = SDL_RWFromConstMem(sane.data(), static_cast<int>(std::min<std::size_t>(sane.size(), INT_MAX)));
    if (!rw) return nullptr;
    data->chunk = Mix_LoadWAV_RW(rw, 1);
    if (!data->chunk) return nullptr;
    ShrinkToFit(data->chunk);
  }
  return New<Sound>(std::move(data));
}

Ref<Sound> Sound::Clone() const { return New<Sound>(data_); }

void Sound::SetVolume(int64_t volume) {
  volume_ = static_cast<int>(std::clamp<int64_t>(volume, 0, 100));
  if (IsPlaying()) ApplyLevels();
}

void Sound::SetPan(int64_t pan) {
  pan_ = static_cast<int>(std::clamp<int64_t>(pan, -100, 100));
  if (IsPlaying()) ApplyLevels();
}

void Sound::ApplyLevels() const {
  if (channel_ < 0) return;
  Mix_Volume(channel_, volume_ * MIX_MAX_VOLUME / 100);
  const int left = pan_ <= 0 ? 255 : 255 * (100 - pan_) / 100;
  const int right = pan_ >= 0 ? 255 : 255 * (100 + pan_) / 100;
  Mix_SetPanning(channel_, static_cast<Uint8>(left), static_cast<Uint8>(right));
}

void Sound::Start(int loops) {
  Stop();
  if (!data_ || !data_->chunk) return;
  const int channel = FreeChannel();
  if (channel < 0) return;
  channel_ = channel;
  // Levels first: the channel is free, so nothing is heard at the levels
  // of whatever played on it before.
  ApplyLevels();
  if (Mix_PlayChannel(channel, data_->chunk, loops) < 0) {
    channel_ = -1;
    return;
  }
  playId_ = State().nextId++;
  State().owners[static_cast<std::size_t>(channel)] = playId_;
}

void Sound::Play() { Start(0); }
void Sound::PlayLooping() { Start(-1); }

void Sound::Stop() {
  if (IsPlaying()) Mix_HaltChannel(channel_);
  channel_ = -1;
}

bool Sound::IsPlaying() const {
  const Audio& a = State();
  if (!a.open || channel_ < 0 || static_cast<std::size_t>(channel_) >= a.owners.size()) return false;
  return a.owners[static_cast<std::size_t>(channel_)] == playId_ && Mix_Playing(channel_) != 0;
}

bool Sound::AudioAvailable() { return EnsureAudio(); }

int64_t Sound::DecodedBytes() const noexcept {
  return data_ && data_->chunk ? static_cast<int64_t>(data_->chunk->alen) : 0;
}

void Sound::CloseAudio() {
  Audio& a = State();
  if (a.open) {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  a.open = false;
  a.tried = false;
  std::fill(a.owners.begin(), a.owners.end(), 0);
}

}  // namespace fw
