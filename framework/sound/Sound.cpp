#include "framework/sound/Sound.h"

#include "framework/system/CrashSignals.h"

#include "framework/base/Exceptions.h"
#include "framework/files/FileDescriptor.h"
#include "framework/files/FolderItem.h"
#include "framework/files/RegularFile.h"
#include "framework/base/System.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fw {

struct Sound::Data {
  // The samples at the device's rate and sample format in the sound's own
  // channels (one or two): a mono sound costs half of what the device
  // plays, which is made stereo as it plays.
  Uint8* samples = nullptr;
  uint32_t frames = 0;
  int channels = 0;
  // A long sound stays in its file and is read from there as it plays.
  std::string streamPath;
  uint64_t streamOffset = 0;

  Data() = default;
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
  ~Data() { SDL_free(samples); }
  [[nodiscard]] bool Streamed() const { return !streamPath.empty(); }
  [[nodiscard]] uint32_t FrameBytes() const { return 2u * static_cast<uint32_t>(channels); }
  [[nodiscard]] bool Playable() const { return channels > 0 && (samples || Streamed()); }
};

namespace {

struct Audio {
  bool tried = false;
  bool open = false;
  // The device opened ahead on a worker (OpenDeviceAhead), and what came
  // of it once the worker is joined.
  std::thread opener;
  bool openedAhead = false;
  std::string failureAhead;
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
// The game's sounds are made at 22050 Hz, 16 bits. The device opens at
// their own rate and sample format, so a sound is kept as it was made (a
// mono one made stereo only as it plays, for panning); one opened at
// 44100 Hz, with the mixer free to pick its sample format, held resampled
// copies several times larger. SDL converts for the hardware while it
// plays, a few milliseconds at a time.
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
    saved_ = FileDescriptor(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
    const FileDescriptor null = FileDescriptor::Open("/dev/null", O_WRONLY);
    if (saved_ && null) ::dup2(null.Get(), STDERR_FILENO);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_) ::dup2(saved_.Get(), STDERR_FILENO);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  FileDescriptor saved_;
};

void SayNoDevice(const char* reason) {
  LogNoDevice(reason);
  std::fprintf(stderr, "Sound is off: no sound device was found.\n");
}

void CountSDLAllocations();

// The part of opening the device that may wait on the system (a sound
// server, the session bus the sound library asks): on the main thread, or
// on the worker of OpenDeviceAhead while the main thread does nothing with
// sound.
bool OpenDevice(std::string& failure) {
  const QuietStandardError quiet;
  CountSDLAllocations();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failure = SDL_GetError();
    return false;
  }
  (void)Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
  if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) == 0) return true;
  failure = Mix_GetError();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

bool EnsureAudio() {
  Audio& a = State();
  if (a.open) return true;
  if (a.tried) return false;
  a.tried = true;
  bool opened = false;
  std::string failure;
  if (a.opener.joinable()) {
    a.opener.join();
    opened = a.openedAhead;
    failure = std::move(a.failureAhead);
  } else {
    opened = OpenDevice(failure);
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
void CutChunksToTheFile(std::string& b) {
  std::size_t at = 0;
  if (b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WAVE") == 0) {
    if (ReadLE32(b, 4) > b.size() - 8) WriteLE32(b, 4, static_cast<uint32_t>(b.size() - 8));
    at = 12;
  } else if (b.size() >= 4 && b.compare(0, 4, "WAVE") == 0) {
    // The decoder also takes a bare form without the RIFF header.
    at = 4;
  } else {
    return;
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

// Where a chunk's bytes start in a WAV file's bytes, and how many there are.
struct ChunkAt {
  std::size_t offset = 0;
  uint32_t size = 0;
};

std::optional<ChunkAt> FindChunk(const std::string& b, const char* id) {
  std::size_t at = b.compare(0, 4, "RIFF") == 0 ? 12 : 4;
  while (at + 8 <= b.size()) {
    const uint32_t size = ReadLE32(b, at + 4);
    if (b.compare(at, 4, id) == 0) return ChunkAt{at + 8, size};
    at += 8 + static_cast<std::size_t>(size) + (size & 1);
  }
  return std::nullopt;
}

// Sounds longer than this (about twelve seconds of mono) are read from
// their files as they play: the music, which would otherwise be held whole
// for as long as the program runs.
constexpr uint64_t kStreamAbove = 512u * 1024u;

// Whether the file's samples are what the device plays, byte for byte:
// plain 16-bit PCM at its rate, where the decoder found them.
bool StreamableAsIs(const std::string& bytes, const SDL_AudioSpec& wave, Uint32 length, int deviceRate,
                    ChunkAt& data) {
  if (wave.format != AUDIO_S16LSB || AUDIO_S16SYS != AUDIO_S16LSB || wave.freq != deviceRate) return false;
  if (wave.channels != 1 && wave.channels != 2) return false;
  const auto format = FindChunk(bytes, "fmt ");
  const auto found = FindChunk(bytes, "data");
  if (!format || !found || format->size < 16 || format->offset + 2 > bytes.size()) return false;
  const auto tag = static_cast<uint16_t>(static_cast<uint8_t>(bytes[format->offset]) |
                                         static_cast<uint8_t>(bytes[format->offset + 1]) << 8);
  const uint32_t frameBytes = 2u * wave.channels;
  if (tag != 1 || length > found->size || found->size - length >= frameBytes) return false;
  data = *found;
  return true;
}

// The size the samples take at the device's rate is worked out from the
// file's own rate and channels before anything is converted: a few bytes
// at 1 Hz are minutes at the device's rate (a 24 KB file would need 2 GB).
// How much larger than its file a sound may grow as it is made ready: the
// device's rate over 100 Hz, with room for a header. Sounds of at most
// kGrowthFloor decoded are never refused for it.
constexpr uint64_t kMaxGrowth = 256;
constexpr uint64_t kGrowthFloor = 1024 * 1024;

bool DecodeWave(const std::string& bytes, std::string_view name, const std::string* streamFrom, Sound::Data& out) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)));
  if (!rw) return false;
  SDL_AudioSpec wave{};
  Uint8* raw = nullptr;
  Uint32 rawLength = 0;
  {
    const CountedDecoding counted;
    const bool loaded = SDL_LoadWAV_RW(rw, 1, &wave, &raw, &rawLength) != nullptr;
    if (CountedDecoding::Refused()) {
      if (loaded) SDL_FreeWAV(raw);
      LogTooLarge(name, 0);
      return false;
    }
    if (!loaded) return false;
  }
  std::unique_ptr<Uint8, void (*)(Uint8*)> samples(raw, SDL_FreeWAV);
  const int frameBytes = SDL_AUDIO_BITSIZE(wave.format) / 8 * wave.channels;
  if (frameBytes <= 0 || wave.freq <= 0) return false;
  const DeviceForm device = TheDeviceForm();
  // Kept in its own channels, or made stereo when it has more.
  const int channels = wave.channels == 1 ? 1 : 2;
  const uint64_t frames = rawLength / static_cast<uint32_t>(frameBytes);
  const uint64_t keptFrames =
      (frames * static_cast<uint64_t>(device.rate) + static_cast<uint64_t>(wave.freq) - 1) / static_cast<uint64_t>(wave.freq);
  const uint64_t keptBytes = keptFrames * 2u * static_cast<uint64_t>(channels);
  if (keptBytes > static_cast<uint64_t>(Sound::kMaxDecodedBytes)) {
    LogTooLarge(name, keptBytes);
    return false;
  }
  // A rate of a few hertz makes a small file huge at the device's rate, and
  // the converter's work grows with it (a 1.5 KB file at 1 Hz took seconds
  // and hundreds of megabytes): no real sound grows more than some hundred
  // times, so more than that, past a small size, is refused.
  if (keptBytes > kGrowthFloor && keptBytes / kMaxGrowth > bytes.size()) {
    System::DebugLog("Sound: " + std::string(name.empty() ? "a sound" : name) + " at " + std::to_string(wave.freq) +
                     " Hz would grow from " + std::to_string(bytes.size()) + " bytes to " + std::to_string(keptBytes) +
                     " decoded, more than " + std::to_string(kMaxGrowth) + " times its file; not loaded");
    return false;
  }
  const Uint32 wholeFrames = static_cast<Uint32>(frames) * static_cast<Uint32>(frameBytes);
  out.channels = channels;
  ChunkAt data;
  if (streamFrom && wholeFrames > kStreamAbove && StreamableAsIs(bytes, wave, wholeFrames, device.rate, data)) {
    out.frames = static_cast<uint32_t>(frames);
    out.streamPath = *streamFrom;
    out.streamOffset = data.offset;
    return true;
  }
  if (wave.format == AUDIO_S16SYS && wave.channels == channels && wave.freq == device.rate) {
    out.samples = samples.release();
    out.frames = static_cast<uint32_t>(frames);
    return true;
  }
  SDL_AudioCVT cvt{};
  if (SDL_BuildAudioCVT(&cvt, wave.format, wave.channels, wave.freq, AUDIO_S16SYS, static_cast<Uint8>(channels),
                        device.rate) < 0) {
    return false;
  }
  // The converter works in place in a buffer len_mult times the input; the
  // bound above keeps that within a few times what a sound may take, but
  // its arithmetic is in int.
  const uint64_t work = static_cast<uint64_t>(wholeFrames) * static_cast<uint64_t>(std::max(cvt.len_mult, 1));
  if (work > static_cast<uint64_t>(INT_MAX)) {
    LogTooLarge(name, work);
    return false;
  }
  cvt.len = static_cast<int>(wholeFrames);
  cvt.buf = static_cast<Uint8*>(SDL_malloc(static_cast<std::size_t>(work)));
  if (!cvt.buf) return false;
  // An empty data chunk may come without a buffer at all.
  if (wholeFrames > 0) std::memcpy(cvt.buf, samples.get(), wholeFrames);
  samples.reset();
  if (SDL_ConvertAudio(&cvt) != 0 || cvt.len_cvt <= 0) {
    SDL_free(cvt.buf);
    return false;
  }
  if (void* fitted = SDL_realloc(cvt.buf, static_cast<std::size_t>(cvt.len_cvt))) cvt.buf = static_cast<Uint8*>(fitted);
  out.samples = cvt.buf;
  out.frames = static_cast<uint32_t>(cvt.len_cvt) / (2u * static_cast<uint32_t>(channels));
  return true;
}

// The mixer's reader of AIFF and 8SVX files ("FORM") asks for the samples'
// buffer its header declares and, when the file holds fewer bytes than that,
// refuses the file without freeing the buffer (a 174-byte file declaring
// 16 M frames cost 32 MB each time). Its walk over the chunks is followed
// here: a file whose declared samples are not all there, or are none, is
// one the mixer would refuse anyway, and is refused before it.
bool IffSamplesInFile(const std::string& b) {
  const uint64_t size = b.size();
  uint64_t at = 0;
  // As the mixer reads: what is past the end reads as zero bytes.
  auto read = [&](int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      value <<= 8;
      if (at < size) value |= static_cast<uint8_t>(b[at++]);
    }
    return value;
  };
  auto swap32 = [](uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); };
  constexpr uint32_t kForm = 0x464F524Du, kAiff = 0x41494646u, k8svx = 0x38535658u;
  uint32_t form = read(4);
  uint32_t length = read(4);
  uint32_t magic = 0;
  if (length == swap32(kAiff)) {
    // The reader also takes a form whose length is left out.
    magic = kAiff;
    form = kForm;
  } else {
    magic = read(4);
  }
  if (form != kForm || (magic != kAiff && magic != k8svx)) return false;
  bool ssnd = false, comm = false, vhdr = false, body = false;
  uint64_t start = 0;
  uint32_t channels = 0, frames = 0, sampleBits = 0;
  while (true) {
    const uint32_t type = read(4);
    length = read(4);
    uint64_t next = at + length;
    if (length == 0) break;
    if (type == 0x53534E44u) {  // SSND
      ssnd = true;
      const uint32_t offset = read(4);
      (void)read(4);
      start = at + offset;
    } else if (type == 0x434F4D4Du) {  // COMM
      comm = true;
      channels = read(2);
      frames = read(4);
      sampleBits = read(2);
    } else if (type == 0x56484452u) {  // VHDR
      vhdr = true;
      channels = 1;
      sampleBits = 8;
    } else if (type == 0x424F4459u) {  // BODY
      body = true;
      frames = length;
      start = at;
    }
    if (length & 1) ++next;
    if (magic == kAiff ? ssnd && comm : vhdr && body) break;
    at = std::min(next, size);
  }
  if (magic == kAiff ? !(ssnd && comm) : !(vhdr && body)) return false;
  // In the reader's own unsigned arithmetic.
  const uint32_t bytes = channels * frames * (sampleBits / 8);
  return bytes > 0 && bytes <= size - std::min(start, size);
}

bool DecodeOther(const std::string& bytes, std::string_view name, Sound::Data& out) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)));
  if (!rw) return false;
  if (!gMalloc) {
    SDL_RWclose(rw);
    System::DebugLog("Sound: " + std::string(name.empty() ? "a sound" : name) +
                     " is no WAV file, and without counting the decoder's memory its size has no bound; not loaded");
    return false;
  }
  if (bytes.size() >= 4 && bytes.compare(0, 4, "FORM") == 0 && !IffSamplesInFile(bytes)) {
    SDL_RWclose(rw);
    System::DebugLog("Sound: " + std::string(name.empty() ? "a sound" : name) +
                     " declares samples its file does not hold; not loaded");
    return false;
  }
  Mix_Chunk* chunk = nullptr;
  bool refused = false;
  {
    const CountedDecoding counted;
    // Closed here, not by the mixer: some of its readers forget the source
    // of a file they refuse.
    chunk = Mix_LoadWAV_RW(rw, 0);
    refused = CountedDecoding::Refused();
  }
  SDL_RWclose(rw);
  if (refused || (chunk && chunk->alen > static_cast<Uint32>(Sound::kMaxDecodedBytes))) {
    const uint64_t bytesTaken = chunk ? chunk->alen : 0;
    if (chunk) Mix_FreeChunk(chunk);
    LogTooLarge(name, bytesTaken);
    return false;
  }
  if (!chunk) return false;
  // The mixer's decoders give what the device plays: stereo.
  ShrinkToFit(chunk);
  if (chunk->allocated) {
    out.samples = chunk->abuf;
  } else {
    out.samples = static_cast<Uint8*>(SDL_malloc(chunk->alen == 0 ? 1 : chunk->alen));
    if (out.samples && chunk->abuf && chunk->alen > 0) std::memcpy(out.samples, chunk->abuf, chunk->alen);
  }
  chunk->allocated = 0;
  out.channels = 2;
  out.frames = out.samples ? chunk->alen / 4u : 0;
  Mix_FreeChunk(chunk);
  return out.samples != nullptr;
}

// What plays on a channel: the mixer plays a short silence over and over
// there, and this fills each stretch of it with the sound's samples, made
// stereo, before the channel's volume and pan are applied. The channel
// owns it: it is deleted when the channel stops.
struct Voice {
  std::shared_ptr<const Sound::Data> data;
  bool looping = false;
  uint64_t position = 0;
  FileDescriptor file;
  bool ended = false;

  Voice() = default;
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  // Up to count frames into out, in the sound's own channels.
  uint32_t Read(int16_t* out, uint32_t count) {
    const Sound::Data& d = *data;
    if (position >= d.frames) return 0;
    uint64_t n = std::min<uint64_t>(count, d.frames - position);
    const uint64_t frameBytes = d.FrameBytes();
    if (d.Streamed()) {
      const ssize_t got = ::pread(file.Get(), out, static_cast<std::size_t>(n * frameBytes),
                                  static_cast<off_t>(d.streamOffset + position * frameBytes));
      if (got <= 0) return 0;
      n = static_cast<uint64_t>(got) / frameBytes;
    } else {
      std::memcpy(out, d.samples + position * frameBytes, static_cast<std::size_t>(n * frameBytes));
    }
    position += n;
    return static_cast<uint32_t>(n);
  }
};

void VoiceDone(int, void* voice) { delete static_cast<Voice*>(voice); }

void VoicePlays(int channel, void* stream, int length, void* udata) {
  // The mixer's thread runs our code from here on.
  CrashSignals::PrepareThread();
  auto& voice = *static_cast<Voice*>(udata);
  auto* out = static_cast<int16_t*>(stream);
  const auto wanted = static_cast<uint32_t>(length) / 4u;
  const bool mono = voice.data->channels == 1;
  uint32_t done = 0;
  int16_t piece[2048];
  while (done < wanted && !voice.ended) {
    const uint32_t count = std::min<uint32_t>(wanted - done, 1024);
    const uint32_t got = voice.Read(piece, count);
    if (got == 0) {
      if (voice.looping && voice.position > 0) {
        voice.position = 0;
        continue;
      }
      voice.ended = true;
      // The channel stops at the mixer's next pass, and the voice with it.
      Mix_ExpireChannel(channel, 1);
      break;
    }
    int16_t* to = out + 2u * done;
    if (mono) {
      for (uint32_t i = 0; i < got; ++i) to[2 * i] = to[2 * i + 1] = piece[i];
    } else {
      std::memcpy(to, piece, got * 4u);
    }
    done += got;
  }
  if (done * 4u < static_cast<uint32_t>(length)) {
    std::memset(reinterpret_cast<Uint8*>(stream) + done * 4u, 0, static_cast<std::size_t>(length) - done * 4u);
  }
}

// The silence every channel plays under its voice: 1024 frames.
Mix_Chunk* Silence() {
  static Uint8 zeros[4096] = {};
  static Mix_Chunk* chunk = Mix_QuickLoad_RAW(zeros, sizeof zeros);
  return chunk;
}

// The sound's file again, for reading as it plays: only a regular file,
// never waited for.
FileDescriptor OpenToStream(const std::string& path) {
  FileDescriptor file = FileDescriptor::Open(path, O_RDONLY | O_NONBLOCK);
  struct stat st {};
  if (!file || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return FileDescriptor();
  return file;
}

}  // namespace

Sound::Sound(std::shared_ptr<Data> data) : data_(std::move(data)) {}

Sound::~Sound() { Stop(); }

Ref<Sound> Sound::Open(const Ref<FolderItem>& file) {
  if (!file || !file->Exists() || file->IsFolder()) return nullptr;
  std::string bytes;
  const std::string path = file->NativePath();
  try {
    bytes = ReadRegularFile(path, kMaxFileBytes);
  } catch (const IOException& e) {
    System::DebugLog("Sound: " + path + " not read: " + e.Message);
    return nullptr;
  }
  // A file's bytes are cut where they were read: a piece of music is over
  // a megabyte, and a copy of it cost the loading screen its time.
  return Decoded(std::move(bytes), path, &path);
}

Ref<Sound> Sound::FromData(std::string_view bytes, std::string_view name) {
  return Decoded(std::string(bytes), name, nullptr);
}

Ref<Sound> Sound::Decoded(std::string bytes, std::string_view name, const std::string* streamFrom) {
  if (bytes.empty()) return nullptr;
  auto data = std::make_shared<Data>();
  if (EnsureAudio()) {
    CutChunksToTheFile(bytes);
    const bool wave = bytes.size() >= 4 && (bytes.compare(0, 4, "RIFF") == 0 || bytes.compare(0, 4, "WAVE") == 0);
    if (!(wave ? DecodeWave(bytes, name, streamFrom, *data) : DecodeOther(bytes, name, *data))) return nullptr;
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
  if (!data_ || !data_->Playable()) return;
  const int channel = FreeChannel();
  if (channel < 0) return;
  auto voice = std::make_unique<Voice>();
  voice->data = data_;
  voice->looping = loops != 0;
  if (data_->Streamed()) {
    voice->file = OpenToStream(data_->streamPath);
    if (!voice->file) {
      System::DebugLog("Sound: " + data_->streamPath + " could not be opened again to play");
      return;
    }
  }
  // The voice first, so that the pan works on what it wrote.
  if (Mix_RegisterEffect(channel, VoicePlays, VoiceDone, voice.get()) == 0) return;
  voice.release();
  channel_ = channel;
  // Levels first: the channel is free, so nothing is heard at the levels
  // of whatever played on it before.
  ApplyLevels();
  if (Mix_PlayChannel(channel, Silence(), -1) < 0) {
    (void)Mix_UnregisterAllEffects(channel);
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

void Sound::OpenDeviceAhead() {
  Audio& a = State();
  if (a.open || a.tried || a.opener.joinable()) return;
  a.opener = CrashSignals::StartThread([&a] { a.openedAhead = OpenDevice(a.failureAhead); });
}

int64_t Sound::DecodedBytes() const noexcept {
  if (!data_ || !data_->samples) return 0;
  return static_cast<int64_t>(data_->frames) * data_->FrameBytes();
}

void Sound::CloseAudio() {
  Audio& a = State();
  // A device opened ahead and never taken is taken now, and closed below.
  if (a.opener.joinable()) (void)EnsureAudio();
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
