#pragma once
// An event a class raises and exactly one handler implements: a subclass in
// its constructor, or the owner. Raising an event that nobody handles returns
// R{} (False for Boolean events), as the framework did.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace fw {

template <class Signature>
class Event;

template <class R, class... Args>
class Event<R(Args...)> {
 public:
  using Handler = std::function<R(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Installs the handler, replacing any earlier one.
  Event& operator=(Handler h) {
    Set(std::move(h));
    return *this;
  }
  void Set(Handler h) {
    handler_ = h ? std::make_shared<const Handler>(std::move(h)) : nullptr;
  }
  void Clear() { handler_.reset(); }

  [[nodiscard]] bool IsImplemented() const noexcept { return static_cast<bool>(handler_); }
  // Asks the processor to bring the handler into its cache, and changes
  // nothing: a loop that raises the events of many objects lying anywhere
  // in memory fetches a few raises ahead.
  void Prefetch() const noexcept {
    if (const Handler* handler = handler_.get()) __builtin_prefetch(handler);
  }

  R operator()(Args... args) const {
    if (!handler_) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return R{};
      }
    }
    // Hold the handler for the call: a handler may replace or clear itself.
    auto keep = handler_;
    return (*keep)(std::forward<Args>(args)...);
  }
  R Raise(Args... args) const { return (*this)(std::forward<Args>(args)...); }

 private:
  std::shared_ptr<const Handler> handler_;
};

}  // namespace fw
