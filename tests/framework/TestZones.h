#pragma once
// Named zones the date and time-zone tests share; made once per process.

#include "framework/base/TimeZone.h"

namespace testzones {

inline const fw::TimeZone& Berlin() {
  static const fw::TimeZone zone("Europe/Berlin");
  return zone;
}
inline const fw::TimeZone& NewYork() {
  static const fw::TimeZone zone("America/New_York");
  return zone;
}
inline const fw::TimeZone& LordHowe() {
  static const fw::TimeZone zone("Australia/Lord_Howe");
  return zone;
}

}  // namespace testzones
