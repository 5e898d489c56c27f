/*
 * Checks the message box at three levels: how a text is split into heading and explanation, how
 * the two labels, the button and the window are placed, and how the three kinds of window behave
 * when shown. The text and layout tests fill a box without showing it and put a measurer in place
 * of real font measuring, so that positions come out as exact numbers. The tests that show boxes
 * use a responder, which gets each window and its form and may press the button. Both hooks are
 * static, and the fixture clears them after each test.
 */
#include "ui/CoreBasicUI.h"

#include "ui/ExtensionRectControl.h"
#include "ui/ccMsgBox.h"
#include "ui/wndMsgBox.h"
#include "UiTestSupport.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using uitest::WaitFor;

// Measures a label as so many points per line, so that layouts are exact.
double LinesTimes(fw::Label& label, double perLine) {
  const std::string text = label.Value();
  // The count starts at one, so an empty text still measures one line: "" gives 16 at 16 points
  // per line, "a\nb" gives 32.
  double lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines * perLine;
}

// Tests install measurers and responders that refer to their own local variables, so the hooks
// must not outlast the test.
class MsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { uitest::InstallTestMenuBar(); }
  void TearDown() override {
    CoreBasicUI::SetMsgBoxResponder(nullptr);
    ExtensionRectControl::SetMeasurer(nullptr);
  }

  // Plain copies of what the tests compare, because the window they come from is gone when Layout
  // returns.
  struct Laid {
    bool headerVisible;
    std::string header;
    std::string description;
    int descriptionTop;
    int buttonTop;
    int windowHeight;
  };

  // Opens a modal window by raising its event instead of showing it, so no modal loop starts, then
  // fills the form as a real message would.
  static Laid Layout(const std::string& text, bool quoteFix = false) {
    auto window = fw::New<wndMsgBoxModal>();
    window->RaiseOpen();
    auto box = window->ctnMsgBox();
    CoreBasicUI::MsgBoxTVX_Setup(*box, text, quoteFix);
    return Laid{box->lblHeader()->Visible(), box->lblHeader()->Value(), box->lblDescription()->Value(),
                box->lblDescription()->Top(),  box->btnDismiss()->Top(), window->Height()};
  }
};

TEST_F(MsgBoxTest, TextIsCleanedAndSplitAtTheFirstEmptyLine) {
  ExtensionRectControl::SetMeasurer([](fw::Label& l) { return LinesTimes(l, 16); });
  struct Case {
    const char* name;
    // A string rather than a char pointer: the NUL row needs its length of 4, and a pointer would
    // end at "Ab".
    std::string text;
    // When set, each apostrophe becomes a double quote, so It's turns into It"s.
    bool quoteFix;
    bool headerVisible;
    // A text that is empty or starts with an empty line has no heading. The label is then hidden
    // and keeps the text it was built with, "lblHeader".
    std::string header;
    // Everything after the first empty line, later empty lines included: "One\n\nTwo\n\nThree"
    // leaves "Two\n\nThree". CR LF and CR count as line ends too, but a line holding a space does
    // not separate.
    std::string description;
  } cases[] = {
      {"one line", "Disk full.", false, true, "Disk full.", ""},
      {"heading and explanation", "Title\n\nDetail", false, true, "Title", "Detail"},
      {"three paragraphs", "One\n\nTwo\n\nThree", false, true, "One", "Two\n\nThree"},
      {"CR LF", "One\r\n\r\nTwo", false, true, "One", "Two"},
      {"CR", "One\r\rTwo", false, true, "One", "Two"},
      {"space line is no separator", "One\n \nTwo", false, true, "One\n \nTwo", ""},
      {"leading empty line", "\n\nOnly detail", false, false, "lblHeader", "Only detail"},
      {"trailing empty line", "Head\n\n", false, true, "Head", ""},
      {"empty", "", false, false, "lblHeader", ""},
      {"quote fix", "It's \"here\"", true, true, "It\"s \"here\"", ""},
      {"no quote fix", "It's", false, true, "It's", ""},
      {"NUL removed", std::string("Ab\0c", 4), false, true, "Abc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Laid laid = Layout(c.text, c.quoteFix);
    EXPECT_EQ(laid.headerVisible, c.headerVisible);
    EXPECT_EQ(laid.header, c.header);
    EXPECT_EQ(laid.description, c.description);
  }
}

TEST_F(MsgBoxTest, LayoutKeepsItsGapsAndMinimumHeight) {
  struct Case {
    const char* name;
    const char* text;
    double headerHeight;
    double descriptionHeight;
    // The heading starts at 15 and is followed by a gap of 8: 15 + 16 + 8 = 39. With the heading
    // hidden, the explanation itself starts at 15.
    int descriptionTop;
    // The button comes 12 below the explanation but no higher than 91. In the worked example 39 +
    // 42 + 12 = 93; with an explanation of 14 the sum is 65, so 91 holds.
    int buttonTop;
    // The window ends 40 below the button's top, 93 + 40 = 133, which makes 131 the smallest
    // height.
    int windowHeight;
  } cases[] = {
      {"worked example", "Head\n\nBody", 16, 42, 39, 93, 133},
      {"short texts keep the icon's room", "Head\n\nBody", 16, 14, 39, 91, 131},
      {"hidden heading", "\n\nBody", 17, 30, 15, 91, 131},
      {"long explanation grows the window", "Head\n\nBody", 17, 200, 40, 252, 292},
      {"tall heading moves everything", "Head\n\nBody", 60, 14, 83, 109, 149},
      {"fractions are cut", "Head\n\nBody", 15.9, 41.9, 38, 91, 131},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tells the labels apart by name to give each its own height. In the last row 15.9 and 41.9
    // count as 15 and 41: 15 + 15 + 8 = 38 and 38 + 41 + 12 = 91, where rounding up would move
    // both.
    ExtensionRectControl::SetMeasurer([&](fw::Label& l) {
      return l.Name() == "lblHeader" ? c.headerHeight : c.descriptionHeight;
    });
    const Laid laid = Layout(c.text);
    EXPECT_EQ(laid.descriptionTop, c.descriptionTop);
    EXPECT_EQ(laid.buttonTop, c.buttonTop);
    EXPECT_EQ(laid.windowHeight, c.windowHeight);
  }
}

TEST_F(MsgBoxTest, AFailedMeasurementStillGivesTheBoxAHeight) {
  ExtensionRectControl::SetMeasurer([](fw::Label&) -> double { throw std::runtime_error("no font"); });
  const Laid laid = Layout("Something went wrong\n\nThe file could not be read.");
  // A heading that cannot be measured is taken as 17 high, so the explanation still lands below it
  // and not on top of it.
  EXPECT_EQ(laid.descriptionTop, 15 + 17 + 8);
  // 131 is the button's lowest limit of 91 plus the 40 below it.
  EXPECT_GE(laid.windowHeight, 131);
}

TEST_F(MsgBoxTest, RealMeasuringWrapsLongTextAndTruncates) {
  auto window = fw::New<wndMsgBoxModal>();
  window->RaiseOpen();
  auto label = window->ctnMsgBox()->lblDescription();
  label->SetValue("Short");
  // No measurer is set here, so this is a real measurement; one line serves as the yardstick for
  // the taller texts.
  const int64_t one = ExtensionRectControl::GetBestHeightTVX(*label);
  EXPECT_GT(one, 0);
  // Built in place: GCC 12 warns, wrongly, on the bounds of the temporaries
  // that a chain of + makes of these.
  std::string longText(400, 'w');
  longText += ' ';
  longText.append(400, 'i');
  label->SetValue(longText);
  const int64_t wrapped = ExtensionRectControl::GetBestHeightTVX(*label);
  // The text has no line break, so only wrapping at the label's width can make it taller.
  EXPECT_GT(wrapped, one);
  label->SetValue("Line one\nLine two");
  EXPECT_GT(ExtensionRectControl::GetBestHeightTVX(*label), one);
}

// The labels draw on whole pixel rows: a measured height cut below the last
// row the letters reach (a heading's descenders) would hide that row.
TEST_F(MsgBoxTest, AMeasuredLabelShowsEveryRowItsTextInks) {
  auto window = fw::New<wndMsgBoxModal>();
  window->RaiseOpen();
  auto box = window->ctnMsgBox();
  for (const auto& label : {box->lblHeader(), box->lblDescription()}) {
    for (const char* text : {"Cannot check for updates as no update service is configured for this copy of Veltane.",
                             "Quickly jumping gypsy", "gyp\nqj\npy"}) {
      SCOPED_TRACE(label->Name() + ": " + text);
      label->SetValue(text);
      const int best = static_cast<int>(ExtensionRectControl::GetBestHeightTVX(*label));
      // Drawn with room to spare, the text's ink must lie within the best height.
      label->SetHeight(best + 20);
      const QImage drawn = label->NativeWidget()->grab().toImage();
      // Stays at -1 when nothing was drawn; the assertion after the loops stops a blank picture
      // from passing as a good fit.
      int lastInked = -1;
      // The bottom left pixel lies in the spare rows and serves as the background colour. Rows run
      // downwards, so the last one that differs anywhere wins.
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
          if (drawn.pixel(x, y) != drawn.pixel(0, drawn.height() - 1)) lastInked = y;
      ASSERT_GE(lastInked, 0);
      // Rows count from 0, so a label of height best shows rows 0 to best - 1.
      EXPECT_LT(lastInked, best);
    }
  }
}

TEST_F(MsgBoxTest, TheThreeWindowsDifferInKindAndCloseButtonOnly) {
  struct Case {
    fw::Ref<wndMsgBoxBase> window;
    int type;
    bool closeButton;
  } cases[] = {
      {fw::New<wndMsgBoxModal>(), fw::Window::kMovableModal, false},
      {fw::New<wndMsgBoxSheet>(), fw::Window::kSheet, false},
      {fw::New<wndMsgBox>(), fw::Window::kDocument, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const auto& w = c.window;
    EXPECT_FALSE(w->Visible());
    EXPECT_EQ(w->Width(), 475);
    // 106 is the height as built; the message's layout sets another one later, at least 131.
    EXPECT_EQ(w->Height(), 106);
    EXPECT_EQ(w->Title(), "");
    EXPECT_EQ(w->Type(), c.type);
    EXPECT_EQ(w->HasCloseButton(), c.closeButton);
    EXPECT_FALSE(w->HasMinimizeButton());
    EXPECT_FALSE(w->HasMaximizeButton());
    EXPECT_FALSE(w->Resizeable());
    auto box = w->ctnMsgBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Left(), 0);
    EXPECT_EQ(box->Top(), 0);
    EXPECT_EQ(box->Width(), 475);
    EXPECT_EQ(box->Height(), 106);
    // The Window menu flag is checked only after the open event has run.
    w->RaiseOpen();
    EXPECT_FALSE(w->IncludeInWindowMenu);
    // The form follows its window's height.
    w->SetHeightTVX(180);
    EXPECT_EQ(box->Height(), 180);
    EXPECT_EQ(box->Width(), 475);
    // The nine standard commands are bound.
    EXPECT_TRUE(w->HandleMenuCommand("ToolbarViewSmall"));
  }
}

TEST_F(MsgBoxTest, AModalBoxReturnsWhenItsButtonIsPressed) {
  std::vector<int> types;
  std::vector<std::string> headers;
  // Called while MsgBoxTVX is still waiting, with the window already visible. Without the press
  // the call would not come back.
  CoreBasicUI::SetMsgBoxResponder([&](WindowTVX& w, ccMsgBox& box) {
    types.push_back(w.Type());
    headers.push_back(box.lblHeader()->Value());
    EXPECT_TRUE(w.Visible());
    box.btnDismiss()->Push();
  });
  CoreBasicUI::MsgBoxTVX("Could not start.\n\nThe game's files are missing.");
  // A sheet without a parent is an ordinary modal box.
  CoreBasicUI::MsgBoxTVX("Second", {.sheet = true});
  EXPECT_EQ(types, std::vector<int>({fw::Window::kMovableModal, fw::Window::kMovableModal}));
  EXPECT_EQ(headers, std::vector<std::string>({"Could not start.", "Second"}));
}

TEST_F(MsgBoxTest, SheetsAndModelessBoxesReturnAtOnce) {
  auto parent = fw::New<WindowTVX>();
  parent->SetSize(600, 400);
  parent->Show("", true);
  // Weak references, so that the test itself does not keep the windows alive and can see them
  // being freed.
  std::vector<fw::WeakRef<wndMsgBoxBase>> seen;
  std::vector<int> types;
  // Notes the windows but presses nothing: three boxes stay open, which a modal call would not
  // allow.
  CoreBasicUI::SetMsgBoxResponder([&](WindowTVX& w, ccMsgBox&) {
    types.push_back(w.Type());
    seen.emplace_back(w.Self().As<wndMsgBoxBase>());
  });
  CoreBasicUI::MsgBoxTVX("Modeless sheet", {.modal = false, .sheet = true, .parent = parent});
  CoreBasicUI::MsgBoxTVX("Modeless window", {.modal = false});
  CoreBasicUI::MsgBoxTVX("Another", {.modal = false});
  // The calls return before the responder has seen every box, so the test has to wait for the
  // three reports.
  ASSERT_TRUE(WaitFor([&] { return types.size() == 3; }));
  EXPECT_EQ(types, std::vector<int>({fw::Window::kSheet, fw::Window::kDocument, fw::Window::kDocument}));
  // Every message gets a window of its own, never listed in the Window menu.
  CoreBasicUI::WindowMenuCreate();
  auto menu = uitest::Menu("WindowMenu");
  int listed = 0;
  // Entries for windows carry a tag; the menu's other items have a nil one and are not counted.
  for (int i = 0; i < menu->Count(); ++i) listed += menu->Item(i)->Tag().IsNil() ? 0 : 1;
  EXPECT_EQ(listed, 1);  // the parent only
  // Value gives a strong reference just for the press and nothing if the window has already gone.
  for (auto& weak : seen)
    if (auto w = weak.Value()) w->ctnMsgBox()->btnDismiss()->Push();
  // The strong references ended with each turn of the loop above, so once the closing is done
  // every weak one must turn nil.
  ASSERT_TRUE(WaitFor([&] {
    for (auto& weak : seen)
      if (!weak.IsNil()) return false;
    return true;
  }));
  parent->Close();
}

TEST_F(MsgBoxTest, AModalSheetReturnsWhenTheSheetCloses) {
  auto parent = fw::New<WindowTVX>();
  parent->SetSize(600, 400);
  parent->Show("", true);
  int answered = 0;
  CoreBasicUI::SetMsgBoxResponder([&](WindowTVX& w, ccMsgBox& box) {
    EXPECT_EQ(w.Type(), fw::Window::kSheet);
    ++answered;
    box.btnDismiss()->Push();
  });
  CoreBasicUI::MsgBoxTVX("Sheet", {.sheet = true, .parent = parent});
  // Read without waiting: a modal sheet's call returns only after the responder has pressed the
  // button.
  EXPECT_EQ(answered, 1);
  parent->Close();
}

TEST_F(MsgBoxTest, AFormOutsideAProgramWindowReportsNoWindow) {
  // A form made on its own has no window and must say so instead of failing.
  auto form = fw::New<ccMsgBox>();
  EXPECT_TRUE(form->TrueWindow().IsNil());
  {
    auto window = fw::New<wndMsgBox>();
    auto held = window->ctnMsgBox();
    EXPECT_EQ(held->TrueWindow().get(), window.get());
    // Lets go of the first form and keeps the window's own one beyond the block. Once the window
    // is freed, the form must report nil and not a stale pointer.
    form = held;
  }
  EXPECT_TRUE(form->TrueWindow().IsNil());
}

}  // namespace
