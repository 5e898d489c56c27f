#pragma once
// Shared ownership the way the framework had it: a nil reference is a value
// you may hold and compare, but dereferencing it raises NilObjectException
// instead of crashing. Owners hold Ref; back-links hold WeakRef.

#include "framework/base/Exceptions.h"

#include <concepts>
#include <cstddef>
#include <memory>
#include <utility>

namespace fw {

template <class T>
class Ref {
 public:
  using element_type = T;

  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  explicit Ref(std::shared_ptr<T> p) noexcept : p_(std::move(p)) {}
  template <class U>
    requires std::convertible_to<U*, T*>
  Ref(const Ref<U>& other) noexcept : p_(other.Shared()) {}
  template <class U>
    requires std::convertible_to<U*, T*>
  Ref(std::shared_ptr<U> p) noexcept : p_(std::move(p)) {}

  T* operator->() const {
    if (!p_) throw NilObjectException();
    return p_.get();
  }
  T& operator*() const {
    if (!p_) throw NilObjectException();
    return *p_;
  }

  [[nodiscard]] T* get() const noexcept { return p_.get(); }
  [[nodiscard]] bool IsNil() const noexcept { return !p_; }
  explicit operator bool() const noexcept { return static_cast<bool>(p_); }
  [[nodiscard]] const std::shared_ptr<T>& Shared() const noexcept { return p_; }
  void Reset() noexcept { p_.reset(); }

  // Like the framework's IsA test followed by a cast: nil when the object is
  // not a U (or the reference is nil).
  template <class U>
  [[nodiscard]] Ref<U> As() const noexcept {
    return Ref<U>(std::dynamic_pointer_cast<U>(p_));
  }
  // A cast that must succeed: IllegalCastException when the object is not a U.
  template <class U>
  [[nodiscard]] Ref<U> Cast() const {
    if (!p_) return Ref<U>();
    auto q = std::dynamic_pointer_cast<U>(p_);
    if (!q) throw IllegalCastException();
    return Ref<U>(std::move(q));
  }

  template <class U>
  friend bool operator==(const Ref& a, const Ref<U>& b) noexcept {
    return a.get() == b.get();
  }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return !a.p_; }

 private:
  std::shared_ptr<T> p_;
};

template <class T>
class WeakRef {
 public:
  WeakRef() noexcept = default;
  WeakRef(std::nullptr_t) noexcept {}
  template <class U>
    requires std::convertible_to<U*, T*>
  WeakRef(const Ref<U>& r) noexcept : p_(r.Shared()), raw_(r.get()) {}

  // The object, or nil once the last owner let go.
  [[nodiscard]] Ref<T> Value() const noexcept { return Ref<T>(p_.lock()); }
  [[nodiscard]] bool IsNil() const noexcept { return p_.expired(); }
  // Whether it refers to this very object, still alive, asked without
  // taking a share of it: a test made several times for each sprite drawn,
  // where taking and giving back a share is two atomic operations. Another
  // object at the address of one that died is not it: the dead one's
  // reference has expired.
  [[nodiscard]] bool Is(const T* object) const noexcept {
    return object != nullptr && object == raw_ && !p_.expired();
  }
  void Reset() noexcept {
    p_.reset();
    raw_ = nullptr;
  }
  // Identity of the referenced object even after it died: caches key on it.
  [[nodiscard]] bool SameObject(const WeakRef& o) const noexcept {
    return !p_.owner_before(o.p_) && !o.p_.owner_before(p_);
  }

 private:
  std::weak_ptr<T> p_;
  T* raw_ = nullptr;
};

template <class T, class... Args>
[[nodiscard]] Ref<T> New(Args&&... args) {
  return Ref<T>(std::make_shared<T>(std::forward<Args>(args)...));
}

}  // namespace fw

template <class T>
struct std::hash<fw::Ref<T>> {
  std::size_t operator()(const fw::Ref<T>& r) const noexcept {
    return std::hash<const void*>()(r.get());
  }
};
