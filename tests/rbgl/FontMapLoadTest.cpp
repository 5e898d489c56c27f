// A font map can be as large as 16384 x 16384: it must be read once, into
// the buffer the picture keeps, and never held twice while it loads. Counts
// the heap allocations of at least the map's size in this test binary while
// a font folder loads.

#include "rbgl/OpenAsRBGLFont.h"
#include "rbgl/RBGLFont.h"
#include "rbgl/RBGLPicture.h"

#include "framework/files/FolderItem.h"

#include "tests/common/CountingAllocator.h"
#include "tests/rbgl/RBGLTestPeers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(FontMapLoad, TheMapIsReadOnceIntoThePicturesOwnBuffer) {
  // 2048 x 1024, one byte a pixel: 2 MB, far above anything else the load
  // allocates.
  constexpr int kWidth = 2048, kHeight = 1024;
  constexpr std::size_t kMapBytes = std::size_t{kWidth} * kHeight;
  const auto dir = std::filesystem::path(std::getenv("HOME")) / "fonts" / "Large";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "fontMetrics.txt", std::ios::binary)
      << "fontName\tLarge\nfontSize\t16\nfontMapWidth\t" << kWidth << "\nfontMapHeight\t" << kHeight << "\n";
  {
    std::ofstream map(dir / "fontMap.dat", std::ios::binary);
    const std::string row(kWidth, '\x7f');
    for (int y = 0; y < kHeight; ++y) map << row;
  }

  veltanetest::CountLargeAllocations(kMapBytes);
  fw::Ref<RBGL::RBGLFont> font = RBGL::OpenAsRBGLFont(fw::New<fw::FolderItem>(dir.string()));
  veltanetest::CountLargeAllocations(0);
  ASSERT_FALSE(font.IsNil());
  EXPECT_EQ(veltanetest::LargeAllocations(), 1) << "allocations of the map's size while it loaded";
  fw::Ref<RBGL::RBGLPicture> image = RBGL::RBGLFontTestPeer::private_image(*font);
  ASSERT_FALSE(image.IsNil());
  EXPECT_EQ(image->Data().size(), kMapBytes);
  EXPECT_EQ(image->Data()[kMapBytes - 1], 0x7f);
}

}  // namespace
