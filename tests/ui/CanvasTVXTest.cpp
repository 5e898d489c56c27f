/*
 * Checks two canvases off screen: what they paint goes into a picture and is read back pixel by
 * pixel, and mouse events are raised by direct calls, so no pointer or window is needed. Small
 * subclasses override WindowScale, which lets a test ask for the 1x or the 2x picture at will. The
 * icon canvas takes its pictures from static providers that belong to the class, not to one
 * canvas, so the test that sets them has to clear them again at its end.
 */
#include "ui/ApplicationIconCanvas.h"
#include "ui/CanvasTVX.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts the calls to Invalidate and still passes them on to CanvasTVX, so the counting does not
// replace the real work.
class TestCanvas : public CanvasTVX {
 public:
  int64_t scale = 1;
  int invalidations = 0;
  void Invalidate(bool erase) override {
    ++invalidations;
    CanvasTVX::Invalidate(erase);
  }

 protected:
  [[nodiscard]] int64_t WindowScale() const override { return scale; }
};

fw::Ref<fw::Picture> Filled(int w, int h, fw::Color c) {
  auto p = fw::New<fw::Picture>(w, h, 32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) p->SetPixel(x, y, c);
  }
  return p;
}

const fw::Color kRed = fw::Color::RGB(255, 0, 0);
const fw::Color kBlue = fw::Color::RGB(0, 0, 255);

TEST(CanvasTVX, MouseStateFollowsPressDragAndRelease) {
  auto c = fw::New<TestCanvas>();
  c->SetBounds(0, 0, 20, 10);
  std::vector<std::string> log;
  c->Events.MouseDrag = [&](int x, int y) { log.push_back("drag " + std::to_string(x) + "," + std::to_string(y)); };
  c->Events.MouseUp = [&](int, int) { log.push_back(c->MouseIsWithin ? "up within" : "up outside"); };

  // The qualified name runs the base class's own MouseDown, whatever the derived class declares
  // under that name.
  EXPECT_TRUE(c->fw::CanvasControl::MouseDown(5, 5)) << "always followed";
  EXPECT_TRUE(c->MouseIsDown);
  c->fw::CanvasControl::MouseDrag(5, 5);  // the press point: nothing
  c->fw::CanvasControl::MouseDrag(6, 5);
  c->fw::CanvasControl::MouseDrag(6, 5);
  c->fw::CanvasControl::MouseDrag(6, 7);
  // x 30 is outside the width of 20, so the release clears MouseIsWithin. It does not move the
  // last drag point, which stays at 6,7.
  c->fw::CanvasControl::MouseUp(30, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"drag 6,5", "drag 6,7"})) << "no MouseDown handler: no MouseUp";
  EXPECT_FALSE(c->MouseIsDown);
  EXPECT_FALSE(c->MouseIsWithin);
  EXPECT_EQ(c->MouseLastDragX, 6);
  EXPECT_EQ(c->MouseLastDragY, 7);

  c->Events.MouseDown = [](int, int) { return true; };
  log.clear();
  c->fw::CanvasControl::MouseDown(1, 1);
  // With bounds of 20 by 10 the point 19,9 is the last one inside. 20 is the first x outside on
  // the right and -1 the first on the left.
  c->fw::CanvasControl::MouseUp(19, 9);
  c->fw::CanvasControl::MouseDown(1, 1);
  c->fw::CanvasControl::MouseUp(20, 0);
  c->fw::CanvasControl::MouseDown(1, 1);
  c->fw::CanvasControl::MouseUp(-1, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"up within", "up outside", "up outside"}));

  c->fw::CanvasControl::MouseExit();
  EXPECT_FALSE(c->MouseIsWithin);
  c->fw::CanvasControl::MouseEnter();
  EXPECT_TRUE(c->MouseIsWithin);
  c->fw::CanvasControl::MouseMove(50, 50);
  EXPECT_FALSE(c->MouseIsWithin);
  // An empty control contains no point, not even its own origin.
  c->SetBounds(0, 0, 0, 0);
  EXPECT_FALSE(c->CheckMouseWithin(0, 0));
}

TEST(CanvasTVX, BackdropIsCentredAndChosenByTheScale) {
  auto c = fw::New<TestCanvas>();
  c->SetBounds(0, 0, 10, 10);
  int paints = 0;
  c->Events.Paint = [&](fw::Graphics&) { ++paints; };
  auto backdrop = fw::New<PictureTVX>(Filled(4, 4, kRed), Filled(8, 8, kBlue));
  c->SetBackdropTVX(backdrop);
  c->SetBackdropTVX(backdrop);
  EXPECT_EQ(c->invalidations, 2) << "every write invalidates";

  auto one = c->PaintToPicture();
  // The 4x4 picture starts at (10 - 4) / 2 = 3 and covers 3 to 6 in both directions, so 2 and 7
  // are the nearest pixels outside it.
  EXPECT_EQ(one->Pixel(3, 3), kRed);
  EXPECT_EQ(one->Pixel(6, 6), kRed);
  EXPECT_NE(one->Pixel(2, 2), kRed);
  EXPECT_NE(one->Pixel(7, 7), kRed);

  c->scale = 2;
  auto two = c->PaintToPicture();
  // The 8x8 picture is drawn into the same 4x4 area. At its full size it would start at 1 and
  // cover 7,7 as well.
  EXPECT_EQ(two->Pixel(3, 3), kBlue);
  EXPECT_EQ(two->Pixel(6, 6), kBlue);
  EXPECT_NE(two->Pixel(7, 7), kBlue);
  EXPECT_EQ(paints, 2);

  c->SetBackdropTVX(nullptr);
  EXPECT_EQ(c->invalidations, 3);
  auto none = c->PaintToPicture();
  EXPECT_NE(none->Pixel(5, 5), kRed);
  EXPECT_EQ(paints, 3);
}

TEST(CanvasTVX, ALargerBackdropGetsANegativeOffset) {
  auto c = fw::New<TestCanvas>();
  // The offset is (4 - 8) / 2 = -2, so source column 2 is seen at x 0 and the red column 3 at x 1.
  c->SetBounds(0, 0, 4, 4);
  auto pic = Filled(8, 8, kRed);
  for (int y = 0; y < 8; ++y) pic->SetPixel(1, y, kBlue);  // column 1 lands at -1: clipped
  for (int y = 0; y < 8; ++y) pic->SetPixel(2, y, kBlue);  // column 2 lands at 0
  c->SetBackdropTVX(fw::New<PictureTVX>(pic, nullptr));
  auto out = c->PaintToPicture();
  EXPECT_EQ(out->Pixel(0, 0), kBlue);
  EXPECT_EQ(out->Pixel(1, 0), kRed);
}

TEST(ApplicationIconCanvas, DrawsTheIconFromTheResourcesAtTheScale) {
  struct Case {
    bool has1x, has2x;
    int64_t scale;
    fw::Color expected;
  };
  // 1x red 2x2; 2x blue 4x4 when present (else the 1x doubled: red).
  const std::vector<Case> cases = {
      {true, true, 1, kRed}, {true, true, 2, kBlue}, {true, false, 2, kRed}, {true, false, 1, kRed}};
  class Icon : public ApplicationIconCanvas {
   public:
    int64_t scale = 1;

   protected:
    [[nodiscard]] int64_t WindowScale() const override { return scale; }
  };
  for (const auto& c : cases) {
    ApplicationIconCanvas::IconProvider = [&] { return Filled(64, 64, kRed); };
    ApplicationIconCanvas::Icon2xProvider = [&] { return c.has2x ? Filled(128, 128, kBlue) : nullptr; };
    auto icon = fw::New<Icon>();
    icon->scale = c.scale;
    // RaiseOpen replaces these bounds with the size of the 1x picture. The canvas stays 64 by 64
    // even when the 128 pixel picture is the one drawn.
    icon->SetBounds(0, 0, 10, 10);
    icon->RaiseOpen();
    EXPECT_EQ(icon->Width(), 64);
    EXPECT_EQ(icon->Height(), 64);
    int painted = 0;
    icon->Paint = [&](fw::Graphics&) { ++painted; };
    auto out = icon->PaintToPicture();
    EXPECT_EQ(out->Pixel(63, 63), c.expected);
    EXPECT_EQ(painted, 1);
  }
  // With neither an icon nor a bundle to take one from, RaiseOpen and painting must still get
  // through.
  ApplicationIconCanvas::IconProvider = [] { return fw::Ref<fw::Picture>(); };
  ApplicationIconCanvas::BundleProvider = [] { return fw::Ref<fw::FolderItem>(); };
  auto bare = fw::New<Icon>();
  bare->RaiseOpen();
  int painted = 0;
  bare->Paint = [&](fw::Graphics&) { ++painted; };
  (void)bare->PaintToPicture();
  EXPECT_EQ(painted, 1) << "Paint comes also when nothing was drawn";
  // The providers are static and would outlive this test, and the 2x one refers to its local
  // cases.
  ApplicationIconCanvas::IconProvider = nullptr;
  ApplicationIconCanvas::Icon2xProvider = nullptr;
  ApplicationIconCanvas::BundleProvider = nullptr;
}

}  // namespace
