/*
 * Checks the file helpers against real files in a temporary folder: names and sizes, finding
 * support files, showing paths without the user's name, replacing files through a temporary one,
 * text encodings and the file dialogs. The fixture catches log lines and message boxes in two
 * lists, so a test can tell which way a failure was reported. Dialogs and the file manager are
 * answered by functions set in the test, so nothing waits for a user. The application folder, the
 * random source and these hooks are shared by the whole process, and what a test sets has to be
 * taken back before the next one.
 */
#include "core/FolderItemExtension.h"

#include "core/GlobalMethods.h"
#include "framework/files/BinaryStream.h"
#include "framework/base/Exceptions.h"
#include "framework/controls/FileDialogs.h"
#include "framework/system/FileManager.h"
#include "framework/controls/MessageBox.h"
#include "framework/files/StandardFolders.h"
#include "framework/base/System.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace FolderItemExtension;
using fw::FolderItem;
using fw::Ref;

// Reads bytes as they are, so marks and line ends can be compared. A file that cannot be opened
// gives an empty string, so an empty result does not show that the file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every test gets a fresh folder and empty lists. Counts of files in the root are therefore exact,
// and each entry in a list comes from the test itself.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sinks keep a pointer to this fixture, so they must be removed in TearDown before it is
    // destroyed.
    fw::System::SetDebugLogSink([this](std::string_view line) { log_.emplace_back(line); });
    fw::SetMessageBoxSink([this](std::string_view text) { shown_.emplace_back(text); });
    // Names of temporary files are drawn from this source; one test clears it to see the names
    // made without it.
    GlobalMethods::MasterRandom = fw::New<fw::Random>();
  }
  void TearDown() override {
    fw::System::SetDebugLogSink(nullptr);
    fw::SetMessageBoxSink(nullptr);
    // The responders set by the dialog tests refer to local variables of those tests, which are
    // gone by now. Nothing may open a dialog before this line has run.
    fw::SetFileDialogResponder(nullptr);
    SetApplicationFolder(nullptr);
    GlobalMethods::MasterRandom = nullptr;
  }
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  // Creates the folders on the way, so writing app/lib/Engine/x is also the short way to make the
  // folder Engine. An existing file is overwritten.
  void Write(const std::string& rel, const std::string& content) const {
    fs::create_directories(fs::path(Path(rel)).parent_path());
    std::ofstream(Path(rel), std::ios::binary) << content;
  }
  Ref<FolderItem> Item(const std::string& rel) const { return fw::New<FolderItem>(Path(rel)); }
  Ref<FolderItem> Root() const { return fw::New<FolderItem>(root_); }

  // In the home, on the file system of the user's folders.
  const veltanetest::TempFolder folder_{"fx", veltanetest::TempFolder::Place::Home};
  // Must stay below folder_: members are initialised in the order they are declared, and this one
  // reads the other.
  const std::string root_ = folder_.String();
  std::vector<std::string> log_;
  std::vector<std::string> shown_;
};

// ---- Names -------------------------------------------------------------------

TEST(FileNames, ExtensionsAndStems) {
  // The extension starts at the last dot, which belongs to it, so extension and stem together
  // always give the name back. A dot at the very start begins a hidden name and no extension:
  // .profile has none, .profile.bak has .bak.
  struct Case {
    const char* name;
    const char* extension;
    const char* stem;
  } cases[] = {
      {"photo.jpg", ".jpg", "photo"},       {"a.tar.gz", ".gz", "a.tar"}, {"archive.", ".", "archive"},
      {".profile.bak", ".bak", ".profile"}, {"README", "", "README"},     {".profile", "", ".profile"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExtension(c.name), c.extension) << c.name;
    EXPECT_EQ(FileNameWithoutExtension(c.name), c.stem) << c.name;
  }
  EXPECT_EQ(FileNameWithNewExtension("report.txt", ".html"), "report.html");
  // A file name may have 255 bytes. The stem is shortened and the extension kept whole: 255 - 4
  // leaves 251 letters for the stem.
  std::string longStem(300, 'a');
  std::string renamed = FileNameWithNewExtension(longStem + ".doc", ".txt");
  EXPECT_EQ(renamed, std::string(251, 'a') + ".txt");
  EXPECT_EQ(CleanFileName("a:b/c\\d"), "a_b_c_d");
}

TEST(FileSizes, FormatFileSizeTable) {
  // Unit 0 picks a decimal unit by size and -1 a binary one, while a positive number fixes the
  // unit and an unknown one gives empty text. The unit is chosen before rounding: 999,999 / 1000 =
  // 999.999 stays in KB and is shown as 1,000 KB. Without the kept fraction 1.5 MB becomes 1 MB,
  // cut and not rounded up. TB is the largest decimal unit, so 5e15 is 5,000 TB.
  struct Case {
    double bytes;
    int64_t unit;
    bool keep;
    const char* text;
  } cases[] = {
      {-1, 0, true, "--"},
      {1, 0, true, "1 byte"},
      {0, 0, true, "0 bytes"},
      {999'999, 0, true, "1,000 KB"},
      {1000, 0, true, "1 KB"},
      {1023, -1, true, "1,023 bytes"},
      {1600, -1, true, "2 KiB"},
      {1'500'000, 0, true, "1.5 MB"},
      {1'500'000, 0, false, "1 MB"},
      {2'000'000, 0, true, "2 MB"},
      {5e12, 0, true, "5 TB"},
      {5e15, 0, true, "5,000 TB"},
      {-2048, 3, true, "2 KiB"},
      {3 * 1048576.0, 5, true, "3 MiB"},
      {1, 1, true, "1 byte"},
      {1234, 10, true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFileSize(c.bytes, c.unit, c.keep), c.text) << c.bytes << "/" << c.unit;
}

TEST(FileErrorTexts, KnownCodesHaveTwoPartsOthersOneLine) {
  // With true only the first part is given, on one line; with false the explanation follows after
  // a blank line.
  EXPECT_EQ(RetrieveFolderItemErrMsg(-33, true), "Directory is full (Code -33).");
  EXPECT_EQ(RetrieveFolderItemErrMsg(-5000, false),
            "Access denied (-5000).\n\nThe current user does not have the applicable permissions to the file.");
  EXPECT_EQ(RetrieveFolderItemErrMsg(104, false), "FileInUse (Code 104).\n\nThe file is in use.");
  // Unknown codes have no second part, so the flag must make no difference.
  for (bool first : {true, false}) {
    EXPECT_EQ(RetrieveFolderItemErrMsg(31, first), "Unknown File System Error (Code 31).");
    EXPECT_EQ(RetrieveFolderItemErrMsg(-43, first), "Unknown File System Error (Code -43).");
  }
}

// ---- Places ------------------------------------------------------------------

TEST_F(FilesTest, SubFolderItemsNeedAnExistingFolder) {
  // Without any names the folder itself comes back.
  EXPECT_EQ(GetSubFolderItemTVX(Root())->NativePath(), root_);
  EXPECT_TRUE(GetSubFolderItemTVX(fw::New<FolderItem>("/")).IsNil());
  // Only the last name may be missing on disk. Here the folder before it does not exist, so there
  // is no place for the file and the result is nil.
  EXPECT_TRUE(GetSubFolderItemTVX(Root(), "missing", "file.txt").IsNil());
  Ref<FolderItem> fresh = GetSubFolderItemTVX(Root(), "new.txt");
  ASSERT_FALSE(fresh.IsNil());
  EXPECT_FALSE(fresh->Exists());
  EXPECT_TRUE(GetSubFolderItemTVX(nullptr, "x").IsNil());
  // No name leads out of the folder before it.
  Write("sub/inner.txt", "i");
  // The length is given for the last name because it holds a zero byte, at which a C string would
  // end. Were it let through, the system would open a, and not the name that was checked.
  for (const std::vector<std::string>& parts : std::vector<std::vector<std::string>>{
           {"..", "etc"}, {"sub", "..", ".."}, {"sub/inner.txt"}, {"."}, {""}, {std::string("a\0b", 3)}}) {
    EXPECT_TRUE(GetSubFolderItemTVX(Root(), parts).IsNil()) << parts.front();
  }
  EXPECT_FALSE(GetSubFolderItemTVX(Root(), "sub", "inner.txt").IsNil());
}

TEST_F(FilesTest, ApplicationFilesComeFromResourcesThenBesideTheExecutable) {
  // The same helper looks in resources first and beside the executable second, so each file here
  // exists in just one of the two places.
  Write("app/resources/inside.txt", "r");
  Write("app/beside.txt", "b");
  Write("app/resources/scripts/level.xml", "l");
  SetApplicationFolder(Item("app"));

  EXPECT_EQ(GetLocalSupportFileTVX(false)->NativePath(), Path("app/resources"));
  EXPECT_EQ(GetLocalSupportFileTVX(false, "inside.txt")->NativePath(), Path("app/resources/inside.txt"));
  EXPECT_EQ(GetLocalSupportFileTVX(false, "scripts", "level.xml")->NativePath(),
            Path("app/resources/scripts/level.xml"));
  EXPECT_EQ(GetLocalSupportFileTVX(false, "beside.txt")->NativePath(), Path("app/beside.txt"));
  // A file found in neither place gives the path beside the executable and not nil, so callers
  // have to ask whether it exists.
  Ref<FolderItem> nowhere = GetLocalSupportFileTVX(false, "x.txt");
  ASSERT_FALSE(nowhere.IsNil());
  EXPECT_EQ(nowhere->NativePath(), Path("app/x.txt"));
}

TEST_F(FilesTest, ScriptPathPartsCannotLeaveTheResources) {
  Write("app/resources/inside.txt", "r");
  Write("secret.txt", "s");
  SetApplicationFolder(Item("app"));
  // A part must be one plain name. A separator inside a part is refused as well, even if the path
  // would start in an existing folder, and so is a step up after a valid name.
  const std::vector<std::vector<std::string>> refused = {
      {".."}, {"..", "secret.txt"}, {"."}, {""}, {"/etc/passwd"}, {"scripts/../../secret.txt"},
      {"inside.txt", ".."}, {std::string("a\0b", 3)},
  };
  for (const auto& parts : refused) {
    EXPECT_TRUE(GetLocalSupportFileTVX(false, parts).IsNil()) << parts.front();
    EXPECT_TRUE(GetLocalSupportFileTVX(true, parts).IsNil()) << parts.front();
  }
}

TEST_F(FilesTest, AnInstalledCopyFindsItsSharedResources) {
  // In this layout the program lies in usr/bin and has no resources folder of its own, so the
  // search goes on to share/veltane next to bin.
  Write("usr/share/veltane/ResourceInventory.txt", "i");
  fs::create_directories(Path("usr/bin"));
  SetApplicationFolder(Item("usr/bin"));
  EXPECT_EQ(ResourcesFolder()->NativePath(), Path("usr/share/veltane"));
  EXPECT_EQ(GetLocalSupportFileTVX(false, "ResourceInventory.txt")->NativePath(),
            Path("usr/share/veltane/ResourceInventory.txt"));
}

TEST_F(FilesTest, UserSupportFilesLiveInTheApplicationDataFolder) {
  // Has to run before the folder is created below. Unlike the application's own files, a user file
  // whose folder is absent gives nil.
  EXPECT_TRUE(GetLocalSupportFileTVX(true, "x.txt").IsNil()) << "its folder does not exist yet";
  std::string support = fw::SpecialFolder::ApplicationData()->NativePath() + "/" + kBundleIdentifier;
  fs::create_directories(support);
  Ref<FolderItem> item = GetLocalSupportFileTVX(true, "x.txt");
  ASSERT_FALSE(item.IsNil());
  EXPECT_EQ(item->NativePath(), support + "/x.txt");
  EXPECT_FALSE(item->Exists());
  // This folder lies outside the fixture's root, so the temporary folder does not take it away.
  // Left behind, it would break the first check of the next run.
  fs::remove_all(support);
}

TEST_F(FilesTest, FrameworksAreFoundInTheirFoldersInOrder) {
  Write("app/Internals/Frameworks/Engine/x", "");
  // An empty lib folder must not end the search: Engine is not in it, so the next place is tried.
  fs::create_directories(Path("app/lib"));
  SetApplicationFolder(Item("app"));
  EXPECT_EQ(GetFramework("Engine")->NativePath(), Path("app/Internals/Frameworks/Engine"));
  // Now both places have an Engine, and the one in lib comes first.
  Write("app/lib/Engine/x", "");
  EXPECT_EQ(GetFramework("Engine")->NativePath(), Path("app/lib/Engine"));
  // As with support files, a framework that is nowhere gives an item that does not exist, not nil.
  Ref<FolderItem> missing = GetFramework("Nothing");
  ASSERT_FALSE(missing.IsNil());
  EXPECT_FALSE(missing->Exists());
}

// ---- Paths -------------------------------------------------------------------

TEST_F(FilesTest, PathsAbbreviateOnlyTheHomeFolderItself) {
  std::string home = std::getenv("HOME");
  // This sibling begins with the same letters as the home folder. Comparing prefixes without the
  // following slash would turn its path into ~2/x.
  fs::create_directories(home + "2");
  EXPECT_EQ(PathTVX(fw::New<FolderItem>(home + "/Documents/a.txt"), true), "~/Documents/a.txt");
  EXPECT_EQ(PathTVX(fw::New<FolderItem>(home), true), "~/");
  EXPECT_EQ(PathTVX(fw::New<FolderItem>(home + "2/x"), true), home + "2/x");
  EXPECT_EQ(PathTVX(fw::New<FolderItem>("/tmp/x"), true), "/tmp/x");
  EXPECT_EQ(PathTVX(fw::New<FolderItem>(home + "/a"), false), home + "/a");
  EXPECT_THROW((void)PathTVX(nullptr, true), fw::NilObjectException);
  fs::remove_all(home + "2");

  EXPECT_EQ(UNIXPathToAbsoluteTVX("~/Documents/a.txt"), home + "/Documents/a.txt");
  EXPECT_EQ(UNIXPathToAbsoluteTVX("/tmp/a"), "/tmp/a");
  // The tilde is resolved first. A path that is still relative after that gives nil and is not
  // joined to the working folder.
  EXPECT_EQ(UNIXPathToFolderItemTVX("~/x")->NativePath(), home + "/x");
  EXPECT_TRUE(UNIXPathToFolderItemTVX("relative").IsNil());
  // A missing file is an ordinary case and gives nil; a nil item, further down, is a mistake of
  // the caller and throws.
  EXPECT_TRUE(IconTVX(Item("missing"), 32).IsNil());
  Write("doc.txt", "d");
  Ref<fw::Picture> icon = IconTVX(Item("doc.txt"), 16);
  ASSERT_FALSE(icon.IsNil());
  EXPECT_EQ(icon->Width(), 16);
  EXPECT_THROW((void)IconTVX(nullptr, 16), fw::NilObjectException);
  // Nothing to show: only the alert sounds, nothing is logged or raised,
  // and the file manager is not asked.
  std::vector<std::string> revealed;
  fw::SetFileManagerRevealer([&](const std::string& path) { revealed.push_back(path); });
  RevealTVX(nullptr);
  RevealTVX(Item("missing"));
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(revealed.empty());
  // An existing file is handed to the file manager itself, to be selected.
  RevealTVX(Item("doc.txt"));
  // The function refers to the local list, so it must be gone before the test ends. TearDown does
  // not reset this hook.
  fw::SetFileManagerRevealer(nullptr);
  // Exactly one entry: the nil item and the missing file before it added none.
  EXPECT_EQ(revealed, std::vector<std::string>{Item("doc.txt")->NativePath()});
}

// What a report or a message shows names no account: the home folder after
// any prefix, the program's folder on a stick or another disk by its last
// segment, and the account's name (its system entry's and $USER) wherever it
// is a whole path segment.
TEST_F(FilesTest, TextsNameNoAccountInTheirPaths) {
  const std::string home = std::getenv("HOME");
  const char* userBefore = std::getenv("USER");
  // Copied, because the pointer from getenv may no longer hold the old value once setenv has run.
  const std::string keptUser = userBefore ? userBefore : "";
  ::setenv("USER", "ann", 1);
  // The strings of the entry are stored in this buffer, so it has to outlive the reading of the
  // account name.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* entry = nullptr;
  ASSERT_EQ(::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &entry), 0);
  // getpwuid_r also returns 0 when there is no such user and then leaves the entry null, so both
  // checks are needed.
  ASSERT_NE(entry, nullptr);
  const std::string account = entry->pw_name;
  // The two names must differ, or the rows could not tell the name in $USER from the name in the
  // system entry.
  ASSERT_NE(account, "ann");
  SetApplicationFolder(fw::New<FolderItem>("/media/ann/USB/Veltane"));
  // A name is replaced only as a whole segment beside a slash: /srv/anna, ann.txt and Hello ann
  // stay as they are, while ann/USB at the start of a text changes. Veltane2 is not the program's
  // folder, so there only the account name goes. Quotation marks of several bytes end a path like
  // plain ones. Some literals are split because a letter such as a would be read as part of the
  // hex escape before it.
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"Cannot open \"/media/ann/USB/Veltane/resources/x.png\".", "Cannot open \".../Veltane/resources/x.png\"."},
      {"/media/ann/USB/Veltane", ".../Veltane"},
      {"/media/ann/USB/Veltane2/x", "/media/USER/USB/Veltane2/x"},
      {"User Library: /run/media/ann/disk/share/veltane", "User Library: /run/media/USER/disk/share/veltane"},
      {"at /media/ann and (/mnt/ann/a b.txt)", "at /media/USER and (/mnt/USER/a b.txt)"},
      {"ann/USB/x.png", "USER/USB/x.png"},
      {"\xE2\x80\x9C"
       "ann/USB\xE2\x80\x9D and \xC2\xAB/mnt/ann\xC2\xBB",
       "\xE2\x80\x9CUSER/USB\xE2\x80\x9D and \xC2\xAB/mnt/USER\xC2\xBB"},
      {"/" + account + "/x", "/USER/x"},
      {"/media/" + account + "/USB", "/media/USER/USB"},
      {"/srv/anna/x, /srv/xann/y, ann.txt, Hello ann, ann-USB",
       "/srv/anna/x, /srv/xann/y, ann.txt, Hello ann, ann-USB"},
      {"file://" + home + "/docs/a.html", "file://~/docs/a.html"},
      {"//" + home + "/x", "//~/x"},
      {"\xE2\x80\x9C" + home + "/docs\xE2\x80\x9D", "\xE2\x80\x9C~/docs\xE2\x80\x9D"},
      {"\xE2\x80\x98" + home + "\xE2\x80\x99 and \xC2\xAB" + home + "/a\xC2\xBB",
       "\xE2\x80\x98~\xE2\x80\x99 and \xC2\xAB~/a\xC2\xBB"},
      {"/x" + home + "/y", "/x~/y"},
      {home + "2/file", home + "2/file"},
      {"\"" + home + "\" and (" + home + "/x)", "\"~\" and (~/x)"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AbbreviateHomeInTextTVX(c.text), c.shown) << c.text;
  // The program in the home folder is written as the home folder is.
  SetApplicationFolder(fw::New<FolderItem>(home + "/games/Veltane"));
  EXPECT_EQ(AbbreviateHomeInTextTVX(home + "/games/Veltane/veltane"), "~/games/Veltane/veltane");
  // A variable that was not set before is removed again and not left empty, since the environment
  // is shared with the tests that follow.
  if (userBefore) {
    ::setenv("USER", keptUser.c_str(), 1);
  } else {
    ::unsetenv("USER");
  }
}

// ---- Temporary files and safe replacement -----------------------------------

TEST_F(FilesTest, TemporaryNamesAreRandomAndNew) {
  // Without a folder the system's temporary folder is used. The flag false only finds a free name;
  // true, as below, also creates the empty file and so takes the name.
  Ref<FolderItem> plain = GetTempFolderItemTVX(false, "", nullptr);
  ASSERT_FALSE(plain.IsNil());
  EXPECT_TRUE(std::regex_match(plain->Name(), std::regex("TVXTemp-[a-z0-9]{20}"))) << plain->Name();
  EXPECT_FALSE(plain->Exists());
  EXPECT_EQ(plain->Parent()->NativePath(), fw::SpecialFolder::Temporary()->NativePath());

  Ref<FolderItem> html = GetTempFolderItemTVX(true, ".html", Root());
  ASSERT_FALSE(html.IsNil());
  EXPECT_TRUE(html->Exists());
  EXPECT_EQ(html->Length(), 0);
  EXPECT_EQ(FileExtension(html->Name()), ".html");

  // The ending is cleaned like a file name, so a slash in it cannot point into another folder.
  Ref<FolderItem> cleaned = GetTempFolderItemTVX(false, "x/y:z", Root());
  EXPECT_TRUE(std::regex_match(cleaned->Name(), std::regex("TVXTemp-[a-z0-9]{20}x_y_z"))) << cleaned->Name();

  Write("afile", "");
  // The place must be an existing folder: a plain file and a missing folder both give nil, and the
  // missing one is not created.
  EXPECT_TRUE(GetTempFolderItemTVX(false, "", Item("afile")).IsNil());
  EXPECT_TRUE(GetTempFolderItemTVX(true, "", Item("nofolder")).IsNil());

  // Temporary files may be needed before the random source is set up, so a name with the usual
  // start must still come out.
  GlobalMethods::MasterRandom = nullptr;
  Ref<FolderItem> early = GetTempFolderItemTVX(true, "", Root());
  ASSERT_FALSE(early.IsNil());
  EXPECT_EQ(early->Name().rfind("TVXTemp-", 0), 0u);
  EXPECT_TRUE(early->Exists());
}

TEST_F(FilesTest, ApplyTempFileReplacesAndKeepsPermissions) {
  // No destination exists yet, so nothing has to be replaced and no permissions carried over. The
  // temporary file is used up on success.
  Write("temp1", "new content");
  ASSERT_TRUE(ApplyTempFile(Item("temp1"), Item("fresh.txt"), true));
  EXPECT_EQ(ReadFile(Path("fresh.txt")), "new content");
  EXPECT_FALSE(Item("temp1")->Exists());

  Write("dest.txt", "old");
  ::chmod(Path("dest.txt").c_str(), 0640);
  // Read before the replacement, for the new file has to end up with the owner and mode of the old
  // one and not those of the temporary file.
  std::string owner = Item("dest.txt")->Owner();
  Write("temp2", "replacement");
  ASSERT_TRUE(ApplyTempFile(Item("temp2"), Item("dest.txt"), true));
  EXPECT_EQ(ReadFile(Path("dest.txt")), "replacement");
  EXPECT_EQ(Item("dest.txt")->Permissions(), 0640);
  EXPECT_EQ(Item("dest.txt")->Owner(), owner);
  EXPECT_FALSE(Item("temp2")->Exists());
  // The two are fresh.txt and dest.txt. A helper file or a backup forgotten in the folder would
  // raise the count.
  EXPECT_EQ(Root()->Count(), 2) << "nothing left beside the destination";
  EXPECT_TRUE(log_.empty());
}

TEST_F(FilesTest, ApplyTempFileReportsAsAskedAndKeepsTheTemporaryFile) {
  Write("temp", "t");
  // The last argument chooses the way of reporting: true writes to the log, false shows a message
  // box. Each failure must reach only the one that was asked for.
  EXPECT_FALSE(ApplyTempFile(Item("temp"), nullptr, true));
  EXPECT_EQ(log_, std::vector<std::string>{"The destination location could not be found."});
  EXPECT_TRUE(shown_.empty());
  EXPECT_FALSE(ApplyTempFile(nullptr, Item("d"), false));
  EXPECT_EQ(shown_, std::vector<std::string>{"The source file could not be found."});
  EXPECT_TRUE(Item("temp")->Exists());
}

TEST_F(FilesTest, AFailedReplacementLeavesTheOldFileWhole) {
  // The source vanished: the copy fails and says so in full.
  Write("dest.txt", "precious");
  // The copy has to succeed before the old file is touched, otherwise a missing source would cost
  // the user the existing content.
  EXPECT_FALSE(ApplyTempFile(Item("gone"), Item("dest.txt"), true));
  EXPECT_EQ(ReadFile(Path("dest.txt")), "precious");
  ASSERT_EQ(log_.size(), 1u);
  // Compares the beginning only; the words after the semicolon are left open. The two paths are
  // looked for separately below.
  EXPECT_EQ(log_[0].rfind("Failed to copy temporary file to destination file.\n\n"
                          "FileNotFound (Code 101).\n\nThe file was not found.; ",
                          0),
            0u)
      << log_[0];
  EXPECT_NE(log_[0].find("\n\nFrom: " + Path("gone") + "\nTo: " + Path("dest.txt")), std::string::npos);

  // A folder in the way cannot be replaced by a file.
  Write("folder/keep.txt", "k");
  Write("temp", "t");
  // This fails at a later step than the missing source, as the other message shows. Both the
  // folder's content and the temporary file must survive it.
  EXPECT_FALSE(ApplyTempFile(Item("temp"), Item("folder"), true));
  EXPECT_EQ(ReadFile(Path("folder/keep.txt")), "k");
  EXPECT_TRUE(Item("temp")->Exists());
  EXPECT_EQ(log_.back().rfind("Failed to delete pre-existing destination file.", 0), 0u);

  // A folder nobody may write to: no new file can be made there.
  if (::getuid() != 0) {
    // Mode 0500 allows entering and listing the folder but not creating files in it. It is set
    // back to 0700 right after the call, so that the folder can be emptied at the end.
    Write("locked/dest.txt", "old");
    ::chmod(Path("locked").c_str(), 0500);
    EXPECT_FALSE(ApplyTempFile(Item("temp"), Item("locked/dest.txt"), true));
    ::chmod(Path("locked").c_str(), 0700);
    EXPECT_EQ(ReadFile(Path("locked/dest.txt")), "old");
    // Only dest.txt is there, so no half-made file was left behind.
    EXPECT_EQ(fw::New<FolderItem>(Path("locked"))->Count(), 1);
    EXPECT_TRUE(Item("temp")->Exists());
  }
}

TEST_F(FilesTest, AFileAppliedOntoItselfIsKept) {
  Write("same.txt", "the only copy");
  // A hard link is a second name for the same file, so comparing paths would not notice it.
  // Replacing one by the other and then deleting the source could lose the content.
  fs::create_hard_link(Path("same.txt"), Path("alias.txt"));
  for (const char* other : {"same.txt", "alias.txt"}) {
    EXPECT_FALSE(ApplyTempFile(Item("same.txt"), Item(other), true)) << other;
    EXPECT_EQ(ReadFile(Path("same.txt")), "the only copy") << other;
  }
  // These are the two names of the one file, and both attempts must have added nothing. Each of
  // them logs one message.
  EXPECT_EQ(Root()->Count(), 2) << "nothing left beside it";
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0].rfind("Failed to copy temporary file to destination file.", 0), 0u) << log_[0];
}

TEST_F(FilesTest, SaveInfoToFileWritesTheMarkAndTheText) {
  Write("notes.txt", "old");
  ::chmod(Path("notes.txt").c_str(), 0600);
  // Plain bytes are written without any mark. The existing file is replaced, yet its mode 0600
  // stays, so private notes do not become readable to others.
  ASSERT_TRUE(SaveInfoToFileTVX(Item("notes.txt"), std::string_view("hello"), true));
  EXPECT_EQ(ReadFile(Path("notes.txt")), "hello");
  EXPECT_EQ(Item("notes.txt")->Permissions(), 0600);

  // The length is needed as the bytes contain zeros. Text marked as UTF-16LE gets the two bytes FF
  // FE in front, which makes 4 + 2 = 6 bytes in the file.
  fw::EncodedString wide{std::string("h\0i\0", 4), fw::TextEncoding::UTF16LE()};
  ASSERT_TRUE(SaveInfoToFileTVX(Item("wide.txt"), wide, false));
  EXPECT_EQ(ReadFile(Path("wide.txt")), std::string("\xFF\xFEh\0i\0", 6));
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(log_.empty());

  // Here the failure goes to a message box, although the same value true means the log in
  // ApplyTempFile.
  EXPECT_FALSE(SaveInfoToFileTVX(nullptr, std::string_view("x"), true));
  EXPECT_EQ(shown_, std::vector<std::string>{"The destination location could not be found."});
}

// ---- Text files ----------------------------------------------------------------

TEST(ByteOrderMarks, ReadingFindsTheMarkAndTheFirstByteOfText) {
  using E = fw::TextEncoding;
  // The position is the first byte of text: 4 or 2 or 3 after a mark, 0 without one. FF FE also
  // begins the UTF-32LE mark, so the longer one must be tried first; only FF FE 00 00 is UTF-32LE.
  // Without a mark a zero byte decides: 00 41 is big-endian UTF-16, 41 00 little-endian. Other
  // bytes give no encoding.
  struct Case {
    std::string bytes;
    std::optional<E> encoding;
    uint64_t position;
  } cases[] = {
      {std::string("\xFF\xFE\0\0\x41\0\0\0", 8), E::UTF32LE(), 4},
      {std::string("\0\0\xFE\xFF", 4), E::UTF32BE(), 4},
      {std::string("\xFF\xFE\0\x41", 4), E::UTF16LE(), 2},
      {"\xFF\xFE", E::UTF16LE(), 2},
      {std::string("\xFF\xFE\0", 3), E::UTF16LE(), 2},
      {"\xFE\xFF", E::UTF16BE(), 2},
      {"\xEF\xBB\xBF" "abc", E::UTF8(), 3},
      {std::string("\0\x41", 2), E::UTF16BE(), 0},
      {std::string("\x41\0", 2), E::UTF16LE(), 0},
      {std::string("\0", 1), E::UTF16BE(), 0},
      {"<?xml", std::nullopt, 0},
      {"A", std::nullopt, 0},
      {"", std::nullopt, 0},
      {"\xC3\xA9" "a", std::nullopt, 0},
      {"\xE9\xE8", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    fw::BinaryStream s(c.bytes);
    // Starting at 1 shows that the function goes back to the beginning by itself.
    s.SetPosition(1);
    EXPECT_EQ(ReadEncodingBitsTVX(s), c.encoding) << c.bytes.size();
    EXPECT_EQ(s.Position(), c.position) << c.bytes.size();
  }
  // Looking for a mark reads bytes ahead. When none is found they have to be given back, or the
  // text would lose its first letters.
  fw::BinaryStream accented("\xC3\xA9" "a");
  (void)ReadEncodingBitsTVX(accented);
  EXPECT_EQ(ReadRemainderTVX(accented, std::nullopt).Bytes, "\xC3\xA9" "a") << "no byte is lost";
}

TEST(ByteOrderMarks, WritingPutsTheMarkOfTheEncoding) {
  using E = fw::TextEncoding;
  // UTF-8 is written without a mark although one is recognised when reading. UTF-16 without a
  // stated byte order gets the little-endian mark.
  struct Case {
    std::optional<E> encoding;
    std::string mark;
  } cases[] = {
      {E::UTF8(), ""},
      {E::UTF16(), "\xFF\xFE"},
      {E::UTF16LE(), "\xFF\xFE"},
      {E::UTF16BE(), "\xFE\xFF"},
      {E::UTF32LE(), std::string("\xFF\xFE\0\0", 4)},
      {E::UTF32BE(), std::string("\0\0\xFE\xFF", 4)},
      {E::WindowsLatin1(), ""},
      {std::nullopt, ""},
  };
  for (const Case& c : cases) {
    fw::BinaryStream s;
    WriteEncodingBitsTVX(s, fw::EncodedString{"x", c.encoding});
    // Only the mark is written; the text x is left for the caller to write.
    EXPECT_EQ(s.Data(), c.mark);
  }
}

TEST_F(FilesTest, ReadContentsSmartReadsWholeTextFiles) {
  // Of the three flags at the end, the first also shows a failure in a message box, the second
  // goes with line ends turned into a single LF, and the third with conversion to UTF-8.
  fw::EncodedString contents;
  Write("bom.txt", "\xEF\xBB\xBF" "abc");
  ASSERT_TRUE(ReadContentsSmartTVX(Item("bom.txt"), contents, std::nullopt, false, false, false));
  EXPECT_EQ(contents.Bytes, "abc");
  EXPECT_EQ(contents.Encoding, fw::TextEncoding::UTF8());

  // The given encoding replaces the one found by the mark, but the mark is still recognised and
  // left out of the text.
  ASSERT_TRUE(ReadContentsSmartTVX(Item("bom.txt"), contents, fw::TextEncoding::WindowsLatin1(), false,
                                   false, false));
  EXPECT_EQ(contents.Encoding, fw::TextEncoding::WindowsLatin1()) << "a given encoding wins";
  EXPECT_EQ(contents.Bytes, "abc");

  // CR LF becomes one LF and not two, and a lone CR counts as a line end too.
  Write("lines.txt", "a\r\nb\rc");
  ASSERT_TRUE(ReadContentsSmartTVX(Item("lines.txt"), contents, std::nullopt, false, true, true));
  EXPECT_EQ(contents.Bytes, "a\nb\nc");

  // Ten bytes: the mark and four units of two bytes each. The pair CR LF shrinks to one LF, and E9
  // 00 becomes the two UTF-8 bytes C3 A9.
  Write("wide.txt", std::string("\xFF\xFE" "a\0\r\0\n\0\xE9\0", 10));
  ASSERT_TRUE(ReadContentsSmartTVX(Item("wide.txt"), contents, std::nullopt, false, true, true));
  EXPECT_EQ(contents.Bytes, "a\n\xC3\xA9");

  // There is no mark, and E9 followed by t is not valid UTF-8, so the bytes are taken as
  // single-byte text. Each E9 becomes C3 A9.
  Write("latin.txt", "\xE9t\xE9\r\n");
  ASSERT_TRUE(ReadContentsSmartTVX(Item("latin.txt"), contents, std::nullopt, false, true, true));
  EXPECT_EQ(contents.Bytes, "\xC3\xA9t\xC3\xA9\n") << "the accented first letter survives";
}

TEST_F(FilesTest, LineEndsOfDamagedWideTextChangeNothingElse) {
  // A lone surrogate and a last odd byte are no characters, but they are
  // the file's bytes: only the line ends may change.
  fw::EncodedString contents;
  // Without conversion to UTF-8 the text stays in units of two bytes. CR LF loses one unit and the
  // 2-byte mark goes, so 15 bytes become 11; the lone surrogate 00 D8 and the odd last byte pass
  // through unchanged.
  Write("odd16.txt", std::string("\xFF\xFE" "a\0\r\0\n\0" "\x00\xD8" "b\0\r\0" "c", 15));
  ASSERT_TRUE(ReadContentsSmartTVX(Item("odd16.txt"), contents, std::nullopt, false, true, false));
  EXPECT_EQ(contents.Bytes, std::string("a\0\n\0" "\x00\xD8" "b\0\n\0" "c", 11));
  EXPECT_EQ(contents.Encoding, fw::TextEncoding::UTF16LE());

  // The third unit, 0x110000, lies just past the last Unicode code point 0x10FFFF, so decoding and
  // encoding again would change it. The first CR is replaced in place, CR LF shrinks from 8 bytes
  // to 4, and without the mark 24 bytes become 16.
  Write("be32.txt", std::string("\0\0\xFE\xFF" "\0\0\0a" "\0\0\0\r" "\0\x11\0\0" "\0\0\0\r\0\0\0\n", 24));
  ASSERT_TRUE(ReadContentsSmartTVX(Item("be32.txt"), contents, std::nullopt, false, true, false));
  EXPECT_EQ(contents.Bytes, std::string("\0\0\0a" "\0\0\0\n" "\0\x11\0\0" "\0\0\0\n", 16));
}

TEST_F(FilesTest, ReadContentsSmartLogsAlwaysAndShowsOnRequest) {
  // Filled beforehand to show that a failed read empties the result, so no caller goes on with the
  // text of an earlier file.
  fw::EncodedString contents{"stale", std::nullopt};
  std::string expected =
      "The chosen file cannot be read.\n\nReadContentsSmartTVX() failed as the file was not found or readable.";
  EXPECT_FALSE(ReadContentsSmartTVX(Item("missing"), contents, std::nullopt, false, true, true));
  EXPECT_EQ(contents.Bytes, "");
  EXPECT_EQ(log_, std::vector<std::string>{expected});
  EXPECT_TRUE(shown_.empty());
  // A nil item is reported with the same text as a missing file and does not throw, unlike in
  // PathTVX.
  EXPECT_FALSE(ReadContentsSmartTVX(nullptr, contents, std::nullopt, true, true, true));
  EXPECT_EQ(shown_, std::vector<std::string>{expected});

  // A folder exists but cannot be read as a file, which leads to the second message, about
  // permissions.
  fs::create_directories(Path("adir"));
  EXPECT_FALSE(ReadContentsSmartTVX(Item("adir"), contents, std::nullopt, false, false, false));
  EXPECT_EQ(log_.back(),
            "The chosen file cannot be read.\n\nPlease ensure you have adequate permissions to access this file.");
}

// ---- Dialogs -------------------------------------------------------------------

TEST_F(FilesTest, OpenDialogGetsTheOptionsAndGivesTheChoice) {
  // Filled anew each time a dialog is opened, so the checks after each call see the options of the
  // latest dialog.
  std::vector<std::string> filter;
  std::string title, prompt, button;
  bool folders = false, multiple = false;
  Ref<FolderItem> initial;
  fw::SetFileDialogResponder([&](const fw::FileDialog& d) {
    // Casting to a reference throws if the helper opened another kind of dialog, so the test
    // cannot pass with the wrong one.
    auto& open = dynamic_cast<const fw::OpenFileDialog&>(d);
    filter = open.Filter;
    title = open.Title;
    prompt = open.PromptText;
    button = open.ActionButtonCaption;
    folders = open.AllowFolderSelection;
    multiple = open.AllowMultipleSelections;
    initial = open.InitialFolder;
    // What is returned here stands for the user's choice. The items need not exist on disk.
    return std::vector<Ref<FolderItem>>{Item("a"), Item("b")};
  });
  FolderDialogOptionsTVX options;
  options.AllowMultipleSelection = true;
  // One type may list several extensions. They are split at the semicolon and lose spaces and
  // leading dots, so both types together give txt, log and csv.
  options.FilterExtensions = {fw::FileType{"Text", ".txt; .log"}, fw::FileType{"Table", "csv"}};
  options.Prompt = "Pick";
  options.StartDirectory = Root();
  std::vector<Ref<FolderItem>> chosen = GetOpenMasterDialogTVX(options);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[1]->Name(), "b");
  EXPECT_EQ(filter, (std::vector<std::string>{"txt", "log", "csv"}));
  // Title and button caption were not set above, so these are the defaults of the options, as is
  // the permission to choose folders.
  EXPECT_EQ(title, "Open");
  EXPECT_EQ(prompt, "Pick");
  EXPECT_EQ(button, "Choose");
  EXPECT_TRUE(folders);
  EXPECT_TRUE(multiple);
  EXPECT_EQ(initial->NativePath(), root_);

  // A start folder that does not exist is left out, not passed on. The variable still holds the
  // root from the first dialog, so nil proves that it was set again.
  options.StartDirectory = Item("missing");
  (void)GetOpenMasterDialogTVX(options);
  EXPECT_TRUE(initial.IsNil());

  // The one-file form asks for files only and gives the first choice.
  Ref<FolderItem> one = GetOpenFileTVX("", "", nullptr);
  EXPECT_FALSE(folders);
  EXPECT_FALSE(multiple);
  EXPECT_EQ(title, "");
  ASSERT_FALSE(one.IsNil());
  EXPECT_EQ(one->Name(), "a");

  // An empty list means the user cancelled, which the one-file form turns into nil.
  fw::SetFileDialogResponder([](const fw::FileDialog&) { return std::vector<Ref<FolderItem>>{}; });
  EXPECT_TRUE(GetOpenFileTVX("t", "p", nullptr).IsNil());
}

TEST_F(FilesTest, SaveDialogSuggestsACleanNameOfAtMost255Characters) {
  std::string suggested, title, button;
  fw::SetFileDialogResponder([&](const fw::FileDialog& d) {
    suggested = d.SuggestedFileName;
    title = d.Title;
    button = d.ActionButtonCaption;
    return std::vector<Ref<FolderItem>>{Item("saved.txt")};
  });
  std::string stem(300, 's');
  // Names are cut to 255 characters at the expense of the stem: 300 letters and .txt become 251 +
  // 4, while a name without an extension keeps 255 letters. Cleaning and cutting must leave other
  // names unchanged, including a dot at the end or at the start.
  struct Case {
    std::string name;
    std::string suggested;
  } cases[] = {
      {"report.txt", "report.txt"},
      {"archive.tar.gz", "archive.tar.gz"},
      {stem + ".txt", std::string(251, 's') + ".txt"},
      {stem, std::string(255, 's')},
      {"draft.", "draft."},
      {".profile", ".profile"},
      {"a:b/c\\d.txt", "a_b_c_d.txt"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The responder always chooses saved.txt, so the result only shows that a choice came back;
    // the suggestion is checked through the captured variable.
    Ref<FolderItem> chosen = GetSaveFileTVX("", "", c.name, nullptr);
    EXPECT_EQ(suggested, c.suggested) << c.name;
    ASSERT_FALSE(chosen.IsNil());
  }
  EXPECT_EQ(title, "") << "an empty title keeps the dialog's own";
  EXPECT_EQ(button, "Save");
}

}  // namespace
