/*
 * Encode cuts every three bytes into four 6-bit indexes, and Decode gathers 6-bit values and gives
 * out a byte as soon as eight bits are there. Both are stateless, and decoding an encoded string
 * gives the same bytes back, since line feeds and padding carry no bits.
 */
#pragma once
// Base64 as the stored high scores use it: the standard alphabet with "="
// padding, a line feed after every 76 characters; the decoder skips line
// breaks and anything else outside the alphabet.

#include <cstdint>
#include <string>
#include <string_view>

namespace Veltane::private_base64 {

inline std::string Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / 57 + 1);
  std::size_t column = 0;
  auto put = [&](char c) {
    // The break goes in before the 77th character, so 57 bytes give 76 characters with no line
    // feed at the end.
    if (column == 76) {
      out.push_back('\n');
      column = 0;
    }
    out.push_back(c);
    ++column;
  };
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Without the uint8_t casts, a byte from 0x80 up would sign-extend where char is signed and
    // spill into its neighbours' bits.
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                       static_cast<uint8_t>(bytes[i + 2]);
    put(kAlphabet[(v >> 18) & 63]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put(kAlphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    // One byte fills the first index and two bits of the second: "M" (0x4D) gives 19 and 16, so
    // "TQ==".
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    put(kAlphabet[(v >> 18) & 63]);
    put(kAlphabet[(v >> 12) & 63]);
    put('=');
    put('=');
  } else if (rest == 2) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    put(kAlphabet[(v >> 18) & 63]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put('=');
  }
  return out;
}

inline std::string Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t buffer = 0;
  int bits = 0;
  for (const char c : text) {
    if (c == '=') break;
    const int v = value(c);
    if (v < 0) continue;
    // Old bits are never cleared: they shift out at the top and the mask below hides the rest.
    // "TQ==" gives "M" after 12 bits, and the 4 left over are dropped.
    buffer = (buffer << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace Veltane::private_base64
