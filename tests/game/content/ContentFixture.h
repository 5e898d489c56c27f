#pragma once
// The world every content test runs in: a resources folder of its own that
// the test fills with small scripts, pictures and sounds, empty caches and
// catalogues, the game's random source replaced by scripted draws (then a
// seeded generator), and a test clock. Frames are stepped by hand.

#include "game/combat/Levels.h"
#include "game/combat/Levels_p.h"
#include "game/combat/Powerups.h"
#include "game/combat/Powerups_p.h"
#include "game/combat/Weapons.h"
#include "game/combat/Weapons_p.h"
#include "game/content/QV_SoundManager.h"
#include "game/content/Veltane.h"
#include "game/content/Veltane_p.h"
#include "game/enemies/Bugs.h"

#include "framework/FolderItem.h"
#include "framework/Picture.h"
#include "framework/Random.h"
#include "framework/System.h"
#include "framework/Xml.h"
#include "tests/common/TestWav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ContentTest {

class ContentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veltane-content-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    root = dir;
    Veltane::WindowWidth = 800;
    Veltane::WindowHeight = 600;
    Veltane::SetResourcesFolder(fw::New<fw::FolderItem>(root));
    Veltane::private_ResetCaches();
    Veltane::Levels::private_Reset();
    Veltane::Weapons::private_Reset();
    Veltane::Powerups::private_Reset();
    Veltane::SetRandomSource([this] {
      if (!draws.empty()) {
        const double r = draws.front();
        draws.pop_front();
        return r;
      }
      return random.Number();
    });
    fw::System::SetClock([this] { return clock; });
  }

  void TearDown() override {
    Veltane::QV_SoundManager::Shutdown();
    Veltane::QV_SoundManager::SetMusicEnabled(false);
    Veltane::QV_SoundManager::SetSoundEffectsEnabled(false);
    fw::System::SetClock({});
    Veltane::SetRandomSource({});
    Veltane::Levels::private_Reset();
    Veltane::Weapons::private_Reset();
    Veltane::Powerups::private_Reset();
    Veltane::SetResourcesFolder(nullptr);
    Veltane::private_ResetCaches();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  [[nodiscard]] std::string Full(const std::string& path) const { return (std::filesystem::path(root) / path).string(); }

  void WriteFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path full = std::filesystem::path(root) / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary | std::ios::trunc) << bytes;
  }

  static std::string PictureData(int w, int h, uint32_t rgb) {
    auto picture = fw::New<fw::Picture>(w, h, 32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) picture->SetPixel(x, y, fw::Color(rgb));
    return picture->GetData(fw::Picture::FormatPNG);
  }

  void WritePicture(const std::string& path, int w = 8, int h = 8, uint32_t rgb = 0x336699) {
    WriteFile(path, PictureData(w, h, rgb));
  }

  // A mono 16-bit WAV of a soft tone lasting that many seconds.
  static std::string WavData(double seconds, int rate = 22050) { return testwav::MonoWav(seconds, rate); }

  void WriteSound(const std::string& path, double seconds = 0.2) { WriteFile(path, WavData(seconds)); }

  // Sets a file's modification time to a whole number of seconds after 2020.
  void Touch(const std::string& path, int seconds) {
    using namespace std::chrono;
    const auto base = file_clock::now() - hours(24 * 365);
    std::filesystem::last_write_time(Full(path), base + std::chrono::seconds(seconds));
  }

  // A bugs script with a harmful kind "ant" (it has an "attack" animation)
  // and a harmless kind "moth", loaded into the bug catalogue.
  void LoadBugs() {
    WritePicture("bugs/a.png", 10, 10, 0x202020);
    WriteFile("scripts/bugs.xml", R"(<bugs>
      <bug><name>ant</name><attack-pattern>crawl</attack-pattern><health>3</health>
        <sequence name="crawling" loop="true"><frame file="bugs/a.png"/></sequence>
        <sequence name="attack"><frame file="bugs/a.png"/></sequence></bug>
      <bug><name>moth</name><attack-pattern>fly</attack-pattern><health>1</health>
        <sequence name="flying" loop="true"><frame file="bugs/a.png"/></sequence></bug>
    </bugs>)");
    Veltane::Bugs::LoadList();
  }

  // The root element of the XML text; the document stays alive with it.
  static fw::Ref<fw::XmlNode> Element(const std::string& xml) {
    auto document = fw::New<fw::XmlDocument>();
    document->LoadXml(xml);
    return document->DocumentElement();
  }

  std::string root;
  std::deque<double> draws;
  fw::Random random{20261216};
  double clock = 1000000.0;
};

}  // namespace ContentTest
