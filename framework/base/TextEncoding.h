#pragma once
// The framework's text encodings and the conversions between them. The
// program's own strings are std::string holding UTF-8; other encodings occur
// only at the edges (files, replies of servers and tools), where bytes come
// in as an EncodedString: the bytes together with the encoding they are
// known to be in, or none when nobody knows.
//
// Conversions never fail. Bytes that are not valid in their encoding become
// U+FFFD, one for each maximal ill-formed sequence; a character that the
// target encoding cannot hold becomes "?" (also U+FFFD itself, in the
// single-byte encodings). Converting between equal encodings returns the
// bytes untouched, invalid or not.
//
// "UTF-16" without a byte order reads a leading byte-order mark and drops
// it, and assumes little endian without one; written, it is little endian
// without a mark (a file writer puts the mark FF FE before it itself).
// Windows-1252's five unassigned bytes (81, 8D, 8F, 90, 9D) stand for the
// C1 controls of the same number, so that every byte string is valid in it
// and survives a round trip; the system's default encoding is therefore
// Windows-1252.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

class TextEncoding final {
 public:
  enum class Id : std::uint8_t {
    UTF8,
    UTF16,  // byte order from the mark, else little endian
    UTF16LE,
    UTF16BE,
    UTF32LE,
    UTF32BE,
    ISOLatin1,
    WindowsLatin1,
    MacRoman,
  };

  constexpr explicit TextEncoding(Id id) noexcept : id_(id) {}

  [[nodiscard]] static constexpr TextEncoding UTF8() noexcept { return TextEncoding(Id::UTF8); }
  [[nodiscard]] static constexpr TextEncoding UTF16() noexcept { return TextEncoding(Id::UTF16); }
  [[nodiscard]] static constexpr TextEncoding UTF16LE() noexcept { return TextEncoding(Id::UTF16LE); }
  [[nodiscard]] static constexpr TextEncoding UTF16BE() noexcept { return TextEncoding(Id::UTF16BE); }
  [[nodiscard]] static constexpr TextEncoding UTF32LE() noexcept { return TextEncoding(Id::UTF32LE); }
  [[nodiscard]] static constexpr TextEncoding UTF32BE() noexcept { return TextEncoding(Id::UTF32BE); }
  [[nodiscard]] static constexpr TextEncoding ISOLatin1() noexcept { return TextEncoding(Id::ISOLatin1); }
  [[nodiscard]] static constexpr TextEncoding WindowsLatin1() noexcept { return TextEncoding(Id::WindowsLatin1); }
  [[nodiscard]] static constexpr TextEncoding MacRoman() noexcept { return TextEncoding(Id::MacRoman); }
  // The encoding of texts that come with none and are not Unicode.
  [[nodiscard]] static constexpr TextEncoding SystemDefault() noexcept { return WindowsLatin1(); }

  // By IANA name or alias, letter case ignored ("utf-8", "UTF-16LE",
  // "latin1", "cp1252", "macintosh", ...); none for an unknown name.
  [[nodiscard]] static std::optional<TextEncoding> FromInternetName(std::string_view name);

  [[nodiscard]] constexpr Id ID() const noexcept { return id_; }
  // The IANA name: "UTF-8", "UTF-16LE", "ISO-8859-1", "windows-1252", "macintosh", ...
  [[nodiscard]] std::string_view InternetName() const noexcept;
  // A name for people: "Unicode (UTF-8)", "Western (Mac OS Roman)", ...
  [[nodiscard]] std::string_view Name() const noexcept;

  // True when the bytes are well formed in this encoding.
  [[nodiscard]] bool IsValidData(std::string_view bytes) const;
  // The bytes, read in this encoding, as UTF-8.
  [[nodiscard]] std::string ToUTF8(std::string_view bytes) const;
  // UTF-8 text written in this encoding.
  [[nodiscard]] std::string FromUTF8(std::string_view utf8) const;

  friend constexpr bool operator==(TextEncoding a, TextEncoding b) noexcept { return a.id_ == b.id_; }

 private:
  Id id_;
};

// Bytes with the encoding they are in, if known: the framework's tagged text.
struct EncodedString {
  std::string Bytes;
  std::optional<TextEncoding> Encoding;

  friend bool operator==(const EncodedString&, const EncodedString&) = default;
};

// Tags bytes with an encoding (or none) without changing them.
[[nodiscard]] EncodedString DefineEncoding(std::string bytes, std::optional<TextEncoding> encoding);
// Rewrites a tagged text in another encoding. A text with no encoding cannot
// be converted and comes back as it is, still without one.
[[nodiscard]] EncodedString ConvertEncoding(const EncodedString& text, TextEncoding to);
// Rewrites bytes from one encoding into another.
[[nodiscard]] std::string ConvertEncoding(std::string_view bytes, TextEncoding from, TextEncoding to);

// Appends the UTF-8 form of one code point.
void AppendUTF8(char32_t cp, std::string& out);

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool IsValidUTF8(std::string_view bytes);
// The bytes with each ill-formed sequence replaced by U+FFFD; valid UTF-8
// comes back unchanged.
[[nodiscard]] std::string RepairUTF8(std::string_view bytes);

}  // namespace fw
