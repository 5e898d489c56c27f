#pragma once
// A short mono 16-bit WAV of a soft tone, for tests that need a sound file
// the mixer can decode.

#include <cmath>
#include <cstdint>
#include <string>

namespace testwav {

inline std::string MonoWav(double seconds, int rate = 22050) {
  const auto samples = static_cast<uint32_t>(seconds * rate);
  std::string d;
  auto u32 = [&d](uint32_t v) {
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&d](uint16_t v) {
    d.push_back(static_cast<char>(v & 0xFF));
    d.push_back(static_cast<char>(v >> 8));
  };
  d += "RIFF";
  u32(36 + samples * 2);
  d += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  d += "data";
  u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(1500.0 * std::sin(i * 0.05))));
  return d;
}

}  // namespace testwav
