#pragma once
// The framework's Variant: one value of any of the framework's kinds, or nil.
// Reading a Variant as another kind converts the way the framework did: text
// read as a number takes its leading number (Val), a number read as text is
// written by Str, a Boolean reads and writes "True" / "False". A conversion
// that has no sense (an object read as a number) raises TypeMismatchException.
//
// Objects are held by counted reference (fw::Ref) and compare by identity;
// arrays are shared too, as the framework's arrays were: copies of a Variant
// holding an array see the same elements.

#include "framework/base/Color.h"
#include "framework/base/Ref.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace fw {

class DateTime;

// The base of every class whose objects a Variant can hold (dictionaries,
// pairs, pictures, ...).
class Object {
 public:
  virtual ~Object() = default;

 protected:
  Object() = default;
  Object(const Object&) = default;
  Object& operator=(const Object&) = default;
};

class Variant final {
 public:
  // Kind codes, as Type() gives them.
  static constexpr int32_t TypeNil = 0;
  static constexpr int32_t TypeInt32 = 2;
  static constexpr int32_t TypeInt64 = 3;
  static constexpr int32_t TypeSingle = 4;
  static constexpr int32_t TypeDouble = 5;
  static constexpr int32_t TypeString = 8;
  static constexpr int32_t TypeObject = 9;
  static constexpr int32_t TypeBoolean = 11;
  static constexpr int32_t TypeColor = 16;
  static constexpr int32_t TypeDateTime = 38;
  // Type() of any array; ArrayElementType() tells the kind of its elements.
  static constexpr int32_t TypeArray = 4096;

  Variant() noexcept = default;
  Variant(std::nullptr_t) noexcept {}
  Variant(bool v) noexcept : v_(v) {}
  // Integers up to 32 bits become Int32, wider ones Int64.
  template <std::integral I>
    requires(!std::same_as<I, bool>)
  Variant(I v) noexcept {
    if constexpr (sizeof(I) < 4 || (sizeof(I) == 4 && std::is_signed_v<I>))
      v_ = static_cast<int32_t>(v);
    else
      v_ = static_cast<int64_t>(v);
  }
  Variant(float v) noexcept : v_(v) {}
  Variant(double v) noexcept : v_(v) {}
  Variant(const char* s) : v_(std::string(s ? s : "")) {}
  Variant(char* s) : Variant(static_cast<const char*>(s)) {}
  Variant(std::string s) noexcept : v_(std::move(s)) {}
  Variant(std::string_view s) : v_(std::string(s)) {}
  Variant(Color c) noexcept : v_(c) {}
  Variant(const DateTime& d);
  // A nil reference makes a nil Variant.
  template <class T>
    requires std::derived_from<T, Object>
  Variant(const Ref<T>& r) noexcept {
    if (r) v_ = Ref<Object>(r);
  }
  // An array of Variants (its element kind is TypeObject, as for arrays of
  // objects).
  Variant(std::vector<Variant> items);
  // A pointer of any other kind would silently become a Boolean.
  template <class T>
  Variant(T*) = delete;

  // An array whose elements are all of `elementType` (TypeInt32, TypeString,
  // ...): the element kind is what readers of typed arrays look at.
  [[nodiscard]] static Variant Array(std::vector<Variant> items, int32_t elementType = TypeObject);

  [[nodiscard]] int32_t Type() const noexcept;
  // A real nil: not an empty text, not 0, not False.
  [[nodiscard]] bool IsNil() const noexcept { return v_.index() == 0; }
  // The framework's IsNull test: the same as IsNil.
  [[nodiscard]] bool IsNull() const noexcept { return IsNil(); }
  [[nodiscard]] bool IsArray() const noexcept;
  [[nodiscard]] bool IsObject() const noexcept;
  // A number of any width, or a text that reads completely as one.
  [[nodiscard]] bool IsNumeric() const;
  // The element kind of a held array; TypeMismatchException when there is none.
  [[nodiscard]] int32_t ArrayElementType() const;

  [[nodiscard]] bool BooleanValue() const;
  [[nodiscard]] int32_t Int32Value() const;
  [[nodiscard]] int64_t Int64Value() const;
  [[nodiscard]] int64_t IntegerValue() const { return Int64Value(); }
  [[nodiscard]] float SingleValue() const;
  [[nodiscard]] double DoubleValue() const;
  [[nodiscard]] std::string StringValue() const;
  [[nodiscard]] Color ColorValue() const;
  // NilObjectException for nil, TypeMismatchException for other kinds; a
  // text is read as by DateTime::FromString.
  [[nodiscard]] DateTime DateTimeValue() const;
  // The object, nil for a nil Variant; TypeMismatchException for values.
  [[nodiscard]] Ref<Object> ObjectValue() const;
  // The object when it is a T, else nil (also for values of other kinds).
  template <class T>
  [[nodiscard]] Ref<T> ObjectAs() const {
    if (auto p = std::get_if<Ref<Object>>(&v_)) return p->template As<T>();
    return {};
  }
  template <class T>
  [[nodiscard]] bool IsA() const {
    return !ObjectAs<T>().IsNil();
  }
  // The elements of a held array; TypeMismatchException when there is none.
  [[nodiscard]] const std::vector<Variant>& ArrayValue() const;
  // The held array itself, for changing it in place: every copy of this
  // Variant (one stored in a Dictionary, say) sees the change, as with the
  // framework's arrays. TypeMismatchException when there is no array.
  [[nodiscard]] std::vector<Variant>& SharedArray() const;

  // The framework's comparison: nil equals only nil; numbers of any width
  // compare by value; texts ignore letter case; a text and a number compare
  // as numbers when the text is numeric; Booleans, colours and dates by
  // value; objects and arrays by identity. Other pairs are unequal.
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  struct ArrayData {
    std::vector<Variant> items;
    int32_t elementType = TypeObject;
  };
  using Storage = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string,
                               Color, std::shared_ptr<const DateTime>, Ref<Object>,
                               std::shared_ptr<ArrayData>>;
  Storage v_;

  friend class Dictionary;
};

}  // namespace fw
