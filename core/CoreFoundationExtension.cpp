/*
 * Converts values both ways between the framework's Variant and PropertyList objects, and renders
 * a PropertyList as text. Going out, ToPlist picks a node by the type of the value and recurses
 * through arrays and dictionaries, passing along one guard list that stops dictionary cycles.
 * Coming back, ValueAsRBTVX recurses by the kind of the node. In both directions a child that has
 * no counterpart is dropped while its container is kept. Dates cross between the 1970 and 2001
 * epochs by a fixed offset.
 */
#include "core/CoreFoundationExtension.h"

#include "core/ExtensionDate.h"
#include "core/UniversalExtension.h"
#include "framework/base/Dictionary.h"
#include "framework/files/FolderItem.h"
#include "framework/base/MemoryBlock.h"
#include "framework/controls/MessageBox.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"
#include "framework/base/TimeZone.h"

#include <algorithm>
#include <vector>

namespace {

using fw::PropertyList;
using fw::Variant;
using Kind = PropertyList::Kind;

// Seconds from 1970-01-01 00:00:00 GMT to 2001-01-01 00:00:00 GMT.
constexpr double kAbsoluteEpoch = 978307200.0;

void LogUnhandled(const PropertyList& object) {
  fw::System::DebugLog("Unhandled RBDictFromCFDict() of type: " + object.TypeDescription());
}

using ConvertGuard = std::vector<const fw::Dictionary*>;

// Declared early because the array and dictionary converters below call it and it calls them.
fw::Ref<PropertyList> ToPlist(const Variant& value, ConvertGuard& guard);

// UniversalExtension::ArrayValueTVX follows nested arrays without looking
// back, so an array that holds itself is refused before it gets there.
void RefuseSelfHoldingArray(const Variant& value, std::vector<const void*>& path) {
  // Must stay a reference: the address of the item vector is what identifies an array here, and a
  // local copy would have a new address at each level.
  const std::vector<Variant>& items = value.ArrayValue();
  if (std::find(path.begin(), path.end(), &items) != path.end()) {
    throw fw::InvalidArgumentException(
        "CoreFoundationExtension: an array that contains itself cannot be stored.");
  }
  path.push_back(&items);
  for (const Variant& item : items) {
    if (item.IsArray()) RefuseSelfHoldingArray(item, path);
  }
  // Only the arrays on the current branch stay listed, so one array held twice side by side is
  // accepted; only an array found inside itself throws.
  path.pop_back();
}

// The self-holding check follows arrays directly inside arrays. A cycle that passes through a
// dictionary is caught by the guard instead, when DictionaryToPlist meets that dictionary a second
// time.
fw::Ref<PropertyList> ArrayToPlist(const Variant& value, ConvertGuard& guard) {
  std::vector<const void*> path;
  RefuseSelfHoldingArray(value, path);
  auto array = PropertyList::NewArray();
  for (const Variant& item : UniversalExtension::ArrayValueTVX(value)) {
    if (item.IsNull()) continue;
    // An item that converts to nothing is left out like a null one: a hole
    // in a stored array would only trouble its readers.
    if (auto converted = ToPlist(item, guard)) array->Append(converted);
  }
  return array;
}

// Entries whose value is nil or has no property list form are left out together with their key, so
// the result can hold fewer entries than the source. Keys are stored as strings whatever type they
// had.
fw::Ref<PropertyList> DictionaryToPlist(const fw::Ref<fw::Dictionary>& dict, ConvertGuard& guard) {
  if (std::find(guard.begin(), guard.end(), dict.get()) != guard.end()) {
    throw fw::InvalidArgumentException(
        "CoreFoundationExtension: a dictionary that contains itself cannot be stored.");
  }
  guard.push_back(dict.get());
  auto out = PropertyList::NewDictionary();
  for (int64_t i = 0; i < dict->KeyCount(); ++i) {
    Variant key = dict->Key(i);
    Variant v = dict->Value(key);
    if (v.IsNil()) continue;
    auto converted = ToPlist(v, guard);
    if (!converted) continue;
    out->Add(PropertyList::NewString(key.StringValue()), converted);
  }
  // Removed once the dictionary is done, so that siblings may share it. A throw skips this, which
  // does no harm because the guard belongs to a single ValueAsCFTVX call.
  guard.pop_back();
  return out;
}

fw::Ref<PropertyList> ToPlist(const Variant& value, ConvertGuard& guard) {
  // A value that already holds a PropertyList is passed through as the same object, so the result
  // shares it with the caller.
  if (auto held = value.ObjectAs<PropertyList>()) return held;
  switch (value.Type()) {
    case Variant::TypeInt32:
    case Variant::TypeInt64: return PropertyList::NewInteger(value.Int64Value());
    case Variant::TypeSingle: return PropertyList::NewSingle(value.SingleValue());
    case Variant::TypeDouble: return PropertyList::NewReal(value.DoubleValue());
    case Variant::TypeString: return PropertyList::NewString(value.StringValue());
    case Variant::TypeBoolean: return PropertyList::NewBoolean(value.BooleanValue());
    case Variant::TypeDateTime:
      return CoreFoundationExtension::ValueAsCFDateTVX(
          fw::New<fw::DateTime>(value.DateTimeValue()));
    default: break;
  }
  if (value.IsArray()) return ArrayToPlist(value, guard);
  if (auto block = value.ObjectAs<fw::MemoryBlock>()) return PropertyList::NewData(block->ToString());
  if (auto dict = value.ObjectAs<fw::Dictionary>()) return DictionaryToPlist(dict, guard);
  // Null means there is no conversion. The container converters skip such an item, and
  // ValueAsCFTVX hands the null to its caller.
  return nullptr;
}

}  // namespace

namespace CoreFoundationExtension {

// A nil date gives nil here, while ValueAsCFDateTVX throws. An absolute time of 0 becomes
// 978307200 seconds since 1970, which is the start of 2001 GMT, expressed in the current time
// zone.
fw::Ref<fw::DateTime> ToRBDateTVX(const fw::Ref<fw::PropertyList>& date) {
  if (!date) return nullptr;
  return fw::New<fw::DateTime>(date->AbsoluteTime() + kAbsoluteEpoch, fw::TimeZone::Current());
}

fw::Ref<fw::PropertyList> ValueAsCFDateTVX(const fw::Ref<fw::DateTime>& date) {
  if (!date) throw fw::NilObjectException("ValueAsCFDateTVX: the date is nil.");
  // Whole seconds and the fraction apart, so the whole part stays exact.
  double whole = static_cast<double>(date->WholeSecondsFrom1970()) - kAbsoluteEpoch;
  // For 1.5 seconds after the 2001 epoch, whole is 978307201 - 978307200 = 1 and the nanoseconds
  // add 0.5.
  return PropertyList::NewDate(whole + date->Nanosecond() / 1e9);
}

// A nil object throws if either flag is set and otherwise gives an empty string. Kinds without a
// case, such as arrays, dictionaries and URLs, reach the end, where showError brings up a message
// box and showTypeName decides between the bracketed type name and an empty string.
std::string ToStringTVX(const fw::Ref<fw::PropertyList>& object, std::string_view /*text*/,
                        bool showError, bool showTypeName) {
  if (object) {
    switch (object->GetKind()) {
      case Kind::String: return UniversalExtension::EnsureUTF8EncodingTVX(object->StringValue());
      case Kind::Real: return UniversalExtension::Double2StrTVX(object->DoubleValue(), false, -1);
      case Kind::Integer: return std::to_string(object->IntegerValue());
      case Kind::Boolean: return UniversalExtension::ToEnglishTVX(object->BooleanValue());
      case Kind::Date: {
        auto date = ToRBDateTVX(object);
        return date ? ExtensionDate::ISO8601TimeStampTVX(*date) : std::string();
      }
      case Kind::Data: {
        const std::string& bytes = object->DataValue();
        std::vector<std::string> pairs;
        pairs.reserve(bytes.size());
        for (char b : bytes) {
          // The cast keeps bytes from 0x80 up positive; where char is signed, 0xFF would otherwise
          // reach Hex as -1 instead of 255.
          pairs.push_back(UniversalExtension::HexPadTVX(fw::Hex(static_cast<uint8_t>(b))));
        }
        return UniversalExtension::EnsureUTF8EncodingTVX(fw::Join(pairs, " "));
      }
      default: break;
    }
  } else if (showError || showTypeName) {
    throw fw::NilObjectException("ToStringTVX: the object is nil.");
  } else {
    return {};
  }
  if (showError) {
    std::string eol(fw::EndOfLine());
    fw::MsgBox("CFObjectMBS.ToStringTVX() was not able to convert an object to a string." + eol +
               eol + "Type: " + object->TypeDescription() + eol + "Type ID: " +
               std::to_string(object->TypeID()) + eol + "XML: " + fw::Left(object->ToXml(), 512));
  }
  return showTypeName ? "[" + object->TypeDescription() + "]" : std::string();
}

fw::Variant ValueAsRBTVX(const fw::Ref<fw::PropertyList>& object) {
  if (!object) throw fw::NilObjectException("ValueAsRBTVX: the object is nil.");
  switch (object->GetKind()) {
    case Kind::String:
    case Kind::UUID: return Variant(object->StringValue());
    case Kind::URL: {
      // A file URL is the item it names. Any other address has no item;
      // its text is kept rather than lost.
      try {
        return Variant(fw::New<fw::FolderItem>(object->StringValue(), fw::FolderItem::PathModes::URL));
      } catch (const fw::UnsupportedFormatException&) {
        return Variant(object->StringValue());
      }
    }
    case Kind::Real: return Variant(object->DoubleValue());
    case Kind::Integer: return Variant(object->IntegerValue());
    case Kind::Boolean: return Variant(object->BooleanValue());
    case Kind::Dictionary: {
      auto dict = fw::New<fw::Dictionary>();
      for (int64_t i = 0; i < object->Count(); ++i) {
        auto key = object->Key(i);
        auto value = object->ValueAt(i);
        // A damaged entry is left out; the rest of the dictionary is kept.
        if (!key || !value) {
          fw::System::DebugLog("ValueAsRBTVX: skipped a dictionary entry without " +
                               std::string(!key ? "key" : "value") + ".");
          continue;
        }
        Variant k = ValueAsRBTVX(key);
        if (k.IsNil()) continue;
        Variant v = ValueAsRBTVX(value);
        if (v.IsNil()) continue;
        dict->Value(k, v);
      }
      return Variant(dict);
    }
    case Kind::Array: {
      std::vector<Variant> items;
      items.reserve(static_cast<size_t>(object->Count()));
      for (int64_t i = 0; i < object->Count(); ++i) {
        auto item = object->Item(i);
        if (!item) {
          fw::System::DebugLog("ValueAsRBTVX: skipped an array item without value.");
          continue;
        }
        Variant v = ValueAsRBTVX(item);
        // Dropped items close the gap: if the second of three is skipped, the third ends up at
        // index 1.
        if (!v.IsNil()) items.push_back(std::move(v));
      }
      return Variant(std::move(items));
    }
    case Kind::Date: {
      auto date = ToRBDateTVX(object);
      return date ? Variant(*date) : Variant();
    }
    case Kind::Data: return Variant(fw::New<fw::MemoryBlock>(fw::MemoryBlock::FromString(object->DataValue())));
    // Leaves the switch to be logged and returned as nil, which an enclosing array or dictionary
    // then omits.
    case Kind::Unknown: break;
  }
  LogUnhandled(*object);
  return Variant();
}

// Each call starts with an empty guard, so separate conversions cannot affect one another.
fw::Ref<fw::PropertyList> ValueAsCFTVX(const fw::Variant& value) {
  ConvertGuard guard;
  return ToPlist(value, guard);
}

}  // namespace CoreFoundationExtension
