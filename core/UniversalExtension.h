#pragma once
// Small conversions used everywhere: integer lists to and from text, forcing
// text of unknown origin into UTF-8, number formatting, property-list arrays
// and typed arrays held by Variants.

#include "framework/base/TextEncoding.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace UniversalExtension {

// Plain decimal texts joined with the separator ("5,-3,0").
[[nodiscard]] std::string JoinIntegerArrayTVX(const std::vector<int64_t>& values,
                                              std::string_view separator);
// Each piece's leading number truncated toward zero (0 when there is none);
// the empty text gives no elements.
[[nodiscard]] std::vector<int64_t> SplitIntegerArrayTVX(std::string_view text,
                                                        std::string_view separator);
[[nodiscard]] std::string ToEnglishTVX(bool flag);
// Percent escapes turned back into bytes, the result made UTF-8.
[[nodiscard]] std::string DecodingFromURLTVX(std::string_view text);

// The text as UTF-8, tagged UTF-8. A text tagged UTF-8 comes back unchanged;
// one with another tag is converted; one with no tag is read as UTF-8 when
// it is valid UTF-8, as UTF-16 only when it plainly is UTF-16, else in the
// system's default encoding. NUL characters are removed from every text that
// did not arrive tagged UTF-8.
[[nodiscard]] fw::EncodedString EnsureUTF8EncodingTVX(const fw::EncodedString& text);
// The same for bytes of no known encoding.
[[nodiscard]] std::string EnsureUTF8EncodingTVX(std::string_view untaggedBytes);

// "00" for "", "0" before a single character, anything longer unchanged.
[[nodiscard]] std::string HexPadTVX(std::string_view text);
// decimals -1: as many as needed, up to two; whole numbers get none.
// Always "." as decimal point and "," between thousands.
[[nodiscard]] std::string Double2StrTVX(double value, bool thousands, int64_t decimals);
[[nodiscard]] std::string Int2StrTVX(int64_t value, bool thousands);

// The array at the root of an XML property list, its elements converted as
// CoreFoundationExtension::ValueAsRBTVX converts them (data as
// fw::MemoryBlock, dictionaries as fw::Dictionary); nil for malformed XML,
// no property list, or another root.
[[nodiscard]] fw::Variant ToCFArrayTVX(std::string_view text);

// The array a Variant holds, as Variants; empty for nil, non-arrays and
// element kinds it does not know. Nested arrays become nested arrays.
[[nodiscard]] std::vector<fw::Variant> ArrayValueTVX(const fw::Variant& value);

}  // namespace UniversalExtension
