#pragma once
// The framework's text functions. A String is a std::string holding UTF-8;
// lengths and positions count characters (code points), never bytes. Text
// comparison and searching ignore letter case (Unicode simple case folding)
// unless a function says otherwise, as the framework's did. Numbers are read
// and written with "." as the decimal point whatever the user's locale.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// ---- Comparison -----------------------------------------------------------

// -1, 0 or 1, ignoring letter case.
[[nodiscard]] int Compare(std::string_view a, std::string_view b);
// Equal, ignoring letter case ("Net" equals "NET", "Ärger" equals "ÄRGER").
[[nodiscard]] bool Equals(std::string_view a, std::string_view b);
// A hash that agrees with Equals: texts that are Equals hash alike.
[[nodiscard]] std::size_t CaseInsensitiveHash(std::string_view s) noexcept;
// The text with every character case-folded (the form Equals compares).
[[nodiscard]] std::string CaseFold(std::string_view s);

// ---- Measuring and cutting (in characters) ---------------------------------

[[nodiscard]] int64_t Len(std::string_view s);
// The first / last `count` characters; the whole text when it is shorter.
[[nodiscard]] std::string Left(std::string_view s, int64_t count);
[[nodiscard]] std::string Right(std::string_view s, int64_t count);
// `length` characters from the 1-based position `start` (a negative length:
// to the end).
[[nodiscard]] std::string Mid(std::string_view s, int64_t start, int64_t length = -1);
// The same from the 0-based position `start`.
[[nodiscard]] std::string Middle(std::string_view s, int64_t start, int64_t length = -1);

// ---- Searching ------------------------------------------------------------

// The 0-based character position of the first `find` at or after character
// `start`, or -1. An empty `find` is never found.
[[nodiscard]] int64_t IndexOf(std::string_view s, std::string_view find, int64_t start = 0,
                              bool caseSensitive = false);
// The same, 1-based, with 0 for "not found".
[[nodiscard]] int64_t InStr(std::string_view s, std::string_view find);
[[nodiscard]] int64_t InStr(int64_t start, std::string_view s, std::string_view find);
[[nodiscard]] bool Contains(std::string_view s, std::string_view find);
[[nodiscard]] bool BeginsWith(std::string_view s, std::string_view prefix);
[[nodiscard]] bool EndsWith(std::string_view s, std::string_view suffix);

// ---- Changing -------------------------------------------------------------

// The first / every occurrence of `find` (letter case ignored) replaced.
[[nodiscard]] std::string Replace(std::string_view s, std::string_view find,
                                  std::string_view replacement);
[[nodiscard]] std::string ReplaceAll(std::string_view s, std::string_view find,
                                     std::string_view replacement);
// White space (blanks, tabs, line ends, Unicode spaces) removed from both
// ends / the start / the end.
[[nodiscard]] std::string Trim(std::string_view s);
[[nodiscard]] std::string LTrim(std::string_view s);
[[nodiscard]] std::string RTrim(std::string_view s);
[[nodiscard]] std::string Uppercase(std::string_view s);
[[nodiscard]] std::string Lowercase(std::string_view s);

// ---- ASCII letter case ------------------------------------------------------
// For names that protocols and formats define in ASCII (header names, host
// names, schemes, format names, file signatures): only A-Z and a-z fold,
// every other byte stands for itself, whatever the locale. Text for people
// takes Lowercase and Equals above.

[[nodiscard]] constexpr char AsciiLowercase(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
[[nodiscard]] std::string AsciiLowercase(std::string_view s);
[[nodiscard]] bool AsciiEquals(std::string_view a, std::string_view b) noexcept;
[[nodiscard]] bool AsciiBeginsWith(std::string_view s, std::string_view prefix) noexcept;
[[nodiscard]] bool AsciiEndsWith(std::string_view s, std::string_view suffix) noexcept;

// ---- Fields ---------------------------------------------------------------

// The pieces between the delimiters (letter case ignored); an empty text
// gives no pieces, an empty delimiter one piece per character.
[[nodiscard]] std::vector<std::string> Split(std::string_view s, std::string_view delimiter = " ");
[[nodiscard]] std::string Join(const std::vector<std::string>& parts,
                               std::string_view delimiter = " ");
// Number of fields separated by `separator`: 0 for an empty text.
[[nodiscard]] int64_t CountFields(std::string_view s, std::string_view separator);
// Field `n` (1-based), or "" when there is no such field.
[[nodiscard]] std::string NthField(std::string_view s, std::string_view separator, int64_t n);

// ---- Characters -----------------------------------------------------------

// The code of the first character, 0 for an empty text.
[[nodiscard]] uint32_t Asc(std::string_view s);
// The character of a code; "" for a code that is no character.
[[nodiscard]] std::string Chr(uint32_t code);
// Upper-case hexadecimal digits, no leading zeros; a negative value shows
// its 64-bit two's complement.
[[nodiscard]] std::string Hex(int64_t value);
// The value of one hexadecimal digit of either case, -1 for any other
// character.
[[nodiscard]] int HexDigitValue(char c) noexcept;
// The platform's line ending.
[[nodiscard]] std::string_view EndOfLine() noexcept;

// ---- Numbers --------------------------------------------------------------

// The number at the start of the text: leading white space skipped, an
// optional sign, digits, an optional fraction and an optional exponent
// ("1.5e3"); or "&h" hexadecimal, "&o" octal, "&b" binary digits. Whatever
// follows the number is ignored; a text that does not begin with a number
// reads as 0.
[[nodiscard]] double Val(std::string_view s);
// True when the whole text, surrounding white space aside, is a number Val
// reads completely.
[[nodiscard]] bool IsNumeric(std::string_view s);
// Val that also accepts "," between the digits of the whole part ("1,234.5").
[[nodiscard]] double CDbl(std::string_view s);

// The number as text: whole numbers without a decimal point, other values
// with as few digits as read back exactly through Val, very large or small
// ones in exponent form ("1.5e+20").
[[nodiscard]] std::string Str(double value);
[[nodiscard]] std::string Str(float value);
[[nodiscard]] std::string StrInteger(int64_t value);
// "True" or "False".
[[nodiscard]] std::string Str(bool value);
template <std::integral I>
  requires(!std::same_as<I, bool>)
[[nodiscard]] std::string Str(I value) {
  return StrInteger(static_cast<int64_t>(value));
}

// The framework's conversion of a value to text: as Str.
[[nodiscard]] inline std::string CStr(double value) { return Str(value); }
[[nodiscard]] inline std::string CStr(float value) { return Str(value); }
[[nodiscard]] inline std::string CStr(bool value) { return Str(value); }
template <std::integral I>
  requires(!std::same_as<I, bool>)
[[nodiscard]] std::string CStr(I value) {
  return StrInteger(static_cast<int64_t>(value));
}
[[nodiscard]] inline std::string CStr(std::string_view value) { return std::string(value); }

// The number by a pattern. "0" is a digit that always shows, "#" a digit that
// shows only when significant, "," groups the whole digits by three, "."
// starts the decimals (rounded half away from zero to the number of decimal
// placeholders; a "." with no decimal left still shows), "-" shows a minus
// sign for a negative value and nothing otherwise, "+" shows the sign
// always, "%" multiplies by 100, "\" takes the next character literally and
// any other character stands for itself. Up to three sections separated by
// ";" format positive, negative (shown without sign) and zero values. A
// pattern with no sign shows a negative value without its minus. An empty
// pattern gives Str.
[[nodiscard]] std::string Format(double value, std::string_view pattern);

}  // namespace fw
