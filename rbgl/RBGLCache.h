#pragma once
// Values attached to objects without the objects knowing. Every cache
// instance has a slot of its own in one store shared by all instances, keyed
// by object identity; an entry holds its key object alive, and a sweep drops
// the entries whose key object nothing but the cache still refers to.
//
// A picture object that shows a framework picture is keyed by that picture,
// so all picture objects made from one framework picture share an entry.
//
// The sweep runs as the cache's cooperative thread: on the main thread, a
// slice per key, giving way between slices. It starts with the next Cache
// call after a sweep has ended. Dropping an entry may release a picture and
// so delete GL textures, which only the main thread may do.

#include "framework/base/Ref.h"
#include "framework/system/Thread.h"
#include "framework/base/Variant.h"

#include <cstdint>

namespace RBGL {

class RBGLCache : public fw::Thread {
 public:
  // Takes the next instance id; the first cache made has id 0.
  RBGLCache();
  // Removes this instance's values from every entry.
  ~RBGLCache() override;

  // Stores the value for this instance against the object; a nil value or
  // a nil object stores nothing.
  void Cache(const fw::Ref<fw::Object>& object, const fw::Variant& value);
  // This instance's value for the object, or nil.
  [[nodiscard]] fw::Variant Lookup(const fw::Ref<fw::Object>& object) const;
  // Whether this instance holds a value for the object (a copied picture is
  // asked for by its original).
  [[nodiscard]] bool HasKey(const fw::Ref<fw::Object>& object) const;
  // Removes this instance's values from every entry.
  void Clear();

  // Removes the entry stored under the object itself, for every instance.
  static void UnCache(const fw::Ref<fw::Object>& object);
  // The number of key objects in the store.
  [[nodiscard]] static int64_t Count();
  [[nodiscard]] int64_t Id() const noexcept { return id_; }

 private:
  // The key an object is stored under.
  [[nodiscard]] static fw::Ref<fw::Object> private_get_key(const fw::Ref<fw::Object>& object);

  // One sweep over the key objects.
  void Sweep();
  int64_t id_ = 0;
};

}  // namespace RBGL
