#include "framework/files/FileSearch.h"
#include "framework/files/FileSearch_p.h"

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/files/FolderItem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/NoDisplay.h"
#include "tests/common/TempFolder.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

namespace fs = std::filesystem;

// A small tree of the test's own:
//   Notes.txt  a/b/image.png  a/deep.txt  café.TXT  link-to-a -> a
//   lit*eral.txt  literal.txt  old.log (2000-06-01 12:00 GMT)  photo.JPG
class FileSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ + "/a/b");
    for (const char* name : {"Notes.txt", "a/b/image.png", "a/deep.txt", "café.TXT", "lit*eral.txt", "literal.txt",
                             "old.log", "photo.JPG"})
      std::ofstream(root_ + "/" + name) << name;
    fs::create_directory_symlink(root_ + "/a", root_ + "/link-to-a");
    const struct timespec times[2] = {{959860800, 0}, {959860800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root_ + "/old.log").c_str(), times, 0), 0);
  }
  void TearDown() override {
    // A folder a test closed is opened again, so that it can go.
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  }

  // The paths found, relative to the root, in the order found.
  std::vector<std::string> Search(const std::string& query, const std::string& scope = {}) {
    fw::FileSearch search(query);
    EXPECT_TRUE(search.IsValid()) << query;
    search.SetSearchScope({fw::New<fw::FolderItem>(scope.empty() ? root_ : scope)});
    EXPECT_TRUE(search.Execute());
    for (int i = 0; i < 3000 && !search.IsGatheringComplete(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(search.IsGatheringComplete());
    return Relative(search);
  }

  std::vector<std::string> Relative(const fw::FileSearch& search) {
    std::vector<std::string> found;
    for (int64_t i = 0; i < search.ResultCount(); ++i) {
      std::string path = search.ResultPathAt(i);
      found.push_back(path.rfind(root_ + "/", 0) == 0 ? path.substr(root_.size() + 1) : path);
    }
    return found;
  }

  const veltanetest::TempFolder folder_{"veltane-search"};
  const std::string root_ = folder_.String();
};

using Paths = std::vector<std::string>;

TEST_F(FileSearchTest, QueriesOverATree) {
  struct Case {
    const char* query;
    Paths found;
  } cases[] = {
      // Names, wildcards and the modifiers; the link to a is never followed.
      {R"(kMDItemFSName == "*.txt")", {"Notes.txt", "a/deep.txt", "lit*eral.txt", "literal.txt"}},
      {R"(kMDItemFSName == "*.txt"c)", {"Notes.txt", "a/deep.txt", "café.TXT", "lit*eral.txt", "literal.txt"}},
      {R"(kMDItemFSName == "notes.txt")", {}},
      {R"(kMDItemFSName == 'notes.txt'c)", {"Notes.txt"}},
      {R"(kMDItemDisplayName == "cafe*")", {}},
      {R"(kMDItemDisplayName == "cafe*"d)", {"café.TXT"}},
      {R"(kMDItemDisplayName == "CAFE.txt"cd)", {"café.TXT"}},
      {R"(kMDItemFSName == "lit\*eral.txt")", {"lit*eral.txt"}},
      {R"(kMDItemFSName == "lit*eral.txt")", {"lit*eral.txt", "literal.txt"}},
      {R"(kMDItemFSName == "*")", {"Notes.txt", "a", "a/b", "a/b/image.png", "a/deep.txt", "café.TXT", "link-to-a",
                                  "lit*eral.txt", "literal.txt", "old.log", "photo.JPG"}},
      {R"(kMDItemFSName != "*.*")", {"a", "a/b", "link-to-a"}},
      // Types by the name's extension, as MIME types or type identifiers.
      {R"(kMDItemContentType == "image/png")", {"a/b/image.png"}},
      {R"(kMDItemContentType == "public.jpeg")", {"photo.JPG"}},
      {R"(kMDItemContentType == "image/*")", {"a/b/image.png", "photo.JPG"}},
      {R"(kMDItemContentType == "public.image")", {}},
      {R"(kMDItemContentTypeTree == "public.image")", {"a/b/image.png", "photo.JPG"}},
      {R"(kMDItemContentType == "public.folder")", {"a", "a/b"}},
      // Modification dates against now and fixed instants.
      {R"(kMDItemFSContentChangeDate < $time.iso(2001-01-01T00:00:00Z))", {"old.log"}},
      {R"(kMDItemContentModificationDate == $time.iso(2000-06-01T14:00:00+02:00))", {"old.log"}},
      {R"(kMDItemContentModificationDate <= $time.now(-86400) )", {"old.log"}},
      {R"(kMDItemContentModificationDate>$time.now(-3600)&&kMDItemFSName=="*.png")", {"a/b/image.png"}},
      {R"(kMDItemContentModificationDate > $time.now)", {}},
      // Combinations: && binds tighter than ||; parentheses group.
      {R"(kMDItemFSName == "*.log" || kMDItemContentType == "image/*" && kMDItemFSName == "photo*")",
       {"old.log", "photo.JPG"}},
      {R"((kMDItemFSName == "*.log" || kMDItemContentType == "image/*") && kMDItemFSName != "photo*")",
       {"a/b/image.png", "old.log"}},
      {R"(((kMDItemFSName == "Notes.txt")))", {"Notes.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Search(c.query), c.found);
  }
}

// "Now" in a query is the framework's wall clock, so that a test (or a
// program that sets the date) decides what is before it: only the file last
// changed in 2000 is older than a now set to the next day.
TEST_F(FileSearchTest, NowIsTheFrameworksWallClock) {
  fw::DateTime::SetWallClock([] { return fw::DateTime(2000, 6, 2, 0, 0, 0, 0, fw::TimeZone::GMT()); });
  EXPECT_EQ(Search(R"(kMDItemContentModificationDate < $time.now)"), std::vector<std::string>{"old.log"});
  EXPECT_EQ(Search(R"(kMDItemContentModificationDate < $time.now(-86400))"), std::vector<std::string>{});
  fw::DateTime::SetWallClock(nullptr);
}

TEST_F(FileSearchTest, TextOutsideTheQueryLanguageMakesNoQuery) {
  for (const char* text : {
           "", "  \t ", R"(name == "*.txt")", R"(kMDItemFSName = "x")", R"(kMDItemFSName == "x"w)",
           R"(kMDItemFSName < "x")", R"(kMDItemFSName == "unterminated)", R"((kMDItemFSName == "x")",
           R"(kMDItemFSName == "x"))", R"(kMDItemFSName == "x" &&)", R"(kMDItemFSName == "x" & kMDItemFSName == "y")",
           R"(kMDItemContentModificationDate > "2020-01-01")", R"(kMDItemFSContentChangeDate > $time.iso(yesterday))",
           R"(kMDItemFSContentChangeDate > $time.now(1.5))", R"(kMDItemFSName == $time.now)",
           R"(kMDItemAuthors == "x")", R"(kMDItemFSName == x)", R"(* == "x")"}) {
    SCOPED_TRACE(text);
    fw::FileSearch search(text);
    EXPECT_FALSE(search.IsValid());
    EXPECT_FALSE(search.Execute());
    EXPECT_FALSE(search.IsGatheringComplete());
    EXPECT_EQ(search.ResultCount(), 0);
  }
  // Nesting past any query a program writes is refused, not followed down.
  const auto nested = [](std::size_t levels) {
    std::string text(levels, '(');
    text.append(R"(kMDItemFSName == "x")");
    text.append(levels, ')');
    return text;
  };
  EXPECT_FALSE(fw::FileSearch(nested(1000)).IsValid());
  EXPECT_TRUE(fw::FileSearch(nested(10)).IsValid());
}

TEST_F(FileSearchTest, UnreadableFoldersAreSkippedAndTheWalkIsBounded) {
  fs::create_directories(root_ + "/locked");
  std::ofstream(root_ + "/locked/secret.txt") << "s";
  fs::permissions(root_ + "/locked", fs::perms::none);
  std::string level = root_ + "/deep";
  for (int i = 0; i < 40; ++i) {
    level += "/d";
    fs::create_directories(level);
    std::ofstream(level + "/f.deep") << "f";
  }
  // The walk reaches 32 entries down from the scope: deep/d holds the first
  // f.deep at the third level, so levels 3 to 32 are found.
  EXPECT_EQ(Search(R"(kMDItemFSName == "f.deep")").size(), 30u);
  const Paths txt = Search(R"(kMDItemFSName == "*.txt")");
  if (::geteuid() != 0) {
    EXPECT_EQ(txt, (Paths{"Notes.txt", "a/deep.txt", "lit*eral.txt", "literal.txt"}));
  }
  fs::permissions(root_ + "/locked", fs::perms::owner_all);
}

TEST_F(FileSearchTest, ScopesAndTheHomeFolder) {
  // A scope that is a file or missing finds nothing and still completes.
  EXPECT_EQ(Search(R"(kMDItemFSName == "*")", root_ + "/Notes.txt"), Paths{});
  EXPECT_EQ(Search(R"(kMDItemFSName == "*")", root_ + "/missing"), Paths{});
  // A scope given through a link is the folder it names.
  EXPECT_EQ(Search(R"(kMDItemFSName == "*.txt")", root_ + "/link-to-a"), Paths{"a/deep.txt"});

  // Several folders in their order; with none, the home folder.
  fw::FileSearch both(R"(kMDItemFSName == "*.png" || kMDItemFSName == "Notes.txt")");
  both.SetSearchScope({fw::New<fw::FolderItem>(root_ + "/a"), fw::New<fw::FolderItem>(root_)});
  ASSERT_TRUE(both.Execute());
  both.Stop();  // waits for the walk
  ASSERT_TRUE(both.IsGatheringComplete());
  // (Stop may have come first: what was found is a front part of the walk.)
  const Paths all{"a/b/image.png", "Notes.txt", "a/b/image.png"};
  const Paths got = Relative(both);
  ASSERT_LE(got.size(), all.size());
  EXPECT_EQ(got, Paths(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(got.size())));
  EXPECT_THROW((void)both.ResultPathAt(static_cast<int64_t>(got.size())), fw::OutOfBoundsException);
  EXPECT_THROW((void)both.ResultPathAt(-1), fw::OutOfBoundsException);

  const std::string home = std::getenv("HOME");
  ::setenv("HOME", root_.c_str(), 1);
  fw::FileSearch unscoped(R"(kMDItemFSName == "*.png")");
  ASSERT_TRUE(unscoped.Execute());
  EXPECT_FALSE(unscoped.Execute()) << "one walk per search";
  for (int i = 0; i < 3000 && !unscoped.IsGatheringComplete(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(Relative(unscoped), Paths{"a/b/image.png"});
}

// The type identifiers a caller expects, each standing for its MIME types
// (under any alias the MIME database knows) and each in its place in the
// type tree: the kind of file it is, and the broad kinds above.
TEST_F(FileSearchTest, TheCommonTypeIdentifiersAndTheirKinds) {
  const std::string folder = root_ + "/types";
  fs::create_directory(folder);
  for (const char* name : {"backup.tar.gz", "bundle.zip", "clip.mp4", "letter.docx", "notes.rtf", "page.html",
                           "picture.gif", "report.pdf", "sheet.xlsx", "song.mp3", "table.csv", "unknown.zzqx",
                           "wave.wav"})
    std::ofstream(folder + "/" + name) << name;
  fs::create_directory(folder + "/sub");
  struct Case {
    const char* query;
    Paths found;
  } cases[] = {
      {R"(kMDItemContentType == "com.adobe.pdf")", {"report.pdf"}},
      {R"(kMDItemContentType == "public.rtf")", {"notes.rtf"}},
      {R"(kMDItemContentType == "com.microsoft.waveform-audio")", {"wave.wav"}},
      {R"(kMDItemContentType == "org.openxmlformats.wordprocessingml.document")", {"letter.docx"}},
      {R"(kMDItemContentType == "org.openxmlformats.spreadsheetml.sheet")", {"sheet.xlsx"}},
      {R"(kMDItemContentType == "com.compuserve.gif")", {"picture.gif"}},
      {R"(kMDItemContentType == "public.mpeg-4")", {"clip.mp4"}},
      {R"(kMDItemContentType == "public.comma-separated-values-text")", {"table.csv"}},
      {R"(kMDItemContentType == "public.zip-archive")", {"bundle.zip"}},
      // A file of no known type is data, and only data.
      {R"(kMDItemContentType == "public.data")", {"unknown.zzqx"}},
      // The broad kinds are the tree's, not the type's own.
      {R"(kMDItemContentType == "public.audio")", {}},
      {R"(kMDItemContentTypeTree == "public.audio")", {"song.mp3", "wave.wav"}},
      {R"(kMDItemContentTypeTree == "public.movie")", {"clip.mp4"}},
      {R"(kMDItemContentTypeTree == "public.audiovisual-content")", {"clip.mp4", "song.mp3", "wave.wav"}},
      {R"(kMDItemContentTypeTree == "public.image")", {"picture.gif"}},
      {R"(kMDItemContentTypeTree == "public.text")", {"notes.rtf", "page.html", "table.csv"}},
      // The office formats are zip archives inside.
      {R"(kMDItemContentTypeTree == "public.archive")", {"backup.tar.gz", "bundle.zip", "letter.docx", "sheet.xlsx"}},
      {R"(kMDItemContentTypeTree == "public.composite-content")", {"letter.docx", "report.pdf", "sheet.xlsx"}},
      {R"(kMDItemContentTypeTree == "public.content")",
       {"clip.mp4", "letter.docx", "notes.rtf", "page.html", "picture.gif", "report.pdf", "sheet.xlsx", "song.mp3",
        "table.csv", "wave.wav"}},
      {R"(kMDItemContentTypeTree == "public.data")",
       {"backup.tar.gz", "bundle.zip", "clip.mp4", "letter.docx", "notes.rtf", "page.html", "picture.gif",
        "report.pdf", "sheet.xlsx", "song.mp3", "table.csv", "unknown.zzqx", "wave.wav"}},
      {R"(kMDItemContentTypeTree == "public.item" && kMDItemContentTypeTree != "public.data")", {"sub"}},
      {R"(kMDItemContentTypeTree == "public.directory")", {"sub"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Paths found;
    for (const std::string& path : Search(c.query, folder)) found.push_back(path.substr(std::string("types/").size()));
    EXPECT_EQ(found, c.found);
  }
}

// An entry's type is found once, whatever the number of terms that ask;
// the identifiers' types once per search, whatever the number of entries.
TEST_F(FileSearchTest, TypesAreLookedUpOncePerEntryAndOncePerSearch) {
  const std::string folder = root_ + "/many";
  fs::create_directory(folder);
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i) std::ofstream(folder + "/f" + std::to_string(i) + ".txt") << i;
  fs::create_directory(folder + "/sub");
  auto& counts = fw::detail::FileSearchLookupCounts();
  struct Seen {
    int64_t byFileName, byName;
  };
  const auto lookups = [&](const char* query) {
    const int64_t byFileName = counts.byFileName.load(), byName = counts.byName.load();
    EXPECT_EQ(Search(query, folder).size(), static_cast<size_t>(kFiles)) << query;
    return Seen{counts.byFileName.load() - byFileName, counts.byName.load() - byName};
  };
  const Seen one = lookups(R"(kMDItemContentType == "public.plain-text")");
  const Seen four = lookups(
      R"(kMDItemContentType != "a" && kMDItemContentTypeTree == "public.text" && kMDItemContentType != "b")"
      R"( && kMDItemContentTypeTree != "public.image")");
  const Seen none = lookups(R"(kMDItemFSName == "*.txt")");
  EXPECT_EQ(one.byFileName, kFiles) << "once per file; a folder's type needs no look-up";
  EXPECT_EQ(four.byFileName, kFiles);
  EXPECT_GT(one.byName, 0);
  EXPECT_EQ(four.byName, one.byName) << "the table is looked up once per search, not per term or entry";
  EXPECT_EQ(none.byFileName, 0);
  EXPECT_EQ(none.byName, 0) << "a search that compares no types looks none up";
}

// The walk stays in its scope when the tree changes under it: a folder
// swapped for a link to a folder outside after the walk has looked at it
// and before it opens it, or the folder the walk is in swapped for such a
// link while the walk goes on below it. Nothing from outside is found.
TEST_F(FileSearchTest, AFolderSwappedForALinkLeadsTheWalkNowhere) {
  const veltanetest::TempFolder outsideFolder("veltane-outside");
  const std::string outside = outsideFolder.String();
  fs::create_directories(outside + "/b");
  std::ofstream(outside + "/outside-secret.txt") << "s";
  std::ofstream(outside + "/b/outside-deeper.txt") << "s";
  struct Case {
    const char* what;
    std::string swapAt;  // the folder about to be opened when the swap comes
    Paths found;
  } cases[] = {
      {"the folder about to be opened", root_ + "/a",
       {"Notes.txt", "a", "café.TXT", "link-to-a", "lit*eral.txt", "literal.txt", "old.log", "photo.JPG"}},
      {"the folder the walk is in", root_ + "/a/b",
       {"Notes.txt", "a", "a/b", "a/b/image.png", "a/deep.txt", "café.TXT", "link-to-a", "lit*eral.txt",
        "literal.txt", "old.log", "photo.JPG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ + "/a-moved");
    if (fs::is_symlink(fs::symlink_status(root_ + "/a"))) fs::remove(root_ + "/a");
    if (!fs::exists(root_ + "/a")) {
      fs::create_directories(root_ + "/a/b");
      std::ofstream(root_ + "/a/b/image.png") << "i";
      std::ofstream(root_ + "/a/deep.txt") << "d";
    }
    int swaps = 0;
    fw::detail::gFileSearchBeforeOpeningFolder = [&](const std::string& path) {
      if (path != c.swapAt || swaps++ > 0) return;
      fs::rename(root_ + "/a", root_ + "/a-moved");
      fs::create_directory_symlink(outside, root_ + "/a");
    };
    const Paths found = Search(R"(kMDItemFSName == "*")");
    fw::detail::gFileSearchBeforeOpeningFolder = nullptr;
    EXPECT_EQ(swaps, 1) << "the walk came to the folder";
    for (const std::string& path : found) EXPECT_EQ(path.find("outside"), std::string::npos) << path;
    // What is found is the walk's view: the names as they were in scope.
    Paths inScope;
    for (const std::string& path : found)
      if (path.rfind("a-moved", 0) != 0) inScope.push_back(path);
    EXPECT_EQ(inScope, c.found);
  }
  fs::remove(root_ + "/a");
  fs::rename(root_ + "/a-moved", root_ + "/a");
}

}  // namespace
