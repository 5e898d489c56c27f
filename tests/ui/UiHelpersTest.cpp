/*
 * Checks the helpers the windows are built on: placeholder texts, control paths and class names,
 * height warnings, activation events, gradients and scaled pictures, menu items, saved window
 * state and resizing by locks. Tests build small trees of real framework objects in memory and
 * compare results, event logs or single pixels with worked-out values. The debug sink, the label
 * measurer, the cached debug flag, the current menu bar and the preferences store are shared by
 * the whole process. Tests that set the sink, the measurer or the flag put them back, and the
 * saved-state fixture prepares and clears its own key.
 */
#include "ui/ContainerTVX.h"
#include "ui/CoreBasicUI.h"
#include "ui/ExtensionGraphics.h"
#include "ui/ExtensionMenu.h"
#include "ui/ExtensionRectControl.h"
#include "ui/GlobalLocalization.h"
#include "ui/PictureTVX.h"
#include "ui/UndoResettableTVX.h"
#include "ui/WindowTVX.h"
#include "UiTestSupport.h"

#include "framework/system/Keyboard.h"
#include "framework/controls/Label.h"
#include "framework/graphics/PictureResolution.h"
#include "framework/controls/PushButton.h"
#include "framework/base/System.h"

#include "core/CorePreferences.h"
#include "core/GlobalMethods.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using fw::Color;

// ------------------------------------------------------------ localisation

TEST(LocalizeTVX, FillsPlaceholdersPassByPass) {
  // Each row is one rule of the filling: value 0 is put in for ^0 throughout the text, then value
  // 1 for ^1, and so on. The order is visible in the results. From "^0" with {"^1", "one"} the
  // first pass makes "^1" and the second makes "one". From "^1" with {"zero", "^0"} the pass for
  // ^0 is already over when "^0" appears, so it stays. "^10" is read as ^1 followed by a plain 0,
  // hence "b0".
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> values;
    std::string expected;
  } cases[] = {
      {"no values", "^0 and ^1", {}, "^0 and ^1"},
      {"missing value stays", "^0 ^1 ^2", {"a", "b"}, "a b ^2"},
      {"unused values ignored", "^0", {"a", "b", "c"}, "a"},
      {"every occurrence", "^0-^0-^0", {"x"}, "x-x-x"},
      {"empty value removes", "a^0b", {""}, "ab"},
      {"later placeholder in a value is filled", "^0", {"^1", "one"}, "one"},
      {"earlier placeholder in a value stays", "^1", {"zero", "^0"}, "^0"},
      {"two digits never get their own value", "^10", {"a", "b"}, "b0"},
      {"two digits with one value stay", "^10", {"a"}, "^10"},
      {"caret without digit untouched", "^x ^ ^0", {"v"}, "^x ^ v"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlobalLocalization::LocalizeTVX(c.text, c.values), c.expected) << c.name;
  }
  // The values can also be passed as separate arguments; with none given the placeholders stay as
  // they are.
  EXPECT_EQ(GlobalLocalization::LocalizeTVX("^0 of ^1", "3", "7"), "3 of 7");
  EXPECT_EQ(GlobalLocalization::LocalizeTVX("^0"), "^0");
}

// ------------------------------------------------------------ control lookup

class NamedForm final : public fw::ContainerControl {};
// Registered below under its own name, so that a class from outside the framework can be looked up
// by text as well.
class HelpButtonTVX : public fw::Control {};
class BigHelpButton final : public HelpButtonTVX {};

TEST(ExtensionRectControl, ClassNamesMatchTheClassAndItsBases) {
  // Ties the text to the C++ type, and has to come before the lookups that use this name. The
  // framework's own names, such as PushButton and RectControl, match here without a registration
  // in this test.
  ExtensionRectControl::RegisterClass<HelpButtonTVX>("HelpButtonTVX");
  auto button = fw::New<fw::PushButton>();
  EXPECT_TRUE(ExtensionRectControl::ControlClassMatchesTVX(button, "PushButton"));
  EXPECT_TRUE(ExtensionRectControl::ControlClassMatchesTVX(button, "RectControl"));
  EXPECT_TRUE(ExtensionRectControl::ControlClassMatchesTVX(button, "Control"));
  EXPECT_FALSE(ExtensionRectControl::ControlClassMatchesTVX(button, "Label"));
  // An unknown class name is an ordinary "no match" and raises nothing.
  EXPECT_FALSE(ExtensionRectControl::ControlClassMatchesTVX(button, "NoSuchClass"));
  auto big = fw::New<BigHelpButton>();
  EXPECT_TRUE(ExtensionRectControl::ControlClassMatchesTVX(big, "HelpButtonTVX"));
  auto plainHelp = fw::New<HelpButtonTVX>();
  // A subclass's name never matches its base.
  EXPECT_FALSE(ExtensionRectControl::ControlClassMatchesTVX(plainHelp, "BigHelpButton"));
}

// The first part of the expected paths and log lines is this class's name, so renaming the class
// means changing those texts too.
class wndPathTest final : public WindowTVX {};

TEST(ExtensionRectControl, PathsNameWindowClassContainersAndControl) {
  auto window = fw::New<wndPathTest>();
  auto outer = fw::New<NamedForm>();
  outer->SetName("grpOuter");
  window->AddControl(outer);
  auto inner = fw::New<NamedForm>();
  inner->SetName("grpInner");
  outer->AddControl(inner);
  auto button = fw::New<fw::PushButton>();
  button->SetName("btnGo");
  inner->AddControl(button);
  auto direct = fw::New<fw::PushButton>();
  direct->SetName("btnDirect");
  window->AddControl(direct);
  // The window contributes its class name, while containers and the control contribute the Name
  // they were given. The container's class, NamedForm, does not show up.
  EXPECT_EQ(ExtensionRectControl::PathToControlTVX(button), "wndPathTest.grpOuter.grpInner.btnGo");
  EXPECT_EQ(ExtensionRectControl::PathToControlTVX(direct), "wndPathTest.btnDirect");

  // Enabled only when every enclosing container is.
  EXPECT_TRUE(CoreBasicUI::ParentsEnabledTVX(button));
  // The button itself stays enabled; its disabled holder alone turns the answer to false. The
  // direct button does not sit in that holder and is not affected.
  inner->SetEnabled(false);
  EXPECT_FALSE(CoreBasicUI::ParentsEnabledTVX(button));
  EXPECT_TRUE(CoreBasicUI::ParentsEnabledTVX(direct));
  // The control's own state counts as well: here the window is still enabled and only the button
  // is off.
  direct->SetEnabled(false);
  EXPECT_FALSE(CoreBasicUI::ParentsEnabledTVX(direct));

  // Containers are found one level at a time.
  auto top = CoreBasicUI::FindContainers(fw::Ref<fw::Window>(window));
  // The window also holds btnDirect, which is no container, and grpInner sits one level deeper, so
  // a single entry is left.
  ASSERT_EQ(top.size(), 1U);
  EXPECT_EQ(top[0].get(), outer.get());
  auto nested = CoreBasicUI::FindContainers(fw::Ref<fw::ContainerControl>(outer));
  ASSERT_EQ(nested.size(), 1U);
  EXPECT_EQ(nested[0].get(), inner.get());
  EXPECT_TRUE(CoreBasicUI::FindContainers(fw::Ref<fw::ContainerControl>(inner)).empty());
}

// ------------------------------------------------------------ control checks

TEST(ControlChecks, MismatchedHeightsAreLoggedOnlyWhileDebugging) {
  std::vector<std::string> log;
  // The sink writes into this test's local vector by reference. It has to be taken away before the
  // vector goes out of scope, or a later debug message would write into freed memory.
  fw::System::SetDebugLogSink([&](std::string_view l) { log.emplace_back(l); });
  ExtensionRectControl::RegisterClass<HelpButtonTVX>("HelpButtonTVX");
  auto window = fw::New<wndPathTest>();
  auto small = fw::New<fw::PushButton>();
  small->SetName("btnSmall");
  small->SetFontName("SmallSystem");
  small->SetBounds(0, 0, 80, 20);
  window->AddControl(small);
  auto plain = fw::New<fw::PushButton>();
  plain->SetName("btnPlain");
  // A button 33 high gives no message in the run with debugging on, unlike the two that are off by
  // one or two units.
  plain->SetBounds(0, 0, 80, 33);
  window->AddControl(plain);
  auto help = fw::New<HelpButtonTVX>();
  help->SetName("btnHelp");
  help->SetBounds(0, 0, 30, 22);
  window->AddControl(help);
  auto label = fw::New<fw::Label>();
  label->SetName("lblNote");
  label->SetValue("Note");
  label->SetBounds(0, 0, 200, 34);
  window->AddControl(label);

  // The flag is set directly so that the result does not depend on how the tests were built or
  // started. The same controls are walked twice, first with it off and then with it on.
  GlobalMethods::CachedDebugMode = false;
  for (int i = 0; i < window->ControlCount(); ++i) WindowTVX::DebugCheckControlHeightsMacTVX(window->ControlAt(i));
  EXPECT_TRUE(log.empty());

  GlobalMethods::CachedDebugMode = true;
  // A fixed measure of 16 makes the label's expected height independent of the fonts on the
  // machine.
  ExtensionRectControl::SetMeasurer([](fw::Label&) { return 16.0; });
  for (int i = 0; i < window->ControlCount(); ++i) WindowTVX::DebugCheckControlHeightsMacTVX(window->ControlAt(i));
  // Messages come in the order the controls were added. The small system font asks for 19, so 20
  // is reported; the help button asks for 24. The label is 34 high against a measured 16 and is
  // still left out.
  const std::vector<std::string> expected = {
      "Invalid Control Height (is: 20; should be: 19) on wndPathTest.btnSmall",
      "Invalid Control Height (is: 22; should be: 24) on wndPathTest.btnHelp",
  };
  EXPECT_EQ(log, expected);
  // A label 35 high is compared with its measured height.
  log.clear();
  // One unit more than before is enough for a message: 34 was passed over, 35 is reported with the
  // measured 16. A label's message also ends with its text.
  label->SetHeight(35);
  WindowTVX::DebugCheckControlHeightsMacTVX(label);
  EXPECT_EQ(log, std::vector<std::string>(
                     {"Invalid Control Height (is: 35; should be: 16) on wndPathTest.lblNote; Contents: Note"}));
  GlobalMethods::CachedDebugMode = false;
  // Both hooks and the debug flag outlive this test, so they are put back for the tests that run
  // after it.
  ExtensionRectControl::SetMeasurer(nullptr);
  fw::System::SetDebugLogSink(nullptr);
}

// ------------------------------------------------------------ containers

class UndoField final : public fw::Control, public UndoResettableTVX {
 public:
  // Counted rather than flagged, so that a field reached twice by one reset would be noticed.
  int resets = 0;
  void ResetUndoHistory() override { ++resets; }
};

// Each handler notes isActive at the moment it runs. The log therefore shows both the order of the
// events and whether the flag was changed before or after its event.
class RecordingForm final : public ContainerTVX {
 public:
  std::vector<std::string> log;
  RecordingForm() {
    Events.Open = [this] { log.push_back(isActive ? "Open:active" : "Open:inactive"); };
    Events.Activate = [this] { log.push_back(isActive ? "Activate:active" : "Activate:inactive"); };
    Events.Deactivate = [this] { log.push_back(isActive ? "Deactivate:active" : "Deactivate:inactive"); };
  }
};

TEST(ContainerTVX, OpenCountsAsActiveAndActivationFollowsTheWindow) {
  auto form = fw::New<RecordingForm>();
  // Opening raises Open while the form still counts as inactive, then sets the flag and raises
  // Activate. An Open handler must not rely on isActive.
  form->RaiseOpen();
  EXPECT_EQ(form->log, std::vector<std::string>({"Open:inactive", "Activate:active"}));
  EXPECT_TRUE(form->isActive);
  form->log.clear();
  // The flag is cleared before the Deactivate handler runs, just as it is set before Activate.
  // Handlers of both see the new state.
  form->RaiseDeactivate();
  EXPECT_FALSE(form->isActive);
  form->RaiseActivate();
  EXPECT_EQ(form->log, std::vector<std::string>({"Deactivate:inactive", "Activate:active"}));
  auto quiet = fw::New<RecordingForm>();
  // This call sets the flag without raising Open or Activate, which the empty log proves.
  quiet->PerformActivation();
  EXPECT_TRUE(quiet->isActive);
  EXPECT_TRUE(quiet->log.empty());
}

TEST(ContainerTVX, UndoResetReachesEveryUndoField) {
  auto form = fw::New<RecordingForm>();
  auto a = fw::New<UndoField>();
  auto b = fw::New<UndoField>();
  form->AddControl(a);
  // A control that has no undo history stands between the two fields; the walk has to pass over it
  // and go on to the second.
  form->AddControl(fw::New<fw::PushButton>());
  form->AddControl(b);
  form->ResetUndo();
  EXPECT_EQ(a->resets, 1);
  EXPECT_EQ(b->resets, 1);
  // Windows have a ResetUndo of their own, checked here with a field placed directly in the
  // window.
  auto window = fw::New<WindowTVX>();
  auto c = fw::New<UndoField>();
  window->AddControl(c);
  window->ResetUndo();
  EXPECT_EQ(c->resets, 1);
  // The window's file is the one last given.
  EXPECT_TRUE(window->GetWindowFileTVX().IsNil());
}

// ------------------------------------------------------------ graphics

fw::Ref<fw::Picture> Canvas(int w, int h) {
  // The black ground marks pixels that were not drawn, so a test can tell where a painted area
  // ends.
  auto p = fw::New<fw::Picture>(w, h, 32);
  p->Graphics()->SetForeColor(Color::RGB(0, 0, 0));
  p->Graphics()->FillRectangle(0, 0, w, h);
  return p;
}

TEST(ExtensionGraphics, InterpolationTruncatesAndKeepsHueUnwrapped) {
  // Halfway the exact values are 127.5, 5 and 1.5; the fractions are cut off, giving 127, 5 and 1.
  const Color mid = ExtensionGraphics::InterpolateRGB(Color::RGB(0, 0, 0), Color::RGB(255, 10, 3), 1, 2);
  EXPECT_EQ(mid.Red(), 127);
  EXPECT_EQ(mid.Green(), 5);
  EXPECT_EQ(mid.Blue(), 1);
  // From hue 0.9 to hue 0.1 the middle is hue 0.5 (cyan), not red.
  const Color a = Color::HSV(0.9, 1, 1);
  const Color b = Color::HSV(0.1, 1, 1);
  // The hue is taken as a plain number: 0.9 + (0.1 - 0.9) * 1/2 = 0.5. The limits of 10 and 245
  // leave room for rounding in the colour conversion.
  const Color m = ExtensionGraphics::InterpolateHSV(a, b, 1, 2);
  EXPECT_LT(m.Red(), 10);
  EXPECT_GT(m.Green(), 245);
  EXPECT_GT(m.Blue(), 245);
}

TEST(ExtensionGraphics, GradientsDrawTheirLinesOnPixels) {
  const Color start = Color::RGB(0, 0, 200);
  const Color end = Color::RGB(180, 90, 0);
  {
    // First generation: height + 1 lines, the last exactly the end colour.
    auto p = Canvas(20, 16);
    // With a height of 9 the rows 0 to 9 are painted and row 10 stays black. Row 4 stands at 4/9
    // of the way, so its red is 180 * 4/9 = 80 and its green 90 * 4/9 = 40. It is read in column
    // 19 because a width of -1 reaches to the right edge.
    ExtensionGraphics::PaintGradientTVX(*p->Graphics(), 0, 9, 0, start, end, 0, -1, false);
    EXPECT_EQ(p->Pixel(5, 0), start);
    EXPECT_EQ(p->Pixel(5, 9), end);
    EXPECT_EQ(p->Pixel(5, 10), Color::RGB(0, 0, 0));
    EXPECT_EQ(p->Pixel(19, 4), ExtensionGraphics::InterpolateRGB(start, end, 4, 9));
  }
  {
    // Second generation: exactly height lines; the last stands at 9/10.
    auto p = Canvas(20, 16);
    // With a height of 10 the rows 0 to 9 are painted, and the last is at 9/10: (162, 81, 20)
    // instead of (180, 90, 0). The two gradient methods cannot be exchanged without moving the
    // height by one.
    ExtensionGraphics::PaintGradientNewTVX(*p->Graphics(), false, 0, 0, -1, 10, start, end, 0, false);
    EXPECT_EQ(p->Pixel(5, 0), start);
    EXPECT_EQ(p->Pixel(5, 9), ExtensionGraphics::InterpolateRGB(start, end, 9, 10));
    EXPECT_NE(p->Pixel(5, 9), end);
    EXPECT_EQ(p->Pixel(5, 10), Color::RGB(0, 0, 0));
  }
  {
    // Glass: 23 rows split 11 over 12.
    auto p = Canvas(10, 30);
    const Color us = Color::RGB(200, 0, 0);
    const Color ls = Color::RGB(0, 200, 0);
    // Half of 23 is cut down to 11, so the upper part takes rows 0 to 10 and the lower part rows
    // 11 to 22. Each part begins with its own start colour, and row 23 is untouched.
    ExtensionGraphics::PaintGlassTVX(*p->Graphics(), 0, 0, -1, 23, us, Color::RGB(100, 0, 0), ls,
                                     Color::RGB(0, 100, 0), true);
    EXPECT_EQ(p->Pixel(3, 0), us);
    EXPECT_EQ(p->Pixel(3, 11), ls);
    EXPECT_NE(p->Pixel(3, 22), Color::RGB(0, 0, 0));
    EXPECT_EQ(p->Pixel(3, 23), Color::RGB(0, 0, 0));
  }
  {
    // Vertical bands change from left to right.
    auto p = Canvas(12, 10);
    // A width of 10 fills columns 0 to 10, eleven in all, and the last has the exact end colour.
    // The horizontal lines above stop one step short of it.
    ExtensionGraphics::PaintGradientNewTVX(*p->Graphics(), true, 0, 0, 10, 9, Color::RGB(255, 0, 0),
                                           Color::RGB(0, 0, 255), 0, false);
    EXPECT_EQ(p->Pixel(0, 5), Color::RGB(255, 0, 0));
    EXPECT_EQ(p->Pixel(10, 5), Color::RGB(0, 0, 255));
    EXPECT_EQ(p->Pixel(11, 5), Color::RGB(0, 0, 0));
  }
}

TEST(ExtensionGraphics, DisabledPicturesKeepAQuarterOfTheirOpacity) {
  auto source = fw::New<fw::Picture>(4, 4, 32);
  source->Graphics()->SetForeColor(Color::RGB(200, 30, 40));
  source->Graphics()->FillRectangle(0, 0, 4, 4);
  // A resolution other than 72 shows that the disabled copy takes it over from its source.
  fw::PictureResolution::Set(*source, 144, 144);
  auto disabled = ExtensionGraphics::MakeDisabledTVX(source);
  EXPECT_EQ(disabled->Width(), 4);
  EXPECT_EQ(disabled->Height(), 4);
  EXPECT_DOUBLE_EQ(fw::PictureResolution::Horizontal(*disabled), 144);
  // Drawn over black, a quarter of the colour shows.
  auto ground = Canvas(4, 4);
  ground->Graphics()->DrawPicture(disabled, 0, 0);
  // A quarter of 200 is 50 and a quarter of 30 is 7.5. The tolerance of 3 covers rounding in the
  // mask and in the drawing.
  const Color c = ground->Pixel(1, 1);
  EXPECT_NEAR(c.Red(), 50, 3);
  EXPECT_NEAR(c.Green(), 8, 3);
  // The source is unchanged.
  EXPECT_FALSE(source->HasMask());
  EXPECT_EQ(source->Pixel(1, 1), Color::RGB(200, 30, 40));
  EXPECT_THROW((void)ExtensionGraphics::MakeDisabledTVX(nullptr), fw::NilObjectException);
}

TEST(ExtensionGraphics, ScalingFitsTheBoxByTable) {
  // One factor serves both sides: 100x50 in a 50x50 box is halved to 50x25. For 300x1 in 10x10 the
  // height would be 1/30 and is held at 1. A picture smaller than the box comes back as the same
  // object when enlarging is off, but an exact fit comes back as a new one. A caller that draws
  // into the result may therefore be drawing into its source.
  struct Case {
    int w, h, boxW, boxH;
    bool enlarge;
    int outW, outH;
    bool same;
  } cases[] = {
      {100, 50, 50, 50, false, 50, 25, false}, {10, 10, 40, 40, false, 10, 10, true},
      {10, 10, 40, 40, true, 40, 40, false},   {300, 1, 10, 10, false, 10, 1, false},
      {16, 16, 16, 16, false, 16, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto src = fw::New<fw::Picture>(c.w, c.h, 32);
    auto out = ExtensionGraphics::ScaleTVX(src, c.boxW, c.boxH, c.enlarge);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Width(), c.outW);
    EXPECT_EQ(out->Height(), c.outH);
    EXPECT_EQ(out.get() == src.get(), c.same);
  }
  EXPECT_TRUE(ExtensionGraphics::ScaleTVX(nullptr, 10, 10, false).IsNil());
}

TEST(ExtensionGraphics, CopiesKeepPixelsAndMasksAtSeventyTwo) {
  auto src = fw::New<fw::Picture>(3, 2, 32);
  src->SetPixel(2, 1, Color::RGB(9, 8, 7));
  src->Mask()->SetPixel(0, 0, Color::RGB(255, 255, 255));
  // Set away from 72 so that the copies' 72 cannot simply be carried over from the source.
  fw::PictureResolution::Set(*src, 144, 144);
  for (auto copy : {ExtensionGraphics::CloneTVX(src), ExtensionGraphics::MakeLegacyPictureTVX(src)}) {
    EXPECT_NE(copy.get(), src.get());
    EXPECT_EQ(copy->Pixel(2, 1), Color::RGB(9, 8, 7));
    ASSERT_TRUE(copy->HasMask());
    EXPECT_EQ(copy->Mask()->Pixel(0, 0).Red(), 255);
    EXPECT_DOUBLE_EQ(fw::PictureResolution::Horizontal(*copy), 72);
  }
  // Making the copies also leaves the source at 72, although it was set to 144 above. Code that
  // still needs the old resolution has to keep it beforehand.
  EXPECT_DOUBLE_EQ(fw::PictureResolution::Vertical(*src), 72);
}

TEST(ExtensionGraphics, DualResolutionPicturesDrawAtTheScaleFactor) {
  auto one = fw::New<fw::Picture>(2, 2, 32);
  one->Graphics()->SetForeColor(Color::RGB(255, 0, 0));
  one->Graphics()->FillRectangle(0, 0, 2, 2);
  auto two = fw::New<fw::Picture>(4, 4, 32);
  two->Graphics()->SetForeColor(Color::RGB(0, 255, 0));
  two->Graphics()->FillRectangle(0, 0, 4, 4);
  // The two pictures differ in colour, so a single pixel tells which of them was drawn.
  auto pic = fw::New<PictureTVX>(one, two);
  auto at1 = Canvas(6, 6);
  // Two pixels from (1, 1) cover 1 and 2 in each direction; (3, 3) is the first one outside. The
  // 4x4 picture must cover the same area at factor 2.
  ExtensionGraphics::DrawPictureTVX(*at1->Graphics(), pic, 1, 1, 1);
  EXPECT_EQ(at1->Pixel(2, 2), Color::RGB(255, 0, 0));
  EXPECT_EQ(at1->Pixel(3, 3), Color::RGB(0, 0, 0));
  auto at2 = Canvas(6, 6);
  // The 2x picture at half its pixel size.
  ExtensionGraphics::DrawPictureTVX(*at2->Graphics(), pic, 1, 1, 2);
  EXPECT_EQ(at2->Pixel(2, 2), Color::RGB(0, 255, 0));
  EXPECT_EQ(at2->Pixel(3, 3), Color::RGB(0, 0, 0));
  // A nil picture draws nothing and raises nothing, whereas the next case, a picture without its
  // 2x half, raises an exception at factor 2.
  ExtensionGraphics::DrawPictureTVX(*at2->Graphics(), nullptr, 0, 0, 1);
  auto half = fw::New<PictureTVX>();
  half->Pic = one;
  EXPECT_THROW(ExtensionGraphics::DrawPictureTVX(*at2->Graphics(), half, 0, 0, 2), fw::NilObjectException);
}

// ------------------------------------------------------------ menus

TEST(ExtensionMenu, ItemsSeparatorsAndSharpIcons) {
  auto menu = fw::New<fw::MenuItem>();
  ExtensionMenu::AppendTVX(menu, "First", fw::Variant(7), true);
  ExtensionMenu::AddSeparatorTVX(menu);
  auto icon = fw::New<PictureTVX>(fw::New<fw::Picture>(16, 16, 32), fw::New<fw::Picture>(32, 32, 32));
  // The items are checked by position afterwards, so the order of these calls matters: the
  // separator takes index 1 in the menu.
  ExtensionMenu::AppendTVX(menu, "Second", fw::Variant("t"), false, icon, true, "itmSecond", false, 3);
  ASSERT_EQ(menu->Count(), 3);
  auto first = menu->Item(0);
  EXPECT_EQ(first->Value(), "First");
  EXPECT_EQ(first->Tag().Int64Value(), 7);
  EXPECT_TRUE(first->Enabled());
  EXPECT_TRUE(first->AutoEnabled());
  // With no index passed the item keeps -1; the second item shows a given index of 3.
  EXPECT_EQ(first->Index(), -1);
  auto sep = menu->Item(1);
  EXPECT_TRUE(sep->IsSeparator());
  EXPECT_FALSE(sep->Enabled());
  EXPECT_FALSE(sep->AutoEnabled());
  auto second = menu->Item(2);
  EXPECT_EQ(second->Name(), "itmSecond");
  EXPECT_EQ(second->Index(), 3);
  EXPECT_TRUE(second->HasCheckMark());
  EXPECT_FALSE(second->AutoEnabled());
  ASSERT_TRUE(second->Icon());
  // The item gets a copy of the 2x picture, so setting its resolution does not touch the shared
  // one. 32 pixels at 144 per inch take up the space of 16 at 72, which keeps the icon at menu
  // size and sharp.
  EXPECT_NE(second->Icon().get(), icon->Pic2x.get());
  EXPECT_EQ(second->Icon()->Width(), 32);
  EXPECT_DOUBLE_EQ(fw::PictureResolution::Horizontal(*second->Icon()), 144);
  ExtensionMenu::IconTVX(second, nullptr);
  EXPECT_TRUE(second->Icon().IsNil());
  EXPECT_THROW(ExtensionMenu::AddSeparatorTVX(nullptr), fw::NilObjectException);
}

TEST(MenuModel, LookupFindsItemsAnywhereAndRemovalIsSeen) {
  auto bar = uitest::InstallTestMenuBar();
  EXPECT_EQ(bar->Lookup("ToolbarViewSmall")->Value(), "Small");
  // Child looks at direct entries alone, while Lookup searches the whole tree. The chain in the
  // next check reaches the submenu one level at a time and counts four commands and a separator.
  EXPECT_TRUE(bar->Child("ToolbarViewSmall").IsNil());
  EXPECT_EQ(bar->Child("ViewMenu")->Child("ViewToolbarView")->Count(), 5);
  // The bar can remove an item that sits in a submenu, and a later Lookup no longer finds it.
  EXPECT_TRUE(bar->Remove(bar->Lookup("ToolbarViewSmall")));
  EXPECT_TRUE(bar->Lookup("ToolbarViewSmall").IsNil());
  EXPECT_THROW((void)bar->Item(99), fw::OutOfBoundsException);
  // The enabling pass switches off items that no handler enables.
  auto plain = fw::New<fw::Window>();
  // Switched on first, so that the pass has something to switch off. FileClose does not enable
  // itself and this plain window has no handler for it; FileMenu enables itself and stays on.
  bar->Lookup("FileClose")->SetEnabled(true);
  bar->Lookup("WindowDivider1")->SetEnabled(true);
  fw::MenuCommands::EnableMenuItems(plain.get());
  EXPECT_FALSE(bar->Lookup("FileClose")->Enabled());
  EXPECT_TRUE(bar->Lookup("FileMenu")->Enabled());
}

// ------------------------------------------------------------ saved state

class SavedStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CorePreferences::SetBundleIdentifier("com.example.ui-window-state");
    // The store is static and survives from test to test. Flag and defaults are cleared and the
    // identifier is set before Load, so that each test loads afresh under the test's own
    // identifier.
    CorePreferences::HasInitialized = false;
    CorePreferences::dPreferenceDefaults = nullptr;
    CorePreferences::SetApplicationHooks({});
    CorePreferences::Load();
  }
  // Removes the saved entry again; the test of a full-screen save with nothing stored depends on
  // an empty start.
  void TearDown() override { CorePreferences::SetPrefsDictionaryValue(kKey, nullptr); }
  static constexpr const char* kKey = "WindowPreferences";
};

TEST_F(SavedStateTest, ReadingNothingGivesTheDefaults) {
  const WindowPrefs p = CoreBasicUI::GetPrefsWindowValue("NeverWritten");
  // An empty text means that no position was saved, which a number could not express, since 0 and
  // negative positions are valid.
  EXPECT_EQ(p.Top, "");
  EXPECT_EQ(p.Left, "");
  EXPECT_EQ(p.Width, "");
  EXPECT_EQ(p.Height, "");
  EXPECT_EQ(p.ToolbarViewSize, 1);
  EXPECT_EQ(p.ToolbarViewMode, 1);
  EXPECT_TRUE(p.ToolbarVisible);
  EXPECT_EQ(p.LastPanel, 0);
}

TEST_F(SavedStateTest, AWindowsStateRoundTripsThroughThePreferences) {
  auto w = fw::New<WindowTVX>();
  w->SetSize(640, 480);
  w->SetLeft(-200);
  w->SetTop(100);
  auto tb = fw::New<uitest::FakeToolbar>();
  // Visibility, mode and size all differ from the defaults of true, 1 and 1, so a value that was
  // not saved would show up when read back.
  tb->visible = false;
  tb->mode = 3;
  tb->size = 2;
  w->AddControl(tb);
  CoreBasicUI::SetPrefsValue(w, kKey, -1);
  WindowPrefs p = CoreBasicUI::GetPrefsWindowValue(kKey);
  EXPECT_EQ(p.Left, "-200");
  EXPECT_EQ(p.Top, "100");
  EXPECT_EQ(p.Width, "640");
  EXPECT_EQ(p.Height, "480");
  EXPECT_FALSE(p.ToolbarVisible);
  EXPECT_EQ(p.ToolbarViewMode, 3);
  EXPECT_EQ(p.ToolbarViewSize, 2);
  EXPECT_EQ(p.LastPanel, -1);
  // The stored entries are texts for the geometry, as the format has it.
  auto stored = CorePreferences::GetPrefsDictionaryValue(kKey);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Value("Left").Type(), fw::Variant::TypeString);

  // In full screen the stored geometry stays; the rest is the current call's.
  static_cast<fw::Window&>(*w).FullScreenEntered();
  // The size changes after full screen has begun. If it were saved, leaving full screen and
  // reopening would bring back 800x600 instead of the 640x480 the window had before.
  w->SetSize(800, 600);
  tb->mode = 2;
  CoreBasicUI::SetPrefsValue(w, kKey, 0);
  p = CoreBasicUI::GetPrefsWindowValue(kKey);
  EXPECT_EQ(p.Width, "640");
  EXPECT_EQ(p.ToolbarViewMode, 2);
  EXPECT_EQ(p.LastPanel, 0);

  // Without a toolbar the toolbar entries are dropped.
  static_cast<fw::Window&>(*w).FullScreenExited();
  auto plain = fw::New<WindowTVX>();
  plain->SetSize(300, 200);
  // This window is not in full screen, so its own geometry replaces the stored one. The earlier
  // toolbar values, hidden and mode 2, must not survive; reading then falls back to visible and 1.
  CoreBasicUI::SetPrefsValue(plain, kKey, 0);
  p = CoreBasicUI::GetPrefsWindowValue(kKey);
  EXPECT_EQ(p.Width, "300");
  EXPECT_TRUE(p.ToolbarVisible);
  EXPECT_EQ(p.ToolbarViewMode, 1);

  // A nil window changes nothing.
  CoreBasicUI::SetPrefsValue(nullptr, kKey, 5);
  EXPECT_EQ(CoreBasicUI::GetPrefsWindowValue(kKey).LastPanel, 0);

  // Before the store is loaded nothing stored is read.
  CorePreferences::HasInitialized = false;
  EXPECT_EQ(CoreBasicUI::GetPrefsWindowValue(kKey).Width, "");
  // Set back before TearDown clears the entry.
  CorePreferences::HasInitialized = true;
}

TEST_F(SavedStateTest, AFullScreenSaveWithNothingStoredWritesEmptyTexts) {
  auto w = fw::New<WindowTVX>();
  static_cast<fw::Window&>(*w).FullScreenEntered();
  // There is no older geometry to keep, and the full-screen size is not used in its place.
  CoreBasicUI::SetPrefsValue(w, kKey, 0);
  const WindowPrefs p = CoreBasicUI::GetPrefsWindowValue(kKey);
  EXPECT_EQ(p.Top, "");
  EXPECT_EQ(p.Width, "");
}

TEST(IconRetinaTVX, MissingFilesGiveTheDefaultItself) {
  // The fallback has no 2x picture, yet the copy made for an existing path below has one, 32 wide
  // for a size of 16.
  auto fallback = fw::New<PictureTVX>(fw::New<fw::Picture>(16, 16, 32), nullptr);
  auto missing = fw::New<fw::FolderItem>("/nonexistent/veltane-icon-test");
  EXPECT_EQ(CoreBasicUI::IconRetinaTVX(missing, 16, fallback).get(), fallback.get());
  EXPECT_TRUE(CoreBasicUI::IconRetinaTVX(missing, 16, nullptr).IsNil());
  // The temporary directory serves as a path that exists on any machine. Such a path gives a new
  // object with its own pictures, so changing it leaves the fallback alone. With no fallback the
  // result is nil even here.
  auto existing = fw::New<fw::FolderItem>(std::filesystem::temp_directory_path().string());
  auto copy = CoreBasicUI::IconRetinaTVX(existing, 16, fallback);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), fallback.get());
  EXPECT_NE(copy->Pic.get(), fallback->Pic.get());
  EXPECT_EQ(copy->Pic2x->Width(), 32);
  EXPECT_TRUE(CoreBasicUI::IconRetinaTVX(existing, 16, nullptr).IsNil());
}

}  // namespace

namespace {

TEST(ContainerLocks, ControlsFollowTheirHiddenHoldersByTheirLocks) {
  auto window = fw::New<WindowTVX>();
  window->SetSize(300, 200);
  auto form = fw::New<NamedForm>();
  form->SetBounds(0, 0, 300, 200);
  // The form has to grow with the window, because its children follow the form's edges and not the
  // window's.
  form->LockRight = form->LockBottom = true;
  window->AddControl(form);
  auto stretched = fw::New<fw::PushButton>();
  stretched->SetBounds(10, 10, 100, 20);
  stretched->LockRight = true;
  form->AddControl(stretched);
  auto corner = fw::New<fw::PushButton>();
  corner->SetBounds(200, 170, 80, 20);
  // Left and top locks are on by default. They are switched off here so that the button moves with
  // the far edges instead of being stretched between both.
  corner->LockLeft = false;
  corner->LockTop = false;
  corner->LockRight = corner->LockBottom = true;
  form->AddControl(corner);
  // The window grows by 100 and 60. The stretched button keeps its left edge and widens from 100
  // to 200. The corner button keeps its size and moves from (200, 170) to (300, 230).
  window->SetSize(400, 260);
  EXPECT_EQ(form->Width(), 400);
  EXPECT_EQ(form->Height(), 260);
  EXPECT_EQ(stretched->Width(), 200);
  EXPECT_EQ(stretched->Left(), 10);
  EXPECT_EQ(corner->Left(), 300);
  EXPECT_EQ(corner->Top(), 230);
  EXPECT_EQ(corner->Width(), 80);
}

}  // namespace
