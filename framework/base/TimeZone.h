#pragma once
// The framework's time zone: rules that give the offset from GMT for any
// instant. A small immutable value; copies are cheap and share the rules.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace fw {

// A set of rules that gives the offset from GMT for any instant: the local
// zone of the machine, a fixed offset, or a named zone ("Europe/Berlin",
// "GMT", an abbreviation such as "CET").
class TimeZone final {
 public:
  // The machine's current zone, as it stands when this is made.
  TimeZone();
  [[nodiscard]] static TimeZone Current();
  [[nodiscard]] static TimeZone GMT();
  // A zone that is always `secondsFromGMT` east of GMT (negative: west).
  // Throws InvalidArgumentException beyond +/-18 hours.
  explicit TimeZone(int secondsFromGMT);
  // A zone by name or abbreviation; throws InvalidArgumentException when the
  // name is unknown.
  explicit TimeZone(std::string_view name);
  // Copied, never moved from: a zone always has rules, even after a move.
  TimeZone(const TimeZone&) noexcept = default;
  TimeZone& operator=(const TimeZone&) noexcept = default;

  // The zone's name: the IANA name, or "GMT" / "GMT+hh:mm" for fixed zones.
  [[nodiscard]] std::string Name() const;
  // The abbreviation in use at the given instant ("CEST", "EST", ...).
  [[nodiscard]] std::string Abbreviation(int64_t secondsFrom1970) const;
  [[nodiscard]] bool IsFixed() const noexcept;
  // The offset in seconds east of GMT now.
  [[nodiscard]] int SecondsFromGMT() const;
  // The offset in seconds east of GMT at an instant.
  [[nodiscard]] int SecondsFromGMT(int64_t secondsFrom1970) const;
  // The offset that applies to a wall-clock reading in this zone, given as
  // seconds of local time since 1970-01-01 00:00:00. A reading skipped by a
  // clock change uses the offset from before the change (so it lands that
  // much later); a reading that occurs twice takes the earlier instant.
  [[nodiscard]] int SecondsFromGMTForLocal(int64_t localSecondsFrom1970) const;

  // Same rules: same name, or same fixed offset.
  friend bool operator==(const TimeZone& a, const TimeZone& b) noexcept;

  struct Rules;

 private:
  explicit TimeZone(std::shared_ptr<const Rules> rules) noexcept;
  std::shared_ptr<const Rules> rules_;
};

}  // namespace fw
