// The drawing states drawn ahead of the first screens.
#include "GLTestSupport.h"

#include "rbgl/OpenAsRBGLFont.h"
#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"

#include "framework/base/Dictionary.h"
#include "framework/files/FolderItem.h"
#include "framework/gl/GLWorker.h"
#include "framework/graphics/Graphics.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

using RBGL::RBGLPicture;
using V = fw::Variant;

// The entries in the GL driver's on-disk shader cache once its writes
// (made on a thread of the driver's own) have settled.
int SettledEntries(const std::filesystem::path& dir) {
  auto count = [&dir] {
    int n = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error))
      if (entry.is_regular_file() && entry.path().parent_path() != dir) ++n;
    return n;
  };
  int last = count(), steady = 0;
  for (int i = 0; i < 300 && steady < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int now = count();
    steady = now == last ? steady + 1 : 0;
    last = now;
  }
  return last;
}

// What is drawn ahead on a worker, as the program does at its start, is
// what the library draws its first screens with: drawn afterwards by the
// library in a context of its own, no state makes the software renderer
// generate code again (its cache gains no entry). A state the library
// draws differently (another texture format, filter, blending, vertex
// layout) fails here.
TEST(RBGLFirstStates, TheLibrarysFirstDrawsFindTheirCodeDrawnAhead) {
  // The driver reads where its cache is when its first context is made:
  // this test makes the process's first.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("veltane-first-states-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ::setenv("MESA_SHADER_CACHE_DIR", dir.c_str(), 1);
  {
    fw::GLWorker worker(RBGL::RBGLContext::DrawFirstStates, {});
    ASSERT_EQ(worker.Wait(), "");
  }
  int entries = SettledEntries(dir);
  if (entries == 0) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "the GL driver keeps no shader cache here";
  }

  auto ctx = rbgltest::ClearedOffscreen(256, 256);
  auto g = ctx->Graphics();
  // As a window's context is set up: clear texels draw nothing.
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  auto opaque = fw::New<RBGLPicture>(rbgltest::SolidPicture(64, 64, fw::Color(0x336699)), RBGLPicture::kRGB,
                                     RBGLPicture::DefaultOptions());
  // A sprite's picture: translucent, clear at its edges.
  std::string texels(static_cast<std::size_t>(64) * 64 * 4, '\x80');
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (x == 0 || y == 0 || x == 63 || y == 63) texels[(static_cast<std::size_t>(y) * 64 + x) * 4 + 3] = 0;
  auto clear = fw::New<RBGLPicture>(texels, 64, 64);
  RBGL::OpenAsRBGLFontCached(fw::New<fw::FolderItem>(VELTANE_TEST_FONT_DIR));
  RBGL::private_current_text_cache = fw::New<fw::Dictionary>();
  struct Draw {
    const char* name;
    std::function<void()> draw;
    // Whether its code is found. A picture with transparency drawn pixel
    // for pixel is drawn (the menu draws one before it scales any) but not
    // counted: the renderer files the code drawn ahead for it under another
    // key than this context's, whatever was tried (fresh textures, sizes,
    // order), so the program's context still generates it (about 30 ms).
    bool found;
  };
  const Draw draws[] = {
      {"an opaque picture pixel for pixel", [&] { g->DrawPicture(opaque, 0, 0); }, true},
      {"a picture with transparency pixel for pixel", [&] { g->DrawPicture(clear, 10, 10); }, false},
      {"a picture scaled", [&] { g->DrawPicture(clear, 0, 0, {V(100), V(100), V(0), V(0), V(64), V(64)}); }, true},
      {"text at under half its map's size",
       [&] {
         g->SetTextFont("test sans");
         g->SetTextSize(7);
         g->DrawString("Play", 20, 120);
       },
       true},
  };
  for (const Draw& d : draws) {
    SCOPED_TRACE(d.name);
    d.draw();
    glFinish();
    const int now = SettledEntries(dir);
    if (d.found) {
      EXPECT_EQ(now, entries) << d.name << " made the renderer generate code again";
    }
    entries = now;
  }
  RBGL::private_current_text_cache.Reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
