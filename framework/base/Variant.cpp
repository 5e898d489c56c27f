/*
 * Reads, converts and compares a value held in one std::variant, v_, whose active alternative
 * alone decides the type. A reader visits v_ or probes it with get_if, converts what the held type
 * allows and otherwise throws, mostly through Mismatch. Int32Value and ColorValue build on
 * Int64Value, which falls back on DoubleValue for what is not already an integer. Dates and arrays
 * sit behind shared pointers: a date is const, but an array's items can be changed through
 * SharedArray, and each Variant holding the same pointer sees the change.
 */
#include "framework/base/Variant.h"

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"

#include <cmath>
#include <limits>

namespace fw {

namespace {

// Merges several lambdas into one callable for std::visit. Overload resolution prefers the exact
// type, so an int32_t does not land in the bool lambda, and an alternative that no lambda accepts
// stops the build.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Being noreturn, it may end a function that returns a value. The lambdas that only throw still
// need an explicit return type, because std::visit wants the same one from all of them.
[[noreturn]] void Mismatch(const char* wanted) {
  throw TypeMismatchException(std::string("Type mismatch: the value cannot be read as ") + wanted + ".");
}

// Toward zero, saturating at the ends of the range; NaN reads as 0.
int64_t TruncateToInt64(double d) {
  // Tested first: NaN fails both comparisons below and would reach the cast, which is undefined
  // for it.
  if (std::isnan(d)) return 0;
  // As a double this literal rounds up to 2^63, one more than int64_t holds, so >= is needed. The
  // next smaller double, 2^63 - 1024, still fits the cast.
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

}  // namespace

Variant::Variant(const DateTime& d) : v_(std::make_shared<const DateTime>(d)) {}

Variant::Variant(std::vector<Variant> items)
    : v_(std::make_shared<ArrayData>(ArrayData{std::move(items), TypeObject})) {}

// The element type is stored as given and not compared with the items; the constructor from a
// plain vector uses TypeObject.
Variant Variant::Array(std::vector<Variant> items, int32_t elementType) {
  Variant v;
  v.v_ = std::make_shared<ArrayData>(ArrayData{std::move(items), elementType});
  return v;
}

int32_t Variant::Type() const noexcept {
  return std::visit(Overloaded{
                        [](std::monostate) { return TypeNil; },
                        [](bool) { return TypeBoolean; },
                        [](int32_t) { return TypeInt32; },
                        [](int64_t) { return TypeInt64; },
                        [](float) { return TypeSingle; },
                        [](double) { return TypeDouble; },
                        [](const std::string&) { return TypeString; },
                        [](Color) { return TypeColor; },
                        [](const std::shared_ptr<const DateTime>&) { return TypeDateTime; },
                        [](const Ref<Object>&) { return TypeObject; },
                        [](const std::shared_ptr<ArrayData>&) { return TypeArray; },
                    },
                    v_);
}

bool Variant::IsArray() const noexcept {
  return std::holds_alternative<std::shared_ptr<ArrayData>>(v_);
}

bool Variant::IsObject() const noexcept { return std::holds_alternative<Ref<Object>>(v_); }

// Narrower than what DoubleValue accepts: Nil, Boolean and Color convert to a number but do not
// count as numeric.
bool Variant::IsNumeric() const {
  switch (Type()) {
    case TypeInt32:
    case TypeInt64:
    case TypeSingle:
    case TypeDouble:
      return true;
    case TypeString:
      return fw::IsNumeric(std::get<std::string>(v_));
    default:
      return false;
  }
}

int32_t Variant::ArrayElementType() const {
  if (auto a = std::get_if<std::shared_ptr<ArrayData>>(&v_)) return (*a)->elementType;
  Mismatch("an array");
}

const std::vector<Variant>& Variant::ArrayValue() const {
  if (auto a = std::get_if<std::shared_ptr<ArrayData>>(&v_)) return (*a)->items;
  Mismatch("an array");
}

// Const covers only the pointer, so a const Variant still hands out items that can be changed. The
// reference lasts as long as some owner keeps the array alive.
std::vector<Variant>& Variant::SharedArray() const {
  if (auto a = std::get_if<std::shared_ptr<ArrayData>>(&v_)) return (*a)->items;
  Mismatch("an array");
}

double Variant::DoubleValue() const {
  return std::visit(Overloaded{
                        [](std::monostate) { return 0.0; },
                        [](bool b) { return b ? 1.0 : 0.0; },
                        [](int32_t i) { return static_cast<double>(i); },
                        [](int64_t i) { return static_cast<double>(i); },
                        [](float f) { return static_cast<double>(f); },
                        [](double d) { return d; },
                        [](const std::string& s) { return Val(s); },
                        [](Color c) { return static_cast<double>(c.ToInteger()); },
                        [](const std::shared_ptr<const DateTime>&) -> double { Mismatch("a number"); },
                        [](const Ref<Object>&) -> double { Mismatch("a number"); },
                        [](const std::shared_ptr<ArrayData>&) -> double { Mismatch("a number"); },
                    },
                    v_);
}

int64_t Variant::Int64Value() const {
  // Whole numbers keep every bit; only the others go through a Double.
  if (auto p = std::get_if<int64_t>(&v_)) return *p;
  // Through a Double, 9007199254740993 (2^53 + 1) would come back as 9007199254740992.
  if (auto p = std::get_if<int32_t>(&v_)) return *p;
  return TruncateToInt64(DoubleValue());
}

// 4294967297 gives 1 and 2147483648 gives -2147483648. A Double is first saturated to 64 bits, so
// 1e20 becomes the largest int64_t, whose low 32 bits read as -1.
int32_t Variant::Int32Value() const {
  // The low 32 bits of the 64-bit value, as an integer cast wraps.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Int64Value())));
}

float Variant::SingleValue() const { return static_cast<float>(DoubleValue()); }

bool Variant::BooleanValue() const {
  return std::visit(Overloaded{
                        [](std::monostate) { return false; },
                        [](bool b) { return b; },
                        [](int32_t i) { return i != 0; },
                        [](int64_t i) { return i != 0; },
                        [](float f) { return f != 0; },
                        [](double d) { return d != 0; },
                        [](const std::string& s) {
                          // The two words are tried before any number. Text that is neither a word
                          // nor numeric reads as false and does not throw.
                          if (Equals(s, "True")) return true;
                          if (Equals(s, "False") || s.empty()) return false;
                          return fw::IsNumeric(s) && Val(s) != 0;
                        },
                        [](Color c) { return c.ToInteger() != 0; },
                        [](const std::shared_ptr<const DateTime>&) -> bool { Mismatch("a Boolean"); },
                        [](const Ref<Object>&) -> bool { Mismatch("a Boolean"); },
                        [](const std::shared_ptr<ArrayData>&) -> bool { Mismatch("a Boolean"); },
                    },
                    v_);
}

std::string Variant::StringValue() const {
  return std::visit(Overloaded{
                        [](std::monostate) { return std::string(); },
                        [](bool b) { return Str(b); },
                        [](int32_t i) { return Str(i); },
                        [](int64_t i) { return Str(i); },
                        [](float f) { return Str(f); },
                        [](double d) { return Str(d); },
                        [](const std::string& s) { return s; },
                        [](Color c) { return c.ToString(); },
                        [](const std::shared_ptr<const DateTime>& d) { return d->ToString(); },
                        [](const Ref<Object>&) -> std::string { Mismatch("a String"); },
                        [](const std::shared_ptr<ArrayData>&) -> std::string { Mismatch("a String"); },
                    },
                    v_);
}

Color Variant::ColorValue() const {
  if (auto c = std::get_if<Color>(&v_)) return *c;
  // The low 32 bits of the whole number, as 0xAARRGGBB.
  return Color(static_cast<uint32_t>(static_cast<uint64_t>(Int64Value())));
}

DateTime Variant::DateTimeValue() const {
  if (auto d = std::get_if<std::shared_ptr<const DateTime>>(&v_)) return **d;
  // Nil has its own exception here, so a caller can tell a missing date from a value of the wrong
  // type.
  if (IsNil()) throw NilObjectException();
  if (auto s = std::get_if<std::string>(&v_)) {
    try {
      return DateTime::FromString(*s);
    } catch (const InvalidArgumentException&) {
      // Text that does not parse is reported like any other unsuitable value; exceptions of other
      // types from the parser pass through.
      Mismatch("a DateTime");
    }
  }
  Mismatch("a DateTime");
}

Ref<Object> Variant::ObjectValue() const {
  if (auto o = std::get_if<Ref<Object>>(&v_)) return *o;
  // Unlike a date, a missing object is a legal answer: Nil gives an empty Ref.
  if (IsNil()) return {};
  Mismatch("an object");
}

bool operator==(const Variant& a, const Variant& b) {
  using ArrayPtr = std::shared_ptr<Variant::ArrayData>;
  using DatePtr = std::shared_ptr<const DateTime>;
  const int32_t ta = a.Type(), tb = b.Type();
  auto isNumber = [](int32_t t) {
    return t == Variant::TypeInt32 || t == Variant::TypeInt64 || t == Variant::TypeSingle ||
           t == Variant::TypeDouble;
  };
  // Nil equals only Nil, although the readers turn it into 0, false or an empty string.
  if (ta == Variant::TypeNil || tb == Variant::TypeNil) return ta == tb;
  if (isNumber(ta) && isNumber(tb)) {
    const bool wholeA = ta == Variant::TypeInt32 || ta == Variant::TypeInt64;
    const bool wholeB = tb == Variant::TypeInt32 || tb == Variant::TypeInt64;
    // Two integers compare as 64-bit values, so neighbors above 2^53 stay distinct. With a Single
    // or Double on either side both are widened to Double: a Single 0.1 differs from a Double 0.1,
    // while 0.5 matches.
    if (wholeA && wholeB) return a.Int64Value() == b.Int64Value();
    return a.DoubleValue() == b.DoubleValue();
  }
  if (ta == Variant::TypeString && tb == Variant::TypeString)
    return Equals(std::get<std::string>(a.v_), std::get<std::string>(b.v_));
  if ((ta == Variant::TypeString && isNumber(tb)) || (isNumber(ta) && tb == Variant::TypeString)) {
    const Variant& text = ta == Variant::TypeString ? a : b;
    const Variant& number = ta == Variant::TypeString ? b : a;
    // IsNumeric goes first, so that text which is no number cannot equal whatever Val makes of it.
    return text.IsNumeric() && text.DoubleValue() == number.DoubleValue();
  }
  // From here on there is no conversion: Boolean true does not equal the number 1. Equal types
  // also mean the std::get calls below find their alternative.
  if (ta != tb) return false;
  switch (ta) {
    case Variant::TypeBoolean:
      return std::get<bool>(a.v_) == std::get<bool>(b.v_);
    case Variant::TypeColor:
      return std::get<Color>(a.v_) == std::get<Color>(b.v_);
    case Variant::TypeDateTime:
      // Dates compare by value, so two separately stored copies can be equal.
      return *std::get<DatePtr>(a.v_) == *std::get<DatePtr>(b.v_);
    case Variant::TypeObject:
      return std::get<Ref<Object>>(a.v_) == std::get<Ref<Object>>(b.v_);
    case Variant::TypeArray:
      // Arrays compare by identity: two built separately from the same items are unequal, and a
      // change through SharedArray does not affect the result.
      return std::get<ArrayPtr>(a.v_) == std::get<ArrayPtr>(b.v_);
    // Nil, numbers and strings have returned above, so no type that Type reports gets here.
    default:
      return false;
  }
}

}  // namespace fw
