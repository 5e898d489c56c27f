#pragma once
// What every game test's world starts from: a resources folder of the
// test's own (gone with the test), an 800 x 600 window, empty caches and
// catalogues, and the game's random source replaced by scripted draws
// (then a seeded generator). The folders' fixtures build on it with what
// their folder needs. Whatever it sets is put back at the end, so that no
// test's kinds, pictures or draws reach the next.

#include "game/combat/Levels.h"
#include "game/combat/Levels_p.h"
#include "game/combat/Powerups.h"
#include "game/combat/Powerups_p.h"
#include "game/combat/Weapons.h"
#include "game/combat/Weapons_p.h"
#include "game/content/Images.h"
#include "game/content/Images_p.h"
#include "game/content/Veltane.h"
#include "game/content/Veltane_p.h"
#include "game/enemies/Bugs.h"
#include "game/enemies/Bugs_p.h"

#include "framework/base/Color.h"
#include "framework/files/FolderItem.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Random.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

namespace GameTest {

class GameFixture : public ::testing::Test {
 protected:
  explicit GameFixture(std::int64_t seed = 20261216) : random(seed) {}

  void SetUp() override {
    Veltane::WindowWidth = 800;
    Veltane::WindowHeight = 600;
    ResetCatalogues();
    Veltane::SetResourcesFolder(fw::New<fw::FolderItem>(root));
    Veltane::SetRandomSource([this] {
      if (!draws.empty()) {
        const double r = draws.front();
        draws.pop_front();
        return r;
      }
      return random.Number();
    });
  }

  void TearDown() override {
    Veltane::SetRandomSource({});
    Veltane::SetResourcesFolder(nullptr);
    ResetCatalogues();
  }

  // Every catalogue and cache of the game empty again.
  static void ResetCatalogues() {
    Veltane::Bugs::private_Reset();
    Veltane::Levels::private_Reset();
    Veltane::Weapons::private_Reset();
    Veltane::Powerups::private_Reset();
    Veltane::Images::private_Reset();
    Veltane::private_ResetCaches();
  }

  [[nodiscard]] std::string Full(const std::string& path) const { return (folder / path).string(); }

  void WriteFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path full = folder / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary | std::ios::trunc) << bytes;
  }

  // A PNG of one colour.
  static std::string PictureData(int w, int h, uint32_t rgb) {
    auto picture = fw::New<fw::Picture>(w, h, 32);
    picture->Graphics()->SetForeColor(fw::Color(rgb));
    picture->Graphics()->FillRectangle(0, 0, w, h);
    return picture->GetData(fw::Picture::FormatPNG);
  }

  void WritePicture(const std::string& path, int w, int h, uint32_t rgb) { WriteFile(path, PictureData(w, h, rgb)); }

  veltanetest::TempFolder folder{"veltane-game"};
  const std::string root = folder.String();
  std::deque<double> draws;
  fw::Random random;
};

}  // namespace GameTest
