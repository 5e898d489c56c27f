/*
 * Turns loose call values into a dictionary of named options. The constructor hands leading values
 * to the positional names, then passes the remainder to the array reader, which unwraps a lone
 * source or walks names and pairs. Named options all end in one setter that writes the value and
 * its flag. Clone, Add and Subtract build a new set and leave the receiver untouched.
 */
#include "rbgl/RBGLOptions.h"

#include "rbgl/RBGLException.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Pair.h"

#include <algorithm>

namespace RBGL {

namespace {

bool IsText(const fw::Variant& v) { return v.Type() == fw::Variant::TypeString; }

}  // namespace

RBGLOptions::RBGLOptions(const std::vector<fw::Variant>& values, const std::vector<std::string>& keys) {
  const std::size_t n = std::min(values.size(), keys.size());
  for (std::size_t i = 0; i < n; ++i) {
    const fw::Variant& v = values[i];
    // A string or Pair ends the positional part wherever it stands, so a positional option cannot
    // take a string. A dictionary, option set or array does so only in first place; later it is an
    // ordinary positional value.
    if (IsText(v) || v.IsA<fw::Pair>() ||
        (i == 0 && (v.IsA<fw::Dictionary>() || v.IsA<RBGLOptions>() || v.IsArray()))) {
      private_set_with_array(values, i);
      return;
    }
    // No flag is set here. With keys a, b and values 1, 2, "c", 3, the set holds a, b, c and Hasc.
    options_.Value(fw::Variant(keys[i]), v);
  }
  // Does nothing when the names used up the values; one plain value left over raises
  // RBGLException.
  private_set_with_array(values, n);
}

fw::Ref<RBGLOptions> RBGLOptions::WithParams(const std::vector<fw::Variant>& values) {
  return fw::New<RBGLOptions>(values, std::vector<std::string>{});
}

void RBGLOptions::private_set(const std::string& key, const fw::Variant& value) {
  options_.Value(fw::Variant(key), value);
  options_.Value(fw::Variant("Has" + key), fw::Variant(true));
}

void RBGLOptions::private_set_with_array(const std::vector<fw::Variant>& values, std::size_t start) {
  if (start >= values.size()) return;
  const std::size_t r = values.size() - start;
  if (r == 1) {
    const fw::Variant& v = values[start];
    if (auto pair = v.ObjectAs<fw::Pair>()) {
      private_set(pair->Left().StringValue(), pair->Right());
    } else if (v.IsArray()) {
      // A lone array is unwrapped, however deeply nested; an empty one adds no options.
      private_set_with_array(v.ArrayValue(), 0);
    } else if (auto dict = v.ObjectAs<fw::Dictionary>()) {
      private_set_with_dictionary(*dict);
    } else if (auto set = v.ObjectAs<RBGLOptions>()) {
      private_set_with_dictionary(set->options_);
    } else {
      throw RBGLException(
          "Options must be created from an array, dictionary or a set of key/value pairs - "
          "specifying a single value is not valid");
    }
    return;
  }
  std::size_t i = start;
  // Pairs advance by one and names by two, so both may be mixed: "a", 1, Pair("b", 2) moves i
  // through 0, 2 and 3.
  while (i < values.size()) {
    const fw::Variant& v = values[i];
    if (auto pair = v.ObjectAs<fw::Pair>()) {
      if (!IsText(pair->Left())) throw RBGLException("Option keys must be strings");
      private_set(pair->Left().StringValue(), pair->Right());
      i += 1;
    } else {
      // A name without a value after it.
      if (i + 1 >= values.size()) throw fw::OutOfBoundsException();
      private_set(v.StringValue(), values[i + 1]);
      i += 2;
    }
  }
}

void RBGLOptions::private_set_with_dictionary(const fw::Dictionary& source) {
  const std::vector<fw::Variant> keys = source.Keys();
  for (const fw::Variant& key : keys) {
    const std::string name = key.StringValue();
    // Looked up by the original key, since the source may hold keys that are not strings.
    private_set(name, source.Value(key));
  }
}

fw::Ref<RBGLOptions> RBGLOptions::Clone() const {
  // The default constructor is private, so the set is made with new inside the class.
  fw::Ref<RBGLOptions> copy(std::shared_ptr<RBGLOptions>(new RBGLOptions()));
  copy->private_set_with_dictionary(options_);
  return copy;
}

bool RBGLOptions::HasKey(const std::string& key) const { return options_.HasKey(fw::Variant(key)); }

std::vector<std::string> RBGLOptions::Keys() const {
  std::vector<std::string> out;
  // The "Has" flags are ordinary keys and are listed too.
  for (const fw::Variant& k : options_.Keys()) out.push_back(k.StringValue());
  return out;
}

fw::Variant RBGLOptions::Lookup(const std::string& key) const {
  // A stored False and an absent key read alike here; HasKey tells them apart.
  return options_.Lookup(fw::Variant(key), fw::Variant(false));
}

fw::Variant RBGLOptions::Value(const std::string& key, const fw::Variant& defaultValue) const {
  return options_.Lookup(fw::Variant(key), defaultValue);
}

fw::Ref<RBGLOptions> RBGLOptions::Add(const fw::Variant& right) const {
  // Working on a clone keeps this set intact even when a bad value throws halfway.
  fw::Ref<RBGLOptions> out = Clone();
  if (auto set = right.ObjectAs<RBGLOptions>()) {
    out->private_set_with_dictionary(set->options_);
  } else if (auto dict = right.ObjectAs<fw::Dictionary>()) {
    out->private_set_with_dictionary(*dict);
  } else if (right.IsArray()) {
    out->private_set_with_array(right.ArrayValue(), 0);
  } else if (auto pair = right.ObjectAs<fw::Pair>()) {
    if (!IsText(pair->Left())) throw RBGLException("Option key must be a string");
    out->private_set(pair->Left().StringValue(), pair->Right());
  } else {
    throw RBGLException("Unsupported operator");
  }
  return out;
}

fw::Ref<RBGLOptions> RBGLOptions::Subtract(const RBGLOptions& other) const {
  fw::Ref<RBGLOptions> out(std::shared_ptr<RBGLOptions>(new RBGLOptions()));
  const std::vector<fw::Variant> keys = options_.Keys();
  for (const fw::Variant& k : keys) {
    const std::string name = k.StringValue();
    // Flags are compared as names in their own right.
    if (other.HasKey(name)) continue;
    out->private_set(name, options_.Value(k));
  }
  return out;
}

fw::Ref<RBGLOptions> RBGLOptions::Subtract(const std::string& key) const {
  fw::Ref<RBGLOptions> out = Clone();
  // An absent key yields a plain clone. For a present one, Clone has already added its flag, so
  // even a positional option has one to remove.
  if (out->options_.HasKey(fw::Variant(key))) {
    out->options_.Remove(fw::Variant(key));
    const fw::Variant flag("Has" + key);
    if (out->options_.HasKey(flag)) out->options_.Remove(flag);
  }
  return out;
}

}  // namespace RBGL
