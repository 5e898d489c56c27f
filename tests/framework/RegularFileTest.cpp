// Reading a file from outside the program: what is no regular file is
// refused without blocking, a file past the bound is refused or cut, and a
// symbolic link is refused where the caller asks so.

#include "framework/files/RegularFile.h"

#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

namespace fs = std::filesystem;

// Each case builds one thing at a fresh path, then reads it with the given bound, cut flag and
// link rule. It expects either the exact bytes or an IOException with the exact text.
TEST(RegularFileTest, WhatIsReadAndWhatIsRefused) {
  const fs::path folder = fs::path(std::getenv("HOME")) / "regular-file-test";
  // Leftovers of a broken run have to go first: mkfifo and create_symlink fail on a name that
  // exists.
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path target = folder / "target.txt";
  std::ofstream(target) << "0123456789";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    uint64_t maxBytes;
    // Decides what happens past maxBytes: "abcde" with a bound of 4 is read as "abcd" when true
    // and refused when false.
    bool cut;
    fw::FileLinks links;
    std::optional<std::string> read;  // none: refused
    std::string error;                // the refusal's text
  };
  // The returned maker keeps its own copy of the bytes, since it runs long after this call has
  // ended.
  const auto writes = [](std::string bytes) {
    return [bytes](const fs::path& path) { std::ofstream(path) << bytes; };
  };
  const auto links = [target](const fs::path& path) { fs::create_symlink(target, path); };
  const auto sparse = [](const fs::path& path) {
    { std::ofstream(path) << "Version: 1"; }
    // The inner block has closed the stream by now, so the ten characters are in the file before
    // it grows. They are exactly what a cut at 10 returns.
    fs::resize_file(path, 1ull << 30);  // a gigabyte that costs no disk
  };
  // A plain blocking open of the FIFO would wait for a writer that never comes and hang the test.
  // The link to /dev/zero has to be refused as a link, not as a device.
  const Case cases[] = {
      {"a small file", writes("abc"), 16, false, fw::FileLinks::Refuse, "abc", ""},
      {"exactly at the bound", writes("abcd"), 4, false, fw::FileLinks::Refuse, "abcd", ""},
      {"past the bound", writes("abcde"), 4, false, fw::FileLinks::Refuse, std::nullopt, "larger than 4 bytes"},
      {"past the bound, cut", writes("abcde"), 4, true, fw::FileLinks::Refuse, "abcd", ""},
      {"a sparse gigabyte, cut", sparse, 10, true, fw::FileLinks::Refuse, "Version: 1", ""},
      {"a sparse gigabyte", sparse, 1 << 20, false, fw::FileLinks::Refuse, std::nullopt, "larger than 1048576 bytes"},
      {"a FIFO nobody writes", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, 16, false,
       fw::FileLinks::Follow, std::nullopt, "not a regular file"},
      {"a folder", [](const fs::path& path) { fs::create_directory(path); }, 16, false, fw::FileLinks::Follow,
       std::nullopt, "not a regular file"},
      {"a link, followed", links, 16, false, fw::FileLinks::Follow, "0123456789", ""},
      {"a link, refused", links, 16, false, fw::FileLinks::Refuse, std::nullopt, "a symbolic link"},
      {"a link to a device, refused",
       [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }, 16, true, fw::FileLinks::Refuse,
       std::nullopt, "a symbolic link"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = folder / ("case" + std::to_string(n++));
    c.make(path);
    // symlink_status does not follow links, so a link counts as not regular even when its target
    // is.
    EXPECT_EQ(fw::IsRegularFile(path.string()), fs::is_regular_file(fs::symlink_status(path)));
    try {
      const std::string bytes = fw::ReadRegularFile(path.string(), c.maxBytes, c.cut, c.links);
      // Getting here means the read succeeded, which is a failure for a case that expects a
      // refusal.
      ASSERT_TRUE(c.read) << "read " << bytes.size() << " bytes";
      EXPECT_EQ(bytes, *c.read);
      // The byte variant has to agree with the string variant under the same bound and rules.
      const std::vector<uint8_t> same = fw::ReadRegularFileBytes(path.string(), c.maxBytes, c.cut, c.links);
      EXPECT_EQ(std::string(same.begin(), same.end()), *c.read);
    } catch (const fw::IOException& e) {
      EXPECT_FALSE(c.read) << e.Message;
      EXPECT_EQ(e.Message, c.error);
    }
  }
  // A missing path answers false; an exception here would fail the test.
  EXPECT_FALSE(fw::IsRegularFile((folder / "missing").string()));
  fs::remove_all(folder);
}

}  // namespace
