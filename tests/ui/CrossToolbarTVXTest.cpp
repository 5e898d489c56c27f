/*
 * Drives a toolbar from item records to the system toolbar built from them. Each toolbar test
 * hands items to CreateToolbar, then checks the outcome through the record (GetToolbarItemCross),
 * the system item (GetToolbarItemMac) and the system toolbar itself; presses and menus travel back
 * by identifier to the handlers in Events. The fixture gives a test one window, one toolbar
 * already added to it and a captured debug log. Later tests work the customisation sheet through
 * its Qt object names and feed stored configurations in through the preferences, which have to be
 * written before the toolbar is built.
 */
#include "ui/CrossToolbarTVX.h"
#include "ui/PictureTVX.h"
#include "ui/WindowTVX.h"

#include "core/CorePreferences.h"

#include "framework/system/Application.h"
#include "framework/base/Dictionary.h"
#include "framework/controls/PopupMenu.h"
#include "framework/base/System.h"
#include "framework/controls/Window.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Item = fw::Ref<CrossToolbarItemTVX>;

// Adds nothing to its base; it gives the toolbars a real WindowTVX as parent, so that
// GetToolbarTVX and the sheet's parent can be checked.
class wndToolbarTest final : public WindowTVX {};

// Replaces the window's scale with a plain field, so that the choice between normal and 2x
// pictures does not depend on the screen the test runs on.
class TestToolbar : public CrossToolbarTVX {
 public:
  double scale = 1;

 protected:
  [[nodiscard]] double WindowScale() const override { return scale; }
};

// Tests tell pictures apart by pointer or by width, so the content does not matter.
fw::Ref<fw::Picture> Pic(int side) { return fw::New<fw::Picture>(side, side, 32); }

// The second picture has twice the side and serves as the 2x one: Pair(4) holds widths 4 and 8,
// and a width of 8 proves that the 2x picture was taken.
fw::Ref<PictureTVX> Pair(int side) { return fw::New<PictureTVX>(Pic(side), Pic(side * 2)); }

// Style 6 gets no pictures at all, whatever withSelected says. For other styles the two pairs are
// separate objects, which lets the highlighting test recognise the selected picture by its
// pointer.
Item MakeItem(const std::string& id, const std::string& caption, int64_t style, bool withSelected = true) {
  return fw::New<CrossToolbarItemTVX>(id, caption, fw::Variant(), style == 6 ? nullptr : Pair(16),
                                      withSelected && style != 6 ? Pair(16) : nullptr, style, true, false);
}

// The preferences window's list: a flexible space, three panes, a flexible space.
std::vector<Item> PaneItems() {
  // Style 6 is what makes a space: the built toolbar lists both of these under
  // kFlexibleSpaceIdentifier.
  return {MakeItem("", "", 6), MakeItem("btnGeneral", "General", 0), MakeItem("btnSoftwareUpdate", "Updates", 0),
          MakeItem("btnDebug", "Debug", 0), MakeItem("", "", 6)};
}

// The members are strong references, so a test about lifetimes has to reset both window and
// toolbar itself. TearDown touches neither, which makes that allowed.
struct Fixture : ::testing::Test {
  fw::Ref<wndToolbarTest> window = fw::New<wndToolbarTest>();
  fw::Ref<TestToolbar> toolbar = fw::New<TestToolbar>();
  std::vector<std::string> log;
  void SetUp() override {
    uitest::InstallTestMenuBar();
    window->AddControl(toolbar);
    // The sink writes into this fixture's log through the captured pointer, so it must not outlive
    // the fixture.
    fw::System::SetDebugLogSink([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override {
    // Sink and responder are set for the whole process. Left in place, the sink would write to a
    // destroyed fixture, and the responder would answer popups of the next test.
    fw::System::SetDebugLogSink(nullptr);
    fw::SetPopupResponder(nullptr);
  }
};

using CrossToolbarTVXTest = Fixture;

// An unbuilt toolbar answers with false, 0, empty text or a null reference, and takes setters
// without failing. Highlighting is quiet here too, unlike on a toolbar built with no items, which
// logs.
TEST_F(CrossToolbarTVXTest, BeforeItIsBuiltEverythingIsNeutral) {
  EXPECT_FALSE(toolbar->ToolbarVisible());
  EXPECT_FALSE(toolbar->IsCustomizable());
  EXPECT_FALSE(toolbar->GetButtonPushed("btnGeneral"));
  EXPECT_EQ(toolbar->ViewMode(), 0);
  EXPECT_EQ(toolbar->ViewSize(), 0);
  EXPECT_EQ(toolbar->GetButtonCaption("btnGeneral"), "");
  EXPECT_FALSE(toolbar->GetToolbarItemCross("btnGeneral"));
  EXPECT_FALSE(toolbar->GetToolbarItemMac("btnGeneral"));
  toolbar->SetToolbarVisible(true);
  toolbar->SetViewMode(2);
  toolbar->ShowCustomizationSheet();
  toolbar->SetButtonHighlighted("btnGeneral", true);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(window->GetToolbarTVX().get(), toolbar.get()) << "the window base finds it";
}

TEST_F(CrossToolbarTVXTest, BuildsTheSystemToolbarAndAnswersThroughIt) {
  auto winToolbar = fw::New<RBToolbarTVX>();
  window->AddControl(winToolbar);
  toolbar->CreateToolbar(winToolbar, "wndPreferences_v1", false, true, 1, 1, true, PaneItems());
  // The window toolbar passed in is closed by the build; from then on the system toolbar is the
  // one in use.
  EXPECT_TRUE(winToolbar->Closed());
  auto bar = toolbar->SystemToolbar();
  ASSERT_TRUE(bar);
  EXPECT_TRUE(bar->Attached());
  EXPECT_TRUE(toolbar->ToolbarVisible());
  EXPECT_FALSE(toolbar->IsCustomizable());
  // The identifiers come in item order, and the flexible space is listed twice because two items
  // ask for it.
  EXPECT_EQ(bar->AllowedItemIdentifiers(),
            (std::vector<std::string>{fw::SystemToolbarItem::kFlexibleSpaceIdentifier, "btnGeneral",
                                      "btnSoftwareUpdate", "btnDebug",
                                      fw::SystemToolbarItem::kFlexibleSpaceIdentifier}));
  EXPECT_TRUE(bar->SelectableItemIdentifiers().empty());
  // Lookup by identifier ignores case, as the disabling of btndebug further down also relies on.
  EXPECT_EQ(toolbar->GetButtonCaption("BTNGENERAL"), "General");

  // Display modes as button styles, sizes as icon sizes.
  const struct {
    int64_t mode;
    int style;
  } modes[] = {{1, 3}, {2, 0}, {3, 1}, {0, 4}};
  // Mode 0 comes last on purpose of the order: its style 4 has to replace the 1 left by mode 3, so
  // it cannot pass as a leftover starting value.
  for (const auto& m : modes) {
    toolbar->SetViewMode(m.mode);
    EXPECT_EQ(toolbar->ViewMode(), m.mode);
    EXPECT_EQ(bar->NativeButtonStyle(), m.style);
  }
  // The size number runs against the icon size: 2 gives 24, 1 gives 32.
  toolbar->SetViewSize(2);
  EXPECT_EQ(bar->NativeIconSize(), 24);
  toolbar->SetViewSize(1);
  EXPECT_EQ(bar->NativeIconSize(), 32);
  EXPECT_EQ(toolbar->ViewSize(), 1);
  toolbar->SetToolbarVisible(false);
  EXPECT_FALSE(toolbar->ToolbarVisible());

  toolbar->SetButtonCaption("btnDebug", "debug");  // differs only in case: unchanged
  EXPECT_EQ(toolbar->GetButtonCaption("btnDebug"), "Debug");
  toolbar->SetButtonCaption("btnDebug", "Testing");
  EXPECT_EQ(toolbar->GetButtonCaption("btnDebug"), "Testing");
  EXPECT_EQ(toolbar->GetToolbarItemCross("btnDebug")->Caption, "Debug") << "the record keeps its caption";
  // Like the caption, the enabled state changes on the system item alone. The record goes on
  // describing the item as it was made, so current state has to be read from the system item.
  toolbar->SetButtonEnabled("btndebug", false);
  EXPECT_FALSE(toolbar->GetToolbarItemMac("btnDebug")->Enabled());
  EXPECT_TRUE(toolbar->GetToolbarItemCross("btnDebug")->Enabled);
}

TEST_F(CrossToolbarTVXTest, PressesReportTheItemOnceAndUnknownOnesNothing) {
  toolbar->CreateToolbar(nullptr, "tb", true, false, 0, 0, true, PaneItems());
  std::vector<std::string> pressed;
  // A null item is logged under a substitute name, so an Action raised without an item shows up as
  // a failed comparison instead of a crash.
  toolbar->Events.Action = [&](const Item& item) { pressed.push_back(item ? item->Identifier : "<none>"); };
  toolbar->GetToolbarItemMac("btnSoftwareUpdate")->Click();
  // An identifier without a record must raise nothing at all, not an Action with a null item;
  // pressed therefore holds one entry, from the click.
  toolbar->ButtonPressed("nothing-here");
  EXPECT_EQ(pressed, std::vector<std::string>{"btnSoftwareUpdate"});
  EXPECT_TRUE(toolbar->IsCustomizable());
}

// A press on a style 3 item takes another route than Action: CreateMenuForItem fills the menu, the
// popup returns a choice, and DropDownMenuAction gets the item with the chosen entry.
TEST_F(CrossToolbarTVXTest, ADropDownButtonAsksForItsMenuAndNeverRaisesAction) {
  auto menuItem = MakeItem("btnMore", "More", 3);
  toolbar->CreateToolbar(nullptr, "tb", false, false, 0, 0, true, {menuItem});
  int actions = 0;
  toolbar->Events.Action = [&](const Item&) { ++actions; };
  // The menu arrives already created, so the handler adds entries to it directly.
  toolbar->Events.CreateMenuForItem = [](const Item&, fw::Ref<fw::MenuItem>& menu) {
    auto entry = fw::New<fw::MenuItem>();
    entry->SetValue("Entry");
    menu->AddMenu(entry);
  };
  std::string chosen;
  toolbar->Events.DropDownMenuAction = [&](const Item& item, const fw::Ref<fw::MenuItem>& m) {
    chosen = item->Identifier + ":" + m->Value();
  };
  // The responder plays the user and picks the first entry, so no real popup has to be answered.
  fw::SetPopupResponder([](const fw::Ref<fw::MenuItem>& menu) { return menu->Item(0); });
  toolbar->ButtonPressed("btnMore");
  EXPECT_EQ(chosen, "btnMore:Entry");
  // A null choice stands for a menu closed without picking. Neither handler may run then; chosen
  // is cleared first, or the earlier pick would hide a missing call.
  fw::SetPopupResponder([](const fw::Ref<fw::MenuItem>&) { return fw::Ref<fw::MenuItem>(); });
  chosen.clear();
  toolbar->ButtonPressed("btnMore");
  EXPECT_EQ(chosen, "");
  EXPECT_EQ(actions, 0);
}

TEST_F(CrossToolbarTVXTest, HighlightingPicksTheSelectedPicturesOrLogs) {
  toolbar->CreateToolbar(nullptr, "tb", false, false, 0, 0, true, PaneItems());
  toolbar->SetButtonHighlighted("btnSoftwareUpdate", true);
  int highlighted = 0;
  // The whole list is counted because highlighting is exclusive: exactly one record may carry the
  // flag.
  for (const auto& item : toolbar->Items()) highlighted += item->Highlighted ? 1 : 0;
  EXPECT_EQ(highlighted, 1);
  auto update = toolbar->GetToolbarItemCross("btnSoftwareUpdate");
  // The comparison is by pointer: the system item has to show the very picture held in the
  // record's SelectedIcon, while the others keep the one from Icon.
  EXPECT_EQ(toolbar->GetToolbarItemMac("btnSoftwareUpdate")->Image().get(), update->SelectedIcon->Pic.get());
  EXPECT_EQ(toolbar->GetToolbarItemMac("btnGeneral")->Image().get(),
            toolbar->GetToolbarItemCross("btnGeneral")->Icon->Pic.get());
  EXPECT_TRUE(log.empty());
  // A name that matches no item still clears the current highlight, and on a toolbar that has
  // items this is not logged.
  toolbar->SetButtonHighlighted("nobody", true);
  EXPECT_FALSE(update->Highlighted);
  EXPECT_TRUE(log.empty());

  // With an empty item list the same call is reported in the log, with the requested name at the
  // end of the text.
  auto empty = fw::New<TestToolbar>();
  window->AddControl(empty);
  empty->CreateToolbar(nullptr, "empty", false, false, 0, 0, true, {});
  empty->SetButtonHighlighted("btnGeneral", true);
  EXPECT_EQ(log, std::vector<std::string>{"Failed to SetButtonPushed with name: btnGeneral"});
}

TEST_F(CrossToolbarTVXTest, TheScalePicksThe2xPictures) {
  // Set before the build: right after it Scaling is already 2 and the system item shows its 2x
  // picture.
  toolbar->scale = 2;
  toolbar->CreateToolbar(nullptr, "tb", false, false, 0, 0, true, PaneItems());
  EXPECT_EQ(toolbar->Scaling, 2);
  auto general = toolbar->GetToolbarItemCross("btnGeneral");
  EXPECT_EQ(toolbar->GetToolbarItemMac("btnGeneral")->Image().get(), general->Icon->Pic2x.get());
  // A fractional scale such as 1.5 already takes the 2x picture; at 1.0 the normal one is used.
  EXPECT_EQ(NSToolbarTVX::CreateImageTVX(1.5, general).get(), general->Icon->Pic2x.get());
  EXPECT_EQ(NSToolbarTVX::CreateImageTVX(1.0, general).get(), general->Icon->Pic.get());
  // An item without an icon gives a null picture, so callers have to expect one for spaces.
  EXPECT_FALSE(NSToolbarTVX::CreateImageTVX(1.0, MakeItem("", "", 6)));
}

// The second build uses the same identifier and must replace, not append. Both the records and the
// system items are counted, since a leftover in either list would keep btnGeneral reachable.
TEST_F(CrossToolbarTVXTest, ASecondBuildReplacesTheItems) {
  toolbar->CreateToolbar(nullptr, "tb", false, false, 0, 0, true, PaneItems());
  toolbar->CreateToolbar(nullptr, "tb", false, false, 0, 0, true, {MakeItem("btnOnly", "Only", 0)});
  ASSERT_EQ(toolbar->Items().size(), 1u);
  EXPECT_FALSE(toolbar->GetToolbarItemCross("btnGeneral"));
  EXPECT_EQ(toolbar->SystemToolbar()->xItems.size(), 1u);
}

TEST_F(CrossToolbarTVXTest, ItemsDoNotKeepTheirToolbarAlive) {
  toolbar->CreateToolbar(nullptr, "tb", false, false, 0, 0, true, PaneItems());
  fw::Ref<NSToolbarItemTVX> kept = toolbar->GetToolbarItemMac("btnGeneral");
  // The item in kept lives until the end of the test, so this link can expire only if the item
  // does not own the toolbar it reports to.
  std::weak_ptr<ButtonInterfaceTVX> link = kept->ButtonInterface;
  EXPECT_FALSE(link.expired());
  window->Close();
  // The fixture's own references to window and toolbar both have to go, otherwise they would keep
  // the link alive and the check would say nothing about the item.
  window.Reset();
  toolbar.Reset();
  EXPECT_TRUE(link.expired());
  kept->Click();  // reports to nobody, harmlessly
}

// The customisation sheet, driven as the user would: its lists and buttons.
struct Sheet {
  // These pointers are borrowed from the dialog and are null when no sheet is visible. Once the
  // sheet has been closed they must not be used again; the test calls OpenSheet for a new set.
  QDialog* dialog = nullptr;
  QListWidget* available = nullptr;
  QListWidget* shown = nullptr;
  // Finds a button by its object name, not its label, and gives null for an unknown name.
  QPushButton* Button(const char* name) const { return dialog->findChild<QPushButton*>(name); }
  [[nodiscard]] static std::vector<std::string> Labels(QListWidget* list) {
    std::vector<std::string> labels;
    for (int i = 0; i < list->count(); ++i) labels.push_back(list->item(i)->text().toStdString());
    return labels;
  }
  // Makes the first row with this text current, which matters when a label such as Space occurs
  // more than once. A missing label is recorded as a failure but does not stop the test, and the
  // current row stays as it was.
  void Pick(QListWidget* list, const std::string& label) const {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().toStdString() == label) return list->setCurrentRow(i);
    ADD_FAILURE() << "no entry " << label;
  }
};

Sheet OpenSheet() {
  Sheet sheet;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The visibility check skips a sheet that has been closed but still exists as a widget.
    if (w->objectName() == "ToolbarCustomizationSheet" && w->isVisible()) sheet.dialog = qobject_cast<QDialog*>(w);
  }
  if (!sheet.dialog) return sheet;
  sheet.available = sheet.dialog->findChild<QListWidget*>("available");
  sheet.shown = sheet.dialog->findChild<QListWidget*>("shown");
  return sheet;
}

// The order here is also the default set that the sheet tests compare against.
std::vector<Item> DocumentItems() {
  return {MakeItem("", "", 6), MakeItem("btnOpen", "Open", 0), MakeItem("btnSave", "Save", 0),
          MakeItem("btnPrint", "Print", 0)};
}

TEST_F(CrossToolbarTVXTest, TheCustomisationSheetChoosesTheItemsAndTheToolbarKeepsThem) {
  // The kept configuration lives in the preferences, so they are loaded before the first build;
  // the window is shown so that the sheet has one to sit over.
  CorePreferences::Load();
  window->Show("", false);
  // The first flag makes the toolbar customisable, the second makes it keep its configuration; the
  // toolbar named unkept below differs in the second alone.
  toolbar->CreateToolbar(nullptr, "wndDocument_v1", true, true, 1, 1, true, DocumentItems());
  auto bar = toolbar->SystemToolbar();
  ASSERT_TRUE(toolbar->IsCustomizable());
  const std::string flex = fw::SystemToolbarItem::kFlexibleSpaceIdentifier;
  const std::string space = fw::SystemToolbarItem::kSpaceIdentifier;
  using Ids = std::vector<std::string>;
  // This holds only while the preferences carry no kept set for wndDocument_v1, because a kept set
  // would be shown instead.
  EXPECT_EQ(bar->ShownItemIdentifiers(), (Ids{flex, "btnOpen", "btnSave", "btnPrint"}));

  toolbar->ShowCustomizationSheet();
  Sheet sheet = OpenSheet();
  ASSERT_TRUE(sheet.dialog && sheet.available && sheet.shown);
  EXPECT_TRUE(bar->CustomizationPaletteIsRunning());
  EXPECT_EQ(sheet.dialog->parentWidget()->window(), window->NativeWidget()->window()) << "a sheet over its window";
  toolbar->ShowCustomizationSheet();  // one sheet per toolbar
  EXPECT_EQ(OpenSheet().dialog, sheet.dialog);
  EXPECT_EQ(Sheet::Labels(sheet.shown), (Ids{"Flexible Space", "Open", "Save", "Print"}));
  // Items already on the toolbar are not on offer, but the two kinds of space are, since they may
  // be used repeatedly.
  EXPECT_EQ(Sheet::Labels(sheet.available), (Ids{"Space", "Flexible Space"}));
  EXPECT_FALSE(sheet.Button("remove")->isEnabled()) << "nothing picked";

  // Remove, reorder and add; each change shows on the toolbar at once.
  sheet.Pick(sheet.shown, "Save");
  sheet.Button("remove")->click();
  // The toolbar is checked straight after the click: changes apply while the sheet is open and do
  // not wait for the done button.
  EXPECT_EQ(bar->ShownItemIdentifiers(), (Ids{flex, "btnOpen", "btnPrint"}));
  EXPECT_EQ(Sheet::Labels(sheet.available), (Ids{"Save", "Space", "Flexible Space"}));
  // With Save gone, Print is the last of three rows, so it can move up but not down.
  sheet.Pick(sheet.shown, "Print");
  EXPECT_FALSE(sheet.Button("down")->isEnabled()) << "the last item goes no lower";
  sheet.Button("up")->click();
  EXPECT_EQ(bar->ShownItemIdentifiers(), (Ids{flex, "btnPrint", "btnOpen"}));
  sheet.Pick(sheet.shown, "Flexible Space");
  EXPECT_FALSE(sheet.Button("up")->isEnabled()) << "the first item goes no higher";
  sheet.Pick(sheet.available, "Space");
  // A new item goes in after the row picked in the shown list. Flexible Space at row 0 is picked
  // there, so Space lands at row 1, before btnPrint.
  sheet.Button("add")->click();
  EXPECT_EQ(bar->ShownItemIdentifiers(), (Ids{flex, space, "btnPrint", "btnOpen"}));
  EXPECT_EQ(Sheet::Labels(sheet.available), (Ids{"Save", "Space", "Flexible Space"})) << "spaces stay on offer";
  // An item that is off the toolbar is only hidden: it comes back working.
  sheet.shown->setCurrentRow(-1);
  // With nothing picked in the shown list, add appends at the end. Without this step Save would be
  // inserted after the picked row and the expected order below would not hold.
  sheet.shown->clearSelection();
  sheet.Pick(sheet.available, "Save");
  sheet.Button("add")->click();
  EXPECT_EQ(bar->ShownItemIdentifiers(), (Ids{flex, space, "btnPrint", "btnOpen", "btnSave"}));
  std::vector<std::string> pressed;
  toolbar->Events.Action = [&](const Item& item) { pressed.push_back(item ? item->Identifier : "none"); };
  // Pressing Save after its removal and return shows that its system item is still connected to
  // the toolbar's handlers.
  toolbar->GetToolbarItemMac("btnSave")->Click();
  EXPECT_EQ(pressed, std::vector<std::string>{"btnSave"});

  if (const char* shot = std::getenv("VELTANE_TOOLBAR_SHEET_SHOT")) {
    // The condition is never met, so this just runs the event loop for the full time and lets the
    // sheet be painted before the screen is grabbed.
    fw::Application::RunUntil([] { return false; }, 500);
    QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
  }

  // Kept as the toolbar keeps its configuration: a toolbar of the same
  // identifier made later shows the chosen set.
  sheet.Button("done")->click();
  // The palette may still count as running right after the click, so events are processed until it
  // stops or the time runs out.
  fw::Application::RunUntil([&] { return !bar->CustomizationPaletteIsRunning(); }, 5000);
  EXPECT_FALSE(bar->CustomizationPaletteIsRunning());
  const Ids chosen{flex, space, "btnPrint", "btnOpen", "btnSave"};
  // The kept set is checked on a new toolbar in another window, so it can only have come from the
  // stored configuration, not from the first toolbar's state.
  auto again = fw::New<wndToolbarTest>();
  auto second = fw::New<TestToolbar>();
  again->AddControl(second);
  second->CreateToolbar(nullptr, "wndDocument_v1", true, true, 1, 1, true, DocumentItems());
  EXPECT_EQ(second->SystemToolbar()->ShownItemIdentifiers(), chosen);
  // One that does not keep its configuration starts from its default set.
  auto unkept = fw::New<TestToolbar>();
  again->AddControl(unkept);
  // The identifier is the same and a kept set exists by now, yet it is ignored because this
  // toolbar does not keep its configuration.
  unkept->CreateToolbar(nullptr, "wndDocument_v1", true, false, 1, 1, true, DocumentItems());
  EXPECT_EQ(unkept->SystemToolbar()->ShownItemIdentifiers(), (Ids{flex, "btnOpen", "btnSave", "btnPrint"}));

  // "Use Default Set" brings the toolbar's own set back, and keeps that too.
  toolbar->ShowCustomizationSheet();
  sheet = OpenSheet();
  ASSERT_TRUE(sheet.dialog);
  sheet.Button("defaults")->click();
  EXPECT_EQ(bar->ShownItemIdentifiers(), (Ids{flex, "btnOpen", "btnSave", "btnPrint"}));
  EXPECT_EQ(Sheet::Labels(sheet.shown), (Ids{"Flexible Space", "Open", "Save", "Print"}));
  sheet.Button("done")->click();
  // There is no wait after this click on done: the default set has to be stored by the time the
  // third toolbar is built. If it were not, the earlier chosen set would appear here.
  auto third = fw::New<TestToolbar>();
  again->AddControl(third);
  third->CreateToolbar(nullptr, "wndDocument_v1", true, true, 1, 1, true, DocumentItems());
  EXPECT_EQ(third->SystemToolbar()->ShownItemIdentifiers(), (Ids{flex, "btnOpen", "btnSave", "btnPrint"}));
  again->Close();
}


// A kept set is read from the preferences, which anyone may have edited: a
// value of another type, a known item twice, more spaces or text than any
// toolbar holds (10,000 stored spaces took 16 s to build, 100,000 never
// ended) give the default set and say so; a set the sheet could have made
// is shown as kept, without the names of items the toolbar no longer has.
TEST_F(CrossToolbarTVXTest, ADamagedOrHugeKeptSetGivesTheDefaultSet) {
  CorePreferences::Load();
  const std::string flex = fw::SystemToolbarItem::kFlexibleSpaceIdentifier;
  const std::string space = fw::SystemToolbarItem::kSpaceIdentifier;
  const std::string separator = fw::SystemToolbarItem::kSeparatorIdentifier;
  using Ids = std::vector<std::string>;
  const Ids defaults{flex, "btnOpen", "btnSave", "btnPrint"};
  // Builds text in the stored form, one identifier per line with a newline after each, the last
  // included.
  auto lines = [](const std::string& id, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += id + "\n";
    return text;
  };
  auto nested = fw::New<fw::Dictionary>();
  nested->Value(fw::Variant("btnOpen"), fw::Variant("btnSave"));
  // A case pairs the value stored under ItemIdentifiers with the identifiers the toolbar should
  // then show; a nil value means that the key is left out.
  struct Case {
    const char* what;
    fw::Variant value;
    Ids shown;
  };
  // Several cases sit right at a limit. A separator counts as a space, so kMaxKeptSpaces spaces
  // plus one separator is one too many, while the same number of spaces and a button is accepted.
  // Unknown names are normally dropped, as with a single btnGone, but 3000 lines of it make 24,000
  // characters and the text is refused for its length. Blank lines are skipped.
  const std::vector<Case> cases = {
      {"a dictionary", fw::Variant(nested), defaults},
      {"a number", fw::Variant(7), defaults},
      {"no value", fw::Variant(), defaults},
      {"ten thousand spaces", fw::Variant(lines(space, 10000)), defaults},
      {"a hundred thousand spaces", fw::Variant(lines(space, 100000)), defaults},
      {"one space too many", fw::Variant(lines(space, CrossToolbarTVX::kMaxKeptSpaces) + separator + "\nbtnOpen\n"),
       defaults},
      {"an item twice", fw::Variant("btnOpen\nbtnSave\nbtnOpen\n"), defaults},
      {"more text than a set takes", fw::Variant(lines("btnGone", 3000)), defaults},
      {"the sheet's own set", fw::Variant(flex + "\n" + space + "\nbtnPrint\nbtnOpen\n"),
       Ids{flex, space, "btnPrint", "btnOpen"}},
      {"spaces up to the bound", fw::Variant(lines(space, CrossToolbarTVX::kMaxKeptSpaces) + "btnSave\n"), [&] {
         // Built from the constant, so the expectation follows if the bound is changed.
         Ids ids(CrossToolbarTVX::kMaxKeptSpaces, space);
         ids.push_back("btnSave");
         return ids;
       }()},
      {"a name no longer known", fw::Variant("btnGone\nbtnSave\n\n"), Ids{"btnSave"}},
      {"an empty set", fw::Variant(""), Ids{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto saved = fw::New<fw::Dictionary>();
    // Without the key the dictionary exists but holds no set. That also counts as damaged: the
    // default set is shown and the log says so.
    if (!c.value.IsNil()) saved->Value(fw::Variant("ItemIdentifiers"), c.value);
    // The preferences key is the word ToolbarConfiguration, a space and the toolbar's identifier.
    // It is written before the build, which is when the set is read.
    CorePreferences::SetPrefsDictionaryValue("ToolbarConfiguration wndDocument_v1", saved);
    // Cleared for each case, or a message from an earlier one would count for this one too.
    log.clear();
    auto other = fw::New<wndToolbarTest>();
    auto bar = fw::New<TestToolbar>();
    other->AddControl(bar);
    // A stored value of the wrong type must not escape as an exception, since that would keep the
    // window's toolbar from being built.
    EXPECT_NO_THROW(bar->CreateToolbar(nullptr, "wndDocument_v1", true, true, 1, 1, true, DocumentItems()));
    ASSERT_TRUE(bar->SystemToolbar());
    EXPECT_EQ(bar->SystemToolbar()->ShownItemIdentifiers(), c.shown);
    // Both parts must stand in the same line: which toolbar was affected and what was done about
    // it.
    const bool told = std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.find("wndDocument_v1") != std::string::npos && line.find("default set") != std::string::npos;
    });
    // This checks both directions: a refused set must be logged and an accepted one must not. It
    // works because no accepted case here equals the default set; a new case that did would need
    // its own flag.
    EXPECT_EQ(told, c.shown == defaults) << "a damaged set is told in the log";
    other->Close();
  }
}

TEST_F(CrossToolbarTVXTest, ANonCustomisableToolbarOpensNoSheet) {
  // The window is shown so that a missing sheet can be due only to the toolbar not being
  // customisable, not to a hidden window.
  window->Show("", false);
  toolbar->CreateToolbar(nullptr, "wndPreferences_v1", false, false, 1, 1, true, PaneItems());
  toolbar->ShowCustomizationSheet();
  EXPECT_FALSE(toolbar->SystemToolbar()->CustomizationPaletteIsRunning());
  EXPECT_FALSE(OpenSheet().dialog);
}

TEST(CrossToolbarItemTVX, ConstructorsAndSharing) {
  CrossToolbarItemTVX plain;
  EXPECT_FALSE(plain.Enabled);
  EXPECT_EQ(plain.Style, 0);
  EXPECT_TRUE(plain.Identifier.empty());
  EXPECT_FALSE(plain.Icon);
  auto pair = Pair(8);
  // This constructor takes one picture pair and leaves SelectedIcon null; the next takes two. The
  // last argument is true here and Highlighted is still false, so the two are separate states.
  CrossToolbarItemTVX a("a", "A", fw::Variant(), pair, 2, true, true);
  CrossToolbarItemTVX b("b", "B", fw::Variant(), pair, pair, 0, true, false);
  EXPECT_FALSE(a.SelectedIcon);
  EXPECT_FALSE(a.Highlighted);
  EXPECT_FALSE(b.Highlighted);
  // Both items point to the same pair, so pictures are shared between items and not copied.
  EXPECT_EQ(a.Icon.get(), b.Icon.get());
}

TEST(RBToolbarTVX, ButtonsFromItemsAndPressesThroughTheInterface) {
  // Both kinds of call go into one list, the menu ones with a prefix, so a single comparison
  // checks kind, order and number.
  struct Receiver : ButtonInterfaceTVX {
    std::vector<std::string> got;
    void ButtonPressed(const std::string& id) override { got.push_back(id); }
    void DropDownMenuAction(const std::string& id, const fw::Ref<fw::MenuItem>&) override { got.push_back("menu " + id); }
  };
  // The test keeps the receiver alive to the end, so silence after Close cannot come from a
  // receiver that has already gone.
  auto receiver = std::make_shared<Receiver>();
  auto rb = fw::New<RBToolbarTVX>();
  rb->ButtonInterface = receiver;
  // The first argument is the scale: 1 takes the picture of width 4, and 2 in the next call takes
  // the one of width 8.
  rb->AddItemTVX(1, fw::New<CrossToolbarItemTVX>("t", "Save & Quit", fw::Variant(), Pair(4), 2, false, true));
  rb->AddItemTVX(2, fw::New<CrossToolbarItemTVX>("s", "", fw::Variant(), Pair(4), 1, true, true));
  ASSERT_EQ(rb->Buttons().size(), 2u);
  // A single ampersand in a button caption marks a shortcut key, so it is doubled to be shown as
  // itself.
  EXPECT_EQ(rb->Buttons()[0].Caption, "Save && Quit");
  EXPECT_TRUE(rb->Buttons()[0].Pressed);
  EXPECT_FALSE(rb->Buttons()[0].Enabled);
  EXPECT_EQ(rb->Buttons()[0].Icon->Width(), 4);
  // Item style 1 becomes button style 5. Its pressed argument was true as well, but unlike for
  // style 2 it does not reach the button.
  EXPECT_EQ(rb->Buttons()[1].ButtonStyle, 5);
  EXPECT_FALSE(rb->Buttons()[1].Pressed);
  EXPECT_EQ(rb->Buttons()[1].Icon->Width(), 8);
  rb->ButtonAction("t");
  rb->ButtonDropDownMenuAction("t", nullptr);
  // After Close the press is dropped, so the receiver ends with two entries, not three.
  rb->Close();
  rb->ButtonAction("t");
  EXPECT_EQ(receiver->got, (std::vector<std::string>{"t", "menu t"}));
}

}  // namespace
