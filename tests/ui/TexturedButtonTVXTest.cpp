/*
 * Tests a textured push button in two ways: by its reactions to mouse, keys and property writes,
 * and by the pixels it paints. A test subclass counts repaint requests and lets a test set the
 * window scale and active state that the button would otherwise ask for. Mouse steps enter through
 * the canvas base class, and the press state is checked after each one. The painting tests set the
 * light or dark appearance first, then compare single pixels of the resulting picture with the
 * expected face colours.
 */
#include "ui/TexturedButtonTVX.h"

#include "framework/system/UserSettings.h"

#include "ui/ExtensionGraphics.h"

#include "tests/ui/ControlPictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using uitest::Appearance;

// Invalidate counts and passes the call on, while Refresh only counts, so mouse steps in these
// tests request repaints without carrying them out.
class Button : public TexturedButtonTVX {
 public:
  bool active = true;
  int64_t scale = 1;
  int invalidations = 0;
  int refreshes = 0;
  void Invalidate(bool erase) override {
    ++invalidations;
    TexturedButtonTVX::Invalidate(erase);
  }
  void Refresh(bool) override { ++refreshes; }
  [[nodiscard]] bool Active() const override { return active; }

 protected:
  [[nodiscard]] int64_t WindowScale() const override { return scale; }
};

fw::Ref<Button> MakeButton(int w, int h, const std::string& caption = "") {
  auto b = fw::New<Button>();
  b->SetBounds(0, 0, w, h);
  b->SetCaption(caption);
  return b;
}

// Drives the button through the canvas's own events, as the toolkit does.
struct Driver {
  fw::Ref<Button> b;
  void Down(int x, int y) { b->fw::CanvasControl::MouseDown(x, y); }
  void Drag(int x, int y) { b->fw::CanvasControl::MouseDrag(x, y); }
  void Up(int x, int y) { b->fw::CanvasControl::MouseUp(x, y); }
};

// The table lists the expected state after each step. A refresh is due only when the look changes:
// on press, on release, and when a drag crosses the bounds. After the release the inside flag
// keeps the result of the last hit test, which also decides whether the action is raised.
TEST(TexturedButtonTVX, PressStateMachine) {
  struct Step {
    char kind;  // d down, g drag, u up
    int x, y;
    bool pressed, in;
    int refreshes;  // total so far
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> actions;
  };
  // The button is 40 x 23: the release bounds include x = 40 and y = 23.
  const std::vector<Case> cases = {
      {"click", {{'d', 5, 5, true, true, 1}, {'u', 5, 5, false, true, 2}}, {"5,5"}},
      {"release on the far edge", {{'d', 5, 5, true, true, 1}, {'u', 40, 23, false, true, 2}}, {"40,23"}},
      {"release past the edge", {{'d', 5, 5, true, true, 1}, {'u', 41, 5, false, false, 2}}, {}},
      {"release left of it", {{'d', 5, 5, true, true, 1}, {'u', -1, 5, false, false, 2}}, {}},
      {"drag out and back",
       {{'d', 5, 5, true, true, 1},
        {'g', 5, 5, true, true, 1},  // the press point again: dropped by the canvas
        {'g', 50, 5, true, false, 2},
        {'g', 60, 5, true, false, 2},  // still outside: no repaint
        {'g', 10, 5, true, true, 3},
        {'u', 10, 6, false, true, 4}},
       {"10,6"}},
      {"drag out and release outside",
       {{'d', 5, 5, true, true, 1}, {'g', 5, -3, true, false, 2}, {'u', 5, -3, false, false, 3}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new button for each case starts the refresh total at 0, which the running totals in the
    // table rely on.
    Driver d{MakeButton(40, 23)};
    std::vector<std::string> actions;
    // The action receives the release point, not the press point: the drag out and back ends with
    // "10,6".
    d.b->Action = [&](int x, int y) {
      EXPECT_FALSE(d.b->MousePressed()) << "the face is normal before the handler runs";
      actions.push_back(std::to_string(x) + "," + std::to_string(y));
    };
    for (const auto& s : c.steps) {
      if (s.kind == 'd') d.Down(s.x, s.y);
      if (s.kind == 'g') d.Drag(s.x, s.y);
      if (s.kind == 'u') d.Up(s.x, s.y);
      EXPECT_EQ(d.b->MousePressed(), s.pressed);
      EXPECT_EQ(d.b->MouseIn(), s.in);
      EXPECT_EQ(d.b->refreshes, s.refreshes);
    }
    EXPECT_EQ(actions, c.actions);
  }
}

TEST(TexturedButtonTVX, KeysAndPushRaiseActionWithoutAPressedFace) {
  auto b = MakeButton(40, 23);
  // Disabling the control does not stop the keys or Push in this setup; the subclass still reports
  // itself as active.
  b->SetEnabled(false);
  std::vector<std::string> actions;
  b->Action = [&](int x, int y) { actions.push_back(std::to_string(x) + "," + std::to_string(y)); };
  for (const std::string key : {"\x03", "\r", " "}) EXPECT_TRUE(b->fw::CanvasControl::KeyDown(key));
  EXPECT_FALSE(b->fw::CanvasControl::KeyDown("a"));
  EXPECT_FALSE(b->fw::CanvasControl::KeyDown("\t"));
  b->Push();
  // Three keys and one Push make four actions. None has a mouse position, so the coordinates are
  // 0,0.
  EXPECT_EQ(actions, (std::vector<std::string>(4, "0,0")));
  EXPECT_EQ(b->refreshes, 0);
  EXPECT_FALSE(b->MousePressed());

  // A subclass's Push serves the keys too.
  class Counting : public TexturedButtonTVX {
   public:
    int pushes = 0;
    void Push() override { ++pushes; }
  };
  auto c = fw::New<Counting>();
  c->fw::CanvasControl::KeyDown("\r");
  EXPECT_EQ(c->pushes, 1);
}

TEST(TexturedButtonTVX, PropertiesFormAndFocus) {
  auto b = MakeButton(60, 22);
  EXPECT_EQ(b->Caption(), "");
  EXPECT_FALSE(b->DrawPressed() || b->TextBold() || b->DarkButton() || b->DynamicHeight() || b->Bold());
  EXPECT_EQ(b->FontSize(), 0);
  // Building the button already marked it for repainting, so the count starts afresh here.
  b->invalidations = 0;
  b->SetTextBold(false);
  b->SetTextBold(false);
  b->SetFontSize(-4);
  EXPECT_EQ(b->invalidations, 3) << "every write marks the button, also an unchanged value";
  EXPECT_EQ(b->FontSize(), -4);

  EXPECT_FALSE(b->SmallVersion()) << "decided at the first paint";
  (void)b->PaintToPicture();
  // The height at the first paint picks the form: 22 gives the small one, 23 the regular one.
  // Later height changes do not alter it.
  EXPECT_TRUE(b->SmallVersion());
  b->SetHeight(30);
  (void)b->PaintToPicture();
  EXPECT_TRUE(b->SmallVersion()) << "fixed for life";
  auto regular = MakeButton(60, 23);
  (void)regular->PaintToPicture();
  EXPECT_FALSE(regular->SmallVersion());

  for (const bool full : {false, true}) {
    fw::UserSettings::SetFullKeyboardAccessOverride(full);
    auto f = MakeButton(60, 23);
    int opens = 0;
    f->Open = [&] {
      ++opens;
      // The handler sets the opposite of the expected value, so the check passes only if the
      // desktop's setting is applied after the handler has run.
      f->SetAllowFocus(!full);
    };
    f->RaiseOpen();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(f->AllowFocus(), full) << "the desktop's setting wins over the Open handler";
  }
  // Without an override the desktop's own setting counts again for the tests that follow.
  fw::UserSettings::SetFullKeyboardAccessOverride(std::nullopt);
}

TEST(TexturedButtonTVX, LightFacePictures) {
  Appearance light(false);
  // A colour that the face does not use, so any pixel the button left alone can be recognised.
  const fw::Color ground = fw::Color::RGB(0x12, 0x34, 0x56);
  struct Case {
    bool pressed, enabled;
    fw::Color edge, gradientTop;
  };
  // The disabled button has the same face colours as the normal one; only its text differs.
  const std::vector<Case> cases = {
      {false, true, fw::Color(0xfffffe), fw::Color(0xfdfefd)},
      {true, true, fw::Color(0x565456), fw::Color(0x7a787a)},
      {false, false, fw::Color(0xfffffe), fw::Color(0xfdfefd)},
  };
  for (const auto& c : cases) {
    auto b = MakeButton(80, 30, "Save");
    b->SetDrawPressed(c.pressed);
    b->active = c.enabled;
    auto pic = fw::New<fw::Picture>(80, 30, 32);
    pic->Graphics()->SetForeColor(ground);
    pic->Graphics()->FillRectangle(0, 0, 80, 30);
    // Painting onto the prepared picture keeps the ground visible at the corners and below the
    // face.
    b->fw::CanvasControl::Paint(*pic->Graphics());
    EXPECT_EQ(pic->Pixel(40, 0), fw::Color(0x6a6a6a)) << "frame";
    EXPECT_EQ(pic->Pixel(40, 22), fw::Color(0x6a6a6a)) << "frame's bottom, row h - 1";
    EXPECT_EQ(pic->Pixel(4, 1), c.edge) << "top edge line of the face";
    // The frame lines at rows 0 and 22 enclose 21 rows. Row 2 is the second of them, so it is step
    // 1 of 21 in the gradient.
    EXPECT_EQ(pic->Pixel(4, 2), ExtensionGraphics::InterpolateRGB(c.gradientTop,
                                                                  c.pressed ? fw::Color(0xb2b3b3) : fw::Color(0xbbb9b9), 1, 21));
    EXPECT_EQ(pic->Pixel(40, 25), ground) << "below the 23-point face: the ground";
    EXPECT_EQ(pic->Pixel(0, 1), ground) << "rounded corner";
    // Where the glyphs fall depends on the font, so the darkest pixel of the caption area is taken
    // instead of a fixed one.
    const fw::Color text = uitest::Darkest(pic, 8, 3, 72, 20);
    if (c.enabled) {
      EXPECT_LT(uitest::Brightness(text), 3 * 0x30) << "text in the desktop's text colour (black)";
    } else {
      // The limits leave 8 on either side of 0x60 in each channel, room for small differences in
      // text smoothing.
      EXPECT_GE(uitest::Brightness(text), 3 * 0x58) << "disabled text: &h606060";
      EXPECT_LE(uitest::Brightness(text), 3 * 0x68);
    }
  }
}

TEST(TexturedButtonTVX, AtScaleTwoTheEdgeLineIsHalfAPoint) {
  Appearance light(false);
  auto b = MakeButton(80, 23);
  b->scale = 2;
  auto pic = b->PaintToPicture();
  // The face is made at twice the pixels and drawn at half size: its one
  // device-pixel edge line blends with the gradient's next row.
  const fw::Color edge = pic->Pixel(40, 1);
  EXPECT_NE(edge, fw::Color(0xfffffe));
  // Both blended rows are nearly white, with red at 0xff and about 0xfd, so the mix stays well
  // above 0xf8 while no longer being the pure edge colour.
  EXPECT_GT(edge.Red(), 0xf8);
  EXPECT_EQ(pic->Pixel(40, 0), fw::Color(0x6a6a6a));
}

TEST(TexturedButtonTVX, DarkFaceFollowsTheButtonOrTheDesktop) {
  for (const bool viaDesktop : {false, true}) {
    Appearance look(viaDesktop);
    auto b = MakeButton(80, 23, "");
    // Exactly one of the two sources is dark in each round: the button's own flag on a light
    // desktop, or the desktop with the flag off. Both must give the same pixels.
    b->SetDarkButton(!viaDesktop);
    auto normal = b->PaintToPicture();
    EXPECT_EQ(normal->Pixel(40, 0), fw::Color(0x000000)) << "outline";
    EXPECT_EQ(normal->Pixel(40, 1), fw::Color(0x626262)) << "top edge line";
    // The dark gradient comes in two halves, and row 3 is step 3 of the 11 in the upper one.
    EXPECT_EQ(normal->Pixel(40, 3), ExtensionGraphics::InterpolateRGB(fw::Color(0x444444), fw::Color(0x2b2b2b), 3, 11));
    EXPECT_EQ(normal->Pixel(40, 20), fw::Color(0x2f2f2f)) << "bottom inner line";
    b->SetDrawPressed(true);
    auto pressed = b->PaintToPicture();
    EXPECT_EQ(pressed->Pixel(40, 1), fw::Color(0x131313));
    EXPECT_EQ(pressed->Pixel(40, 12), fw::Color(0x131313)) << "lower half starts at &h131313";
  }
}

TEST(TexturedButtonTVX, TinyAndNarrowButtonsDrawWithoutText) {
  Appearance light(false);
  auto b = MakeButton(30, 30, "A caption far wider than the button");
  // Without this the face keeps its 23 points, as in the light face test, and the height of 2 set
  // below would not reach it.
  b->SetDynamicHeight(true);
  (void)b->PaintToPicture();  // regular form fixed
  // The form was fixed by the paint at height 30. Had 2 been the first height painted, the small
  // form would have been chosen and tested instead.
  b->SetHeight(2);
  auto tiny = b->PaintToPicture();
  EXPECT_EQ(tiny->Height(), 2);
  auto narrow = MakeButton(16, 23, "Wide");
  auto pic = narrow->PaintToPicture();
  // The sampled area stays clear of the frame, whose 0x6a is darker than the limit and would fail
  // the check by itself.
  EXPECT_GT(uitest::Brightness(uitest::Darkest(pic, 2, 4, 14, 18)), 3 * 0x90) << "no room for text: none drawn";
}

}  // namespace
