// Animation sequences read from "sequence" elements.

#include "ContentFixture.h"

#include "game/content/Error.h"
#include "game/content/Sequence.h"

#include "framework/files/Xml.h"

#include <cmath>

namespace ContentTest {
namespace {

// Builds animation sequences from inline XML and checks which frames they show and how fast. Setup
// writes three pictures that are 2, 3 and 4 pixels wide, so the width of a frame tells which
// picture is showing. Sequences are played through clones: a test takes a clone, starts it, moves
// it on with Update and looks at its current frame. Bad durations and repeats give a still
// sequence, while too many frames raise an error.
class SequenceTest : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    WritePicture("p/a.png", 2, 2, 0x100000);
    WritePicture("p/b.png", 3, 3, 0x200000);
    WritePicture("p/c.png", 4, 4, 0x300000);
  }

  fw::Ref<Veltane::Sequence> Make(const std::string& xml) {
    auto document = fw::New<fw::XmlDocument>();
    document->LoadXml(xml);
    return fw::New<Veltane::Sequence>(document->DocumentElement());
  }

  // Takes a new clone for each frame, so no position carries over from the reading before. With 4
  // frames at 10 per second, frame 2 is read at (2 + 0.5) / 10 = 0.25 s, well away from the frame
  // edges, where rounding could pick a neighbour. A frame without a picture gives the width 0.
  std::vector<int> Widths(const fw::Ref<Veltane::Sequence>& s) {
    // Frame widths in play order, each read half-way through its frame.
    std::vector<int> widths;
    for (int64_t i = 0; i < s->FrameCount(); ++i) {
      auto clone = s->Clone();
      clone->PlayOnce();
      clone->Update((static_cast<double>(i) + 0.5) / s->FrameRate);
      widths.push_back(clone->CurrentFrame() ? clone->CurrentFrame()->Width() : 0);
    }
    return widths;
  }
};

TEST_F(SequenceTest, FramesRepeatsAndRate) {
  // With a duration, the rate is the number of frames after repeats divided by it: 4 frames in 0.4
  // s give 10 per second. Repeats are matched to files by position. In the case with a frame that
  // names no file, p/c.png is the second file and takes the second frame's repeat of 3 instead of
  // its own 2, so 1 + 3 frames in one second give a rate of 4.
  struct Case {
    const char* xml;
    std::vector<int> widths;
    double rate;
    bool loop;
  } cases[] = {
      {R"(<sequence duration="0.4"><frame file="p/a.png" repeat="2"/><frame file="p/b.png"/><frame file="p/c.png"/></sequence>)",
       {2, 2, 3, 4}, 10.0, false},
      {R"(<sequence><frame file="p/a.png"/></sequence>)", {2}, 10.0, false},
      {R"(<sequence duration="1"><frame file="p/a.png" repeat="3"/><frame file="p/b.png" repeat="0"/><frame file="p/c.png"/></sequence>)",
       {2, 2, 2, 4}, 4.0, false},
      // A missing picture adds nothing and is not counted.
      {R"(<sequence duration="0.2"><frame file="p/a.png"/><frame file="p/none.png"/></sequence>)", {2}, 5.0, false},
      // The third file keeps the third frame's repeat.
      {R"(<sequence duration="1"><frame file="p/a.png"/><frame file="p/none.png" repeat="5"/><frame file="p/c.png" repeat="2"/></sequence>)",
       {2, 4, 4}, 3.0, false},
      // A frame without a file shifts the repeats by position among the files.
      {R"(<sequence duration="1"><frame file="p/a.png"/><frame repeat="3"/><frame file="p/c.png" repeat="2"/></sequence>)",
       {2, 4, 4, 4}, 4.0, false},
      {R"(<sequence name="x" loop="yes" duration="0.5"><frame file="p/a.png"/></sequence>)", {2}, 2.0, true},
  };
  for (const Case& c : cases) {
    fw::Ref<Veltane::Sequence> s = Make(c.xml);
    EXPECT_EQ(Widths(s), c.widths) << c.xml;
    EXPECT_DOUBLE_EQ(s->FrameRate, c.rate) << c.xml;
    EXPECT_EQ(s->AlwaysLoop, c.loop) << c.xml;
  }
}

TEST_F(SequenceTest, LoopFlagReadsLikeTheScripts) {
  // An empty value and an absent attribute both mean no loop, and upper-case "NO" reads like "no".
  struct Case {
    const char* attribute;
    bool loop;
  } cases[] = {{R"(loop="true")", true},   {R"(loop="yes")", true},  {R"(loop="1")", true},
               {R"(loop="false")", false}, {R"(loop="NO")", false},  {R"(loop="off")", false},
               {R"(loop="0")", false},     {R"(loop="")", false},    {"", false}};
  for (const Case& c : cases) {
    fw::Ref<Veltane::Sequence> s =
        Make(std::string("<sequence ") + c.attribute + R"(><frame file="p/a.png"/></sequence>)");
    EXPECT_EQ(s->AlwaysLoop, c.loop) << c.attribute;
  }
}

TEST_F(SequenceTest, UnplayableSequencesAreStillWithAFiniteRate) {
  // The fifth case has repeats of 2 and -2, which add up to 0 although the first picture alone
  // would fill two frames.
  const char* cases[] = {
      R"(<sequence/>)",
      R"(<sequence duration="0"><frame file="p/a.png"/><frame file="p/b.png"/></sequence>)",
      R"(<sequence duration="-1"><frame file="p/a.png"/><frame file="p/b.png"/></sequence>)",
      R"(<sequence duration="abc"><frame file="p/a.png"/></sequence>)",
      R"(<sequence duration="1"><frame file="p/a.png" repeat="2"/><frame file="p/b.png" repeat="-2"/></sequence>)",
      R"(<sequence loop="true"><frame file="p/a.png" repeat="0"/></sequence>)",
  };
  for (const char* xml : cases) {
    fw::Ref<Veltane::Sequence> s = Make(xml);
    // Frames divided by a duration of 0 would give infinity, and a negative duration a negative
    // rate, so neither may reach FrameRate.
    EXPECT_TRUE(std::isfinite(s->FrameRate) && s->FrameRate > 0.0) << xml;
    EXPECT_LE(s->FrameCount(), 1) << xml;
    auto clone = s->Clone();
    clone->Play();
    for (int i = 0; i < 5; ++i) clone->Update(0.1);
    // If a frame is left, it must be p/a.png with its width of 2, and the five updates must not
    // have moved past it.
    if (s->FrameCount() == 1) {
      ASSERT_TRUE(clone->CurrentFrame()) << xml;
      EXPECT_EQ(clone->CurrentFrame()->Width(), 2) << xml;
    } else {
      EXPECT_FALSE(clone->CurrentFrame()) << xml;
    }
  }
}

TEST_F(SequenceTest, FramesAreBoundedBeforeTheyFillTheMemory) {
  // The limit itself is allowed: 9999 + 1 frames load, while 9999 + 2 are one too many, and the
  // error names the file that crossed the limit. The repeat of 2147483648 is one more than a
  // signed 32-bit integer can hold, so a narrowed count could turn negative and slip through.
  struct Case {
    const char* xml;
    const char* message;  // nullptr: loads
  } cases[] = {
      {R"(<sequence name="walk"><frame file="p/a.png" repeat="2147483648"/></sequence>)",
       "Sequence \"walk\" has more than 10000 frames (p/a.png repeats 2147483648 times)"},
      {R"(<sequence name="fly"><frame file="p/a.png" repeat="9999"/><frame file="p/b.png" repeat="2"/></sequence>)",
       "Sequence \"fly\" has more than 10000 frames (p/b.png repeats 2 times)"},
      {R"(<sequence><frame file="p/a.png" repeat="9999"/><frame file="p/b.png"/></sequence>)", nullptr},
      // Negative repeats add no frames and sum without wrapping.
      {R"(<sequence><frame file="p/a.png" repeat="-9223372036854775808"/><frame file="p/b.png" repeat="-5"/></sequence>)",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    try {
      const auto s = Make(c.xml);
      // Getting here means nothing was thrown, so a case that expects a message fails on this
      // line.
      EXPECT_EQ(c.message, nullptr);
      EXPECT_LE(s->FrameCount(), Veltane::Sequence::kMaxFrames);
    } catch (const Veltane::Error& e) {
      ASSERT_NE(c.message, nullptr) << e.Message;
      EXPECT_EQ(e.Message, c.message);
      EXPECT_EQ(e.Type(), Veltane::Error::ErrorType::Resources);
    }
  }
}

TEST_F(SequenceTest, PicturesAreSharedThroughTheCache) {
  fw::Ref<Veltane::Sequence> one = Make(R"(<sequence><frame file="p/a.png"/><frame file="p/a.png"/></sequence>)");
  fw::Ref<Veltane::Sequence> two = Make(R"(<sequence><frame file="p/a.png"/></sequence>)");
  auto c1 = one->Clone();
  auto c2 = two->Clone();
  fw::Ref<fw::Picture> first = c1->CurrentFrame();
  c1->PlayOnce();
  // Both frames name the same file, so wherever this update lands, the clone must show the very
  // same picture object.
  c1->Update(0.06);
  EXPECT_EQ(c1->CurrentFrame(), first);
  EXPECT_EQ(c2->CurrentFrame(), first);
  // A clone compares as equal to its source even after it has been played on.
  EXPECT_EQ(one->Compare(c1), 0);
}

TEST_F(SequenceTest, NilElementGivesAnEmptyStillSequence) {
  // A null element is accepted like an empty one, and the rate stays above zero so that dividing
  // by it stays finite.
  auto s = fw::New<Veltane::Sequence>(nullptr);
  EXPECT_EQ(s->FrameCount(), 0);
  EXPECT_GT(s->FrameRate, 0.0);
}

}  // namespace
}  // namespace ContentTest
