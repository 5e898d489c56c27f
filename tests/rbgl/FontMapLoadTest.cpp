// A font map can be as large as 16384 x 16384: it must be read once, into
// the buffer the picture keeps, and never held twice while it loads. Counts
// the heap allocations of at least the map's size in this test binary while
// a font folder loads.

#include "rbgl/OpenAsRBGLFont.h"
#include "rbgl/RBGLFont.h"
#include "rbgl/RBGLPicture.h"

#include "framework/FolderItem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

namespace {
std::atomic<std::size_t> gLargeFrom{0};  // 0: not counting
std::atomic<int> gLarge{0};
}  // namespace

// Every plain form is replaced, so that whatever allocates through one
// frees through its partner (the aligned forms stay the library's). The
// compiler cannot see that the partners pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
void* Counted(std::size_t size) noexcept {
  const std::size_t from = gLargeFrom.load(std::memory_order_relaxed);
  if (from != 0 && size >= from) gLarge.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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

  gLarge = 0;
  gLargeFrom = kMapBytes;
  fw::Ref<RBGL::RBGLFont> font = RBGL::OpenAsRBGLFont(fw::New<fw::FolderItem>(dir.string()));
  gLargeFrom = 0;
  ASSERT_FALSE(font.IsNil());
  EXPECT_EQ(gLarge.load(), 1) << "allocations of the map's size while it loaded";
  fw::Ref<RBGL::RBGLPicture> image = font->private_image();
  ASSERT_FALSE(image.IsNil());
  EXPECT_EQ(image->Data().size(), kMapBytes);
  EXPECT_EQ(image->Data()[kMapBytes - 1], 0x7f);
}

}  // namespace
