#pragma once
// A property-list value: a string, integer, real, Boolean, date, data, array
// or dictionary (plus the URL and UUID values some stores hold, and an
// "unknown" value that stands for anything a stored list held that this
// model cannot name). Values are shared objects, held as Ref<PropertyList>
// (a Variant can hold one); scalars never change after they are made, arrays
// and dictionaries grow with Append and Add/Set.
//
// The XML form is the common XML property-list format (a "plist" element
// holding one value). Reading never acts on a DOCTYPE and never expands an
// entity; a damaged value inside an otherwise well-formed list is kept as an
// Unknown value (and a dictionary value without its key keeps a nil key), so
// the caller decides what to skip instead of losing the whole list.

#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw {

class PropertyList final : public Object {
 public:
  enum class Kind {
    String,
    Integer,
    Real,
    Boolean,
    Date,
    Data,
    Array,
    Dictionary,
    URL,
    UUID,
    Unknown
  };

  [[nodiscard]] static Ref<PropertyList> NewString(std::string text);
  [[nodiscard]] static Ref<PropertyList> NewInteger(int64_t value);
  // A real of double precision, or of single precision (the value is then
  // rounded to a float and IsFloat stays true).
  [[nodiscard]] static Ref<PropertyList> NewReal(double value);
  [[nodiscard]] static Ref<PropertyList> NewSingle(float value);
  [[nodiscard]] static Ref<PropertyList> NewBoolean(bool value);
  // A date, as seconds from 2001-01-01 00:00:00 GMT (negative before it).
  [[nodiscard]] static Ref<PropertyList> NewDate(double absoluteTime);
  [[nodiscard]] static Ref<PropertyList> NewData(std::string bytes);
  [[nodiscard]] static Ref<PropertyList> NewArray();
  [[nodiscard]] static Ref<PropertyList> NewDictionary();
  [[nodiscard]] static Ref<PropertyList> NewURL(std::string url);
  [[nodiscard]] static Ref<PropertyList> NewUUID(std::string text);
  // A value of a kind this model does not know (or one too damaged to
  // read); typeName describes it. xml is the element as it stood in the list
  // it came from: writing puts it back unchanged, so that what this program
  // cannot read is not lost when it writes the list again.
  [[nodiscard]] static Ref<PropertyList> NewUnknown(std::string typeName, std::string xml = {});

  [[nodiscard]] Kind GetKind() const noexcept { return kind_; }
  // A readable name of the kind ("string", "integer", ..., or the name an
  // unknown value was made with).
  [[nodiscard]] std::string TypeDescription() const;
  // An unknown value's element as it was read; "" for every other value.
  [[nodiscard]] const std::string& SourceXml() const noexcept { return source_; }
  // A number for the kind, stable within the program.
  [[nodiscard]] int TypeID() const noexcept { return static_cast<int>(kind_) + 1; }

  // Scalars. Each raises TypeMismatchException on a value of another kind,
  // except that IntegerValue and DoubleValue read both integers and reals
  // (IntegerValue truncates toward zero).
  [[nodiscard]] const std::string& StringValue() const;  // string, URL, UUID
  [[nodiscard]] int64_t IntegerValue() const;
  [[nodiscard]] double DoubleValue() const;
  // True for a real, false for an integer.
  [[nodiscard]] bool IsFloat() const noexcept { return kind_ == Kind::Real; }
  [[nodiscard]] bool BooleanValue() const;
  [[nodiscard]] double AbsoluteTime() const;
  [[nodiscard]] const std::string& DataValue() const;

  // Arrays and dictionaries: the number of items or entries.
  [[nodiscard]] int64_t Count() const;
  // Arrays. Item raises OutOfBoundsException outside 0 ... Count - 1. An item
  // may be nil only in a list read from a damaged file.
  [[nodiscard]] Ref<PropertyList> Item(int64_t index) const;
  void Append(Ref<PropertyList> item);

  // Dictionaries, in the order entries were added. Keys are property-list
  // values (strings in the XML form); two keys are the same when they are
  // of the same kind and value (integers and reals compare as numbers).
  [[nodiscard]] Ref<PropertyList> Key(int64_t index) const;
  [[nodiscard]] Ref<PropertyList> ValueAt(int64_t index) const;
  // The value under a string key, or nil.
  [[nodiscard]] Ref<PropertyList> Lookup(std::string_view key) const;
  [[nodiscard]] Ref<PropertyList> Lookup(const Ref<PropertyList>& key) const;
  // Adds an entry; a key already present keeps its value.
  void Add(Ref<PropertyList> key, Ref<PropertyList> value);
  // Adds an entry or replaces the value of a key already present.
  void Set(Ref<PropertyList> key, Ref<PropertyList> value);
  void Set(std::string_view key, Ref<PropertyList> value);
  // Removes the entry of a string key; false when there was none.
  bool Remove(std::string_view key);

  // Same kind and same content, nested values included.
  [[nodiscard]] bool Equals(const PropertyList& other) const;

  // The XML property-list document of this value (UTF-8, with declaration).
  // An unknown value read from a list is written as it was read; other
  // unknown values, nil items, keys without a value and values without a key
  // are left out; a non-string dictionary key is written as its text.
  [[nodiscard]] std::string ToXml() const;
  // Reads an XML property-list document. XmlException when the text is no
  // well-formed XML, UnsupportedFormatException when it is XML but no
  // property list.
  [[nodiscard]] static Ref<PropertyList> FromXml(std::string_view text);

  // Public for fw::New only; use the New... functions.
  struct Private {};
  PropertyList(Private, Kind kind) : kind_(kind) {}

 private:
  // The reader of the XML form, which adds keys it has already checked.
  friend struct PropertyListReader;

  void Require(Kind kind, const char* what) const;
  [[nodiscard]] bool SameKey(const PropertyList& other) const;
  [[nodiscard]] int64_t FindKey(const PropertyList& key) const;

  Kind kind_;
  int64_t integer_ = 0;
  double real_ = 0;
  bool boolean_ = false;
  std::string text_;
  std::string source_;
  std::vector<Ref<PropertyList>> items_;
  std::vector<std::pair<Ref<PropertyList>, Ref<PropertyList>>> entries_;
};

}  // namespace fw
