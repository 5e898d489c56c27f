#pragma once
// Sprites the content tests aim at: a bug that records which kind of damage
// reached it instead of reacting to it.

#include "ContentFixture.h"

#include "game/enemies/Bug.h"

#include <string>
#include <vector>

namespace ContentTest {

class RecordingBug final : public Veltane::Bug {
 public:
  explicit RecordingBug(const fw::Ref<fw::XmlNode>& node) : Veltane::Bug(node) {}
  void Burn(double damage) override { calls.push_back("burn " + Amount(damage)); }
  void Capture(double damage) override { calls.push_back("capture " + Amount(damage)); }
  void Hurt(double damage) override { calls.push_back("hurt " + Amount(damage)); }
  void Poison(double damage) override { calls.push_back("poison " + Amount(damage)); }
  std::vector<std::string> calls;

 private:
  static std::string Amount(double d) { return std::to_string(static_cast<int>(d)); }
};

// A recording bug showing "bugs/a.png" (the test writes it).
inline fw::Ref<RecordingBug> MakeRecordingBug() {
  auto document = fw::New<fw::XmlDocument>();
  document->LoadXml(R"(<bug><name>target</name><sequence name="flying"><frame file="bugs/a.png"/></sequence></bug>)");
  return fw::New<RecordingBug>(document->DocumentElement());
}

}  // namespace ContentTest
