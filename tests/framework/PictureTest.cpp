#include "framework/base/Exceptions.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const fw::Color kWhite = fw::Color::RGB(255, 255, 255);
const fw::Color kBlack = fw::Color::RGB(0, 0, 0);

TEST(Picture, NewPicturesAreWhiteWithoutAMask) {
  for (int depth : {32, 24, 16, 8}) {
    fw::Picture p(5, 3, depth);
    EXPECT_EQ(p.Width(), 5);
    EXPECT_EQ(p.Height(), 3);
    EXPECT_EQ(p.Depth(), depth);
    EXPECT_EQ(p.Pixel(4, 2), kWhite) << depth;
    EXPECT_FALSE(p.HasMask());
    EXPECT_EQ(p.Transparent(), 0);
    EXPECT_EQ(p.Graphics().IsNil(), depth < 24) << depth;
  }
  EXPECT_THROW(fw::Picture(4, 4, 12), fw::InvalidArgumentException);
}

TEST(Picture, PixelsAndRows) {
  fw::Picture p(4, 2, 32);
  p.SetPixel(1, 1, fw::Color::RGB(10, 20, 30));
  EXPECT_EQ(p.Pixel(1, 1), fw::Color::RGB(10, 20, 30));
  const uint8_t* row = p.ScanLine(1);
  EXPECT_EQ(p.BytesPerPixel(), 4);
  EXPECT_EQ(row[4], 10);
  EXPECT_EQ(row[5], 20);
  EXPECT_EQ(row[6], 30);
  EXPECT_GE(p.BytesPerRow(), 16);

  fw::Picture rgb(2, 2, 24);
  rgb.SetPixel(1, 0, fw::Color::RGB(1, 2, 3));
  EXPECT_EQ(rgb.BytesPerPixel(), 3);
  EXPECT_EQ(rgb.ScanLine(0)[3], 1);

  for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, 2}, {0, -1}}) {
    EXPECT_THROW((void)p.Pixel(x, y), fw::OutOfBoundsException);
    EXPECT_THROW(p.SetPixel(x, y, kBlack), fw::OutOfBoundsException);
  }
  EXPECT_THROW((void)p.ScanLine(2), fw::OutOfBoundsException);
}

TEST(Picture, MaskIsMadeOnceCopiedAndApplied) {
  auto p = fw::New<fw::Picture>(3, 3);
  EXPECT_TRUE(p->Mask(false).IsNil());
  EXPECT_TRUE(p->CopyMask().IsNil());
  auto m = p->Mask(true);
  EXPECT_EQ(m->Pixel(2, 2), kBlack);
  EXPECT_EQ(p->Mask(true).get(), m.get());

  m->SetPixel(0, 0, kWhite);
  auto copy = p->CopyMask();
  EXPECT_NE(copy.get(), m.get());
  EXPECT_EQ(copy->Pixel(0, 0), kWhite);
  copy->SetPixel(0, 0, kBlack);
  EXPECT_EQ(m->Pixel(0, 0), kWhite);

  p->ApplyMask(copy);
  EXPECT_EQ(p->Mask(false).get(), m.get());
  EXPECT_EQ(m->Pixel(0, 0), kBlack);
  p->ApplyMask(nullptr);
  EXPECT_FALSE(p->HasMask());
}

// A sharing copy reads as the picture did when it was taken, whichever of
// the two is changed afterwards and however (pixel access, drawing, the mask).
TEST(Picture, SharedCopyKeepsItsPixelsWhenEitherSideChanges) {
  auto p = fw::New<fw::Picture>(4, 3, 32);
  p->SetPixel(1, 1, fw::Color::RGB(10, 20, 30));
  p->Mask(true)->SetPixel(2, 1, fw::Color::RGB(128, 128, 128));
  p->SetTransparent(1);
  auto copy = p->SharedCopy();
  ASSERT_FALSE(copy.IsNil());
  EXPECT_NE(copy.get(), p.get());
  EXPECT_EQ(copy->Width(), 4);
  EXPECT_EQ(copy->Height(), 3);
  EXPECT_EQ(copy->Depth(), 32);
  EXPECT_EQ(copy->Transparent(), 1);
  ASSERT_TRUE(copy->HasMask());
  EXPECT_NE(copy->Mask(false).get(), p->Mask(false).get());
  // Nothing is copied while both are only read.
  EXPECT_EQ(copy->ScanLine(0), p->ScanLine(0));
  EXPECT_EQ(copy->Mask(false)->ScanLine(0), p->Mask(false)->ScanLine(0));

  p->SetPixel(1, 1, kBlack);
  p->Graphics()->SetForeColor(kBlack);
  p->Graphics()->FillRectangle(0, 0, 1, 1);
  p->Mask(false)->Graphics()->SetForeColor(kWhite);
  p->Mask(false)->Graphics()->FillRectangle(0, 0, 4, 3);
  EXPECT_EQ(copy->Pixel(1, 1), fw::Color::RGB(10, 20, 30));
  EXPECT_EQ(copy->Pixel(0, 0), kWhite);
  EXPECT_EQ(copy->Mask(false)->Pixel(2, 1).Red(), 128);
  EXPECT_EQ(copy->Mask(false)->Pixel(0, 0).Red(), 0);

  copy->SetPixel(3, 2, kBlack);
  copy->ApplyMask(nullptr);
  EXPECT_EQ(p->Pixel(3, 2), kWhite);
  EXPECT_TRUE(p->HasMask());
  EXPECT_EQ(p->Mask(false)->Pixel(2, 1).Red(), 255);

  // Lower depths and no mask copy as they are.
  fw::Picture grey(2, 2, 8);
  auto greyCopy = grey.SharedCopy();
  EXPECT_EQ(greyCopy->Depth(), 8);
  EXPECT_FALSE(greyCopy->HasMask());
  EXPECT_TRUE(greyCopy->Graphics().IsNil());
}

// Every pixel and, when there is one, every mask grey level equal.
void ExpectSamePicture(fw::Picture& a, fw::Picture& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  ASSERT_EQ(a.HasMask(), b.HasMask());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      EXPECT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << x << "," << y;
      if (a.HasMask()) {
        EXPECT_EQ(a.Mask(false)->Pixel(x, y).Red(), b.Mask(false)->Pixel(x, y).Red()) << x << "," << y;
      }
    }
}

TEST(Picture, PNGDataKeepsPixelsAndMask) {
  fw::Picture plain(3, 2, 32);
  plain.SetPixel(0, 0, fw::Color::RGB(10, 20, 30));
  plain.SetPixel(2, 1, fw::Color::RGB(255, 0, 128));
  std::string png = plain.GetData(fw::Picture::FormatPNG);
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  auto back = fw::Picture::FromData(png);
  ASSERT_FALSE(back.IsNil());
  ExpectSamePicture(plain, *back);

  // Every grey level of a mask comes back, and so do the colours under
  // fully transparent pixels.
  fw::Picture masked(4, 1, 32);
  masked.SetPixel(0, 0, fw::Color::RGB(1, 2, 3));
  masked.SetPixel(3, 0, fw::Color::RGB(200, 100, 50));
  auto mask = masked.Mask(true);
  const int greys[] = {0, 1, 128, 255};
  for (int x = 0; x < 4; ++x) mask->SetPixel(x, 0, fw::Color::RGB(greys[x], greys[x], greys[x]));
  back = fw::Picture::FromData(masked.GetData("public.png"));
  ASSERT_FALSE(back.IsNil());
  ExpectSamePicture(masked, *back);

  // The Transparent flag becomes the mask it draws with.
  fw::Picture flagged(2, 1, 24);
  flagged.SetPixel(1, 0, fw::Color::RGB(9, 9, 9));
  flagged.SetTransparent(1);
  back = fw::Picture::FromData(flagged.GetData("png"));
  ASSERT_FALSE(back.IsNil());
  ASSERT_TRUE(back->HasMask());
  EXPECT_EQ(back->Pixel(0, 0), kWhite);
  EXPECT_EQ(back->Mask(false)->Pixel(0, 0).Red(), 255);
  EXPECT_EQ(back->Mask(false)->Pixel(1, 0).Red(), 0);
}

// Pictures decoded ahead on a worker come back as FromData makes them from
// the file's bytes, mask included, each once; a path not asked for, one
// taken already, and a file that does not decode give nil, so the caller
// reads the file itself.
TEST(Picture, DecodedAheadPicturesMatchTheFileAndAreTakenOnce) {
  const std::string dir = ::testing::TempDir();
  fw::Picture masked(5, 3, 32);
  masked.SetPixel(1, 1, fw::Color::RGB(200, 100, 50));
  masked.Mask(true)->SetPixel(2, 2, fw::Color::RGB(128, 128, 128));
  const std::string png = masked.GetData(fw::Picture::FormatPNG);
  const std::string good = dir + "/ahead-good.png", broken = dir + "/ahead-broken.png";
  std::ofstream(good, std::ios::binary) << png;
  std::ofstream(broken, std::ios::binary) << png.substr(0, 20);
  fw::Picture::DecodeAhead(good, fw::Picture::FormatPNG);
  fw::Picture::DecodeAhead(good, fw::Picture::FormatPNG);  // asked twice, decoded once
  fw::Picture::DecodeAhead(broken, fw::Picture::FormatPNG);
  auto ahead = fw::Picture::FromDecoded(good);
  ASSERT_FALSE(ahead.IsNil());
  ExpectSamePicture(*fw::Picture::FromData(png), *ahead);
  EXPECT_TRUE(fw::Picture::FromDecoded(good).IsNil());
  EXPECT_TRUE(fw::Picture::FromDecoded(broken).IsNil());
  EXPECT_TRUE(fw::Picture::FromDecoded(dir + "/never-asked.png").IsNil());
  EXPECT_THROW(fw::Picture::DecodeAhead(good, "tiff-of-sorts"), fw::UnsupportedFormatException);
  std::remove(good.c_str());
  std::remove(broken.c_str());
}

// A picture that kept its file's bytes lets go of its colours and brings
// them back, the same, for whatever reads them next: pixels, rows, a copy
// taken before, a file written, a drawing; sides stay meanwhile, and a mask
// made of the file's alpha goes and comes back with the colours.
// One written or given a drawing surface keeps its own colours; one without
// the bytes never lets go.
TEST(Picture, ReleasedColoursComeBackTheSameFromTheFilesBytes) {
  fw::Picture masked(5, 3, 32);
  for (int x = 0; x < 5; ++x) masked.SetPixel(x, x % 3, fw::Color::RGB(40 * x, 200 - 30 * x, 7 * x));
  masked.Mask(true)->SetPixel(2, 2, fw::Color::RGB(128, 128, 128));
  masked.Mask(true)->SetPixel(4, 0, kWhite);
  const std::string png = masked.GetData(fw::Picture::FormatPNG);
  const auto expected = fw::Picture::FromData(png);
  ASSERT_FALSE(expected.IsNil());

  EXPECT_FALSE(fw::Picture::FromData(png)->ReleasePixels());
  EXPECT_TRUE(fw::Picture::FromFileData(png.substr(0, 30), fw::Picture::FormatPNG).IsNil());

  auto read = fw::Picture::FromFileData(png, fw::Picture::FormatPNG);
  ASSERT_FALSE(read.IsNil());
  ExpectSamePicture(*expected, *read);
  auto before = read->SharedCopy();
  ASSERT_TRUE(read->ReleasePixels());
  EXPECT_TRUE(read->PixelsReleased());
  EXPECT_EQ(read->Width(), 5);
  EXPECT_EQ(read->Height(), 3);
  EXPECT_EQ(read->Depth(), 32);
  EXPECT_EQ(read->BytesPerPixel(), 4);
  EXPECT_TRUE(read->HasMask());
  // The mask, its file's alpha, went with the colours.
  EXPECT_TRUE(read->Mask(false)->PixelsReleased());
  EXPECT_EQ(read->Mask(false)->BytesPerPixel(), 1);
  ExpectSamePicture(*expected, *read);
  EXPECT_FALSE(read->PixelsReleased());  // read once, kept
  ExpectSamePicture(*expected, *before);

  // Through every other way of reading, each from the released state.
  ASSERT_TRUE(read->ReleasePixels());
  EXPECT_EQ(read->ScanLine(1)[4], expected->ScanLine(1)[4]);
  EXPECT_FALSE(read->Mask(false)->PixelsReleased());  // one decode gives both
  ASSERT_TRUE(read->ReleasePixels());
  ExpectSamePicture(*expected, *fw::Picture::FromData(read->GetData(fw::Picture::FormatPNG)));
  ASSERT_TRUE(read->ReleasePixels());
  auto copy = read->SharedCopy();
  EXPECT_TRUE(copy->PixelsReleased());
  ExpectSamePicture(*expected, *copy);
  ASSERT_TRUE(read->ReleasePixels());
  fw::Picture drawnFromReleased(5, 3, 32), drawnFromExpected(5, 3, 32);
  drawnFromReleased.Graphics()->DrawPicture(read, 0, 0);
  drawnFromExpected.Graphics()->DrawPicture(expected, 0, 0);
  ExpectSamePicture(drawnFromExpected, drawnFromReleased);

  // Written: the colours are its own now and stay; a copy taken earlier
  // still has the file's.
  ASSERT_TRUE(read->ReleasePixels());
  auto earlier = read->SharedCopy();
  read->SetPixel(0, 0, fw::Color::RGB(1, 2, 3));
  EXPECT_FALSE(read->ReleasePixels());
  EXPECT_EQ(read->Pixel(0, 0), fw::Color::RGB(1, 2, 3));
  EXPECT_EQ(read->Pixel(1, 1), expected->Pixel(1, 1));
  ASSERT_TRUE(earlier->ReleasePixels());
  ExpectSamePicture(*expected, *earlier);

  auto drawable = fw::Picture::FromFileData(png, fw::Picture::FormatPNG);
  ASSERT_TRUE(drawable->ReleasePixels());
  ASSERT_FALSE(drawable->Graphics().IsNil());
  EXPECT_FALSE(drawable->ReleasePixels());
  ExpectSamePicture(*expected, *drawable);
}

// The workers decode only a few pictures ahead of their taker: more files
// asked for than that all come, right, whatever order they are taken in,
// and each can let go of its colours.
TEST(Picture, DecodingAheadBeyondItsWindowStillGivesEveryPicture) {
  const std::string dir = ::testing::TempDir();
  constexpr int kFiles = 40;  // more than are ever decoded ahead at once
  std::vector<std::string> paths, files;
  for (int i = 0; i < kFiles; ++i) {
    fw::Picture p(3 + i % 4, 2, 32);
    p.SetPixel(0, 0, fw::Color::RGB(i * 10, 255 - i, 3));
    files.push_back(p.GetData(fw::Picture::FormatPNG));
    paths.push_back(dir + "/window-" + std::to_string(i) + ".png");
    std::ofstream(paths.back(), std::ios::binary) << files.back();
  }
  for (const bool backwards : {true, false}) {
    SCOPED_TRACE(backwards ? "taken last first" : "taken in order");
    for (const std::string& path : paths) fw::Picture::DecodeAhead(path, fw::Picture::FormatPNG);
    for (int n = 0; n < kFiles; ++n) {
      const auto i = static_cast<std::size_t>(backwards ? kFiles - 1 - n : n);
      auto ahead = fw::Picture::FromDecoded(paths[i]);
      ASSERT_FALSE(ahead.IsNil()) << i;
      EXPECT_TRUE(ahead->ReleasePixels()) << i;
      ExpectSamePicture(*fw::Picture::FromData(files[i]), *ahead);
    }
  }
  for (const std::string& path : paths) std::remove(path.c_str());
}

// Only a regular file of sane size is read ahead: a FIFO would hold the
// worker, and the loading screen waiting for it, for ever; a file over the
// bound is not read. Both give nil, and the caller's own read says why.
TEST(Picture, DecodingAheadReadsOnlyRegularFilesOfSaneSize) {
  const std::string dir = ::testing::TempDir();
  const std::string fifo = dir + "/ahead-fifo.png", large = dir + "/ahead-large.png";
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fw::Picture masked(5, 3, 32);
  std::ofstream(large, std::ios::binary) << masked.GetData(fw::Picture::FormatPNG);
  fw::Picture::DecodeAhead(fifo, fw::Picture::FormatPNG);
  fw::Picture::DecodeAhead(large, fw::Picture::FormatPNG, 16);
  EXPECT_TRUE(fw::Picture::FromDecoded(fifo).IsNil());
  EXPECT_TRUE(fw::Picture::FromDecoded(large).IsNil());
  std::remove(fifo.c_str());
  std::remove(large.c_str());
}


// A mask read from a file holds one grey byte a pixel. It draws, writes,
// copies and is replaced as a 32-bit mask of the same greys would.
TEST(Picture, AMaskReadFromAFileIsOneGreyByteAPixel) {
  // An odd width: rows of one-byte pixels are padded.
  auto masked = fw::New<fw::Picture>(5, 2, 32);
  auto mask = masked->Mask(true);
  const int greys[2][5] = {{0, 1, 128, 254, 255}, {255, 60, 0, 200, 7}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) {
      masked->SetPixel(x, y, fw::Color::RGB(x * 50, y * 100, 30));
      mask->SetPixel(x, y, fw::Color::RGB(greys[y][x], greys[y][x], greys[y][x]));
    }
  auto loaded = fw::Picture::FromData(masked->GetData(fw::Picture::FormatPNG));
  ASSERT_FALSE(loaded.IsNil());
  EXPECT_EQ(loaded->Depth(), 32);
  auto small = loaded->Mask(false);
  ASSERT_FALSE(small.IsNil());
  EXPECT_EQ(small->Depth(), 8);
  EXPECT_EQ(small->BytesPerPixel(), 1);
  EXPECT_TRUE(small->Graphics().IsNil());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(small->ScanLine(y)[x], greys[y][x]) << x << "," << y;

  // Drawn over the same ground, both give the same pixels.
  auto ground = [](const fw::Ref<fw::Picture>& picture) {
    auto out = fw::New<fw::Picture>(5, 2, 32);
    out->Graphics()->SetForeColor(fw::Color::RGB(0, 200, 100));
    out->Graphics()->FillRectangle(0, 0, 5, 2);
    out->Graphics()->DrawPicture(picture, 0, 0);
    return out;
  };
  auto a = ground(masked), b = ground(loaded);
  ExpectSamePicture(*a, *b);
  // Written again, it reads back as the first picture.
  ExpectSamePicture(*masked, *fw::Picture::FromData(loaded->GetData(fw::Picture::FormatPNG)));

  auto copy = loaded->CopyMask();
  EXPECT_EQ(copy->Depth(), 8);
  EXPECT_EQ(copy->Pixel(2, 0).Red(), 128);
  copy->SetPixel(2, 0, kWhite);
  EXPECT_EQ(small->Pixel(2, 0).Red(), 128);

  // A mask applied over it makes it a 32-bit mask, the same object.
  auto replacement = fw::New<fw::Picture>(5, 2, 32);
  replacement->SetPixel(1, 1, kBlack);
  loaded->ApplyMask(replacement);
  EXPECT_EQ(loaded->Mask(false).get(), small.get());
  EXPECT_EQ(small->Depth(), 32);
  EXPECT_FALSE(small->Graphics().IsNil());
  EXPECT_EQ(small->Pixel(1, 1), kBlack);
  EXPECT_EQ(small->Pixel(0, 0), kWhite);
}

TEST(Picture, PictureFilesOfOtherFormatsAndBadData) {
  fw::Picture p(2, 2, 32);
  p.SetPixel(1, 1, fw::Color::RGB(0, 0, 255));
  auto bmp = fw::Picture::FromData(p.GetData(fw::Picture::FormatBMP));
  ASSERT_FALSE(bmp.IsNil());
  ExpectSamePicture(p, *bmp);
  std::string jpeg = p.GetData(fw::Picture::FormatJPEG, 100);
  EXPECT_FALSE(fw::Picture::FromData(jpeg).IsNil());
  // A format that is asked for is the only one taken.
  EXPECT_TRUE(fw::Picture::FromData(jpeg, fw::Picture::FormatPNG).IsNil());

  for (std::string_view bad : {std::string_view(), std::string_view("not a picture"),
                               std::string_view("\x89PNG\r\n\x1a\n\0\0", 10)}) {
    EXPECT_TRUE(fw::Picture::FromData(bad).IsNil());
  }
  EXPECT_THROW((void)p.GetData("image/x-nothing"), fw::UnsupportedFormatException);
  EXPECT_THROW((void)fw::Picture::FromData("x", "nothing"), fw::UnsupportedFormatException);
}

// A few damaged bytes can claim millions of pixels: pictures beyond the
// side limit are refused while decoding, and writing a picture a format
// cannot hold fails as documented.
TEST(Picture, HugeClaimsAreRefusedAndUnwritablePicturesFailAsDocumented) {
  // A bitmap file header claiming 2752515 x 2 pixels of 24 bits, 78 bytes.
  std::string bmp(78, '\0');
  auto put32 = [&bmp](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(2, 78);
  put32(10, 54);
  put32(14, 40);
  put32(18, 2752515);
  put32(22, 2);
  bmp[26] = 1;
  bmp[28] = 24;
  EXPECT_TRUE(fw::Picture::FromData(bmp).IsNil());

  // A real file, just too wide: refused as well, whatever its format.
  fw::Picture wide(16385, 1, 32);
  const std::string png = wide.GetData(fw::Picture::FormatPNG);
  EXPECT_TRUE(fw::Picture::FromData(png).IsNil());
  EXPECT_TRUE(fw::Picture::FromData(png, fw::Picture::FormatPNG).IsNil());
  fw::Picture limit(16384, 1, 32);
  EXPECT_FALSE(fw::Picture::FromData(limit.GetData(fw::Picture::FormatPNG)).IsNil());

  // Wider than the PNG format's writers take.
  fw::Picture unwritable(1000001, 1, 32);
  EXPECT_THROW((void)unwritable.GetData(fw::Picture::FormatPNG), fw::IOException);
}

TEST(Graphics, FillsFramesAndLinesInTheForeColour) {
  fw::Picture p(10, 10);
  auto g = p.Graphics();
  EXPECT_EQ(g.get(), p.Graphics().get());
  g->SetForeColor(fw::Color::RGB(255, 0, 0));
  g->FillRectangle(2, 2, 3, 3);
  EXPECT_EQ(p.Pixel(2, 2), fw::Color::RGB(255, 0, 0));
  EXPECT_EQ(p.Pixel(4, 4), fw::Color::RGB(255, 0, 0));
  EXPECT_EQ(p.Pixel(5, 5), kWhite);

  g->SetForeColor(kBlack);
  g->DrawRectangle(0, 0, 10, 10);
  EXPECT_EQ(p.Pixel(0, 5), kBlack);
  EXPECT_EQ(p.Pixel(9, 9), kBlack);
  EXPECT_EQ(p.Pixel(1, 1), kWhite);

  g->ClearRectangle(0, 0, 10, 10);
  EXPECT_EQ(p.Pixel(0, 0), kWhite);
  g->DrawLine(0, 5, 9, 5);
  EXPECT_EQ(p.Pixel(7, 5), kBlack);
}

TEST(Graphics, DrawsPicturesThroughTheirTransparency) {
  auto target = fw::New<fw::Picture>(8, 8);
  auto g = target->Graphics();
  g->SetForeColor(fw::Color::RGB(0, 0, 255));
  g->FillRectangle(0, 0, 8, 8);

  auto src = fw::New<fw::Picture>(4, 4);
  src->Graphics()->SetForeColor(fw::Color::RGB(255, 0, 0));
  src->Graphics()->FillRectangle(0, 0, 4, 4);
  src->SetPixel(1, 0, kWhite);
  src->Mask(true)->SetPixel(0, 0, kWhite);
  src->Mask(true)->SetPixel(2, 0, fw::Color::RGB(128, 128, 128));
  g->DrawPicture(src, 0, 0);
  EXPECT_EQ(target->Pixel(0, 0), fw::Color::RGB(0, 0, 255));  // masked out
  EXPECT_EQ(target->Pixel(1, 0), kWhite);                     // white is plain colour here
  const fw::Color half = target->Pixel(2, 0);
  EXPECT_NEAR(half.Red(), 127, 2);
  EXPECT_NEAR(half.Blue(), 128, 2);

  auto oneBit = fw::New<fw::Picture>(4, 4);
  oneBit->SetPixel(3, 3, kBlack);
  oneBit->SetTransparent(1);
  g->DrawPicture(oneBit, 4, 4);
  EXPECT_EQ(target->Pixel(4, 4), fw::Color::RGB(0, 0, 255));
  EXPECT_EQ(target->Pixel(7, 7), kBlack);

  // Source rectangle scaled into a destination rectangle.
  auto plain = fw::New<fw::Picture>(2, 1);
  plain->SetPixel(1, 0, fw::Color::RGB(0, 255, 0));
  g->DrawPicture(plain, 0, 4, 4, 4, 1, 0, 1, 1);
  EXPECT_EQ(target->Pixel(3, 7), fw::Color::RGB(0, 255, 0));
  EXPECT_THROW(g->DrawPicture(nullptr, 0, 0), fw::NilObjectException);
}

}  // namespace
