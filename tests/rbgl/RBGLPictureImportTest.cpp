// Turning framework pictures of any depth and transparency into pixel data.

#include "tests/rbgl/RBGLTestPeers.h"
#include "GLTestSupport.h"

#include "rbgl/RBGLCache.h"
#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/graphics/Graphics.h"

#include <gtest/gtest.h>
#include <malloc.h>

namespace {

using RBGL::RBGLPicture;

// In a mask white is clear and black is opaque. Under one-bit transparency pure white is the clear
// colour of the picture itself.
const fw::Color kWhite = fw::Color::RGB(255, 255, 255);
const fw::Color kBlack = fw::Color::RGB(0, 0, 0);

// Gives the bytes of one pixel as numbers, as many as the format has. Rows are ActualWidth long,
// not Width, so the padding can be read too: in an RGB picture 512 wide, pixel (0, 200) starts at
// byte 200 * 512 * 3 = 307200. Nothing checks x and y, so they must lie within the actual size.
std::vector<int> PixelAt(const RBGLPicture& p, int x, int y) {
  const auto bpp = static_cast<int>(p.Depth() / 8);
  const auto* d = p.Data().data() + (static_cast<std::size_t>(y) * p.ActualWidth() + x) * bpp;
  return std::vector<int>(d, d + bpp);
}

TEST(RBGLPictureImport, SanitiseKeepsFitPicturesAndRedrawsTheRest) {
  auto fit = rbgltest::SolidPicture(64, 32, fw::Color(0x112233));
  // Already 32 bits deep with both sides powers of two, so the very same object comes back and
  // nothing is copied.
  EXPECT_EQ(RBGL::RBGLPictureTestPeer::private_sanitise_picture(fit, false).get(), fit.get());

  auto shallow = fw::New<fw::Picture>(64, 32, 8);
  shallow->SetPixel(3, 4, fw::Color::RGB(90, 90, 90));
  auto redrawn = RBGL::RBGLPictureTestPeer::private_sanitise_picture(shallow, false);
  EXPECT_NE(redrawn.get(), shallow.get());
  // Its size already fits; the depth of 8 alone forces the redraw, which must keep size and
  // colours.
  EXPECT_EQ(redrawn->Depth(), 32);
  EXPECT_EQ(redrawn->Width(), 64);
  EXPECT_EQ(redrawn->Pixel(3, 4), fw::Color::RGB(90, 90, 90));

  auto one = rbgltest::SolidPicture(1, 1, fw::Color(0x010203));
  // 1 is a power of two, so a single pixel needs no padding.
  EXPECT_EQ(RBGLPicture(one, RBGLPicture::kRGB).ActualWidth(), 1);
}

TEST(RBGLPictureImport, EveryDepthIntoRGBAndRGBA) {
  // The colour at depth 16 has just full and empty channels, which come through fewer bits a
  // channel unchanged.
  struct Case {
    int depth;
    fw::Color set;
    std::vector<int> rgb;
  } cases[] = {{32, fw::Color::RGB(200, 100, 50), {200, 100, 50}},
               {24, fw::Color::RGB(200, 100, 50), {200, 100, 50}},
               {16, fw::Color::RGB(255, 0, 255), {255, 0, 255}},
               {8, kBlack, {0, 0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    // Side 4 goes in as it is and side 5 is padded to 8, so both ways through the import are taken
    // at every depth.
    for (int side : {4, 5}) {
      auto p = fw::New<fw::Picture>(side, side, c.depth);
      p->SetPixel(1, 2, c.set);
      RBGLPicture rgb(p, RBGLPicture::kRGB);
      EXPECT_EQ(PixelAt(rgb, 1, 2), c.rgb);
      // A new framework picture starts out white, so a pixel never set reads as 255 throughout.
      EXPECT_EQ(PixelAt(rgb, 0, 0), (std::vector<int>{255, 255, 255}));
      RBGLPicture rgba(p, RBGLPicture::kRGBA);
      std::vector<int> withAlpha = c.rgb;
      withAlpha.push_back(255);
      EXPECT_EQ(PixelAt(rgba, 1, 2), withAlpha);
      EXPECT_EQ(rgba.ActualWidth(), side == 4 ? 4 : 8);
    }
  }
}

TEST(RBGLPictureImport, PaddingAndStretching) {
  // 300 by 200 rounds up to 512 by 256. The picture keeps the top left corner, and the padding
  // lies to the right and below.
  auto source = rbgltest::SolidPicture(300, 200, fw::Color::RGB(10, 20, 30));
  RBGLPicture padded(source, RBGLPicture::kRGB);
  EXPECT_EQ(padded.Width(), 300);
  EXPECT_EQ(padded.ActualWidth(), 512);
  EXPECT_EQ(padded.ActualHeight(), 256);
  EXPECT_TRUE(padded.Padded());
  EXPECT_EQ(padded.Data().size(), 512u * 256 * 3);
  // The last pixel of the picture itself, right next to the padding checked in the following
  // lines.
  EXPECT_EQ(PixelAt(padded, 299, 199), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(PixelAt(padded, 300, 0), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(PixelAt(padded, 0, 200), (std::vector<int>{255, 255, 255}));

  RBGLPicture opaque(source, RBGLPicture::kRGBA);
  // The padding follows the picture: opaque when the source has no transparency, clear when it has
  // a mask, as the masked picture below shows.
  EXPECT_EQ(PixelAt(opaque, 400, 10)[3], 255);

  auto masked = rbgltest::SolidPicture(300, 200, fw::Color::RGB(10, 20, 30));
  masked->Mask(true)->SetPixel(0, 0, fw::Color::RGB(128, 128, 128));
  RBGLPicture maskedPadded(masked, RBGLPicture::kRGBA);
  EXPECT_EQ(PixelAt(maskedPadded, 400, 10)[3], 0);
  // Alpha is 255 minus the mask's value: 128 becomes 127, and the black of the untouched mask
  // becomes 255.
  EXPECT_EQ(PixelAt(maskedPadded, 0, 0)[3], 127);
  EXPECT_EQ(PixelAt(maskedPadded, 1, 0)[3], 255);
  // The source keeps its mask exactly.
  EXPECT_EQ(masked->Mask(false)->Pixel(0, 0), fw::Color::RGB(128, 128, 128));
  EXPECT_EQ(masked->Mask(false)->Pixel(5, 5), kBlack);

  auto options = RBGLPicture::DefaultOptions();
  options.Stretch = true;
  RBGLPicture stretched(source, RBGLPicture::kRGB, options);
  EXPECT_FALSE(stretched.Padded());
  EXPECT_EQ(stretched.Width(), 300);
  // Stretched, the picture fills the whole texture, so the last texel has its colour where padding
  // would be white. Width still gives the size of the source.
  EXPECT_EQ(PixelAt(stretched, 511, 255), (std::vector<int>{10, 20, 30}));

  // A picture is padded when its size is not a power of two and it is not stretched. The actual
  // size is the same either way: 100 by 30 becomes 128 by 32.
  struct Case {
    int w, h;
    bool stretch, padded;
    int aw, ah;
  } sizes[] = {{100, 30, false, true, 128, 32}, {100, 30, true, false, 128, 32}, {64, 64, false, false, 64, 64},
               {64, 64, true, false, 64, 64}};
  for (const auto& c : sizes) {
    auto o = RBGLPicture::DefaultOptions();
    o.Stretch = c.stretch;
    RBGLPicture p(rbgltest::SolidPicture(c.w, c.h, kBlack), o);
    EXPECT_EQ(p.Padded(), c.padded) << c.w << " stretch " << c.stretch;
    EXPECT_EQ(p.ActualWidth(), c.aw);
    EXPECT_EQ(p.ActualHeight(), c.ah);
    EXPECT_EQ(p.Width(), c.w);
  }
}

TEST(RBGLPictureImport, AlphaFromMaskOrFromWhiteUnderOneBitTransparency) {
  auto masked = rbgltest::SolidPicture(4, 4, fw::Color::RGB(50, 60, 70));
  auto mask = masked->Mask(true);
  mask->SetPixel(0, 0, fw::Color::RGB(128, 128, 128));
  mask->SetPixel(1, 0, kWhite);
  // No format is given here, so the constructor picks one: RGBA because the mask has pixels that
  // are not black.
  RBGLPicture m(masked, RBGLPicture::DefaultOptions());
  EXPECT_EQ(m.Format(), RBGLPicture::kRGBA);
  EXPECT_TRUE(m.HasMask());
  EXPECT_EQ(PixelAt(m, 0, 0), (std::vector<int>{50, 60, 70, 127}));
  EXPECT_EQ(PixelAt(m, 1, 0)[3], 0);
  EXPECT_EQ(PixelAt(m, 2, 0)[3], 255);

  auto blackMask = rbgltest::SolidPicture(4, 4, fw::Color::RGB(50, 60, 70));
  (void)blackMask->Mask(true);
  // A mask that hides nothing does not call for an alpha channel, so the format is RGB. When RGBA
  // is asked for by name, the alpha is 255.
  EXPECT_EQ(RBGLPicture(blackMask, RBGLPicture::DefaultOptions()).Format(), RBGLPicture::kRGB);
  EXPECT_EQ(PixelAt(RBGLPicture(blackMask, RBGLPicture::kRGBA), 3, 3)[3], 255);

  // One step short of white in red: such a pixel must stay opaque, because just pure white counts
  // as clear.
  auto oneBit = rbgltest::SolidPicture(4, 4, fw::Color::RGB(254, 255, 255));
  oneBit->SetTransparent(1);
  RBGLPicture noWhite(oneBit, RBGLPicture::DefaultOptions());
  EXPECT_EQ(noWhite.Format(), RBGLPicture::kRGB);
  // The picture stays marked as one-bit although it has no clear pixel and so no alpha channel.
  EXPECT_EQ(noWhite.Transparent(), 1);
  // One white pixel is enough to change the format of the next conversion to RGBA.
  oneBit->SetPixel(2, 3, kWhite);
  RBGLPicture withWhite(oneBit, RBGLPicture::DefaultOptions());
  EXPECT_EQ(withWhite.Format(), RBGLPicture::kRGBA);
  EXPECT_EQ(PixelAt(withWhite, 2, 3)[3], 0);
  EXPECT_EQ(PixelAt(withWhite, 0, 0), (std::vector<int>{254, 255, 255, 255}));

  // Padded, the white pixel and the padding are clear; stretched, the mask
  // made from the white pixels stretches with the picture.
  auto odd = rbgltest::SolidPicture(3, 3, fw::Color::RGB(1, 2, 3));
  odd->SetPixel(0, 0, kWhite);
  odd->SetTransparent(1);
  RBGLPicture oddPadded(odd, RBGLPicture::DefaultOptions());
  // 3 by 3 pads to 4 by 4, so (0, 0) is the white pixel, (1, 1) belongs to the picture and (3, 3)
  // is padding.
  EXPECT_EQ(PixelAt(oddPadded, 0, 0)[3], 0);
  EXPECT_EQ(PixelAt(oddPadded, 1, 1)[3], 255);
  EXPECT_EQ(PixelAt(oddPadded, 3, 3)[3], 0);
  auto o = RBGLPicture::DefaultOptions();
  o.Stretch = true;
  RBGLPicture oddStretched(odd, o);
  EXPECT_EQ(oddStretched.ActualWidth(), 4);
  // The same texel that was clear padding above now shows the opaque corner of the stretched
  // picture.
  EXPECT_EQ(PixelAt(oddStretched, 3, 3)[3], 255);
  // The limit leaves room for stretching to mix the clear corner with its opaque neighbours;
  // exactly 0 is not asked for.
  EXPECT_LT(PixelAt(oddStretched, 0, 0)[3], 128);
}

TEST(RBGLPictureImport, OtherFormats) {
  auto p = rbgltest::SolidPicture(4, 4, kWhite);
  p->SetPixel(0, 0, kBlack);
  p->SetPixel(1, 0, fw::Color::RGB(0, 0, 255));
  p->SetPixel(2, 0, fw::Color::RGB(10, 200, 30));
  // Alpha is 255 minus the red byte, so blue, with no red, comes out as opaque as black, and white
  // comes out clear.
  RBGLPicture alpha(p, RBGLPicture::kAlpha);
  EXPECT_EQ(alpha.Depth(), 8);
  EXPECT_EQ(PixelAt(alpha, 0, 0)[0], 255);
  EXPECT_EQ(PixelAt(alpha, 1, 0)[0], 255);
  EXPECT_EQ(PixelAt(alpha, 3, 3)[0], 0);
  RBGLPicture lum(p, RBGLPicture::kLuminance);
  // Luminance is the red byte as it stands, 10 of (10, 200, 30), and not a weighted mean of the
  // three.
  EXPECT_EQ(PixelAt(lum, 2, 0)[0], 10);

  p->Mask(true)->SetPixel(2, 0, fw::Color::RGB(55, 55, 55));
  RBGLPicture la(p, RBGLPicture::kLuminanceAlpha);
  EXPECT_EQ(la.Data().size(), 2u * 4 * 4);
  // Luminance comes first, from the red byte, then alpha from the mask: 255 - 55 = 200.
  EXPECT_EQ(PixelAt(la, 2, 0), (std::vector<int>{10, 200}));
  EXPECT_EQ(PixelAt(la, 3, 0), (std::vector<int>{255, 255}));
  EXPECT_EQ(la.Depth(), 16);

  // Without a mask every pixel is opaque, and the source is left without one.
  auto plain = rbgltest::SolidPicture(2, 2, kBlack);
  RBGLPicture plainLa(plain, RBGLPicture::kLuminanceAlpha);
  EXPECT_EQ(PixelAt(plainLa, 1, 1), (std::vector<int>{0, 255}));
  EXPECT_FALSE(plain->HasMask());

  try {
    // A format the constructor does not handle is refused with an exception, even though the
    // picture itself is fine.
    RBGLPicture bgra(p, 0x80E1);
    FAIL();
  } catch (const RBGL::RBGLException& e) {
    EXPECT_EQ(e.Message, "Unsupported image format");
  }
  // A missing picture fails with the framework's nil exception, not with an RBGLException.
  EXPECT_THROW(RBGLPicture(fw::Ref<fw::Picture>(), RBGLPicture::kRGB), fw::NilObjectException);
}

TEST(RBGLPictureImport, CloneOfAOneBitPicture) {
  auto deep = rbgltest::SolidPicture(4, 4, kWhite);
  deep->SetTransparent(1);
  // Deep enough already, so the clone is the picture itself: a change made to it would show in the
  // source.
  EXPECT_EQ(RBGL::RBGLPictureTestPeer::private_clone_picture(deep).get(), deep.get());

  auto shallow = fw::New<fw::Picture>(4, 4, 8);
  shallow->SetPixel(1, 1, fw::Color::RGB(40, 40, 40));
  shallow->SetTransparent(1);
  auto clone = RBGL::RBGLPictureTestPeer::private_clone_picture(shallow);
  // A shallow picture is really copied into 32 bits, and the copy must keep the one-bit mark as
  // well as the pixels.
  EXPECT_NE(clone.get(), shallow.get());
  EXPECT_EQ(clone->Depth(), 32);
  EXPECT_EQ(clone->Transparent(), 1);
  EXPECT_EQ(clone->Pixel(1, 1), fw::Color::RGB(40, 40, 40));
  EXPECT_EQ(clone->Pixel(0, 0), kWhite);
}

TEST(RBGLPictureImport, ExportGivesColoursAndAMask) {
  std::string data(2 * 2 * 4, '\0');
  // Four RGBA pixels, the top row first: red opaque, green clear, then blue half clear and a dark
  // grey opaque.
  const unsigned char px[] = {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128, 9, 9, 9, 255};
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(px[i]);
  auto raw = fw::New<RBGLPicture>(data, 2, 2);
  auto back = raw->ToPicture();
  EXPECT_EQ(back->Pixel(1, 0), fw::Color::RGB(0, 255, 0));
  EXPECT_EQ(back->Mask(false)->Pixel(1, 0), kWhite);
  // The mask is the alpha turned round: 255 - 128 = 127, so clear pixels are white in it and
  // opaque ones black.
  EXPECT_EQ(back->Mask(false)->Pixel(0, 1), fw::Color::RGB(127, 127, 127));
  EXPECT_EQ(back->Mask(false)->Pixel(1, 1), kBlack);

  // Four bytes for 2 by 2 pixels is one byte a pixel, which the constructor takes as alpha. The
  // length is given because the data starts with a zero byte, where a plain C string would end.
  auto grey = fw::New<RBGLPicture>(std::string("\x00\xff\x80\x10", 4), 2, 2);
  EXPECT_EQ(grey->Format(), RBGLPicture::kAlpha);
  auto g = grey->ToPicture();
  EXPECT_FALSE(g->HasMask());
  // Alpha data comes back as a grey picture without a mask, turned round as on import: 0 is white
  // and 255 is black.
  EXPECT_EQ(g->Pixel(0, 0), kWhite);
  EXPECT_EQ(g->Pixel(1, 0), kBlack);

  // A padded picture comes back at its own size.
  auto padded = fw::New<RBGLPicture>(rbgltest::SolidPicture(3, 5, fw::Color::RGB(7, 8, 9)), RBGLPicture::kRGB);
  auto shown = padded->ToPicture();
  EXPECT_EQ(shown->Width(), 3);
  EXPECT_EQ(shown->Height(), 5);
  EXPECT_EQ(shown->Pixel(2, 4), fw::Color::RGB(7, 8, 9));
}

// The pictures the game converts: masked, one-bit, of every depth, padded
// or not.
std::vector<std::pair<std::string, fw::Ref<fw::Picture>>> ConvertedKinds() {
  std::vector<std::pair<std::string, fw::Ref<fw::Picture>>> kinds;
  auto masked = rbgltest::SolidPicture(5, 3, fw::Color::RGB(200, 10, 60));
  // The last pixel has a colour of its own and is cleared in the mask further down, so the data
  // shows whether the colour under a clear pixel is kept.
  masked->SetPixel(4, 2, fw::Color::RGB(1, 2, 3));
  masked->Mask(true)->SetPixel(1, 1, fw::Color::RGB(128, 128, 128));
  masked->Mask(true)->SetPixel(4, 2, kWhite);
  kinds.emplace_back("masked, padded", masked);
  auto maskedFit = rbgltest::SolidPicture(8, 4, fw::Color::RGB(9, 90, 190));
  maskedFit->Mask(true)->SetPixel(7, 3, fw::Color::RGB(60, 60, 60));
  maskedFit->SetTransparent(1);
  kinds.emplace_back("masked and one-bit, fitting", maskedFit);
  auto oneBit = rbgltest::SolidPicture(6, 6, kWhite);
  oneBit->SetPixel(2, 3, fw::Color::RGB(40, 50, 60));
  oneBit->SetTransparent(1);
  kinds.emplace_back("one-bit, padded", oneBit);
  // Marked as one-bit but with nothing to clear, the case where the conversion settles on RGB.
  auto opaqueWhite = rbgltest::SolidPicture(4, 4, fw::Color::RGB(30, 30, 30));
  opaqueWhite->SetTransparent(1);
  kinds.emplace_back("one-bit without white", opaqueWhite);
  for (int depth : {24, 16, 8}) {
    // 7 by 2 pads to 8 by 2, and the black pixel is the last one before the padding.
    auto p = fw::New<fw::Picture>(7, 2, depth);
    p->SetPixel(6, 1, kBlack);
    kinds.emplace_back("depth " + std::to_string(depth), p);
  }
  kinds.emplace_back("plain, fitting", rbgltest::SolidPicture(16, 8, fw::Color::RGB(1, 128, 255)));
  // Read from a file: an 8-bit mask.
  kinds.emplace_back("read from a file, padded", fw::Picture::FromData(masked->GetData(fw::Picture::FormatPNG)));
  kinds.emplace_back("read from a file, fitting", fw::Picture::FromData(maskedFit->GetData(fw::Picture::FormatPNG)));
  return kinds;
}

// A conversion keeps no data of its own but a snapshot of its picture, and
// makes its data again for each upload: the data it makes, and its mask's,
// are those a picture made by the constructor keeps, and the picture it was
// made from is left as it was.
TEST(RBGLPictureImport, AConversionMakesTheDataTheConstructorKeeps) {
  for (const auto& [name, source] : ConvertedKinds()) {
    SCOPED_TRACE(name);
    // Noted before any conversion, to be compared with the source at the end. -1 stands for a
    // source without a mask. The sources are at least 2 by 2, so pixel (1, 1) exists in each.
    const fw::Color corner = source->Pixel(source->Width() - 1, source->Height() - 1);
    const int maskGrey = source->HasMask() ? source->Mask(false)->Pixel(1, 1).Red() : -1;
    // The same source goes through both ways, the constructor and From, and whatever can be asked
    // of the two must agree.
    RBGLPicture kept(source, RBGLPicture::DefaultOptions());
    auto converted = RBGLPicture::From(source);
    EXPECT_EQ(converted->Format(), kept.Format());
    EXPECT_EQ(converted->ActualWidth(), kept.ActualWidth());
    EXPECT_EQ(converted->ActualHeight(), kept.ActualHeight());
    EXPECT_EQ(converted->Padded(), kept.Padded());
    EXPECT_EQ(converted->Transparent(), kept.Transparent());
    EXPECT_EQ(converted->HasMask(), kept.HasMask());
    // Data is made afresh by the conversion and already held by the other, so this compares the
    // two ways byte for byte.
    EXPECT_EQ(converted->Data(), kept.Data());
    // Asked of pictures without transparency as well: the two masks must agree there too.
    auto convertedMask = converted->Mask(true);
    auto keptMask = kept.Mask(true);
    EXPECT_EQ(convertedMask->Format(), keptMask->Format());
    EXPECT_EQ(convertedMask->Width(), keptMask->Width());
    EXPECT_EQ(convertedMask->Padded(), keptMask->Padded());
    EXPECT_EQ(convertedMask->Data(), keptMask->Data());
    EXPECT_EQ(source->Pixel(source->Width() - 1, source->Height() - 1), corner);
    if (maskGrey >= 0) {
      // A conversion that worked on the source's own mask, for example by inverting it in place,
      // would show here.
      EXPECT_EQ(source->Mask(false)->Pixel(1, 1).Red(), maskGrey);
    }
  }
}

// A 32-bit picture with a mask, or without transparency, is padded in one
// pass over its rows: the data is the one made from the sanitised picture.
TEST(RBGLPictureImport, PaddedInOnePassAsTheSanitisedPictureGives) {
  auto masked = rbgltest::SolidPicture(5, 3, fw::Color::RGB(200, 10, 60));
  masked->SetPixel(4, 2, fw::Color::RGB(1, 2, 3));
  masked->Mask(true)->SetPixel(1, 1, fw::Color::RGB(128, 128, 128));
  masked->Mask(true)->SetPixel(4, 2, fw::Color::RGB(40, 90, 250));  // the red byte counts
  // Marked as one-bit on top of its mask. The alpha still has to come from the mask, as the last
  // checks of this test show.
  masked->SetTransparent(1);
  auto read = fw::Picture::FromData(masked->GetData(fw::Picture::FormatPNG));
  // Makes sure the file really gave a mask of one byte a pixel; otherwise this case would repeat
  // the 32-bit one.
  ASSERT_EQ(read->Mask(false)->Depth(), 8);
  // 9 by 2 becomes 16 by 2: the rows grow but none is added below.
  auto wide = rbgltest::SolidPicture(9, 2, fw::Color::RGB(5, 6, 7));
  wide->Mask(true)->SetPixel(8, 1, kWhite);
  auto plain = rbgltest::SolidPicture(6, 3, fw::Color::RGB(11, 22, 33));
  plain->SetPixel(5, 2, kBlack);
  // Both sides fit already, so this is the case without any padding.
  auto fitting = rbgltest::SolidPicture(8, 4, fw::Color::RGB(9, 90, 190));
  fitting->Mask(true)->SetPixel(7, 3, fw::Color::RGB(60, 60, 60));
  struct Case {
    const char* name;
    fw::Ref<fw::Picture> picture;
    uint32_t format;
  } cases[] = {{"32-bit mask", masked, RBGLPicture::kRGBA},  {"8-bit mask", read, RBGLPicture::kRGBA},
               {"one row of padding", wide, RBGLPicture::kRGBA}, {"no mask", plain, RBGLPicture::kRGB},
               {"fitting", fitting, RBGLPicture::kRGBA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RBGLPicture direct(c.picture, c.format);
    // The long way round: the picture is first sanitised as a framework picture and then imported.
    // The direct import and From must both give the same bytes.
    RBGLPicture sanitised(RBGL::RBGLPictureTestPeer::private_sanitise_picture(c.picture, false), c.format);
    EXPECT_EQ(direct.ActualWidth(), sanitised.ActualWidth());
    EXPECT_EQ(direct.ActualHeight(), sanitised.ActualHeight());
    EXPECT_EQ(direct.Data(), sanitised.Data());
    EXPECT_EQ(RBGLPicture::From(c.picture)->Data(), sanitised.Data());
  }
  // The mask pixel is (40, 90, 250) and its red byte decides: 255 - 40 = 215. The colour under it
  // is unchanged.
  EXPECT_EQ(PixelAt(RBGLPicture(masked, RBGLPicture::kRGBA), 4, 2), (std::vector<int>{1, 2, 3, 215}));
  // The first padding texel of the top row, white and clear.
  EXPECT_EQ(PixelAt(RBGLPicture(masked, RBGLPicture::kRGBA), 5, 0), (std::vector<int>{255, 255, 255, 0}));
}

// A new context gets the texture of the picture as it was converted: after
// its framework picture was drawn over, and after it has gone.
TEST(RBGLPictureImport, EveryContextGetsThePictureAsConverted) {
  // 3 by 2 pads to 4 by 2, and pixel (2, 1) is clear in the mask.
  auto source = rbgltest::SolidPicture(3, 2, fw::Color::RGB(255, 0, 0));
  source->Mask(true)->SetPixel(2, 1, kWhite);
  auto converted = RBGLPicture::From(source);
  auto mask = converted->Mask(true);
  // Draws into a context made for this call, so a texture uploaded for an earlier one cannot serve
  // and the pixel data has to be made again. The three pixels read are a visible one, the clear
  // one and one just past the picture's right edge.
  const auto drawn = [&](const fw::Ref<RBGLPicture>& picture) {
    auto ctx = rbgltest::ClearedOffscreen(8, 8);
    auto g = ctx->Graphics();
    g->SetForeColor(RBGL::RBGLColor(255, 255, 255, 255));
    picture->DrawInto(g, 0, 0);
    return std::array{rbgltest::ReadPixel(ctx, 0, 0), rbgltest::ReadPixel(ctx, 2, 1),
                      rbgltest::ReadPixel(ctx, 3, 0)};
  };
  // The clear pixel and the one outside both show the black the context was cleared to.
  const std::array<rbgltest::RGBA, 3> red{rbgltest::RGBA{255, 0, 0, 255}, rbgltest::RGBA{0, 0, 0, 255},
                                          rbgltest::RGBA{0, 0, 0, 255}};
  EXPECT_EQ(drawn(converted), red);

  // Paints the source blue and its mask black. Were the conversion to read its source anew, (0, 0)
  // would turn blue and (2, 1) would appear.
  source->Graphics()->SetForeColor(fw::Color::RGB(0, 0, 255));
  source->Graphics()->FillRectangle(0, 0, 3, 2);
  source->Mask(false)->Graphics()->SetForeColor(kBlack);
  source->Mask(false)->Graphics()->FillRectangle(0, 0, 3, 2);
  EXPECT_EQ(drawn(converted), red);
  // The mask draws as white where the picture shows, through its alpha.
  EXPECT_EQ(drawn(mask)[0], (rbgltest::RGBA{255, 255, 255, 255}));
  EXPECT_EQ(drawn(mask)[1], (rbgltest::RGBA{0, 0, 0, 255}));

  // The source leaves the cache before its last reference here is dropped. The assertion then
  // proves the picture is really gone, so the next draw can rest on the snapshot alone.
  RBGL::RBGLCache::UnCache(source);
  const fw::WeakRef<fw::Picture> gone = source;
  source.Reset();
  ASSERT_TRUE(gone.Value().IsNil());
  EXPECT_EQ(drawn(converted), red);
  // Turning it back into a framework picture also works from the snapshot, colours and mask alike.
  EXPECT_EQ(converted->ToPicture()->Pixel(0, 0), fw::Color::RGB(255, 0, 0));
  EXPECT_EQ(converted->ToPicture()->Mask(false)->Pixel(2, 1), kWhite);
}

// Bytes the allocator has handed out and not had back.
std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  // The allocator counts large blocks it maps directly from the system apart from the rest. Pixel
  // buffers of this size can be such blocks, so both counts are needed.
  return m.uordblks + m.hblkhd;
}

// Converting a picture, making its mask and uploading both copy none of its
// pixels for keeps: the texture is all an upload adds, as for raw data.
TEST(RBGLPictureImport, AConversionKeepsNoCopyOfThePixels) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitiser's allocator keeps no count the test can read";
#else
  constexpr int kSide = 1024;
  // 4 MiB, the size of one RGBA copy of the picture. 1024 is a power of two, so no padding comes
  // into it.
  constexpr std::size_t kPixelBytes = std::size_t(kSide) * kSide * 4;
  auto source = rbgltest::SolidPicture(kSide, kSide, fw::Color::RGB(20, 40, 60));
  source->Mask(true)->SetPixel(5, 5, kWhite);
  auto raw = fw::New<RBGLPicture>(std::vector<uint8_t>(kPixelBytes, 0x40), kSide, kSide);
  auto ctx = rbgltest::ClearedOffscreen(8, 8);
  raw->Bind();  // the context's own first-use costs, out of the counts
  // Made before counting starts, so that its own buffer is not taken for part of the cost of its
  // texture.
  auto other = fw::New<RBGLPicture>(std::vector<uint8_t>(kPixelBytes, 0x40), kSide, kSide);

  std::size_t before = HeapInUse();
  auto converted = RBGLPicture::From(source);
  auto mask = converted->Mask(true);
  // An eighth is 512 KiB. Even a copy with one byte a pixel, 1 MiB, would go over it, while small
  // bookkeeping fits in.
  EXPECT_LT(HeapInUse() - before, kPixelBytes / 8);

  before = HeapInUse();
  other->Bind();
  // Signed, because an upload may also give memory back and the difference may then be negative.
  const std::ptrdiff_t texture = std::ptrdiff_t(HeapInUse()) - std::ptrdiff_t(before);
  before = HeapInUse();
  converted->Bind();
  const std::ptrdiff_t upload = std::ptrdiff_t(HeapInUse()) - std::ptrdiff_t(before);
  // The raw picture of the same size tells what a texture costs here. The conversion may add
  // little beyond that, so pixel data made for the upload has to be freed again by the time Bind
  // returns.
  EXPECT_LT(upload, texture + std::ptrdiff_t(kPixelBytes / 8)) << "texture " << texture;
#endif
}

}  // namespace
