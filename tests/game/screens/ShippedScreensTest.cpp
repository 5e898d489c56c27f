// The screens script the game ships: every screen the game asks for is
// there, and every button leads somewhere from the screen it stands on.

#include "core/XMLData.h"

#include "framework/base/Text.h"
#include "framework/files/Xml.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

const std::string kScript = std::string(VELTANE_SOURCE_RESOURCES) + "/scripts/screens.xml";

TEST(ShippedScreens, EveryButtonLeadsSomewhereFromItsScreen) {
  auto document = fw::New<fw::XmlDocument>();
  document->LoadXmlFile(kScript);
  const auto records = document->Xql("screens/screen");
  ASSERT_GT(records->Length(), 0);
  std::set<std::string> names;
  for (int64_t i = 0; i < records->Length(); ++i) {
    names.insert(fw::Lowercase(XMLData(records->Item(i)).GetRawString("name", "")));
  }
  for (const char* needed : {"loading", "menu", "game", "pause", "roundup", "game over", "credits", "scores"}) {
    EXPECT_TRUE(names.count(needed)) << "no screen \"" << needed << "\"";
  }

  int buttons = 0;
  for (int64_t i = 0; i < records->Length(); ++i) {
    const auto record = records->Item(i);
    const std::string screen = fw::Lowercase(XMLData(record).GetRawString("name", ""));
    const auto list = record->Xql("button");
    for (int64_t b = 0; b < list->Length(); ++b) {
      ++buttons;
      const std::string action = fw::Lowercase(list->Item(b)->GetAttribute("action"));
      const std::string where = "the button \"" + action + "\" of \"" + screen + "\"";
      // "resume" and "continue" act on the play screen beneath their overlay.
      if (action == "resume") {
        EXPECT_EQ(screen, "pause") << where;
      } else if (action == "continue") {
        EXPECT_EQ(screen, "roundup") << where;
      } else if (action == "settings") {
        // The preferences window, offered from the menu only.
        EXPECT_EQ(screen, "menu") << where;
      } else if (action != "game" && action != "quit" && action != "clear scores") {
        EXPECT_TRUE(names.count(action)) << where << " names no screen";
        // Overlays run over a play screen and the loading screen starts the
        // game; as pages they would strand the player.
        for (const char* overlay : {"credits", "game over", "roundup", "pause", "loading"}) {
          EXPECT_NE(action, overlay) << where;
        }
      }
    }
  }
  EXPECT_GT(buttons, 0);
}

}  // namespace
