// Start and end texts: their timelines of fade and count-down.

#include "ContentFixture.h"

#include "game/content/EndText.h"
#include "game/content/StartText.h"
#include "tests/rbgl/RBGLTestPeers.h"

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"

#include "framework/base/Dictionary.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace ContentTest {
namespace {

class StartTextTest : public ContentFixture {};

TEST_F(StartTextTest, TimelineOfFadeAndCountDown) {
  auto text = fw::New<Veltane::StartText>(Element("<start-text>Level one</start-text>"));
  text->Start();
  ASSERT_TRUE(text->Started());
  struct Case {
    double t;
    double fade;
    const char* label;  // nullptr: no count-down label
    double scale;
    double opacity;
  } cases[] = {
      {0.0, 0.0, nullptr, 0, 0},    {0.5, 0.5, nullptr, 0, 0},  {1.0, 1.0, nullptr, 0, 0},
      {2.0, 1.0, "3", 1.0, 1.0},     {2.5, 1.0, "3", 1.25, 0.5}, {3.0, 1.0, "2", 1.0, 1.0},
      {4.75, 1.0, "1", 1.375, 0.25}, {5.25, 0.75, "GO!", 1.125, 0.75}, {6.0, 0.0, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    // The fade climbs from 0 to 1 in the first second, holds, and falls back to 0 between 5 and 6
    // seconds. From 2 seconds on, the labels last a second apiece. With a share p of that second
    // gone, the scale is 1 + p / 2 and the opacity 1 - p: at 4.75, p is 0.75, which gives "1" at
    // scale 1.375 and opacity 0.25.
    text->time = c.t;
    EXPECT_NEAR(text->FadeFactor(), c.fade, 1e-9) << c.t;
    std::string label;
    double scale = 0;
    double opacity = 0;
    const bool shown = text->CountDownState(label, scale, opacity);
    EXPECT_EQ(shown, c.label != nullptr) << c.t;
    // Without a label the scale and opacity have no expected value, and a null label must not
    // reach the string comparison below.
    if (!c.label || !shown) continue;
    EXPECT_EQ(label, c.label) << c.t;
    EXPECT_NEAR(scale, c.scale, 1e-9) << c.t;
    EXPECT_NEAR(opacity, c.opacity, 1e-9) << c.t;
  }
}

TEST_F(StartTextTest, FinishedOnlyAfterTheFadeOut) {
  auto text = fw::New<Veltane::StartText>(Element("<start-text>Go</start-text>"));
  EXPECT_FALSE(text->Finished());
  text->Start();
  // Sixty steps of 0.1 need not add up to exactly 6 in floating point, so the time is then set to
  // 6.0 itself. That moment does not count as finished yet; the smallest step past it does.
  for (int i = 0; i < 60; ++i) text->Update(0.1);
  text->time = 6.0;
  EXPECT_FALSE(text->Finished());
  text->Update(0.001);
  EXPECT_TRUE(text->Finished());
  // Starting again rewinds a finished text: the time returns to 0, and Finished turns false with
  // it.
  text->Start();
  EXPECT_EQ(text->time, 0.0);
  EXPECT_FALSE(text->Finished());
  EXPECT_TRUE(text->Started());
}

// The text is kept as the node gives it, spaces included, whether the node is an element or an
// attribute; a null node gives an empty text. Start has no effect on an empty text, so even 10
// seconds, well past the end at 6, do not finish it. A caller that waits for Finished alone would
// wait forever.
TEST_F(StartTextTest, TextWithoutWordsNeverStarts) {
  auto document = fw::New<fw::XmlDocument>();
  document->LoadXml(R"(<level caption="From an attribute"><start-text/><end-text>  spaced  </end-text></level>)");
  fw::Ref<fw::XmlNode> level = document->DocumentElement();
  struct Case {
    fw::Ref<fw::XmlNode> node;
    const char* text;
  } cases[] = {{nullptr, ""},
               {level->Xql("start-text")->Item(0), ""},
               {level->Xql("end-text")->Item(0), "  spaced  "},
               {level->Xql("@caption")->Item(0), "From an attribute"}};
  for (const Case& c : cases) {
    auto text = fw::New<Veltane::StartText>(c.node);
    EXPECT_EQ(text->Text, c.text);
    text->Start();
    EXPECT_EQ(text->Started(), !std::string(c.text).empty());
    text->Update(10.0);
    EXPECT_EQ(text->Finished(), !std::string(c.text).empty());
  }
}

TEST_F(StartTextTest, EndTextHasNoCountDown) {
  auto text = fw::New<Veltane::EndText>(Element("<end-text>Well done</end-text>"));
  text->Start();
  EXPECT_EQ(text->from, 0);
  // A start text shows a label at several of these moments, such as "3" at 2.5, so the false
  // answer comes from the kind of text and not from the time chosen.
  for (double t : {0.5, 2.0, 2.5, 4.0, 5.5}) {
    text->time = t;
    std::string label;
    double scale = 0;
    double opacity = 0;
    EXPECT_FALSE(text->CountDownState(label, scale, opacity)) << t;
  }
  text->time = 5.5;
  // The fade-out matches the start text's: at 5.5 half of the last second is left.
  EXPECT_NEAR(text->FadeFactor(), 0.5, 1e-9);
  text->time = 6.01;
  EXPECT_TRUE(text->Finished());
}

// The cover darkens a white playfield by the text's opacity times the fade;
// the drawing leaves the GL matrix stack as it found it.
TEST_F(StartTextTest, DrawCoversThePlayfieldByTheFade) {
  Veltane::WindowWidth = 200;
  Veltane::WindowHeight = 100;
  auto ctx = RBGL::RBGLContext::Create(200, 100);
  fw::Ref<RBGL::RBGLGraphics> g = ctx->Graphics();
  // Text is drawn within a view's paint, which lends its text cache.
  const RBGL::TextCacheTestScope texts;
  auto corner = [&ctx] {
    ctx->Bind();
    glFinish();
    std::array<uint8_t, 4> px{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL counts rows from the bottom, so row 97 of 100 lies just under the top edge, in the
    // left corner.
    glReadPixels(2, 97, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return static_cast<int>(px[0]);
  };
  auto text = fw::New<Veltane::StartText>(Element("<start-text>Ready</start-text>"));
  struct Case {
    bool start;
    double t;
    int red;  // of the white corner after the cover
  } cases[] = {{false, 0.5, 255}, {true, 0.5, 159}, {true, 3.0, 64}, {true, 5.5, 159}, {true, 6.0, 255}};
  // At full fade the cover has an opacity of 0.75, so white drops to 255 * (1 - 0.75) = 64; at a
  // fade of 0.5 it drops to 255 * (1 - 0.375) = 159. The case without Start must come first,
  // because one text serves all the cases and stays started.
  for (const Case& c : cases) {
    ctx->Bind();
    g->SetForeColor(RBGL::RBGLColor(255, 255, 255, 255));
    g->FillRect(0, 0, 200, 100);
    if (c.start) text->Start();
    text->time = c.t;
    GLint before = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &before);
    text->Draw(g);
    GLint after = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
    EXPECT_EQ(after, before) << c.t;
    EXPECT_NEAR(corner(), c.red, 3) << c.t;
  }
}

// The count-down label on pixels: centred on the playfield, growing with
// the step's progress and fading.
TEST_F(StartTextTest, CountDownLabelIsCentredAndGrows) {
  Veltane::WindowWidth = 400;
  Veltane::WindowHeight = 400;
  auto ctx = RBGL::RBGLContext::Create(400, 400);
  fw::Ref<RBGL::RBGLGraphics> g = ctx->Graphics();
  const RBGL::TextCacheTestScope texts;
  auto text = fw::New<Veltane::StartText>(Element("<start-text>.</start-text>"));
  text->Start();
  auto frame = [&](double t) {
    text->time = t;
    ctx->Bind();
    RBGL::RBGLContext::Clear();
    text->Draw(g);
    glFinish();
    std::vector<uint8_t> px(400 * 400 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 400, 400, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  };
  // At 1.5 seconds the fade is already 1 and the count-down has not begun. This frame therefore
  // has the same cover and words as those at 3.0 and 3.5, but no label, and can serve as a mask
  // for them.
  const std::vector<uint8_t> words = frame(1.5);
  struct Box {
    // The edges start out crossed, so a box in which nothing was lit fails the ASSERT_LT checks
    // before its width is used.
    int left = 1000, right = -1, brightest = 0;
  };
  // The label's columns and brightness: what is lit beyond the words.
  auto label = [&](double t) {
    const std::vector<uint8_t> px = frame(t);
    Box box;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 400; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * 400 + x) * 4;
        if (px[i] < 40 || words[i] >= 40) continue;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.brightest = std::max<int>(box.brightest, px[i]);
      }
    return box;
  };
  const Box start = label(3.0);  // "2" at scale 1, fully shown
  const Box later = label(3.5);  // "2" at scale 1.25, half faded
  ASSERT_LT(start.left, start.right);
  ASSERT_LT(later.left, later.right);
  const double startWidth = start.right - start.left + 1;
  const double laterWidth = later.right - later.left + 1;
  EXPECT_NEAR((start.left + start.right) / 2.0, 200, 4);
  EXPECT_NEAR((later.left + later.right) / 2.0, 200, 4);
  EXPECT_NEAR(laterWidth / startWidth, 1.25, 0.08);
  EXPECT_GT(start.brightest, 240);
  // Half the opacity leaves about half of the full brightness of 255.
  EXPECT_NEAR(later.brightest, 128, 12);
}

}  // namespace
}  // namespace ContentTest
