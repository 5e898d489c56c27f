/*
 * Checks how the screen catalogue is read from scripts/screens.xml and how a screen is then looked
 * up by name. A test writes a script, loads the list, and either requests screens or examines the
 * Veltane::Error that was thrown. A script that exists but is refused gives one fixed message,
 * with the specific reason, where checked, in the root cause.
 */
#include "game/content/Error.h"
#include "game/play/GameScreen.h"
#include "game/play/Screens.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/GameOverScreen.h"
#include "game/screens/HighScoresScreen.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/RoundupScreen.h"

#include "../screens/ScreensFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <typeinfo>

namespace {

namespace Screens = Veltane::Screens;

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class Catalogue : public ScreensTest::ScreensFixture {
 protected:
  // The message and whether a root cause is attached, of LoadList's error.
  std::pair<std::string, bool> LoadListError() {
    try {
      Screens::LoadList();
    } catch (const Veltane::Error& e) {
      EXPECT_EQ(e.Type(), Veltane::Error::ErrorType::Screens);
      EXPECT_EQ(e.ErrorNumber, 5);
      return {e.Message, e.RootCausePtr() != nullptr};
    }
    // Returned only when LoadList succeeds, so a case that expected a failure shows up as a
    // mismatch in the caller's comparison.
    return {"no error", false};
  }
};

TEST_F(Catalogue, ScriptErrors) {
  // This must run before the loop writes the script: a file that isn't there has its own message
  // and no root cause.
  EXPECT_EQ(LoadListError(), std::make_pair(std::string("Couldn't locate scripts/screens.xml file"), false));
  struct Case {
    // In order: a root without screens, a root of another name, unclosed elements, and a screen
    // that isn't a direct child of the root.
    const char* text;
  } cases[] = {
      {"<screens></screens>"},
      {"<menus><screen><name>menu</name></screen></menus>"},
      {"<screens><screen><name>menu</name>"},
      {"<screens><group><screen><name>menu</name></screen></group></screens>"},
  };
  for (const Case& c : cases) {
    WriteFile("scripts/screens.xml", c.text);
    EXPECT_EQ(LoadListError(), std::make_pair(std::string("Couldn't parse scripts/screens.xml file"), true)) << c.text;
  }
}

TEST_F(Catalogue, ScreensAndTheirImagesAreBounded) {
  // Both limits are tested from each side: 1001 screens or 1001 images fail, while 999 + 1 = 1000
  // screens, the last with 1000 images, still load.
  struct Case {
    std::string script;
    const char* cause;  // nullptr: loads
  } cases[] = {
      {"<screens>" + Repeat("<screen><name>s</name></screen>", 1001) + "</screens>",
       "More than 1000 screens in scripts/screens.xml file"},
      {"<screens><screen><name>menu</name>" + Repeat("<image/>", 1001) + "</screen></screens>",
       "Screen \"menu\" has more than 1000 images in scripts/screens.xml file"},
      {"<screens>" + Repeat("<screen><name>s</name></screen>", 999) + "<screen><name>menu</name>" +
           Repeat("<image/>", 1000) + "</screen></screens>",
       nullptr},
  };
  for (const Case& c : cases) {
    WriteFile("scripts/screens.xml", c.script);
    try {
      Screens::LoadList();
      // Reached only when nothing was thrown, so a case that names a cause fails here.
      EXPECT_EQ(c.cause, nullptr);
    } catch (const Veltane::Error& e) {
      ASSERT_NE(c.cause, nullptr) << e.Message;
      EXPECT_EQ(e.Message, "Couldn't parse scripts/screens.xml file");
      // Stops the test before the next line would dereference a null cause.
      ASSERT_NE(e.RootCause(), nullptr);
      EXPECT_EQ(e.RootCause()->Message, c.cause);
    }
  }
}

TEST_F(Catalogue, NamesIgnoreCaseAndTheLaterRecordWins) {
  LoadScreens(R"(<screen><name>menu</name><music path="first.wav"/></screen>
                 <screen><name>Menu</name><music path="second.wav"/></screen>
                 <screen><music path="nameless.wav"/></screen>
                 <screen><name> spaced </name></screen>)");
  const auto menu = Screens::LoadScreen("MENU");
  EXPECT_EQ(menu->Music, "second.wav");
  EXPECT_EQ(menu->Name(), "Menu");
  EXPECT_EQ(Screens::LoadScreen("")->Music, "nameless.wav");
  // Blanks around a name are part of it: " spaced " is found, "spaced" below isn't.
  EXPECT_NO_THROW((void)Screens::LoadScreen(" spaced "));
  // Both references live until the statement ends, so different pointers mean two objects, not one
  // address used again.
  EXPECT_NE(Screens::LoadScreen("menu").get(), Screens::LoadScreen("menu").get());
  try {
    (void)Screens::LoadScreen("spaced");
    FAIL() << "no error";
  } catch (const Veltane::Error& e) {
    EXPECT_EQ(e.Message, "\"spaced\" not found in scripts/screens.xml file");
    EXPECT_EQ(e.RootCausePtr(), nullptr);
  }
}

TEST_F(Catalogue, TheNameChoosesTheClass) {
  LoadScreens(R"(<screen><name>loading</name></screen><screen><name>roundup</name></screen>
                 <screen><name>game over</name></screen><screen><name>credits</name></screen>
                 <screen><name>scores</name></screen><screen><name>menu</name></screen>
                 <screen><name>pause</name></screen><screen><name>extras</name></screen>)");
  struct Case {
    const char* name;
    const std::type_info& type;
  } cases[] = {
      {"Loading", typeid(Veltane::LoadingScreen)},     {"ROUNDUP", typeid(Veltane::RoundupScreen)},
      {"Game Over", typeid(Veltane::GameOverScreen)},  {"credits", typeid(Veltane::CreditsScreen)},
      {"scores", typeid(Veltane::HighScoresScreen)},   {"menu", typeid(Veltane::VeltaneScreen)},
      {"pause", typeid(Veltane::VeltaneScreen)},       {"extras", typeid(Veltane::VeltaneScreen)},
  };
  for (const Case& c : cases) {
    const auto screen = Screens::LoadScreen(c.name);
    // Through a reference to a polymorphic object typeid gives the dynamic type, so a derived
    // screen can't pass for a plain VeltaneScreen.
    const auto& made = *screen;
    EXPECT_EQ(typeid(made), c.type) << c.name;
  }
}

}  // namespace
