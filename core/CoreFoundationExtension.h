#pragma once
// Conversions between the user defaults' property-list values and the
// framework's Variants and dates, through any depth of arrays and
// dictionaries. The preference store reads and writes every value through
// ValueAsRBTVX and ValueAsCFTVX.
//
// Dates cross as the same instant whatever the time zone and season: a
// property-list date counts seconds from 2001-01-01 00:00:00 GMT, and the
// framework date made of it shows that instant in the current zone.
// A stored value this program cannot use (a kind it does not know, an entry
// without key or value) is left out with one line in the system log; it
// never stops the reading of the rest.

#include "framework/base/DateTime.h"
#include "framework/base/PropertyList.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <string>
#include <string_view>

namespace CoreFoundationExtension {

// The instant of a property-list date as a date in the current time zone;
// nil for nil.
[[nodiscard]] fw::Ref<fw::DateTime> ToRBDateTVX(const fw::Ref<fw::PropertyList>& date);
// A new property-list date of the same instant. NilObjectException for nil.
[[nodiscard]] fw::Ref<fw::PropertyList> ValueAsCFDateTVX(const fw::Ref<fw::DateTime>& date);

// The display text of a string, number, Boolean ("Yes"/"No"), date (ISO 8601
// in the current zone) or data (hexadecimal pairs "00 1F A0"). For anything
// else: a message box when showError, then "[type]" when showTypeName, else
// "". The text argument is not read. A nil object gives "" with both
// switches off and raises NilObjectException with either on.
[[nodiscard]] std::string ToStringTVX(const fw::Ref<fw::PropertyList>& object,
                                      std::string_view text, bool showError, bool showTypeName);

// String, integer (Int64), real (Double), Boolean, date (DateTime), data (a
// fw::MemoryBlock), URL (the FolderItem a file URL names; the text of any
// other address), UUID (its text), array (of Variants), dictionary
// (fw::Dictionary). A
// kind it does not know gives nil after one log line. NilObjectException
// for nil.
[[nodiscard]] fw::Variant ValueAsRBTVX(const fw::Ref<fw::PropertyList>& object);
// The property-list value of a Variant: a held property-list object itself;
// integers, Single, Double, String, Boolean, DateTime, MemoryBlock (data); arrays and
// dictionaries converted item by item (nil and unconvertible items left
// out, dictionary keys as their text, the first of two keys with one text
// kept). Nil for anything else (nil, Color, other objects). A dictionary
// or array that holds itself raises InvalidArgumentException.
[[nodiscard]] fw::Ref<fw::PropertyList> ValueAsCFTVX(const fw::Variant& value);

}  // namespace CoreFoundationExtension
