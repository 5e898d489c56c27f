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

#include "tests/game/GameFixture.h"

#include "framework/files/FolderItem.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Random.h"
#include "framework/base/System.h"
#include "framework/files/Xml.h"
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

class ContentFixture : public GameTest::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    fw::System::SetClock([this] { return clock; });
  }

  void TearDown() override {
    Veltane::QV_SoundManager::Shutdown();
    Veltane::QV_SoundManager::SetMusicEnabled(false);
    Veltane::QV_SoundManager::SetSoundEffectsEnabled(false);
    fw::System::SetClock({});
    GameFixture::TearDown();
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

  double clock = 1000000.0;
};

}  // namespace ContentTest
