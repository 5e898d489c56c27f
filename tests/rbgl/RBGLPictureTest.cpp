// Textures per context, their release, raw data, conversion and masks.

#include "tests/rbgl/RBGLTestPeers.h"
#include "GLTestSupport.h"

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLCache.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/graphics/Graphics.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RBGL::RBGLContext;
using RBGL::RBGLPicture;

fw::Ref<RBGLPicture> Raw(int side, char fill = '\x40') {
  return fw::New<RBGLPicture>(std::string(static_cast<std::size_t>(side) * side * 4, fill), side, side);
}

TEST(RBGLPictureTexture, OneTexturePerContextMadeOnFirstBind) {
  auto pic = Raw(8);
  pic->Bind();  // no context is current yet
  EXPECT_TRUE(pic->TexturesByContext().empty());

  auto a = RBGLContext::Create(16, 16);
  auto b = RBGLContext::Create(16, 16);
  a->Bind();
  pic->Bind();
  b->Bind();
  pic->Bind();
  ASSERT_EQ(pic->TexturesByContext().size(), 2u);
  const uint32_t inA = pic->TexturesByContext().at(a->Handle());
  a->Bind();
  pic->Bind();
  EXPECT_EQ(pic->TexturesByContext().at(a->Handle()), inA);
  EXPECT_TRUE(glIsTexture(inA));
  EXPECT_EQ(a->Texture().get(), pic.get());
}

// A converted picture read from a file holds its colours until its first
// texture is made from them, then lets go of them; the second context's
// texture, the data and the conversion back are still the picture's, and so
// is its mask. A picture without its file's bytes keeps its colours.
TEST(RBGLPictureTexture, AFilesPictureLetsGoOfItsColoursOnceItsTextureIsMade) {
  auto drawn = fw::New<fw::Picture>(5, 3, 32);
  for (int x = 0; x < 5; ++x) drawn->SetPixel(x, x % 3, fw::Color::RGB(50 * x, 255 - 40 * x, 90));
  drawn->Mask(true)->SetPixel(1, 0, fw::Color::RGB(255, 255, 255));
  drawn->Mask(true)->SetPixel(3, 2, fw::Color::RGB(100, 100, 100));
  const std::string png = drawn->GetData(fw::Picture::FormatPNG);
  const auto expected = fw::Picture::FromData(png);
  const RBGLPicture reference(expected, RBGLPicture::kRGBA);

  auto source = fw::Picture::FromFileData(png, fw::Picture::FormatPNG);
  auto kept = fw::Picture::FromData(png);
  fw::Ref<RBGLPicture> converted = RBGLPicture::From(source);
  fw::Ref<RBGLPicture> keeping = RBGLPicture::From(kept);
  fw::Ref<RBGLPicture> mask = converted->Mask(true);
  EXPECT_FALSE(source->PixelsReleased());

  auto a = rbgltest::ClearedOffscreen(16, 16);
  auto b = rbgltest::ClearedOffscreen(16, 16);
  a->Bind();
  converted->Bind();
  keeping->Bind();
  EXPECT_TRUE(source->PixelsReleased());
  EXPECT_FALSE(kept->PixelsReleased());
  EXPECT_EQ(source->Width(), 5);

  // Another context: its texture is made again from the same colours.
  for (const auto& ctx : {a, b}) {
    auto g = ctx->Graphics();
    g->SetForeColor(RBGL::RBGLColor(255, 255, 255, 255));
    converted->DrawInto(g, 0, 0);
    for (int x = 0; x < 5; ++x) {
      const fw::Color c = expected->Pixel(x, x % 3);
      const int alpha = 255 - expected->Mask(false)->Pixel(x, x % 3).Red();
      if (alpha != 255) continue;  // blended over black
      const rbgltest::RGBA shown = rbgltest::ReadPixel(ctx, x, x % 3);
      EXPECT_EQ((std::array<int, 3>{shown[0], shown[1], shown[2]}), (std::array<int, 3>{c.Red(), c.Green(), c.Blue()}))
          << x;
    }
  }
  ASSERT_EQ(converted->TexturesByContext().size(), 2u);
  EXPECT_EQ(converted->Data(), reference.Data());
  EXPECT_EQ(mask->Data(), fw::New<RBGLPicture>(expected, RBGLPicture::kRGBA)->Mask(true)->Data());
  fw::Ref<fw::Picture> back = converted->ToPicture();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(back->Pixel(x, y), expected->Pixel(x, y)) << x << "," << y;
      EXPECT_EQ(back->Mask(false)->Pixel(x, y).Red(), expected->Mask(false)->Pixel(x, y).Red()) << x << "," << y;
    }
}

TEST(RBGLPictureTexture, ReleaseDeletesInTheCurrentContextAndQueuesTheOthers) {
  auto a = RBGLContext::Create(16, 16);
  auto b = RBGLContext::Create(16, 16);
  const int64_t live = RBGLPicture::LiveTextures();
  auto p1 = Raw(8), p2 = Raw(4);
  for (auto& ctx : {a, b}) {
    ctx->Bind();
    p1->Bind();
    p2->Bind();
    ctx->SetTexture(nullptr);
  }
  // Counted for the long-game benchmark: one texture a picture and context.
  EXPECT_EQ(RBGLPicture::LiveTextures(), live + 4);
  const uint32_t p1a = p1->TexturesByContext().at(a->Handle());
  const uint32_t p1b = p1->TexturesByContext().at(b->Handle());
  const uint32_t p2b = p2->TexturesByContext().at(b->Handle());

  a->Bind();
  p1.Reset();
  p2.Reset();
  // Deleted or queued for deleting, they are no longer the pictures'.
  EXPECT_EQ(RBGLPicture::LiveTextures(), live);
  EXPECT_FALSE(glIsTexture(p1a));
  EXPECT_EQ(RBGL::private_deleted_textures_by_context.count(a->Handle()), 0u);
  ASSERT_EQ(RBGL::private_deleted_textures_by_context.count(b->Handle()), 1u);
  EXPECT_EQ(RBGL::private_deleted_textures_by_context.at(b->Handle()), (std::vector<uint32_t>{p1b, p2b}));

  a->Bind();  // binding the current context again drains nothing
  EXPECT_EQ(RBGL::private_deleted_textures_by_context.count(b->Handle()), 1u);
  b->Bind();
  EXPECT_EQ(RBGL::private_deleted_textures_by_context.count(b->Handle()), 0u);
  EXPECT_FALSE(glIsTexture(p1b));
  EXPECT_FALSE(glIsTexture(p2b));
}

TEST(RBGLPictureTexture, QueueOfAContextThatHasGoneIsDropped) {
  auto a = RBGLContext::Create(16, 16);
  auto pic = Raw(8);
  uint64_t handleB;
  {
    auto b = RBGLContext::Create(16, 16);
    handleB = b->Handle();
    pic->Bind();
    b->SetTexture(nullptr);
    a->Bind();
    auto doomed = Raw(4);
    b->Bind();
    doomed->Bind();
    b->SetTexture(nullptr);
    a->Bind();
    doomed.Reset();
    EXPECT_EQ(RBGL::private_deleted_textures_by_context.count(handleB), 1u);
  }
  EXPECT_EQ(RBGL::private_deleted_textures_by_context.count(handleB), 0u);
  a->Bind();
  pic.Reset();  // its texture in the dead context is not queued
  EXPECT_EQ(RBGL::private_deleted_textures_by_context.count(handleB), 0u);

  auto fresh = RBGLContext::Create(16, 16);
  EXPECT_NE(fresh->Handle(), handleB);
}

TEST(RBGLPictureTexture, UploadReadsTightlyPackedRows) {
  // One pixel wide RGB rows are 3 bytes long: read with GL's default row
  // alignment of 4, every row after the first would shift.
  std::string data = std::string("\xff\x00\x00", 3) + std::string("\x00\xff\x00", 3) +
                     std::string("\x00\x00\xff", 3) + std::string("\xff\xff\xff", 3);
  auto pic = fw::New<RBGLPicture>(data, 1, 4);
  EXPECT_EQ(pic->Format(), RBGLPicture::kRGB);
  auto ctx = rbgltest::ClearedOffscreen(16, 16);
  auto g = ctx->Graphics();
  RBGL::RBGLColor(255, 255, 255, 255).Bind();
  pic->DrawInto(g, 0, 0);
  GLint align = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
  EXPECT_EQ(align, 1);
  EXPECT_EQ(rbgltest::ReadPixel(ctx, 0, 0), (rbgltest::RGBA{255, 0, 0, 255}));
  EXPECT_EQ(rbgltest::ReadPixel(ctx, 0, 1), (rbgltest::RGBA{0, 255, 0, 255}));
  EXPECT_EQ(rbgltest::ReadPixel(ctx, 0, 2), (rbgltest::RGBA{0, 0, 255, 255}));
  EXPECT_EQ(rbgltest::ReadPixel(ctx, 0, 3), (rbgltest::RGBA{255, 255, 255, 255}));
}

TEST(RBGLPictureTexture, RawDataFormatFollowsTheLength) {
  struct Case {
    std::size_t bytes;
    int64_t width;
    uint32_t format;
  } cases[] = {
      {131072, 256, RBGLPicture::kRGBA}, {131071, 256, RBGLPicture::kRGB}, {98304, 256, RBGLPicture::kRGB},
      {98303, 256, RBGLPicture::kAlpha}, {65536, 256, RBGLPicture::kAlpha}, {32768, 256, RBGLPicture::kAlpha},
      {32767, 256, 0},                   {200000, 100, 0},
  };
  for (const auto& c : cases) {
    auto p = fw::New<RBGLPicture>(std::string(c.bytes, '\0'), c.width, 128);
    EXPECT_EQ(p->Format(), c.format) << c.bytes << " bytes, width " << c.width;
    EXPECT_EQ(p->Width(), c.width);
    EXPECT_EQ(p->Data().size(), c.format ? c.bytes : 0u);
  }
  auto none = fw::New<RBGLPicture>(std::string(10, '\0'), 100, 128);
  auto ctx = RBGLContext::Create(8, 8);
  EXPECT_THROW(none->Bind(), fw::NilObjectException);
  EXPECT_THROW((void)none->Handle(), fw::NilObjectException);
  EXPECT_EQ(none->Compare(fw::New<RBGLPicture>(std::string(), 3, 3)), 0);
  EXPECT_EQ(none->Compare(Raw(4)), 1);
  EXPECT_EQ(Raw(4)->Compare(none), 1);
  EXPECT_EQ(Raw(4)->Compare(nullptr), -1);
  EXPECT_EQ(fw::New<RBGLPicture>(std::string(4 * 4 * 4, '\0'), 4, 4)->Depth(), 32);

  // Bytes handed over are kept, not copied: a large font map is held once.
  std::vector<uint8_t> bytes(256 * 128 * 4, 7);
  const uint8_t* where = bytes.data();
  auto taken = fw::New<RBGLPicture>(std::move(bytes), 256, 128);
  EXPECT_EQ(taken->Format(), RBGLPicture::kRGBA);
  EXPECT_EQ(taken->Data().data(), where);
  EXPECT_EQ(fw::New<RBGLPicture>(std::vector<uint8_t>(10), 100, 128)->Format(), 0u);
}

// A packed map waits packed: every context's texture gets the bytes it was
// made of, unpacked for the upload and not held after it.
TEST(RBGLPictureTexture, APackedMapIsUnpackedOnlyForItsTextures) {
  std::vector<uint8_t> map(64 * 32, 0);
  for (std::size_t i = 0; i < map.size(); i += 7) map[i] = static_cast<uint8_t>(i % 251 + 1);
  auto packed = RBGLPicture::Packed(std::vector<uint8_t>(map), 64, 32);
  ASSERT_EQ(packed->Format(), RBGLPicture::kAlpha);
  EXPECT_EQ(packed->Width(), 64);
  EXPECT_EQ(packed->Height(), 32);
  EXPECT_FALSE(RBGL::RBGLPictureTestPeer::private_keeps_data(*packed));
  for (int round = 0; round < 2; ++round) {
    auto ctx = RBGLContext::Create(8, 8);
    ctx->Bind();
    packed->Bind();
    std::vector<uint8_t> texture(map.size(), 0xAA);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texture.data());
    EXPECT_EQ(texture, map) << "context " << round;
    EXPECT_FALSE(RBGL::RBGLPictureTestPeer::private_keeps_data(*packed));
  }
  // Sides or a length that give a raw picture nothing give a packed one nothing.
  EXPECT_EQ(RBGLPicture::Packed(std::vector<uint8_t>(10), 100, 128)->Format(), 0u);
  EXPECT_EQ(RBGLPicture::Packed(std::vector<uint8_t>(map), 64, 64)->Format(), 0u);
}

TEST(RBGLPictureTexture, MinifyingFilterFollowsMipmapsAndDownscaling) {
  auto ctx = RBGLContext::Create(8, 8);
  auto options = RBGLPicture::DefaultOptions();
  options.Downscaling = GL_NEAREST;
  auto nearest = fw::New<RBGLPicture>(rbgltest::SolidPicture(8, 8, fw::Color(0x336699)), RBGLPicture::kRGB, options);
  nearest->Bind();
  GLint min = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  EXPECT_EQ(min, GL_NEAREST_MIPMAP_LINEAR);

  auto linear = Raw(8);
  linear->Bind();
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);

  options.Mipmapped = false;
  auto plain = fw::New<RBGLPicture>(rbgltest::SolidPicture(8, 8, fw::Color(0x336699)), RBGLPicture::kRGB, options);
  plain->Bind();
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  EXPECT_EQ(min, GL_NEAREST);
}

// A 16 x 16 picture without alpha, with mipmaps.
fw::Ref<RBGLPicture> OpaqueSquare() {
  return fw::New<RBGLPicture>(rbgltest::SolidPicture(16, 16, fw::Color(0x336699)), RBGLPicture::kRGB,
                              RBGLPicture::DefaultOptions());
}

// Drawn larger than itself a mipmapped picture samples its full picture
// only, and drawn pixel for pixel it samples the nearest pixel (each looks
// the same and fills faster); drawn down to half its size the linear filter
// still reaches every texel; under half, by its size or by the caller's
// transform, it samples its mipmaps again. Turned, it keeps its smoothing.
TEST(RBGLPictureTexture, MipmapsAreSampledOnlyWhereThePictureShrinks) {
  auto ctx = rbgltest::ClearedOffscreen(64, 64);
  auto g = ctx->Graphics();
  auto pic = OpaqueSquare();
  ASSERT_TRUE(pic->Mipmapped());
  auto minFilter = [] {
    GLint min = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    return min;
  };
  struct Case {
    double destWidth, destHeight, transformScale;
    GLint expected;
  };
  for (const Case& c : {Case{16, 16, 1.0, GL_NEAREST}, Case{32, 20, 1.0, GL_LINEAR}, Case{12, 16, 1.0, GL_LINEAR},
                        Case{8, 16, 1.0, GL_LINEAR}, Case{7, 16, 1.0, GL_LINEAR_MIPMAP_LINEAR},
                        Case{16, 16, 0.5, GL_LINEAR}, Case{16, 16, 0.4, GL_LINEAR_MIPMAP_LINEAR},
                        Case{32, 32, 0.5, GL_LINEAR}, Case{16, 16, 1.0, GL_NEAREST}}) {
    RBGL::private_draw_options o;
    o.dest_width = c.destWidth;
    o.dest_height = c.destHeight;
    o.transform_scale = c.transformScale;
    RBGL::RBGLGraphicsTestPeer::private_draw_picture(*g, pic, 0, 0, o);
    EXPECT_EQ(minFilter(), c.expected) << c.destWidth << " x " << c.destHeight << " at " << c.transformScale;
  }
  glPushMatrix();
  glRotatef(30.0f, 0, 0, 1);
  g->DrawPicture(pic, 0, 0);
  glPopMatrix();
  EXPECT_EQ(minFilter(), GL_LINEAR);
  GLint mag = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  EXPECT_EQ(mag, GL_LINEAR);
}

// A texture first made for a quad drawn at its size or larger has no
// smaller levels (a third more memory the draw never samples); drawn under
// half its size later, it gets them, each the same as a texture made with
// them from the start has. Bound outside a quad (as a font's map is), the
// texture is made with them at once.
TEST(RBGLPictureTexture, SmallerLevelsAreMadeWhenAQuadFirstNeedsThem) {
  auto ctx = rbgltest::ClearedOffscreen(64, 64);
  auto g = ctx->Graphics();
  std::string bytes(static_cast<std::size_t>(16) * 16 * 4, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + i / 64 * 11);
  auto early = fw::New<RBGLPicture>(bytes, 16, 16);
  auto late = fw::New<RBGLPicture>(bytes, 16, 16);
  ASSERT_TRUE(early->Mipmapped());
  ASSERT_TRUE(late->Mipmapped());
  auto levelWidth = [](int level) {
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    return width;
  };
  auto levels = [] {
    std::vector<uint8_t> all;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int level = 0, side = 16; side >= 1; ++level, side /= 2) {
      std::vector<uint8_t> pixels(static_cast<std::size_t>(side) * side * 4);
      glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      all.insert(all.end(), pixels.begin(), pixels.end());
    }
    return all;
  };
  early->Bind();
  EXPECT_EQ(levelWidth(1), 8);
  const std::vector<uint8_t> expected = levels();

  g->DrawPicture(late, 0, 0, {fw::Variant(32), fw::Variant(32), fw::Variant(0), fw::Variant(0), fw::Variant(16),
                              fw::Variant(16)});
  EXPECT_EQ(levelWidth(1), 0) << "levels made for a quad that does not sample them";
  g->DrawPicture(late, 0, 0, {fw::Variant(4), fw::Variant(4), fw::Variant(0), fw::Variant(0), fw::Variant(16),
                              fw::Variant(16)});
  GLint min = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(levelWidth(1), 8);
  EXPECT_EQ(levels(), expected);
}

// Opaque pictures are kept in the texture format of transparent ones (the
// software renderer builds its pixel code for each format it samples, a
// compile of tens of milliseconds apiece on a first start), with every
// texel opaque, so they still draw as opaque.
TEST(RBGLPictureTexture, OpaqueAndTransparentPicturesShareOneTextureFormat) {
  auto ctx = rbgltest::ClearedOffscreen(64, 64);
  auto g = ctx->Graphics();
  auto opaque = OpaqueSquare();
  std::string bytes(static_cast<std::size_t>(16) * 16 * 4, '\x80');
  auto transparent = fw::New<RBGLPicture>(bytes, 16, 16);
  ASSERT_EQ(opaque->Format(), RBGLPicture::kRGB);
  ASSERT_EQ(transparent->Format(), RBGLPicture::kRGBA);
  auto textureFormat = [](const fw::Ref<RBGLPicture>& picture) {
    picture->Bind();
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return format;
  };
  EXPECT_EQ(textureFormat(opaque), textureFormat(transparent));
  textureFormat(opaque);
  std::vector<uint8_t> texels(static_cast<std::size_t>(16) * 16 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  for (std::size_t i = 0; i < texels.size(); i += 4) {
    ASSERT_EQ(texels[i], 0x33) << "texel " << i / 4;
    ASSERT_EQ(texels[i + 2], 0x99) << "texel " << i / 4;
    ASSERT_EQ(texels[i + 3], 255) << "texel " << i / 4;
  }
  // Drawn larger in half opacity, it blends by the colour's alpha alone.
  g->SetOpacity(0.5);
  g->DrawPicture(opaque, 8, 8, {fw::Variant(48), fw::Variant(48), fw::Variant(0), fw::Variant(0), fw::Variant(16),
                                fw::Variant(16)});
  const fw::Color half = ctx->GetPicture(0, 0, 64, 64)->ToPicture()->Pixel(32, 32);
  EXPECT_NEAR(half.Blue(), 0x99 / 2, 3);
  EXPECT_NEAR(half.Red(), 0x33 / 2, 3);
}

// An opaque picture drawn pixel for pixel in an opaque colour replaces what
// lies under it without blending, and leaves blending on for what follows;
// at a lower opacity it still blends.
TEST(RBGLPictureTexture, AnOpaquePictureDrawnPixelForPixelCoversWithoutBlending) {
  auto ctx = rbgltest::ClearedOffscreen(64, 64);
  auto g = ctx->Graphics();
  auto pic = OpaqueSquare();
  ASSERT_TRUE(glIsEnabled(GL_BLEND));
  // Both squares lie across the middle rows, whichever way up they read.
  g->DrawPicture(pic, 4, 24);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  g->SetOpacity(0.5);
  g->DrawPicture(pic, 40, 24);
  const auto frame = ctx->GetPicture(0, 0, 64, 64)->ToPicture();
  const fw::Color covered = frame->Pixel(10, 31);
  EXPECT_EQ(covered.Red(), 0x33);
  EXPECT_EQ(covered.Blue(), 0x99);
  const fw::Color half = frame->Pixel(46, 31);
  EXPECT_NEAR(half.Blue(), 0x99 / 2, 3);
}

TEST(RBGLPictureConversion, SecondConversionSharesDataAndTextures) {
  auto source = rbgltest::SolidPicture(16, 16, fw::Color(0x102030));
  auto first = RBGLPicture::From(source);
  auto second = RBGLPicture::From(source);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(second->Original().get(), first.get());
  EXPECT_EQ(first->Original().get(), first.get());
  EXPECT_EQ(first->Compare(second), 0);
  EXPECT_EQ(first->Handle(), second->Handle());
  EXPECT_EQ(first->ToPicture().get(), source.get());
  EXPECT_EQ(second->ToPicture().get(), source.get());
  EXPECT_TRUE(second->HasPicture());

  auto ctx = RBGLContext::Create(8, 8);
  second->Bind();
  ASSERT_EQ(first->TexturesByContext().size(), 1u);
  first->Bind();
  EXPECT_EQ(first->TexturesByContext().size(), 1u);

  // A copy deletes nothing when it goes; the original does.
  const uint32_t name = first->TexturesByContext().begin()->second;
  ctx->SetTexture(nullptr);
  second.Reset();
  EXPECT_TRUE(glIsTexture(name));
  EXPECT_THROW((void)RBGLPicture::From(nullptr), fw::NilObjectException);
}

TEST(RBGLPictureConversion, RebuiltPictureIsKeptAndLeadsBackToItsMaker) {
  std::string data(4 * 4 * 4, '\0');
  for (int i = 0; i < 16; ++i) {
    data[4 * i] = static_cast<char>(200);
    data[4 * i + 3] = static_cast<char>(i == 5 ? 0 : 255);
  }
  auto raw = fw::New<RBGLPicture>(data, 4, 4);
  auto rebuilt = raw->ToPicture();
  EXPECT_EQ(rebuilt->Width(), 4);
  EXPECT_EQ(rebuilt->Pixel(0, 0), fw::Color::RGB(200, 0, 0));
  ASSERT_TRUE(rebuilt->HasMask());
  EXPECT_EQ(rebuilt->Mask(false)->Pixel(1, 1), fw::Color::RGB(255, 255, 255));
  EXPECT_EQ(rebuilt->Mask(false)->Pixel(0, 0), fw::Color::RGB(0, 0, 0));
  EXPECT_EQ(raw->ToPicture().get(), rebuilt.get());

  auto again = RBGLPicture::From(rebuilt);
  EXPECT_EQ(again->Original().get(), raw.get());
  EXPECT_EQ(again->Compare(raw), 0);
  again.Reset();
  raw.Reset();
  auto fresh = RBGLPicture::From(rebuilt);
  EXPECT_EQ(fresh->Original().get(), fresh.get());
}

TEST(RBGLPictureConversion, MasksAreMadeOnceAndShared) {
  auto rgb = RBGLPicture::From(rbgltest::SolidPicture(8, 8, fw::Color(0x808080)));
  EXPECT_FALSE(rgb->HasMask());
  EXPECT_TRUE(rgb->Mask(false).IsNil());
  auto m = rgb->Mask(true);
  EXPECT_EQ(m->Format(), RBGLPicture::kAlpha);
  EXPECT_EQ(m->Data(), std::vector<uint8_t>(64, 255));
  EXPECT_EQ(rgb->Mask(false).get(), m.get());
  EXPECT_TRUE(rgb->HasMask());

  std::string data(4 * 4 * 4, '\0');
  data[3] = 0, data[7] = static_cast<char>(128), data[11] = static_cast<char>(255);
  auto rgba = fw::New<RBGLPicture>(data, 4, 4);
  auto am = rgba->Mask(false);
  ASSERT_FALSE(am.IsNil());
  EXPECT_EQ(am->Data()[0], 0);
  EXPECT_EQ(am->Data()[1], 128);
  EXPECT_EQ(am->Data()[2], 255);
  EXPECT_EQ(rgba->Mask(true).get(), am.get());

  // A mask asked for through a copy is its original's, and the source
  // picture's mask picture converts to a copy of it.
  auto source = rbgltest::SolidPicture(8, 8, fw::Color(0x123456));
  auto original = RBGLPicture::From(source);
  auto copy = RBGLPicture::From(source);
  auto viaCopy = copy->Mask(true);
  EXPECT_EQ(viaCopy.get(), original->Mask(true).get());
  ASSERT_TRUE(source->HasMask());
  EXPECT_EQ(RBGLPicture::From(source->Mask(false))->Original().get(), viaCopy.get());
}

}  // namespace
