#pragma once
// What the tests of the shipped content start from: the content as the
// build lays it out, an 800 x 600 window, and every catalogue and cache of
// the game empty (another test's bugs would make the levels' own bug names
// look unknown); all of it empty again at the end. LoadEverything loads the
// catalogues in the game window's order.

#include "game/combat/Levels.h"
#include "game/combat/Levels_p.h"
#include "game/combat/Powerups.h"
#include "game/combat/Powerups_p.h"
#include "game/combat/Weapons.h"
#include "game/combat/Weapons_p.h"
#include "game/content/Images_p.h"
#include "game/content/Veltane.h"
#include "game/content/Veltane_p.h"
#include "game/enemies/Bugs.h"
#include "game/enemies/Bugs_p.h"
#include "game/play/Catalogues.h"
#include "game/play/HUD.h"
#include "game/play/HUD_p.h"
#include "game/play/Screens.h"

#include "framework/files/FolderItem.h"

#include <gtest/gtest.h>

#include <string>

namespace GameTest {

class ShippedContentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Veltane::WindowWidth = 800;
    Veltane::WindowHeight = 600;
    Veltane::SetResourcesFolder(fw::New<fw::FolderItem>(std::string(VELTANE_BUILT_RESOURCES)));
    ResetAll();
  }

  void TearDown() override {
    ResetAll();
    Veltane::SetResourcesFolder(nullptr);
  }

  // The game window's order; any failure is the content's.
  static void LoadEverything() { Veltane::Catalogues::LoadAll(); }

 private:
  static void ResetAll() {
    Veltane::private_ResetCaches();
    Veltane::Images::private_Reset();
    Veltane::Bugs::private_Reset();
    Veltane::Levels::private_Reset();
    Veltane::Weapons::private_Reset();
    Veltane::Powerups::private_Reset();
    Veltane::HUD::private_Reset();
  }
};

}  // namespace GameTest
