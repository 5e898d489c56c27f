/*
 * Checks how a button bar segment and an alert icon paint themselves and react to mouse and keys,
 * without a window on screen. Subclasses replace what would come from the window, such as scale,
 * mouse position and active state, by plain fields. PaintToPicture then gives a picture whose
 * pixels are compared, and presses go in through the framework's base class as real events would.
 * The picture providers, the clock and the keyboard-access setting are shared by the process, so
 * they are put back after use.
 */
#include "ui/AlertCanvas.h"
#include "ui/UtilityButtonBar.h"

#include "framework/base/System.h"
#include "framework/system/UserSettings.h"

#include "tests/ui/ControlPictures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using uitest::Filled;
using uitest::Appearance;

// Pure colours that do not occur in the grey bands, so an icon or border pixel cannot be mistaken
// for the background.
const fw::Color kRed = fw::Color::RGB(255, 0, 0);
const fw::Color kBlue = fw::Color::RGB(0, 0, 255);

class Bar : public UtilityButtonBar {
 public:
  bool active = true;
  int64_t scale = 1;
  int64_t mouseX = 0;
  int64_t mouseY = 0;
  int invalidations = 0;
  int refreshes = 0;
  // Counts and then passes the call on, so the bar's own handling still runs. Refresh below counts
  // alone and paints nothing.
  void Invalidate(bool erase) override {
    ++invalidations;
    UtilityButtonBar::Invalidate(erase);
  }
  void Refresh(bool) override { ++refreshes; }
  [[nodiscard]] bool Active() const override { return active; }

 protected:
  [[nodiscard]] int64_t WindowScale() const override { return scale; }
  [[nodiscard]] int64_t WindowMouseX() const override { return mouseX; }
  [[nodiscard]] int64_t WindowMouseY() const override { return mouseY; }
};

fw::Ref<Bar> MakeBar(int w, int h) {
  auto b = fw::New<Bar>();
  b->SetBounds(0, 0, w, h);
  return b;
}

// Sets the system time by hand in ticks of 1/60 second, handed over as microseconds. Tick 1000 is
// given as 1000.5 * 1e6 / 60 = 16675000, which turns back into 1000 when the fraction is cut. The
// clock function holds a pointer to this object, so a Clock must stay in place while it is in use.
struct Clock {
  double ticks = 1000;
  Clock() {
    // Half a tick in, so the conversion back never rounds down a tick.
    fw::System::SetClock([this] { return (ticks + 0.5) * 1e6 / 60.0; });
  }
  // Gives the system its own clock back before the ticks field disappears.
  ~Clock() { fw::System::SetClock(nullptr); }
};

// Both sizes have the same colour, so the result does not depend on the scale.
fw::Ref<PictureTVX> Pair(fw::Color c) { return fw::New<PictureTVX>(Filled(16, 16, c), Filled(32, 32, c)); }

TEST(UtilityButtonBar, PropertiesAndTheirRepaints) {
  auto b = MakeBar(100, 22);
  EXPECT_EQ(b->Caption(), "");
  EXPECT_EQ(b->CaptionAlignment(), 0);
  EXPECT_EQ(b->BorderColor(), fw::Color::RGB(0, 0, 0));
  EXPECT_FALSE(b->DrawPressed() || b->TextBold() || b->TextItalic() || b->TextUnderline());
  b->SetCaption("");
  b->SetTextBold(false);
  EXPECT_EQ(b->invalidations, 2) << "an unchanged caption or style still repaints";
  // The caption and style setters repaint without comparing, but this one compares first.
  b->SetDrawPressed(false);
  EXPECT_EQ(b->invalidations, 2) << "DrawPressed repaints only on a change";
  b->SetDrawPressed(true);
  EXPECT_EQ(b->invalidations, 3);
  // None of these four repaints by itself; a caller who wants to see the change at once has to
  // invalidate the bar. The alignment is stored as given, even a value like -7.
  b->SetCaptionAlignment(-7);
  b->SetBorderColor(kRed);
  b->FontSize = 20;
  b->CaptionTag = fw::Variant(std::string("kept"));
  EXPECT_EQ(b->invalidations, 3);
  EXPECT_EQ(b->CaptionAlignment(), -7);
  EXPECT_EQ(b->CaptionTag.StringValue(), "kept");
}

TEST(UtilityButtonBar, IconPhaseAndTheFadedLookFollowTheIcon) {
  auto b = MakeBar(40, 22);
  int asked = 0;
  fw::Ref<PictureTVX> provided = Pair(kRed);
  b->ProvideIcons = [&] {
    ++asked;
    return provided;
  };
  // The provided icon is not kept as the bar's Icon, so each paint asks again. The provider should
  // therefore be cheap.
  for (int i = 0; i < 3; ++i) (void)b->PaintToPicture();
  EXPECT_EQ(asked, 3) << "asked on every paint while Icon is nil";
  EXPECT_EQ(b->ShownIcon(), provided);
  ASSERT_TRUE(b->ShownIconDisabled());
  const auto fadedRed = b->ShownIconDisabled();

  auto blue = Pair(kBlue);
  b->SetIcon(blue);
  (void)b->PaintToPicture();
  EXPECT_EQ(asked, 3) << "an Icon set: not asked";
  EXPECT_EQ(b->ShownIcon(), blue);
  EXPECT_NE(b->ShownIconDisabled(), fadedRed) << "a new icon gets its own faded look";
  const auto fadedBlue = b->ShownIconDisabled();
  (void)b->PaintToPicture();
  EXPECT_EQ(b->ShownIconDisabled(), fadedBlue) << "made once per icon";

  // The active state is read at paint time, so no new icon has to be set for the faded look to
  // appear.
  b->active = false;
  auto inactive = b->PaintToPicture();
  // The middle of the bar lies inside the icon. Pure blue has no red; a quarter of it over a grey
  // of 235 leaves about 176, well over the limit of 150.
  const fw::Color faded = inactive->Pixel(20, 11);
  EXPECT_NE(faded, kBlue);
  EXPECT_GT(faded.Red(), 150) << "blue at a quarter over the light band";

  UtilityButtonBar::ResizerPictureProvider = [] { return Filled(12, 12, kRed); };
  UtilityButtonBar::ResizerPicture2xProvider = nullptr;
  b->IsResizerHandle = true;
  (void)b->PaintToPicture();
  ASSERT_TRUE(b->ShownIcon());
  EXPECT_EQ(b->ShownIcon()->Pic->Width(), 12) << "the grip, not the Icon";
  // Without a grip the bar does not go back to the blue Icon it still has.
  UtilityButtonBar::ResizerPictureProvider = nullptr;
  (void)b->PaintToPicture();
  EXPECT_TRUE(b->ShownIcon().IsNil()) << "no grip in the resources: no icon, no failure";
}

TEST(UtilityButtonBar, BandsBordersAndArrowOnRealPixels) {
  // At 22 rows the upper band takes rows 0 to 9 and the lower band rows 10 to 21. The four colours
  // are the first and last row of each band, so both the gradients and the place of the split are
  // checked.
  struct Case {
    bool dark, pressed, topLine;
    fw::Color row0, upperLast, lowerFirst, lastRow;
  };
  const std::vector<Case> cases = {
      {false, false, false, fw::Color(0xfefefe), fw::Color(0xf6f6f6), fw::Color(0xebebeb), fw::Color(0xebebeb)},
      {false, true, false, fw::Color(0xc5c5c5), fw::Color(0xc1c1c1), fw::Color(0xbababa), fw::Color(0xbababa)},
      {true, false, false, fw::Color(0x262626), fw::Color(0x171717), fw::Color(0x121212), fw::Color(0x000000)},
      {true, true, false, fw::Color(0x161616), fw::Color(0x151515), fw::Color(0x131313), fw::Color(0x1c1c1c)},
  };
  for (const auto& c : cases) {
    Appearance look(c.dark);
    auto b = MakeBar(100, 22);
    b->SetDrawPressed(c.pressed);
    auto pic = b->PaintToPicture();
    EXPECT_EQ(pic->Pixel(50, 0), c.row0);
    EXPECT_EQ(pic->Pixel(50, 9), c.upperLast);
    EXPECT_EQ(pic->Pixel(50, 10), c.lowerFirst);
    EXPECT_EQ(pic->Pixel(50, 21), c.lastRow);
  }

  Appearance light(false);
  auto lined = MakeBar(100, 22);
  lined->HasTopBorder = true;
  lined->HasRightBorder = true;
  lined->SetBorderColor(kRed);
  lined->IsPopupButton = true;
  auto pic = lined->PaintToPicture();
  EXPECT_EQ(pic->Pixel(50, 0), kRed);
  // Row 15 is clear of both the top line and the arrow, so the red there comes from the right
  // border alone.
  EXPECT_EQ(pic->Pixel(99, 15), kRed);
  EXPECT_EQ(pic->Pixel(50, 1), fw::Color(0xfefefe)) << "the upper band moves down under a top line";
  EXPECT_EQ(pic->Pixel(50, 11), fw::Color(0xebebeb));
  // A row below the arrow's top edge is read in its middle column, where it is surely filled. The
  // check after it takes a point just left of the arrow.
  EXPECT_EQ(pic->Pixel(89, 11), fw::Color(0x000000)) << "the arrow (86, 10)-(92, 10)-(89, 13)";
  EXPECT_NE(pic->Pixel(85, 12), fw::Color(0x000000));

  // The upper band keeps its ten rows at small heights. Height 11 leaves row 10 for the lower
  // band; height 12 with a top line leaves row 11. At height 5 there is no room for a lower band,
  // and painting must still work.
  for (const int h : {11, 12, 5}) {
    auto tiny = MakeBar(30, h);
    tiny->HasTopBorder = h == 12;
    auto t = tiny->PaintToPicture();
    EXPECT_EQ(t->Height(), h);
    if (h >= 11) {
      EXPECT_EQ(t->Pixel(15, h - 1), fw::Color(0xebebeb)) << "one lower row in the band's first colour";
    }
  }
}

TEST(UtilityButtonBar, IconAndCaptionPlacement) {
  Appearance light(false);
  auto b = MakeBar(40, 22);
  b->SetIcon(Pair(kRed));
  auto alone = b->PaintToPicture();
  // The icon is centred: (40 - 16) / 2 = 12 and (22 - 16) / 2 = 3, so it covers columns 12 to 27
  // and rows 3 to 18. Two opposite corners and the column just before it pin that down.
  EXPECT_EQ(alone->Pixel(12, 3), kRed);
  EXPECT_EQ(alone->Pixel(27, 18), kRed);
  EXPECT_NE(alone->Pixel(11, 3), kRed);
  b->SetCaption("Go");
  b->SetCaptionAlignment(1);
  auto withCaption = b->PaintToPicture();
  // With a left-placed caption the icon starts at 8 and covers columns 8 to 23, which makes room
  // for the text.
  EXPECT_EQ(withCaption->Pixel(8, 3), kRed);
  EXPECT_NE(withCaption->Pixel(24, 3), kRed);

  // The scale is read on each paint, so the same bar changes over to the 2x picture. The two
  // colours tell which one was used.
  b->scale = 2;
  b->SetIcon(fw::New<PictureTVX>(Filled(16, 16, kRed), Filled(32, 32, kBlue)));
  auto sharp = b->PaintToPicture();
  EXPECT_EQ(sharp->Pixel(10, 10), kBlue) << "the 2x picture at half size";

  // A left-placed caption with no icon starts at x = 12; a 24-wide bar has
  // no room for it.
  auto text = MakeBar(100, 22);
  text->SetCaption("MMMM");
  text->SetCaptionAlignment(1);
  auto t = text->PaintToPicture();
  // The bands are no darker than 0xeb and the letters are close to black. The limits 0xd0 and
  // 0x60, taken for three channels, lie well between them and allow for smoothed letter edges.
  EXPECT_GT(uitest::Brightness(uitest::Darkest(t, 0, 0, 12, 22)), 3 * 0xd0);
  EXPECT_LT(uitest::Brightness(uitest::Darkest(t, 12, 0, 60, 22)), 3 * 0x60);
  auto narrow = MakeBar(24, 22);
  narrow->SetCaption("MMMM");
  narrow->SetCaptionAlignment(1);
  auto n = narrow->PaintToPicture();
  EXPECT_GT(uitest::Brightness(uitest::Darkest(n, 0, 0, 24, 22)), 3 * 0xd0);
}

TEST(UtilityButtonBar, DoubleClickRule) {
  struct Case {
    std::vector<double> presses;
    std::vector<int> doubles;  // indices of presses taken as double clicks
  };
  // A press up to 30 ticks after the one before is a double click, and 31 is too late. A double
  // click uses up its pair: with 0, 10, 20, 30 the press at 20 starts anew and the one at 30
  // completes it. With 0, 10, 100, 130 the press at 100 comes too late and becomes the first of
  // the next pair.
  const std::vector<Case> cases = {
      {{0, 30}, {1}},
      {{0, 31}, {}},
      {{0, 10, 20, 30}, {1, 3}},
      {{0, 10, 100, 130}, {1, 3}},
  };
  for (const auto& c : cases) {
    Clock clock;
    auto b = MakeBar(40, 22);
    std::vector<std::string> log;
    int index = 0;
    b->DoubleClick = [&](int, int) { log.push_back("double " + std::to_string(index)); };
    b->MouseDown = [&](int, int) {
      log.push_back("down " + std::to_string(index));
      return false;
    };
    std::vector<int> doubles;
    for (const double t : c.presses) {
      clock.ticks = 1000 + t;
      // The bar's own MouseDown is a handler to be assigned and hides the method of the same name,
      // so the event has to be raised through the base class. The same holds for the other calls
      // written this way.
      b->fw::CanvasControl::MouseDown(5, 5);
      // Read while the button is still held down; mode 1 stands for a press taken as a double
      // click.
      if (b->DownMode() == 1) doubles.push_back(index);
      b->fw::CanvasControl::MouseUp(5, 5);
      ++index;
    }
    EXPECT_EQ(doubles, c.doubles);
    if (!c.doubles.empty()) {
      const auto at = std::find(log.begin(), log.end(), "double " + std::to_string(c.doubles[0]));
      ASSERT_NE(at, log.end());
      EXPECT_EQ(*(at + 1), "down " + std::to_string(c.doubles[0])) << "DoubleClick before MouseDown";
    }
  }
  auto b = MakeBar(40, 22);
  int framework = 0;
  b->DoubleClick = [&](int x, int y) { framework += x + y; };
  // A double click reported by the framework reaches the same handler, with its coordinates
  // unchanged.
  b->fw::CanvasControl::DoubleClick(3, 4);
  EXPECT_EQ(framework, 7);
}

TEST(UtilityButtonBar, RolesDecideWhatThePressDoes) {
  Clock clock;
  // A button: repaints on press, drag and release; MouseUp then Action.
  auto button = MakeBar(40, 22);
  button->IsButton = true;
  button->IsResizerHandle = true;  // the button wins
  std::vector<std::string> log;
  button->MouseUp = [&](int x, int y) { log.push_back("up " + std::to_string(x) + "," + std::to_string(y)); };
  button->Action = [&](int x, int y) { log.push_back("action " + std::to_string(x) + "," + std::to_string(y)); };
  button->RequestNewPosition = [&](int64_t) { log.push_back("move"); };
  // Press, drag and release refresh once each, which makes three. The drag asks for no move
  // although the bar is also marked as a resizer handle.
  button->fw::CanvasControl::MouseDown(5, 5);
  button->fw::CanvasControl::MouseDrag(60, 5);
  button->fw::CanvasControl::MouseUp(60, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"up 60,5", "action 60,5"})) << "released outside: Action all the same";
  EXPECT_EQ(button->refreshes, 3);

  // A plain segment gets its release only when its MouseDown asked for it.
  auto plain = MakeBar(40, 22);
  int ups = 0;
  plain->MouseUp = [&](int, int) { ++ups; };
  plain->fw::CanvasControl::MouseDown(5, 5);
  plain->fw::CanvasControl::MouseUp(5, 5);
  // The handler's true is what brings the release. The first press had no handler and got none, so
  // the count ends at 1.
  plain->MouseDown = [](int, int) { return true; };
  // Far enough from the press before that this one counts as a single click.
  clock.ticks += 100;
  plain->fw::CanvasControl::MouseDown(5, 5);
  plain->fw::CanvasControl::MouseUp(5, 5);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(plain->refreshes, 0);

  // A resizer handle taller than wide moves sideways by the grab offset.
  auto handle = MakeBar(8, 100);
  handle->SetLeft(50);
  handle->IsResizerHandle = true;
  std::vector<int64_t> moves;
  handle->RequestNewPosition = [&](int64_t p) { moves.push_back(p); };
  clock.ticks += 100;
  // The handle is grabbed 3 from its left edge. The new position is the window's mouse position
  // less those 3: 53 gives 50, where the bar already is, so nothing is requested. 70 gives 67 and
  // -30 gives -33; negative positions are passed on as they are. The handler just records, so the
  // bar itself stays at 50.
  handle->fw::CanvasControl::MouseDown(3, 40);
  handle->mouseX = 53;  // where the press was: the bar's own left
  handle->fw::CanvasControl::MouseDrag(3, 41);
  handle->mouseX = 70;
  handle->fw::CanvasControl::MouseDrag(20, 41);
  handle->mouseX = -30;
  handle->fw::CanvasControl::MouseDrag(-80, 41);
  handle->fw::CanvasControl::MouseUp(-80, 41);
  EXPECT_EQ(moves, (std::vector<int64_t>{67, -33}));
  // A press taken as a double click drags without moving.
  handle->fw::CanvasControl::MouseDown(3, 40);
  handle->mouseX = 90;
  handle->fw::CanvasControl::MouseDrag(40, 40);
  EXPECT_EQ(moves.size(), 2u);

  // Wider than tall, so this handle moves up and down: grabbed at 2 with the mouse at 150, it asks
  // for 148.
  auto across = MakeBar(100, 8);
  across->SetTop(200);
  across->IsResizerHandle = true;
  std::vector<int64_t> tops;
  across->RequestNewPosition = [&](int64_t p) { tops.push_back(p); };
  clock.ticks += 100;
  across->fw::CanvasControl::MouseDown(50, 2);
  across->mouseY = 150;
  across->fw::CanvasControl::MouseDrag(50, -48);
  EXPECT_EQ(tops, std::vector<int64_t>{148});
}

TEST(UtilityButtonBar, OpeningKeysAndPush) {
  // Fixes the setting, so that the focus results do not depend on the machine. It is released
  // after the table.
  fw::UserSettings::SetFullKeyboardAccessOverride(true);
  struct Case {
    int w, h;
    bool resizer, button;
    fw::CanvasControl::Cursor cursor;
    bool focus;
  };
  // Only a handle wider than tall gets the up-and-down cursor; a square one counts as sideways. A
  // bar that is both handle and button shows the handle's cursor but takes the focus like a
  // button.
  const std::vector<Case> cases = {
      {100, 8, true, false, fw::CanvasControl::Cursor::SplitterNorthSouth, false},
      {8, 100, true, false, fw::CanvasControl::Cursor::SplitterEastWest, false},
      {20, 20, true, true, fw::CanvasControl::Cursor::SplitterEastWest, true},
      {20, 20, false, true, fw::CanvasControl::Cursor::Standard, true},
  };
  for (const auto& c : cases) {
    auto b = MakeBar(c.w, c.h);
    b->IsResizerHandle = c.resizer;
    b->IsButton = c.button;
    bool seen = false;
    // Checked inside the handler, because cursor and focus have to be ready before Open runs,
    // where a user of the bar may still change them.
    b->Open = [&] { seen = b->MouseCursor() == c.cursor && b->AllowFocus() == c.focus; };
    b->RaiseOpen();
    EXPECT_TRUE(seen) << c.w << "x" << c.h;
  }
  fw::UserSettings::SetFullKeyboardAccessOverride(std::nullopt);

  auto b = MakeBar(40, 22);
  int actions = 0;
  // Coordinates are added in, so a call with anything but (0, 0) would spoil the count. Three
  // accepted keys and one Push give 4.
  b->Action = [&](int x, int y) { actions += 1 + x + y; };
  // The same key is refused while the bar is not a button, so it stays free for other controls.
  EXPECT_FALSE(b->fw::CanvasControl::KeyDown("\r"));
  b->Push();
  EXPECT_EQ(actions, 0) << "not a button";
  b->IsButton = true;
  for (const std::string key : {"\r", "\x03", " "}) EXPECT_TRUE(b->fw::CanvasControl::KeyDown(key));
  for (const std::string key : {"a", "\t", "\x1b"}) EXPECT_FALSE(b->fw::CanvasControl::KeyDown(key));
  b->Push();
  EXPECT_EQ(actions, 4);
}

TEST(AlertCanvas, OpensAtSixteenPointsAndDrawsAtTheScale) {
  class Alert : public AlertCanvas {
   public:
    int64_t scale = 1;

   protected:
    [[nodiscard]] int64_t WindowScale() const override { return scale; }
  };
  // The providers are static and serve all alert canvases, so they are cleared at the end of the
  // test.
  AlertCanvas::AlertPictureProvider = [] { return Filled(16, 16, kRed); };
  AlertCanvas::AlertPicture2xProvider = [] { return Filled(32, 32, kBlue); };
  auto a = fw::New<Alert>();
  a->SetBounds(7, 9, 40, 30);
  // Opening shrinks the 40x30 bounds to 16x16 and keeps the left edge.
  a->RaiseOpen();
  EXPECT_EQ(a->Width(), 16);
  EXPECT_EQ(a->Height(), 16);
  EXPECT_EQ(a->Left(), 7);
  EXPECT_EQ(a->PaintToPicture()->Pixel(15, 15), kRed);
  a->scale = 2;
  EXPECT_EQ(a->PaintToPicture()->Pixel(15, 15), kBlue);
  // The size is forced at opening and not afterwards, so a later width of 32 holds.
  a->SetWidth(32);
  auto wide = a->PaintToPicture();
  EXPECT_EQ(wide->Pixel(15, 0), kBlue);
  EXPECT_NE(wide->Pixel(20, 0), kBlue) << "the icon keeps its size at the left";
  AlertCanvas::AlertPictureProvider = nullptr;
  AlertCanvas::AlertPicture2xProvider = nullptr;
  EXPECT_NE(a->PaintToPicture()->Pixel(5, 5), kBlue) << "no pictures: nothing drawn, no failure";
}

}  // namespace
