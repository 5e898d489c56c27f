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
#include <cstring>
#include <memory>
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

void CountSDLAllocations();

bool EnsureAudio() {
  Audio& a = State();
  if (a.open) return true;
  if (a.tried) return false;
  a.tried = true;
  bool opened = false;
  std::string failure;
  {
    const QuietStandardError quiet;
    CountSDLAllocations();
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

// What the device plays: every decoded sound is held in this form.
struct DeviceForm {
  int rate = kRate;
  Uint16 format = AUDIO_S16SYS;
  int channels = 2;
  [[nodiscard]] int FrameBytes() const { return SDL_AUDIO_BITSIZE(format) / 8 * channels; }
};

DeviceForm TheDeviceForm() {
  DeviceForm form;
  (void)Mix_QuerySpec(&form.rate, &form.format, &form.channels);
  return form;
}

// bytes is 0 when the decoder was stopped before it knew the whole size.
void LogTooLarge(std::string_view name, uint64_t bytes) {
  std::string line = "Sound: " + std::string(name.empty() ? "a sound" : name) + " would take more than the " +
                     std::to_string(Sound::kMaxDecodedBytes / (1024 * 1024)) + " MB a sound may take decoded";
  if (bytes > 0) line += " (" + std::to_string((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + " MB)";
  System::DebugLog(line + "; not loaded");
}

// A chunk that owns samples allocated with SDL's allocator.
Mix_Chunk* ChunkOwning(Uint8* samples, Uint32 length) {
  Mix_Chunk* chunk = Mix_QuickLoad_RAW(samples, length);
  if (!chunk) {
    SDL_free(samples);
    return nullptr;
  }
  chunk->allocated = 1;
  return chunk;
}

// Decoders other than the WAV reader's own arithmetic learn a sound's size
// only at its end (a compressed file a few kilobytes long may expand to
// gigabytes), and the WAV reader expands compressed samples before its
// caller sees them. While a sound decodes on this thread, what SDL's
// allocator hands out is counted and refused once the decoder's pieces,
// their joined copy and any conversion would go past three times what a
// sound may take.
constexpr uint64_t kDecodeBudget = 3u * static_cast<uint64_t>(Sound::kMaxDecodedBytes);
thread_local bool tlCounting = false;
thread_local uint64_t tlCounted = 0;
thread_local bool tlRefused = false;
SDL_malloc_func gMalloc = nullptr;
SDL_calloc_func gCalloc = nullptr;
SDL_realloc_func gRealloc = nullptr;
SDL_free_func gFree = nullptr;

bool Charge(std::size_t bytes) {
  if (!tlCounting) return true;
  if (bytes > kDecodeBudget - std::min(tlCounted, kDecodeBudget)) {
    tlRefused = true;
    return false;
  }
  tlCounted += bytes;
  return true;
}

void* CountedMalloc(std::size_t size) { return Charge(size) ? gMalloc(size) : nullptr; }
void* CountedCalloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  return Charge(count * size) ? gCalloc(count, size) : nullptr;
}
// A buffer that grows is charged its whole new size each time: more than
// it holds, never less.
void* CountedRealloc(void* block, std::size_t size) { return Charge(size) ? gRealloc(block, size) : nullptr; }
void CountedFree(void* block) { gFree(block); }

// Before SDL starts: the counting functions hand every call on to the
// allocator SDL had, so memory from either frees through either.
void CountSDLAllocations() {
  if (gMalloc) return;
  SDL_GetMemoryFunctions(&gMalloc, &gCalloc, &gRealloc, &gFree);
  if (SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, CountedFree) != 0) gMalloc = nullptr;
}

class CountedDecoding final {
 public:
  CountedDecoding() {
    tlCounting = gMalloc != nullptr;
    tlCounted = 0;
    tlRefused = false;
  }
  ~CountedDecoding() { tlCounting = false; }
  CountedDecoding(const CountedDecoding&) = delete;
  CountedDecoding& operator=(const CountedDecoding&) = delete;
  [[nodiscard]] static bool Refused() { return tlRefused; }
};

// The size the samples take in the device's form is worked out from the
// file's own rate and channels before anything is converted: a few bytes
// at 1 Hz are minutes at the device's rate (a 24 KB file would need 2 GB).
Mix_Chunk* DecodeWave(const std::string& bytes, std::string_view name) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)));
  if (!rw) return nullptr;
  SDL_AudioSpec spec{};
  Uint8* raw = nullptr;
  Uint32 rawLength = 0;
  {
    const CountedDecoding counted;
    const bool loaded = SDL_LoadWAV_RW(rw, 1, &spec, &raw, &rawLength) != nullptr;
    if (CountedDecoding::Refused()) {
      if (loaded) SDL_FreeWAV(raw);
      LogTooLarge(name, 0);
      return nullptr;
    }
    if (!loaded) return nullptr;
  }
  std::unique_ptr<Uint8, void (*)(Uint8*)> samples(raw, SDL_FreeWAV);
  const int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
  if (frameBytes <= 0 || spec.freq <= 0) return nullptr;
  const DeviceForm device = TheDeviceForm();
  const uint64_t frames = rawLength / static_cast<uint32_t>(frameBytes);
  const uint64_t deviceFrames =
      (frames * static_cast<uint64_t>(device.rate) + static_cast<uint64_t>(spec.freq) - 1) / static_cast<uint64_t>(spec.freq);
  const uint64_t deviceBytes = deviceFrames * static_cast<uint64_t>(device.FrameBytes());
  if (deviceBytes > static_cast<uint64_t>(Sound::kMaxDecodedBytes)) {
    LogTooLarge(name, deviceBytes);
    return nullptr;
  }
  const Uint32 wholeFrames = static_cast<Uint32>(frames) * static_cast<Uint32>(frameBytes);
  if (spec.format == device.format && spec.channels == device.channels && spec.freq == device.rate) {
    return ChunkOwning(samples.release(), wholeFrames);
  }
  SDL_AudioCVT cvt{};
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, device.format, static_cast<Uint8>(device.channels),
                        device.rate) < 0) {
    return nullptr;
  }
  // The converter works in place in a buffer len_mult times the input; the
  // bound above keeps that within a few times what a sound may take, but
  // its arithmetic is in int.
  const uint64_t work = static_cast<uint64_t>(wholeFrames) * static_cast<uint64_t>(std::max(cvt.len_mult, 1));
  if (work > static_cast<uint64_t>(INT_MAX)) {
    LogTooLarge(name, work);
    return nullptr;
  }
  cvt.len = static_cast<int>(wholeFrames);
  cvt.buf = static_cast<Uint8*>(SDL_malloc(static_cast<std::size_t>(work)));
  if (!cvt.buf) return nullptr;
  std::memcpy(cvt.buf, samples.get(), wholeFrames);
  samples.reset();
  if (SDL_ConvertAudio(&cvt) != 0 || cvt.len_cvt <= 0) {
    SDL_free(cvt.buf);
    return nullptr;
  }
  if (void* fitted = SDL_realloc(cvt.buf, static_cast<std::size_t>(cvt.len_cvt))) cvt.buf = static_cast<Uint8*>(fitted);
  return ChunkOwning(cvt.buf, static_cast<Uint32>(cvt.len_cvt));
}

Mix_Chunk* DecodeOther(const std::string& bytes, std::string_view name) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)));
  if (!rw) return nullptr;
  if (!gMalloc) {
    SDL_RWclose(rw);
    System::DebugLog("Sound: " + std::string(name.empty() ? "a sound" : name) +
                     " is no WAV file, and without counting the decoder's memory its size has no bound; not loaded");
    return nullptr;
  }
  Mix_Chunk* chunk = nullptr;
  bool refused = false;
  {
    const CountedDecoding counted;
    chunk = Mix_LoadWAV_RW(rw, 1);
    refused = CountedDecoding::Refused();
  }
  if (refused || (chunk && chunk->alen > static_cast<Uint32>(Sound::kMaxDecodedBytes))) {
    const uint64_t bytes = chunk ? chunk->alen : 0;
    if (chunk) Mix_FreeChunk(chunk);
    LogTooLarge(name, bytes);
    return nullptr;
  }
  if (chunk) ShrinkToFit(chunk);
  return chunk;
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
  return FromData(bytes, file->NativePath());
}

Ref<Sound> Sound::FromData(std::string_view bytes, std::string_view name) {
  if (bytes.empty()) return nullptr;
  auto data = std::make_shared<Data>();
  if (EnsureAudio()) {
    const std::string sane = WithChunksCutToTheFile(bytes);
    const bool wave = sane.size() >= 4 && (sane.compare(0, 4, "RIFF") == 0 || sane.compare(0, 4, "WAVE") == 0);
    data->chunk = wave ? DecodeWave(sane, name) : DecodeOther(sane, name);
    if (!data->chunk) return nullptr;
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
