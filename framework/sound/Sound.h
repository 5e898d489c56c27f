#pragma once
// The framework's sound: a sound file decoded once, and independent copies
// of it (Clone) that share the decoded data and each play with their own
// volume (0 silent .. 100 full) and pan (-100 left .. 100 right). Out of
// range values are clamped. Several copies play at once.
//
// The audio device is opened on the first load, or ahead of it on a
// worker (OpenDeviceAhead). When no device can be
// opened the program goes on silent: loads still answer, nothing plays,
// IsPlaying is False, and one line goes to the debug log. Main thread only.
// A copy that is destroyed while it plays stops.

#include "framework/files/FolderItem.h"
#include "framework/base/Ref.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <string>

namespace fw {

class Sound final {
 public:
  struct Data;

  explicit Sound(std::shared_ptr<Data> data);
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // The sound in the file (WAV, and whatever else the mixer decodes); nil
  // for nil, a missing file, a folder, anything but a regular file of at
  // most kMaxFileBytes (a FIFO or a device would never end the read), or
  // data that is no sound. Without a device nothing is decoded: any file
  // that is not empty gives a sound that never plays.
  static constexpr uint64_t kMaxFileBytes = 32u * 1024u * 1024u;
  [[nodiscard]] static Ref<Sound> Open(const Ref<FolderItem>& file);
  // The sound in the bytes, as Open decodes a file's; name says in the
  // log which sound was refused. A WAV chunk that claims more bytes than
  // there are is read as the bytes there are. A sound that would take more
  // than kMaxDecodedBytes decoded at the device's rate (25 minutes
  // of mono) is nil, with a log line naming it: a small file at a rate of a
  // few hertz, or a compressed one, can expand to gigabytes. A long WAV
  // opened from a file is checked whole, then read from the file as it
  // plays.
  static constexpr int64_t kMaxDecodedBytes = 64 * 1024 * 1024;
  [[nodiscard]] static Ref<Sound> FromData(std::string_view bytes, std::string_view name = {});
  // A new copy sharing the decoded data, stopped, at volume 100 and pan 0.
  [[nodiscard]] Ref<Sound> Clone() const;

  [[nodiscard]] int Volume() const noexcept { return volume_; }
  void SetVolume(int64_t volume);
  [[nodiscard]] int Pan() const noexcept { return pan_; }
  void SetPan(int64_t pan);

  // Starts from the beginning (a copy that plays is restarted).
  void Play();
  void PlayLooping();
  void Stop();
  [[nodiscard]] bool IsPlaying() const;

  // The bytes of decoded samples this sound and its copies share, in the
  // sound's own channels (0 without a device, and for a long sound read
  // from its file as it plays): the memory a loaded sound costs.
  [[nodiscard]] int64_t DecodedBytes() const noexcept;

  // Whether an audio device is open (it opens on the first load).
  [[nodiscard]] static bool AudioAvailable();
  // Stops everything and closes the device, for the way out; a later load
  // opens it again.
  static void CloseAudio();
  // Starts opening the device on a worker thread, so that what the sound
  // system waits for as it starts (its server, a session bus) keeps the
  // main thread from nothing; the first load (or AudioAvailable) takes the
  // device over, waiting for the worker only if it is not done yet.
  // Nothing once the device was opened or tried. While the worker opens it
  // the standard error goes nowhere, as for any opening of the device:
  // a line the main thread writes meanwhile is lost.
  static void OpenDeviceAhead();

 private:
  // Takes the bytes to cut their chunk sizes where they lie.
  [[nodiscard]] static Ref<Sound> Decoded(std::string bytes, std::string_view name, const std::string* streamFrom);
  void Start(int loops);
  void ApplyLevels() const;

  std::shared_ptr<Data> data_;
  int volume_ = 100;
  int pan_ = 0;
  int channel_ = -1;
  uint64_t playId_ = 0;
};

}  // namespace fw
