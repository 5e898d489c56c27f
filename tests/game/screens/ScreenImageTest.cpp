/*
 * Checks how an image element of a screens script becomes a placed picture. Each test builds a
 * ScreenImage from an attribute string and compares its position, scale and flags; a peer in the
 * class's own namespace hands out the origin and axis factors that drawing uses.
 */
#include "game/screens/ScreenImage.h"

#include "ScreensFixture.h"

#include "framework/files/Xml.h"

#include <gtest/gtest.h>

namespace Veltane {
struct ScreenImageTestPeer {
  [[nodiscard]] static ScreenImage::Placement private_Placement(const ScreenImage& image) {
    return image.private_Placement();
  }
};
}  // namespace Veltane

namespace {

class Images : public ScreensTest::ScreensFixture {
 protected:
  fw::Ref<Veltane::ScreenImage> Image(const std::string& attributes) {
    auto document = fw::New<fw::XmlDocument>();
    document->LoadXml("<image " + attributes + "/>");
    return fw::New<Veltane::ScreenImage>(document->DocumentElement());
  }
};

TEST_F(Images, PlacementAndFlipsByTable) {
  WritePicture("pictures/logo.png", 100, 50, 0x808080);
  struct Case {
    const char* attributes;
    double x, y, scale;
    bool foreground;
    // Draw's origin and axis factors.
    double ox, oy, sx, sy;
  } cases[] = {
      {R"(path="pictures/logo.png")", 0, 0, 1, false, 0, 0, 1, 1},
      {R"(path="pictures/logo.png" x="-10" y="-20")", 690, 530, 1, false, 690, 530, 1, 1},
      {R"(path="pictures/logo.png" x="-0" y="0")", 0, 0, 1, false, 0, 0, 1, 1},
      {R"(path="pictures/logo.png" x="-10" scale="2")", 690, 0, 2, false, 690, 0, 1, 1},
      {R"(path="pictures/logo.png" x="5" y="7" flipx="true")", 5, 7, 1, false, 105, 7, -1, 1},
      {R"(path="pictures/logo.png" x="5" y="7" flipy="yes" foreground="1")", 5, 7, 1, true, 5, 57, 1, -1},
      {R"(path="pictures/logo.png" flipx="off" flipy="0" foreground="no")", 0, 0, 1, false, 0, 0, 1, 1},
      {R"(path="pictures/logo.png" x="abc" scale="1.5x")", 0, 0, 1.5, false, 0, 0, 1, 1},
  };
  // On the 800 x 600 screen a negative x counts from the right edge: 800 - 100 - 10 = 690, and y =
  // -20 gives 600 - 50 - 20 = 530. "-0" is plain 0. The picture's unscaled width is used, so scale
  // 2 leaves x at 690. A flip turns the axis factor to -1 and moves the origin to the far edge, 5
  // + 100 = 105, so the picture covers the same place.
  for (const Case& c : cases) {
    const auto image = Image(c.attributes);
    ASSERT_TRUE(image->Picture()) << c.attributes;
    EXPECT_DOUBLE_EQ(image->X(), c.x) << c.attributes;
    EXPECT_DOUBLE_EQ(image->Y(), c.y) << c.attributes;
    EXPECT_DOUBLE_EQ(image->Scale(), c.scale) << c.attributes;
    EXPECT_EQ(image->Foreground, c.foreground) << c.attributes;
    const auto p = Veltane::ScreenImageTestPeer::private_Placement(*image);
    EXPECT_DOUBLE_EQ(p.ox, c.ox) << c.attributes;
    EXPECT_DOUBLE_EQ(p.oy, c.oy) << c.attributes;
    EXPECT_DOUBLE_EQ(p.sx, c.sx) << c.attributes;
    EXPECT_DOUBLE_EQ(p.sy, c.sy) << c.attributes;
  }
}

TEST_F(Images, AMissingPictureDrawsNothingWhateverItsFlags) {
  const auto image = Image(R"(path="pictures/none.png" x="-10" foreground="true" flipx="true")");
  EXPECT_FALSE(image->Picture());
  // Without a picture the attributes are not taken over: x stays 0 in spite of the -10, and the
  // flags stay false.
  EXPECT_DOUBLE_EQ(image->Scale(), 0.0);
  EXPECT_DOUBLE_EQ(image->X(), 0.0);
  EXPECT_FALSE(image->Foreground);
  EXPECT_FALSE(image->FlipX());
  // The null argument shows that Draw returns before it uses its target.
  EXPECT_NO_THROW(image->Draw(nullptr));
}

}  // namespace
