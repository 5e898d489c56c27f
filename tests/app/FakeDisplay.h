#pragma once
// A display-mode back end for tests: a list of modes, the one in force, and
// a record of what the program asked of it. The display can lag (report the
// old mode for a number of reads after a switch) or refuse switches.

#include "framework/controls/DisplayModes.h"

#include <optional>
#include <vector>

class FakeDisplay final : public fw::DisplayModeBackend {
 public:
  std::vector<fw::DisplayMode> modes;
  std::optional<fw::DisplayMode> current;
  // Reads of Current that still report the old mode after a switch; -1
  // never reports the new one.
  int lag = 0;
  bool refuseSwitch = false;
  bool refuseRestore = false;

  int switches = 0;
  int arms = 0;
  int disarms = 0;
  std::optional<fw::DisplayMode> armedWith;
  bool armed = false;

  static fw::DisplayMode Mode(int w, int h, uint64_t id, double rate = 60) { return {w, h, 32, id, rate}; }

  std::optional<fw::DisplayMode> Current() override {
    if (pending_) {
      if (lag == 0) {
        current = *pending_;
        pending_.reset();
      } else if (lag > 0) {
        --lag;
      }
    }
    return current;
  }
  std::vector<fw::DisplayMode> Modes() override { return modes; }
  bool Switch(const fw::DisplayMode& mode) override {
    ++switches;
    const bool restoring = armedWith && mode == *armedWith;
    if (refuseSwitch || (restoring && refuseRestore)) return false;
    if (restoring || lag == 0) {
      current = mode;
      pending_.reset();
    } else {
      pending_ = mode;
    }
    return true;
  }
  void Arm(const fw::DisplayMode& user) override {
    ++arms;
    armed = true;
    armedWith = user;
  }
  void Disarm() override {
    ++disarms;
    armed = false;
  }

 private:
  std::optional<fw::DisplayMode> pending_;
};
