/*
 * Checks path parsing, file operations, save info, temporary items and alias handling of
 * FolderItem against the real file system. The FolderItemPaths tests work on path text and create
 * no files, while the FolderItemTest fixture gives each test a folder of its own, in which files
 * are written and read back with plain streams, so that the class is not judged by its own output.
 * Queries on a missing item are expected to give neutral values, whereas failed changes must throw
 * an IOException, whose number ErrorOf turns into a comparable value.
 */
#include "framework/files/FolderItem.h"

#include "framework/files/BinaryStream.h"
#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/files/FileErrors.h"
#include "framework/graphics/Picture.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using fw::FolderItem;
using Modes = fw::FolderItem::PathModes;

class FolderItemTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  void Write(const std::string& rel, const std::string& content) const {
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the next line runs. A missing parent folder makes the write fail silently; create it first.
    std::ofstream(Path(rel), std::ios::binary) << content;
  }
  // A file that cannot be opened also reads as "", so compare against non-empty content to prove
  // that a copy exists.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fw::Ref<FolderItem> Item(const std::string& rel) const { return fw::New<FolderItem>(Path(rel)); }
  // Returns 0 when nothing was thrown. Exceptions other than IOException pass through and fail the
  // test.
  static int32_t ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const fw::IOException& e) {
      return e.ErrorNumber;
    }
    return 0;
  }

  // Must stay declared before root_, which is initialised from it.
  const veltanetest::TempFolder folder_{"fi", veltanetest::TempFolder::Place::Home};
  const std::string root_ = folder_.String();
};

TEST(FolderItemPaths, EachNotationReadsToTheSameCleanPath) {
  struct Case {
    std::string text;
    Modes mode;
    std::string native;
  } cases[] = {
      {"/a/b/../c/./", Modes::Native, "/a/c"},
      {"//a//b", Modes::Native, "/a/b"},
      {"/", Modes::Native, "/"},
      {"/a/My\\ File\\ \\(1\\)", Modes::Shell, "/a/My File (1)"},
      {"file:///a/My%20File%C3%A9", Modes::URL, "/a/My File\xC3\xA9"},
      {"FILE://localhost/x/y/", Modes::URL, "/x/y"},
  };
  for (const Case& c : cases) {
    // Passing false keeps a symbolic link unresolved, so links that happen to exist on the machine
    // cannot change the expected text.
    FolderItem item(c.text, c.mode, false);
    EXPECT_EQ(item.NativePath(), c.native) << c.text;
  }
}

TEST(FolderItemPaths, TextsThatAreNoAbsolutePathAreRefused) {
  // The embedded NUL needs the explicit length 4, or the string would end at "/a" and be a valid
  // path. The URL cases include an escape cut short (%2) and one that decodes to NUL (%00); the
  // shell case unescapes to the relative "x y".
  struct Case {
    std::string text;
    Modes mode;
  } cases[] = {
      {"", Modes::Native},           {"relative/x", Modes::Native},
      {std::string("/a\0b", 4), Modes::Native}, {"http://host/x", Modes::URL},
      {"file://elsewhere/x", Modes::URL},       {"file:///a%2", Modes::URL},
      {"file:///a%00b", Modes::URL},            {"x\\ y", Modes::Shell},
  };
  for (const Case& c : cases)
    EXPECT_THROW(FolderItem(c.text, c.mode), fw::UnsupportedFormatException) << c.text;
}

TEST(FolderItemPaths, ShellAndURLPathsReadBackToTheSameItem) {
  FolderItem item("/tmp/it's a \"test\" & $HOME [1]\xC3\xA9.txt");
  EXPECT_EQ(FolderItem(item.ShellPath(), Modes::Shell).NativePath(), item.NativePath());
  EXPECT_EQ(FolderItem(item.URLPath(), Modes::URL).NativePath(), item.NativePath());
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(item.URLPath().rfind("file:///tmp/it%27s%20a%20", 0), 0u) << item.URLPath();
}

TEST(FolderItemPaths, ChildRefusesNamesThatLeaveTheFolder) {
  FolderItem folder("/srv/data");
  // A refused name gives a nil reference, not an exception, so callers have to test for it.
  for (const char* bad : {"", ".", "..", "a/b", "/etc"}) EXPECT_TRUE(folder.Child(bad).IsNil()) << bad;
  EXPECT_EQ(folder.Child("x.txt")->NativePath(), "/srv/data/x.txt");
  EXPECT_EQ(FolderItem("/").Child("etc")->NativePath(), "/etc");
  EXPECT_EQ(folder.Parent()->NativePath(), "/srv");
  EXPECT_EQ(FolderItem("/srv").Parent()->NativePath(), "/");
  EXPECT_TRUE(FolderItem("/").Parent().IsNil());
  EXPECT_EQ(folder.Name(), "data");
}

TEST_F(FolderItemTest, QueriesDescribeFilesFoldersAndMissingItems) {
  Write("f.txt", "hello");
  auto file = Item("f.txt");
  auto folder = fw::New<FolderItem>(root_);
  auto missing = Item("missing");
  EXPECT_TRUE(file->Exists());
  EXPECT_FALSE(file->IsFolder());
  EXPECT_EQ(file->Length(), 5);
  EXPECT_TRUE(folder->IsFolder());
  EXPECT_EQ(folder->Length(), 0);
  EXPECT_EQ(folder->Kind(), "Folder");
  EXPECT_FALSE(missing->Exists());
  EXPECT_EQ(missing->Length(), 0);
  EXPECT_EQ(missing->Permissions(), 0);
  EXPECT_EQ(missing->Owner(), "");
  EXPECT_TRUE(missing->ModificationDateTime().IsNil());
  EXPECT_FALSE(Item(".hidden")->Visible());

  fw::Ref<fw::DateTime> modified = file->ModificationDateTime();
  ASSERT_FALSE(modified.IsNil());
  // The minute of tolerance absorbs a slow run and coarse file timestamps.
  EXPECT_NEAR(modified->SecondsFrom1970(), fw::DateTime::Now().SecondsFrom1970(), 60);

  // Created in the order f.txt, b, a but expected back as a, b, f.txt, so the children are sorted
  // by name. With three of them the valid indexes are 0 to 2, and 3 throws.
  Write("b", "");
  Write("a", "");
  ASSERT_EQ(folder->Count(), 3);
  EXPECT_EQ(folder->ChildAt(0)->Name(), "a");
  EXPECT_EQ(folder->ChildAt(2)->Name(), "f.txt");
  EXPECT_THROW((void)folder->ChildAt(3), fw::OutOfBoundsException);
}

TEST_F(FolderItemTest, PermissionsOwnerAndGroupReadAndWrite) {
  Write("f", "x");
  auto file = Item("f");
  file->SetPermissions(0640);
  EXPECT_EQ(file->Permissions(), 0640);
  std::string owner = file->Owner();
  std::string group = file->Group();
  EXPECT_FALSE(owner.empty());
  EXPECT_FALSE(group.empty());
  // Giving a file to its own owner and group is allowed to everyone.
  file->SetOwner(owner);
  file->SetGroup(group);
  EXPECT_EQ(file->Owner(), owner);
  EXPECT_THROW(file->SetOwner("no-such-user-here"), fw::IOException);
  // Reading the permissions of a missing item gives 0, but setting them is an error.
  EXPECT_EQ(ErrorOf([&] { Item("missing")->SetPermissions(0600); }), fw::FileErrors::FileNotFound);
}

TEST_F(FolderItemTest, CreateRemoveCopyAndMoveReportFrameworkErrorNumbers) {
  auto sub = Item("sub");
  sub->CreateFolder();
  EXPECT_TRUE(sub->IsFolder());
  // The parent "no" does not exist, and CreateFolder does not make it on the way.
  EXPECT_EQ(ErrorOf([&] { Item("no/sub")->CreateFolder(); }), fw::FileErrors::DestDoesNotExistError);

  Write("sub/inner.txt", "in");
  // A folder that still has content is not removed; the error is FileInUse.
  EXPECT_EQ(ErrorOf([&] { sub->Remove(); }), fw::FileErrors::FileInUse);
  EXPECT_EQ(ErrorOf([&] { Item("missing")->Remove(); }), fw::FileErrors::FileNotFound);

  Write("a.txt", "alpha");
  auto a = Item("a.txt");
  a->CopyTo(*sub);  // into a folder: keeps its name
  EXPECT_EQ(Read(Path("sub/a.txt")), "alpha");
  a->CopyTo(*Item("copy.txt"));  // onto a new name
  EXPECT_EQ(Read(Path("copy.txt")), "alpha");
  EXPECT_NE(ErrorOf([&] { a->CopyTo(*Item("copy.txt")); }), 0) << "never overwrites";
  EXPECT_EQ(ErrorOf([&] { a->CopyTo(*Item("none/x.txt")); }), fw::FileErrors::DestDoesNotExistError);

  auto dup = Item("dup");
  // As dup does not exist yet, the copy becomes dup itself: inner.txt lands in dup/inner.txt, not
  // in dup/sub/inner.txt.
  sub->CopyTo(*dup);
  EXPECT_EQ(Read(Path("dup/inner.txt")), "in");

  // Unlike CopyTo, a move changes the item it is called on: a names the new place afterwards.
  a->MoveTo(*Item("moved.txt"));
  EXPECT_EQ(a->NativePath(), Path("moved.txt"));
  EXPECT_FALSE(Item("a.txt")->Exists());
  EXPECT_EQ(Read(Path("moved.txt")), "alpha");

  Item("copy.txt")->Remove();
  EXPECT_FALSE(Item("copy.txt")->Exists());
}

TEST_F(FolderItemTest, SaveInfoFindsTheItemAfterItMovedWithItsBase) {
  fs::create_directories(Path("app/data"));
  Write("app/veltane", "");
  Write("app/data/save.xml", "s");
  auto exe = Item("app/veltane");
  std::string info = Item("app/data/save.xml")->SaveInfo(exe.get(), FolderItem::SaveInfoModes::Relative);

  // Renaming the whole tree makes the saved absolute path stale, so only the position relative to
  // the executable can lead to the file. The later call without a base still returns that stale
  // path, which shows that an item from save info need not exist.
  fs::rename(Path("app"), Path("moved-app"));
  auto movedExe = Item("moved-app/veltane");
  auto found = FolderItem::FromSaveInfo(info, movedExe.get());
  ASSERT_FALSE(found.IsNil());
  EXPECT_EQ(found->NativePath(), Path("moved-app/data/save.xml"));

  // Without a base to go by, the absolute path is what is left.
  EXPECT_EQ(FolderItem::FromSaveInfo(info)->NativePath(), Path("app/data/save.xml"));
  EXPECT_TRUE(FolderItem::FromSaveInfo("not save info").IsNil());
  EXPECT_TRUE(FolderItem::FromSaveInfo("").IsNil());
}

TEST_F(FolderItemTest, TemporaryFileIsNewAndPrivate) {
  auto a = FolderItem::TemporaryFile();
  auto b = FolderItem::TemporaryFile();
  ASSERT_FALSE(a.IsNil());
  ASSERT_FALSE(b.IsNil());
  EXPECT_NE(a->NativePath(), b->NativePath());
  EXPECT_TRUE(a->Exists());
  EXPECT_EQ(a->Length(), 0);
  // Masking with 0077 leaves the group and other bits, which must all be clear: the privacy is
  // checked on the enclosing folder.
  EXPECT_EQ(a->Parent()->Permissions() & 0077, 0);
  a->Remove();
  b->Remove();
}

TEST_F(FolderItemTest, TemporaryFolderIsNewEmptyAndPrivate) {
  auto a = FolderItem::TemporaryFolder();
  auto b = FolderItem::TemporaryFolder();
  ASSERT_FALSE(a.IsNil());
  ASSERT_FALSE(b.IsNil());
  EXPECT_NE(a->NativePath(), b->NativePath());
  EXPECT_TRUE(a->IsFolder());
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(a->Permissions() & 0777, 0700);
  EXPECT_EQ(a->Parent()->Permissions() & 0077, 0);
  // Temporary items lie outside the fixture's control, so the test removes them itself.
  a->Remove();
  b->Remove();
  EXPECT_FALSE(a->Exists());
}

TEST_F(FolderItemTest, FollowingAnAliasNamesItsTarget) {
  Write("target.txt", "t");
  fs::create_symlink(Path("target.txt"), Path("link"));
  EXPECT_EQ(FolderItem(Path("link")).NativePath(), Path("target.txt"));
  // The third argument turns off the following of links that the line above relies on. Child has
  // no such argument here and follows, so the item it returns can have another name than the one
  // asked for.
  FolderItem kept(Path("link"), Modes::Native, false);
  EXPECT_TRUE(kept.IsAlias());
  EXPECT_EQ(kept.NativePath(), Path("link"));
  EXPECT_EQ(fw::New<FolderItem>(root_)->Child("link")->NativePath(), Path("target.txt"));
}

TEST_F(FolderItemTest, IconIsASquarePictureWithAMask) {
  Write("doc.txt", "x");
  fw::Ref<fw::Picture> icon = Item("doc.txt")->Icon(32);
  ASSERT_FALSE(icon.IsNil());
  EXPECT_EQ(icon->Width(), 32);
  EXPECT_EQ(icon->Height(), 32);
  EXPECT_TRUE(icon->HasMask());
  EXPECT_TRUE(Item("missing")->Icon(32).IsNil());
}

}  // namespace
