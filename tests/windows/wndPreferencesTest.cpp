// The preferences window: the General pane's switches and their keys, the
// panes' titles, heights and highlighted buttons, the animated switch and a
// click during it, when the Debug button is there, the pane restored at the
// next opening, one window at a time, the sound switches followed on
// closing, and Help.

#include "PreferencesTestSupport.h"

#include "windows/ccDebugSettings.h"
#include "windows/ccSoftwareUpdate.h"

#include "core/CorePreferences.h"

#include "game/content/QV_SoundManager.h"
#include "ui/CoreBasicUI.h"

#include <gtest/gtest.h>

namespace {

using preferencestest::PreferencesFixture;
using preferencestest::Stored;
using preferencestest::WaitFor;

class wndPreferencesTest : public PreferencesFixture {};

struct GeneralBox {
  fw::Ref<CheckboxTVX> (wndPreferences::*box)() const;
  const char* key;
  bool absentShows;
};

const GeneralBox kGeneralBoxes[] = {
    {&wndPreferences::chkEnableMusic, "MusicEnabled", true},
    {&wndPreferences::chkEnableSoundEffects, "SoundsEnabled", true},
    {&wndPreferences::chkSwitchResolution, "SwitchResolution", true},
    {&wndPreferences::chkAutoSwitch, "AutoSwitchWeapon", true},
    {&wndPreferences::chkCheatsEnabled, "EnableCheats", false},
};

TEST_F(wndPreferencesTest, EachGeneralBoxShowsAndStoresItsOwnKey) {
  auto window = Show();
  ASSERT_TRUE(window);
  for (const GeneralBox& row : kGeneralBoxes) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(((*window).*row.box)()->Value(), row.absentShows);
    EXPECT_FALSE(Stored(row.key)) << "opening stored it";
  }
  // A click stores its box's key alone, at once.
  for (const GeneralBox& row : kGeneralBoxes) {
    SCOPED_TRACE(row.key);
    ((*window).*row.box)()->Click();
    EXPECT_TRUE(Stored(row.key));
    EXPECT_EQ(CorePreferences::GetPrefsBoolValue(row.key), !row.absentShows);
  }
  window->Close();

  // A stored value shows against the default; a click twice keeps the last.
  auto again = Show();
  for (const GeneralBox& row : kGeneralBoxes) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(((*again).*row.box)()->Value(), !row.absentShows);
    ((*again).*row.box)()->Click();
    ((*again).*row.box)()->Click();
    EXPECT_EQ(CorePreferences::GetPrefsBoolValue(row.key), !row.absentShows);
  }
}

TEST_F(wndPreferencesTest, EachPaneHasItsTitleHeightButtonAndPage) {
  debugging = true;
  auto window = Show();
  ASSERT_TRUE(window);
  struct Row {
    int pane;
    const char* title;
    int height;
    const char* button;
  };
  // General: below Help's bottom edge (201) a margin of 20. The Debug pane
  // is its own full height: nothing of it is cut off.
  const Row rows[] = {{0, "General", 221, "btnGeneral"},
                      {1, "Software Update", 215, "btnSoftwareUpdate"},
                      {2, "Debug", 441, "btnDebug"},
                      {0, "General", 221, "btnGeneral"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    window->ChangeTitle(row.pane, false);
    EXPECT_EQ(window->Title(), row.title);
    EXPECT_EQ(window->Height(), row.height);
    EXPECT_EQ(window->Width(), 481);
    // The pages get all of it: the menu bar and the toolbar lie outside.
    EXPECT_TRUE(WaitFor([&] { return window->panMain()->Height() == row.height; }, 5000))
        << window->panMain()->Height();
    EXPECT_EQ(window->panMain()->SelectedPanelIndex(), row.pane);
    for (const auto& item : window->xToolbar()->Items())
      EXPECT_EQ(item->Highlighted, item->Identifier == row.button) << item->Identifier;
  }
  // The page holds the whole Debug pane at its own height.
  window->ChangeTitle(2, false);
  auto debug = window->ccDebugSettings1();
  EXPECT_EQ(debug->Height(), 441);
  EXPECT_GE(window->panMain()->Height(), debug->Top() + debug->Height());
  EXPECT_TRUE(debug->tabAdvanced()->Visible());
  EXPECT_FALSE(window->chkEnableMusic()->OnShownPage());
}

// A check that ends with a long outcome while the Updates pane shows: the
// window makes room for the whole of it, and a short one gives the room back.
TEST_F(wndPreferencesTest, TheWindowMakesRoomForALongUpdateOutcome) {
  auto window = Show();
  ASSERT_TRUE(window);
  window->ChangeTitle(1, false);
  const auto pane = window->ccSoftwareUpdate1().As<ccSoftwareUpdate>();
  ASSERT_TRUE(pane);
  const auto status = pane->lblSoftwareUpdateBigStatus();
  CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg",
                                 "Error: " + std::string(40, 'x') + " and a good many more words that run on and on, "
                                 "over three lines of the pane at the least, and a few words more (code 999).");
  pane->UpdateFromStatus(0, 0, false, "");
  EXPECT_LE(status->WrappedTextHeight(status->Width()), status->Height() + 0.5);
  EXPECT_GT(pane->Height(), 215);
  EXPECT_EQ(window->Height(), pane->Height());
  const auto date = pane->lblSoftwareUpdateSmallStatus();
  EXPECT_LE(date->Top() + date->Height(), window->Height());

  CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg", "No new software updates were available.");
  pane->UpdateFromStatus(0, 0, false, "");
  EXPECT_EQ(pane->Height(), 215);
  EXPECT_EQ(window->Height(), 215);
}

// An outcome that makes the pane taller while the window is on its way to
// it: the switch ends at the pane's new height, not the one it set out for.
TEST_F(wndPreferencesTest, ASwitchUnderWayEndsAtTheUpdatePanesNewHeight) {
  auto window = Show();
  const auto pane = window->ccSoftwareUpdate1().As<ccSoftwareUpdate>();
  ASSERT_TRUE(pane);
  window->xToolbar()->ButtonPressed("btnSoftwareUpdate");
  ASSERT_TRUE(window->ChangingPane());
  CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg",
                                 "Error: " + std::string(40, 'x') + " and a good many more words that run on and on, "
                                 "over three lines of the pane at the least, and a few words more (code 999).");
  pane->UpdateFromStatus(0, 0, false, "");
  ASSERT_GT(pane->Height(), 215);
  ASSERT_TRUE(WaitFor([&] { return !window->ChangingPane(); }));
  EXPECT_EQ(window->panMain()->SelectedPanelIndex(), 1);
  EXPECT_EQ(window->Height(), pane->Height());
}

TEST_F(wndPreferencesTest, AnimatedSwitchShowsTheBlankPageUntilTheSizeIsReached) {
  auto window = Show();
  ASSERT_EQ(window->panMain()->SelectedPanelIndex(), 0);
  window->xToolbar()->ButtonPressed("btnSoftwareUpdate");
  EXPECT_EQ(window->Title(), "Software Update");
  EXPECT_EQ(window->panMain()->SelectedPanelIndex(), wndPreferences::kBlank);
  EXPECT_TRUE(window->ChangingPane());
  ASSERT_TRUE(WaitFor([&] { return !window->ChangingPane(); }));
  EXPECT_EQ(window->Height(), 215);
  EXPECT_EQ(window->panMain()->SelectedPanelIndex(), 1);

  // The button of the pane on show: title and highlight again, no change.
  window->xToolbar()->ButtonPressed("btnSoftwareUpdate");
  EXPECT_FALSE(window->ChangingPane());
  EXPECT_EQ(window->panMain()->SelectedPanelIndex(), 1);

  // A click during a change lets that change end where it was going first.
  window->xToolbar()->ButtonPressed("btnGeneral");
  ASSERT_TRUE(window->ChangingPane());
  window->xToolbar()->ButtonPressed("btnGeneral");
  EXPECT_FALSE(window->ChangingPane());
  EXPECT_EQ(window->Height(), 221);
  EXPECT_EQ(window->panMain()->SelectedPanelIndex(), 0);
  window->xToolbar()->ButtonPressed("btnSoftwareUpdate");
  window->xToolbar()->ButtonPressed("btnGeneral");
  window->xToolbar()->ButtonPressed("btnSoftwareUpdate");
  EXPECT_EQ(window->panMain()->SelectedPanelIndex(), wndPreferences::kBlank);
  ASSERT_TRUE(WaitFor([&] { return !window->ChangingPane(); }));
  EXPECT_EQ(window->panMain()->SelectedPanelIndex(), 1);
  EXPECT_EQ(window->Height(), 215);
  EXPECT_EQ(window->Title(), "Software Update");

  // A name of no pane changes nothing.
  window->xToolbar()->ButtonPressed("btnNothing");
  EXPECT_EQ(window->Title(), "Software Update");
}

TEST_F(wndPreferencesTest, TheDebugButtonFollowsTheDebugSwitchOrAltAsTheWindowIsMade) {
  struct Row {
    bool debugging, alt, button, altRead;
  };
  const Row rows[] = {{false, false, false, true}, {true, false, true, false}, {false, true, true, true},
                      {true, true, true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "debugging " << row.debugging << ", alt " << row.alt);
    debugging = row.debugging;
    alt = row.alt;
    altReads = 0;
    auto window = Show();
    std::vector<std::string> ids;
    for (const auto& item : window->xToolbar()->Items()) ids.push_back(item->Identifier);
    const std::vector<std::string> expected =
        row.button ? std::vector<std::string>{"", "btnGeneral", "btnSoftwareUpdate", "btnDebug", ""}
                   : std::vector<std::string>{"", "btnGeneral", "btnSoftwareUpdate", ""};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(altReads > 0, row.altRead);
    // Alt held while the open window is asked for again adds nothing.
    alt = true;
    wndPreferences::ShowPreferencesWindow();
    EXPECT_EQ(window->xToolbar()->Items().size(), expected.size());
    window->Close();
  }
}

TEST_F(wndPreferencesTest, ReopensOnTheLastPaneAndKeepsOneWindow) {
  auto window = Show();
  window->ChangeTitle(1, false);
  // Asked for again: the same window, unchanged.
  wndPreferences::ShowPreferencesWindow();
  int count = 0;
  for (int i = 0; i < fw::Window::WindowCount(); ++i)
    if (fw::Window::WindowAt(i).As<wndPreferences>()) ++count;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Open().get(), window.get());
  EXPECT_EQ(window->Title(), "Software Update");
  window->Close();
  EXPECT_EQ(CoreBasicUI::GetPrefsWindowValue("WindowPreferences").LastPanel, 1);

  auto again = Show();
  EXPECT_NE(again.get(), window.get());
  EXPECT_EQ(again->Title(), "Software Update");
  EXPECT_EQ(again->Height(), 215);
  // Closed in the middle of a switch: the pane it was going to is stored.
  again->ChangeTitle(0, true);
  ASSERT_TRUE(again->ChangingPane());
  again->Close();
  EXPECT_EQ(CoreBasicUI::GetPrefsWindowValue("WindowPreferences").LastPanel, 0);

  // A stored pane out of range is brought into range; the blank page never
  // opens; the Debug pane opens only when its button is offered (Alt held),
  // else the General pane does, its button highlighted.
  struct Row {
    int64_t stored;
    bool alt;
    const char* title;
    const char* highlighted;
  };
  for (const Row& row : {Row{7, true, "Debug", "btnDebug"}, Row{3, true, "Debug", "btnDebug"},
                         Row{2, false, "General", "btnGeneral"}, Row{7, false, "General", "btnGeneral"},
                         Row{-2, false, "General", "btnGeneral"}}) {
    SCOPED_TRACE(std::to_string(row.stored) + (row.alt ? " with Alt" : " without Alt"));
    alt = row.alt;
    auto record = fw::New<fw::Dictionary>();
    record->Value(fw::Variant("LastPanel"), fw::Variant(row.stored));
    CorePreferences::SetPrefsDictionaryValue("WindowPreferences", record);
    auto w = Show();
    EXPECT_EQ(w->Title(), row.title);
    for (const auto& item : w->xToolbar()->Items())
      EXPECT_EQ(item->Highlighted, item->Identifier == row.highlighted) << item->Identifier;
    if (std::string(row.title) == "Debug") {
      EXPECT_EQ(w->Height(), 441);
    }
    w->Close();
  }
  alt = false;
}

TEST_F(wndPreferencesTest, TheSoundManagerFollowsMusicAndSoundsOnlyOnClosing) {
  Veltane::QV_SoundManager::SetMusicEnabled(true);
  Veltane::QV_SoundManager::SetSoundEffectsEnabled(true);
  auto window = Show();
  window->chkEnableMusic()->Click();
  window->chkEnableSoundEffects()->Click();
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("MusicEnabled"));
  EXPECT_TRUE(Veltane::QV_SoundManager::MusicEnabled()) << "the music stays until the window closes";
  EXPECT_TRUE(Veltane::QV_SoundManager::SoundEffectsEnabled());
  window->Close();
  EXPECT_FALSE(Veltane::QV_SoundManager::MusicEnabled());
  EXPECT_FALSE(Veltane::QV_SoundManager::SoundEffectsEnabled());
  Veltane::QV_SoundManager::SetMusicEnabled(true);
  Veltane::QV_SoundManager::SetSoundEffectsEnabled(true);
}

TEST_F(wndPreferencesTest, HelpOpensTheHelpViewerAndTheWindowStays) {
  auto window = Show();
  window->btnHelp()->Push();
  EXPECT_EQ(boxes.size(), 1U) << "without a help viewer the user is told";
  int help = 0;
  ServiceHooks::ShowHelpViewer = [&] { ++help; };
  window->btnHelp()->Push();
  EXPECT_EQ(help, 1);
  EXPECT_FALSE(window->IsClosed());
  EXPECT_EQ(Open().get(), window.get());
}

}  // namespace
