// Start and end texts: their timelines of fade and count-down.

#include "ContentFixture.h"

#include "game/content/EndText.h"
#include "game/content/StartText.h"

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
    text->time = c.t;
    EXPECT_NEAR(text->FadeFactor(), c.fade, 1e-9) << c.t;
    std::string label;
    double scale = 0;
    double opacity = 0;
    const bool shown = text->CountDownState(label, scale, opacity);
    EXPECT_EQ(shown, c.label != nullptr) << c.t;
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
  for (int i = 0; i < 60; ++i) text->Update(0.1);
  text->time = 6.0;
  EXPECT_FALSE(text->Finished());
  text->Update(0.001);
  EXPECT_TRUE(text->Finished());
  text->Start();
  EXPECT_EQ(text->time, 0.0);
  EXPECT_FALSE(text->Finished());
  EXPECT_TRUE(text->Started());
}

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
  for (double t : {0.5, 2.0, 2.5, 4.0, 5.5}) {
    text->time = t;
    std::string label;
    double scale = 0;
    double opacity = 0;
    EXPECT_FALSE(text->CountDownState(label, scale, opacity)) << t;
  }
  text->time = 5.5;
  EXPECT_NEAR(text->FadeFactor(), 0.5, 1e-9);
  text->time = 6.01;
  EXPECT_TRUE(text->Finished());
}

}  // namespace
}  // namespace ContentTest
