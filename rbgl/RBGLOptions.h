#pragma once
// A set of named options built from a call's trailing values. Leading plain
// values match the callee's positional names; the rest are read by name
// (a name then its value, or Pair objects), or as a whole source (a
// Dictionary, another option set, an array). An option given by name also
// sets "Has" + name to True. Names ignore letter case; an absent option reads
// as False or as a given default. A set never changes once made.

#include "framework/base/Dictionary.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <string>
#include <vector>

namespace RBGL {

class RBGLOptions final : public fw::Object {
 public:
  // RBGLException with the library's messages for values it cannot read;
  // OutOfBoundsException for a name without its value.
  RBGLOptions(const std::vector<fw::Variant>& values, const std::vector<std::string>& keys);

  // A set read wholly by name or as a source (no positional names).
  [[nodiscard]] static fw::Ref<RBGLOptions> WithParams(const std::vector<fw::Variant>& values);

  // Every key copied by name (so every key gains a flag of its own).
  [[nodiscard]] fw::Ref<RBGLOptions> Clone() const;
  [[nodiscard]] bool HasKey(const std::string& key) const;
  [[nodiscard]] std::vector<std::string> Keys() const;
  // The stored value, or False when the key is absent.
  [[nodiscard]] fw::Variant Lookup(const std::string& key) const;
  [[nodiscard]] fw::Variant operator[](const std::string& key) const { return Lookup(key); }
  // The stored value, or the default when the key is absent.
  [[nodiscard]] fw::Variant Value(const std::string& key, const fw::Variant& defaultValue) const;

  // This set plus an option set, a Dictionary, an array or a Pair; anything
  // else raises RBGLException "Unsupported operator".
  [[nodiscard]] fw::Ref<RBGLOptions> Add(const fw::Variant& right) const;
  // The options of this set whose names the other set lacks.
  [[nodiscard]] fw::Ref<RBGLOptions> Subtract(const RBGLOptions& other) const;
  // A copy without the option and its flag.
  [[nodiscard]] fw::Ref<RBGLOptions> Subtract(const std::string& key) const;

 private:
  void private_set(const std::string& key, const fw::Variant& value);
  void private_set_with_array(const std::vector<fw::Variant>& values, std::size_t start);
  void private_set_with_dictionary(const fw::Dictionary& source);

  RBGLOptions() = default;
  fw::Dictionary options_;
};

}  // namespace RBGL
