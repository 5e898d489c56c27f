// The resource lookup, the picture and sound caches, preloading and the
// interface pictures.

#include "ContentFixture.h"

#include "game/content/Error.h"
#include "game/content/Images.h"

#include "rbgl/RBGLFont.h"

#include "framework/base/Exceptions.h"
#include "framework/sound/Sound.h"
#include "framework/base/System.h"

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace ContentTest {
namespace {

// Checks how a content path turns into a file, picture, sound or font, and what is remembered
// afterwards. The tests write files under the fixture's root, ask the game for them, and often
// delete or replace them to tell a cached answer from a new read. A missing picture is looked for
// again, while a missing sound and an undecodable picture that is no PNG are remembered as
// nothing; a broken PNG raises the game's error instead. Log lines are captured through a sink,
// which is put in before the calls and emptied after them.
class ResourcesTest : public ContentFixture {};

TEST_F(ResourcesTest, PathWalkFindsFilesAndFoldersAndRefusesEscapes) {
  WriteFile("scripts/levels.xml", "<levels/>");
  WriteFile("levels.xml", "<levels/>");
  // This file really exists where "scripts/../outside.txt" points, so a lookup that followed the
  // two dots would find it and fail the test.
  WriteFile("outside.txt", "x");
  struct Case {
    const char* path;
    const char* expected;  // relative to root; nullptr: nothing
  } cases[] = {
      {"scripts/levels.xml", "scripts/levels.xml"},
      {"/scripts/levels.xml", "scripts/levels.xml"},
      {"scripts//levels.xml", "scripts/levels.xml"},
      {"scripts/levels.xml/", "scripts/levels.xml"},
      {"", ""},
      {"scripts", "scripts"},
      {"missing/levels.xml", nullptr},
      {"scripts/missing.xml", nullptr},
      {"scripts/../outside.txt", nullptr},
      {"./scripts/levels.xml", nullptr},
      {"..", nullptr},
  };
  std::vector<std::string> logged;
  fw::System::SetDebugLogSink([&logged](std::string_view line) { logged.emplace_back(line); });
  for (const Case& c : cases) {
    fw::Ref<fw::FolderItem> item = Veltane::Resource(c.path);
    if (!c.expected) {
      EXPECT_FALSE(item) << c.path;
      continue;
    }
    ASSERT_TRUE(item) << c.path;
    // Both sides are made canonical, so that links in the root's own path, or the separator that
    // root / "" ends with, do not make equal places compare unequal.
    EXPECT_EQ(std::filesystem::weakly_canonical(item->NativePath()),
              std::filesystem::weakly_canonical(std::filesystem::path(root) / c.expected))
        << c.path;
  }
  fw::System::SetDebugLogSink({});
  // The count is a lower bound, so the lookup may log more lines without breaking this test.
  EXPECT_GE(logged.size(), 3u);
}

TEST_F(ResourcesTest, PathWithNulIsRefused) {
  WriteFile("scripts/levels.xml", "<levels/>");
  // The length is given by hand because a string_view made from the bare literal would stop at the
  // NUL: 18 characters of path, the NUL and "/x" make 21. Cut at the NUL, the text names an
  // existing script, so a lookup that went through a C string would wrongly succeed.
  EXPECT_FALSE(Veltane::Resource(std::string_view("scripts/levels.xml\0/x", 21)));
  // Here 7 + 1 + 11 make 19, and the part before the NUL names an existing folder.
  EXPECT_FALSE(Veltane::Resource(std::string_view("scripts\0/levels.xml", 19)));
}

TEST_F(ResourcesTest, PictureIsReadOnceAndSharedByPath) {
  WritePicture("miscellaneous/smear.png", 6, 4);
  fw::Ref<fw::Picture> first = Veltane::LoadPicture("miscellaneous/smear.png");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Width(), 6);
  // With the file gone, the second load can succeed only from the cache, and it must give the same
  // object.
  std::filesystem::remove(Full("miscellaneous/smear.png"));
  EXPECT_EQ(Veltane::LoadPicture("miscellaneous/smear.png"), first);
}

// A loaded picture waits for its first draw holding its file's bytes, not
// its colours or its mask; reading them gives the same again.
TEST_F(ResourcesTest, LoadedPictureWaitsWithoutItsColoursOrMask) {
  auto picture = fw::New<fw::Picture>(4, 3, 32);
  auto mask = fw::New<fw::Picture>(4, 3, 32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      picture->SetPixel(x, y, fw::Color::RGB(40 * x, 60 * y, 200));
      // Only column 0 of the mask is white, so reading columns 0 and 2 later shows whether the
      // mask came through the file with its shape.
      mask->SetPixel(x, y, fw::Color(x == 0 ? 0xFFFFFF : 0x000000));
    }
  picture->ApplyMask(mask);
  WriteFile("bugs/shape.png", picture->GetData(fw::Picture::FormatPNG));
  fw::Ref<fw::Picture> loaded = Veltane::LoadPicture("bugs/shape.png");
  ASSERT_TRUE(loaded);
  // The released state is checked before the first Pixel call, because reading a pixel needs the
  // colours back.
  EXPECT_TRUE(loaded->PixelsReleased());
  ASSERT_TRUE(loaded->HasMask());
  EXPECT_TRUE(loaded->Mask(false)->PixelsReleased());
  EXPECT_EQ(loaded->Mask(false)->Pixel(0, 1).Red(), 255);
  EXPECT_EQ(loaded->Mask(false)->Pixel(2, 1).Red(), 0);
  // This pixel was written with 40 * 3 = 120 red and 60 * 2 = 120 green.
  EXPECT_EQ(loaded->Pixel(3, 2), fw::Color::RGB(120, 120, 200));
  EXPECT_EQ(loaded->Width(), 4);
}

TEST_F(ResourcesTest, MissingPictureIsLookedForAgain) {
  // This miss must not be stored, or the picture written next would stay unseen.
  EXPECT_FALSE(Veltane::LoadPicture("backdrops/one.png"));
  WritePicture("backdrops/one.png");
  EXPECT_TRUE(Veltane::LoadPicture("backdrops/one.png"));
  EXPECT_FALSE(Veltane::LoadPicture(""));
}

TEST_F(ResourcesTest, PngKeepsItsTransparencyAndUpperCaseEndingIsPng) {
  auto picture = fw::New<fw::Picture>(4, 4, 32);
  auto mask = fw::New<fw::Picture>(4, 4, 32);
  // The mask has both black and white columns, so the PNG has real transparency to keep.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) mask->SetPixel(x, y, fw::Color(x < 2 ? 0x000000 : 0xFFFFFF));
  picture->ApplyMask(mask);
  // A check for ".png" that minded letter case would treat this file as some other kind of
  // picture.
  WriteFile("a/b.PNG", picture->GetData(fw::Picture::FormatPNG));
  fw::Ref<fw::Picture> loaded = Veltane::LoadPicture("a/b.PNG");
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->HasMask());
}

TEST_F(ResourcesTest, BrokenPngRaisesTheGameErrorNamingTheFile) {
  WriteFile("miscellaneous/broken.png", "not a picture at all");
  try {
    (void)Veltane::LoadPicture("miscellaneous/broken.png");
    FAIL() << "no error";
  } catch (const Veltane::Error& e) {
    EXPECT_EQ(e.Message, "Couldn't read picture miscellaneous/broken.png");
    EXPECT_EQ(e.Type(), Veltane::Error::ErrorType::Resources);
    EXPECT_EQ(e.ErrorNumber, 6);
    // There is no root cause when the bytes were read but are no picture; a file that is refused
    // before decoding carries one that says why.
    EXPECT_EQ(e.RootCause(), nullptr);
  }
  // Nothing was stored: a mended file loads.
  WritePicture("miscellaneous/broken.png");
  EXPECT_TRUE(Veltane::LoadPicture("miscellaneous/broken.png"));
}

TEST_F(ResourcesTest, UndecodableNonPngIsRememberedAsNothing) {
  WriteFile("pictures/photo.jpg", "not a jpeg");
  EXPECT_FALSE(Veltane::LoadPicture("pictures/photo.jpg"));
  // The new file holds a real picture, yet the next load still gives nothing, because the first
  // failure was stored under this path. A PNG behaves differently: its failure raises an error and
  // is not stored.
  WriteFile("pictures/photo.jpg", PictureData(4, 4, 0x112233));
  EXPECT_FALSE(Veltane::LoadPicture("pictures/photo.jpg"));
}

TEST_F(ResourcesTest, MissingSoundIsRememberedAndFoundSoundShared) {
  EXPECT_FALSE(Veltane::LoadSound("interface/beep.wav"));
  WriteSound("interface/beep.wav");
  // The file exists by now, but the earlier miss is remembered, so a test that needs a sound has
  // to write it before the first LoadSound of that path.
  EXPECT_FALSE(Veltane::LoadSound("interface/beep.wav"));
  WriteSound("interface/other.wav");
  fw::Ref<fw::Sound> sound = Veltane::LoadSound("interface/other.wav");
  ASSERT_TRUE(sound);
  EXPECT_EQ(Veltane::LoadSound("interface/other.wav"), sound);
}

TEST_F(ResourcesTest, PathStoredAsOneKindIsNothingAsTheOther) {
  WriteSound("interface/beep.wav");
  WritePicture("interface/pic.png");
  // Loading each path as its own kind first stores it, so the calls with the wrong kind below meet
  // an entry of the other kind.
  ASSERT_TRUE(Veltane::LoadSound("interface/beep.wav"));
  ASSERT_TRUE(Veltane::LoadPicture("interface/pic.png"));
  std::vector<std::string> log;
  fw::System::SetDebugLogSink([&log](std::string_view line) { log.emplace_back(line); });
  EXPECT_FALSE(Veltane::LoadPicture("interface/beep.wav"));
  EXPECT_FALSE(Veltane::LoadSound("interface/pic.png"));
  // An empty path is the resources folder: no sound, then no picture (the
  // game's screen without music, then a level without a backdrop).
  EXPECT_FALSE(Veltane::LoadSound(""));
  EXPECT_FALSE(Veltane::LoadPicture(""));
  // Asking for the sound first remembers this path as nothing. The picture call after it must then
  // stay silent: a remembered miss is no sound, so it must not be logged as a mix-up of kinds.
  EXPECT_FALSE(Veltane::LoadSound("missing.png"));
  EXPECT_FALSE(Veltane::LoadPicture("missing.png"));
  fw::System::SetDebugLogSink({});
  EXPECT_EQ(log, (std::vector<std::string>{"Veltane.LoadPicture: interface/beep.wav is a sound, no picture",
                                           "Veltane.LoadSound: interface/pic.png is a picture, no sound"}));
  // Each kind is still served to its own callers.
  EXPECT_TRUE(Veltane::LoadSound("interface/beep.wav"));
  EXPECT_TRUE(Veltane::LoadPicture("interface/pic.png"));
}

// A FIFO would block the loader for ever and /dev/zero never ends: content
// is read only from regular files of sane size, and each refusal names its
// cause.
TEST_F(ResourcesTest, OnlyRegularContentFilesOfSaneSizeAreRead) {
  // Each case puts the same kind of unreadable file at every content path, and gives a piece of
  // text that the root cause has to contain.
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
    const char* cause;
  } cases[] = {
      {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
      {"link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
       "not a regular file"},
      {"huge",
       [](const std::string& path) {
         { std::ofstream(path) << "<levels><level/></levels>"; }
         // The file still starts with a valid levels script, so the refusal has to come from its
         // size and not from how its text begins.
         std::filesystem::resize_file(path, 64u * 1024u * 1024u);  // sparse: costs no disk
       },
       "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sounds and some failed pictures are remembered by path, and each case uses the same paths
    // again, so answers from the case before would hide what this one does.
    Veltane::private_ResetCaches();
    // mkfifo and create_symlink fail when the path already exists, and neither makes missing
    // folders, so the old tree is removed and the folders are made anew.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(Full("scripts"));
    std::filesystem::create_directories(Full("sounds"));
    std::filesystem::create_directories(Full("pictures"));
    std::filesystem::create_directories(Full("fonts/Odd Font"));
    // The metrics are readable text, so it is the font map that stands in the way of loading this
    // font.
    WriteFile("fonts/Odd Font/fontMetrics.txt", "fontName\tOdd Font\nfontMapWidth\t16\nfontMapHeight\t16\n");
    for (const char* path : {"scripts/levels.xml", "sounds/a.wav", "pictures/a.png", "pictures/b.jpg",
                             "fonts/Odd Font/fontMap.dat"}) {
      // An ASSERT inside a lambda leaves only that lambda, so a failed mkfifo is reported and the
      // loop goes on.
      c.make(Full(path));
    }
    try {
      Veltane::Levels::LoadList();
      ADD_FAILURE() << "no error";
    } catch (const Veltane::Error& e) {
      EXPECT_EQ(e.Message, "Couldn't parse scripts/levels.xml file");
      ASSERT_NE(e.RootCause(), nullptr);
      EXPECT_NE(e.RootCause()->Message.find(c.cause), std::string::npos) << e.RootCause()->Message;
    }
    EXPECT_FALSE(Veltane::LoadSound("sounds/a.wav"));
    // A link is followed and its target's name decides the kind: "zero" is
    // no ".png", so that one is merely no picture.
    try {
      // Either outcome is accepted, nothing or an error, but an error has to name the cause.
      EXPECT_FALSE(Veltane::LoadPicture("pictures/a.png"));
    } catch (const Veltane::Error& e) {
      EXPECT_EQ(e.Message, "Couldn't read picture pictures/a.png");
      ASSERT_NE(e.RootCause(), nullptr);
      EXPECT_NE(e.RootCause()->Message.find(c.cause), std::string::npos) << e.RootCause()->Message;
    }
    EXPECT_FALSE(Veltane::LoadPicture("pictures/b.jpg"));
    if (std::string(c.name) != "huge") {
      EXPECT_THROW(Veltane::Preload("fonts/Odd Font"), fw::RuntimeException);
    }
  }
}

TEST_F(ResourcesTest, PreloadChoosesByEnding) {
  WriteSound("interface/beep.wav");
  WritePicture("pictures/one.png");
  WritePicture("pictures/two.JPG");
  WriteFile("scripts/levels.xml", "<levels/>");
  // Preload gives nothing back, so its effect is shown later: the files are deleted, and the loads
  // at the end can be answered only from the cache.
  Veltane::Preload("interface/beep.wav");
  Veltane::Preload("pictures/one.png");
  Veltane::Preload("pictures/two.JPG");
  // The script and the missing sound have nothing to check afterwards; they must just pass without
  // raising.
  Veltane::Preload("scripts/levels.xml");
  Veltane::Preload("missing/gone.wav");
  std::filesystem::remove(Full("interface/beep.wav"));
  std::filesystem::remove(Full("pictures/one.png"));
  std::filesystem::remove(Full("pictures/two.JPG"));
  EXPECT_TRUE(Veltane::LoadSound("interface/beep.wav"));
  EXPECT_TRUE(Veltane::LoadPicture("pictures/one.png"));
  EXPECT_TRUE(Veltane::LoadPicture("pictures/two.JPG"));
}

TEST_F(ResourcesTest, PreloadOfFontFolders) {
  // A missing font folder raises a NilObjectException, while a folder that exists but lacks its
  // font files raises a RuntimeException.
  EXPECT_THROW(Veltane::Preload("fonts/MissingFont"), fw::NilObjectException);
  std::filesystem::create_directories(Full("fonts/BrokenFont"));
  EXPECT_THROW(Veltane::Preload("fonts/BrokenFont"), fw::RuntimeException);
  // Letter case of the ending does not matter.
  EXPECT_THROW(Veltane::Preload("fonts/Missingfont"), fw::NilObjectException);
  WriteFile("fonts/TestFont/fontMetrics.txt", "fontName\tContent Test Font\nfontMapWidth\t16\nfontMapHeight\t16\n");
  // The map has 16 * 16 = 256 bytes, one for each point of the width and height given in the
  // metrics.
  WriteFile("fonts/TestFont/fontMap.dat", std::string(16 * 16, '\xff'));
  // Fonts are found by the fontName in the metrics, not by their folder. Looking before the
  // preload shows that the name was not registered already, so the later find is the preload's
  // work.
  EXPECT_TRUE(RBGL::RBGLFont::Find("Content Test Font").IsNil());
  Veltane::Preload("fonts/TestFont");
  EXPECT_FALSE(RBGL::RBGLFont::Find("Content Test Font").IsNil());
}

TEST_F(ResourcesTest, InterfacePicturesAreLoadedOnceAndRetriedAfterAFailure) {
  try {
    (void)Veltane::Images::Splat();
    ADD_FAILURE() << "no error";
  } catch (const Veltane::Error& e) {
    EXPECT_EQ(e.Message, "Couldn't read picture miscellaneous/splat.png");
    EXPECT_EQ(e.Type(), Veltane::Error::ErrorType::Resources);
  }
  WritePicture("miscellaneous/splat.png", 5, 5);
  fw::Ref<fw::Picture> splat = Veltane::Images::Splat();
  ASSERT_TRUE(splat);
  EXPECT_EQ(Veltane::Images::Splat(), splat);
  fw::Ref<fw::Picture> cached = Veltane::LoadPicture("miscellaneous/splat.png");
  ASSERT_TRUE(cached);
  // The interface picture and the one in the picture cache are separate objects, though both come
  // from the same file.
  EXPECT_NE(cached, splat);
  struct Case {
    fw::Ref<fw::Picture> (*get)();
    const char* file;
  } cases[] = {{Veltane::Images::Arm, "arm.png"},
               {Veltane::Images::Button, "button.png"},
               {Veltane::Images::ButtonDown, "button-down.png"},
               {Veltane::Images::ButtonHover, "button-hover.png"},
               {Veltane::Images::Pointer, "pointer.png"}};
  // The five files get the widths 2 to 6, so a getter that read another one's file would give the
  // wrong width.
  int size = 2;
  for (const Case& c : cases) {
    WritePicture(std::string("miscellaneous/") + c.file, size, 3);
    fw::Ref<fw::Picture> p = c.get();
    ASSERT_TRUE(p) << c.file;
    EXPECT_EQ(p->Width(), size++) << c.file;
  }
}

TEST_F(ResourcesTest, LogWritesOneLineAndRaisesNothing) {
  std::vector<std::string> logged;
  fw::System::SetDebugLogSink([&logged](std::string_view line) { logged.emplace_back(line); });
  Veltane::Log(Veltane::Error::LoadBugs(nullptr, "Invalid attack pattern \"x\""));
  fw::System::SetDebugLogSink({});
  // An error from LoadBugs has the number 1, which the line shows before the message.
  EXPECT_EQ(logged, (std::vector<std::string>{"Veltane.Error 1: Invalid attack pattern \"x\""}));
}

}  // namespace
}  // namespace ContentTest
