// The game's error: its factories, and the loading frame's messages and
// root causes as every catalogue shows them.

#include "ContentFixture.h"

#include "game/content/ContentScript.h"
#include "game/content/Error.h"

#include "framework/base/Exceptions.h"

namespace ContentTest {
namespace {

using Veltane::Error;

// Checks the errors the game raises while it reads content: first the error object on its own,
// then the errors that come out of loading real script files. The factory tests build errors
// directly, while the loading tests write scripts into the fixture's folder, call a loader and
// catch what it throws. A failed load can have two layers: the outer error tells which script
// could not be located or parsed, and its root cause, when there is one, tells why.
TEST(ErrorTest, EachFactorySetsItsOwnTypeAndKeepsTheMessage) {
  struct Case {
    Error (*make)(std::exception_ptr, std::string);
    int64_t type;
  } cases[] = {{Error::LoadLevel, 0},    {Error::LoadBugs, 1}, {Error::LoadWeapons, 2},
               {Error::LoadPowerups, 3}, {Error::LoadHUD, 4},  {Error::LoadScreens, 5}};
  for (const Case& c : cases) {
    // The padded message shows that a factory neither trims nor rewrites its text, and the null
    // exception pointer must read back as no root cause through both accessors.
    Error e = c.make(nullptr, "  as it stands ");
    EXPECT_EQ(e.ErrorNumber, c.type);
    EXPECT_EQ(static_cast<int64_t>(e.Type()), c.type);
    EXPECT_EQ(e.Message, "  as it stands ");
    EXPECT_EQ(e.RootCause(), nullptr);
    EXPECT_FALSE(e.RootCausePtr());
  }
}

TEST(ErrorTest, RootCauseIsTheCaughtErrorItself) {
  try {
    try {
      throw fw::XmlException("bad xml", 7);
    } catch (...) {
      // current_exception needs an exception that is being handled, so the error is made inside
      // the catch block; the outer handler then reaches the first exception through it.
      throw Error::LoadHUD(std::current_exception(), "Couldn't parse scripts/screens.xml file");
    }
  } catch (const Error& e) {
    ASSERT_NE(e.RootCause(), nullptr);
    EXPECT_EQ(e.RootCause()->ClassName(), "XmlException");
    EXPECT_EQ(e.RootCause()->Message, "bad xml");
    EXPECT_EQ(e.Message, "Couldn't parse scripts/screens.xml file");
  }
}

TEST(ErrorTest, MessageShapes) {
  EXPECT_EQ(Error::NotFound("ant", "scripts/bugs.xml"), "\"ant\" not found in scripts/bugs.xml file");
  // The length counts the quotes: 5 for the quoted name, 14 for the words between with their
  // spaces, 16 for the path and 5 for the ending make 40.
  EXPECT_EQ(Error::NotFound("ant", "scripts/bugs.xml").size(), 40u);
  EXPECT_EQ(Error::NotFound(" Laser ", "scripts/powerups.xml"), "\" Laser \" not found in scripts/powerups.xml file");
  EXPECT_EQ(Error::CouldNotLocate("scripts/levels.xml"), "Couldn't locate scripts/levels.xml file");
  EXPECT_EQ(Error::CouldNotParse("scripts/levels.xml"), "Couldn't parse scripts/levels.xml file");
  EXPECT_EQ(Error::NoRecords("levels", "scripts/levels.xml"), "No levels in scripts/levels.xml file");
}

class LoadingFrameTest : public ContentFixture {};

// What each catalogue raises for a missing, empty, misnamed and broken
// script.
TEST_F(LoadingFrameTest, EveryCatalogueReportsMissingEmptyAndBrokenScripts) {
  struct Catalogue {
    const char* script;
    const char* root;
    const char* plural;
    int64_t type;
    void (*load)();
  } catalogues[] = {
      {"scripts/levels.xml", "levels", "levels", 0, Veltane::Levels::LoadList},
      {"scripts/weapons.xml", "weapons", "weapons", 2, Veltane::Weapons::LoadList},
      {"scripts/powerups.xml", "powerups", "powerups", 3, Veltane::Powerups::LoadList},
  };
  for (const Catalogue& c : catalogues) {
    SCOPED_TRACE(c.script);
    const std::string script = c.script;
    // Missing: the locate error itself, no root cause.
    try {
      c.load();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.ErrorNumber, c.type);
      EXPECT_EQ(e.Message, "Couldn't locate " + script + " file");
      EXPECT_EQ(e.RootCause(), nullptr);
    }
    // Empty, or records under another root: parse error around the empty one.
    for (const std::string& text :
         {std::string("<") + c.root + "/>", std::string("<other><") + c.root + "/></other>"}) {
      // For the levels catalogue the two texts are <levels/> and <other><levels/></other>. Both
      // are well-formed, so the failure has to come from the count of records.
      WriteFile(c.script, text);
      try {
        c.load();
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(e.ErrorNumber, c.type);
        EXPECT_EQ(e.Message, "Couldn't parse " + script + " file");
        // The cause is a game error here, which tells a script without records from one the reader
        // could not parse; for the unclosed element further down the same cast has to give null.
        const auto* cause = dynamic_cast<const Error*>(e.RootCause());
        ASSERT_NE(cause, nullptr);
        EXPECT_EQ(cause->ErrorNumber, c.type);
        EXPECT_EQ(cause->Message, std::string("No ") + c.plural + " in " + script + " file");
        EXPECT_EQ(cause->RootCause(), nullptr);
      }
    }
    // Not well-formed: the reader's error is the root cause.
    WriteFile(c.script, std::string("<") + c.root + "><unclosed></" + c.root + ">");
    try {
      c.load();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Message, "Couldn't parse " + script + " file");
      ASSERT_NE(e.RootCause(), nullptr);
      EXPECT_EQ(dynamic_cast<const Error*>(e.RootCause()), nullptr);
    }
  }
}

TEST_F(LoadingFrameTest, FillErrorsBecomeParseErrorsWithTheirCause) {
  // One screen record is enough to pass the empty test, so the load gets as far as the callback
  // that throws.
  WriteFile("scripts/screens.xml", "<screens><screen/></screens>");
  try {
    (void)Veltane::LoadContentScript(Error::ErrorType::Screens, "scripts/screens.xml", "screens/screen", "screens",
                                     true, [](const Veltane::ContentScript&) { throw fw::OutOfBoundsException("x"); });
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.ErrorNumber, 5);
    EXPECT_EQ(e.Message, "Couldn't parse scripts/screens.xml file");
    ASSERT_NE(e.RootCause(), nullptr);
    EXPECT_EQ(e.RootCause()->ClassName(), "OutOfBoundsException");
  }
  // Without the empty test (the heads-up display layout) no records is fine.
  WriteFile("scripts/screens.xml", "<screens/>");
  // The same path now has no records and there is no callback, so the load must neither raise an
  // error nor call through the null function.
  Veltane::ContentScript script = Veltane::LoadContentScript(Error::ErrorType::HUD, "scripts/screens.xml",
                                                             "screens/screen", "screens", false, nullptr);
  EXPECT_TRUE(script.records.empty());
  EXPECT_TRUE(script.modified);
}

}  // namespace
}  // namespace ContentTest
