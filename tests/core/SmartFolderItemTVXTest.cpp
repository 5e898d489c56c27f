/*
 * Checks references to files that are stored as XML and later turned back into a file: the stored
 * form, the order in which its locators are tried, older plain-text forms, and what is kept once
 * the file is gone. Tests mostly make a real file in a temporary folder, build a reference with
 * Create and compare GetFile and the Locate fields with that file. The fixture also collects the
 * debug log, which tells which locators were tried when debugging is on.
 */
#include "core/SmartFolderItemTVX.h"

#include "core/GlobalMethods.h"
#include "framework/graphics/Picture.h"
#include "framework/base/System.h"
#include "framework/files/Xml.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fw::FolderItem;
using fw::Ref;

class SmartFolderItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::System::SetDebugLogSink([this](std::string_view line) { log_.emplace_back(line); });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it has to be removed before the fixture is
    // destroyed.
    fw::System::SetDebugLogSink(nullptr);
    // The switch is shared by the whole program, and one test turns it on.
    GlobalMethods::CachedDebugMode = false;
  }
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  // Writes the relative name as the file's content. With create false nothing is written, and the
  // item stands for a path that need not exist.
  Ref<FolderItem> File(const std::string& rel, bool create = true) const {
    if (create) std::ofstream(Path(rel)) << rel;
    return fw::New<FolderItem>(Path(rel));
  }
  // The element names and texts of a stored form, in order.
  static std::vector<std::pair<std::string, std::string>> Elements(const std::string& xml) {
    fw::XmlDocument doc;
    doc.LoadXml(xml);
    std::vector<std::pair<std::string, std::string>> out;
    Ref<fw::XmlNode> root = doc.DocumentElement();
    EXPECT_EQ(root->Name(), "root");
    for (int64_t i = 0; i < root->ChildCount(); ++i) {
      Ref<fw::XmlNode> e = root->Child(i);
      // An empty element has no text node, so it is read as an empty string without asking for a
      // first child.
      out.emplace_back(e->Name(), e->ChildCount() ? e->FirstChild()->Value() : "");
    }
    return out;
  }

  // In the home, on the file system of the user's folders.
  const veltanetest::TempFolder folder_{"sf", veltanetest::TempFolder::Place::Home};
  // Built from folder_, which therefore has to be declared first.
  const std::string root_ = folder_.String();
  std::vector<std::string> log_;
};

TEST_F(SmartFolderItemTest, NothingToReferToGivesNil) {
  // The argument types are spelled out to pick each overload of Create in turn. Empty text and a
  // nil item both give no reference at all.
  EXPECT_TRUE(SmartFolderItemTVX::Create(std::string_view()).IsNil());
  EXPECT_TRUE(SmartFolderItemTVX::Create(Ref<FolderItem>()).IsNil());
}

TEST_F(SmartFolderItemTest, StoredFormRoundTripsAndFindsTheFile) {
  Ref<FolderItem> file = File("my file \xC3\xA9.txt");
  auto ref = SmartFolderItemTVX::Create(file);
  ASSERT_FALSE(ref.IsNil());
  EXPECT_EQ(ref->BackupFileName, "my file \xC3\xA9.txt");
  EXPECT_EQ(ref->LocatePath, file->NativePath());
  EXPECT_TRUE(ref->LocateMacBookmarkData.empty());

  std::string xml = ref->GetXML();
  auto elements = Elements(xml);
  ASSERT_EQ(elements.size(), 6u);
  const char* names[] = {"rel_data", "url_path", "shell_path", "path", "backup_file_name", "mac_bookmark_data"};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(elements[i].first, names[i]);
  // The name contains spaces, so an unencoded path would show one here.
  EXPECT_EQ(elements[3].second.find(' '), std::string::npos) << "values are percent-encoded";

  // Rebuilds the reference from the text alone, so the fields below have to survive being encoded
  // and decoded.
  auto back = SmartFolderItemTVX::Create(xml);
  ASSERT_FALSE(back.IsNil());
  EXPECT_EQ(back->LocateRelativeData, ref->LocateRelativeData) << "bytes with NULs survive";
  EXPECT_EQ(back->LocateURLPath, ref->LocateURLPath);
  EXPECT_EQ(back->LocateShellPath, ref->LocateShellPath);
  EXPECT_EQ(back->LocatePath, ref->LocatePath);
  EXPECT_EQ(back->BackupFileName, ref->BackupFileName);
  ASSERT_FALSE(back->GetFile().IsNil());
  EXPECT_EQ(back->GetFile()->NativePath(), file->NativePath());
  EXPECT_TRUE(back->GetFileExists());
  EXPECT_EQ(back->GetFileDisplayName(), "my file \xC3\xA9.txt");
  // A distinct object, so comparing pointers tells a real icon from the fallback handed back.
  auto fallback = fw::New<fw::Picture>(1, 1);
  Ref<fw::Picture> icon = back->GetFileIcon(24, fallback);
  ASSERT_FALSE(icon.IsNil());
  EXPECT_NE(icon.get(), fallback.get());
  EXPECT_EQ(icon->Width(), 24);
}

TEST_F(SmartFolderItemTest, AnEmptyReferenceWritesSixEmptyElements) {
  // Text that is well-formed but has no known element still gives a reference, one that points to
  // nothing. Only the empty inputs tested above give nil.
  auto ref = SmartFolderItemTVX::Create(std::string_view("<other/>"));
  ASSERT_FALSE(ref.IsNil());
  EXPECT_TRUE(ref->GetFile().IsNil());
  auto elements = Elements(ref->GetXML());
  ASSERT_EQ(elements.size(), 6u);
  for (const auto& [name, text] : elements) EXPECT_EQ(text, "") << name;
  EXPECT_EQ(ref->GetFileDisplayName(), "unknown");
  EXPECT_EQ(ref->GetFileKind(), "unknown");
  EXPECT_FALSE(ref->GetFileExists());
  // With no file to take an icon from, the fallback comes back, which is nil here.
  EXPECT_TRUE(ref->GetFileIcon(32, nullptr).IsNil());
}

TEST_F(SmartFolderItemTest, EachLocatorIsTriedInTurn) {
  Ref<FolderItem> file = File("target.txt");
  // Only a shell path, behind a URL that is no file URL and missing elements;
  // the root's name plays no part.
  std::string shell = file->ShellPath();
  std::string xml = "<stored><url_path>http%3A%2F%2Fexample%2Fx</url_path><shell_path>" + shell +
                    "</shell_path><backup_file_name>old%20name</backup_file_name></stored>";
  // The locators are logged only for debugging, and the check on log_ below depends on those
  // lines.
  GlobalMethods::CachedDebugMode = true;
  auto ref = SmartFolderItemTVX::Create(xml);
  ASSERT_FALSE(ref->GetFile().IsNil());
  EXPECT_EQ(ref->GetFile()->NativePath(), file->NativePath());
  EXPECT_EQ(ref->BackupFileName, "target.txt") << "recorded again from the item found";
  EXPECT_EQ(ref->LocatePath, file->NativePath());
  // The order of the lines is the order of the attempts. The search ends at the shell path, which
  // finds the file.
  EXPECT_EQ(log_, (std::vector<std::string>{"Restoring file from URL path", "Restoring file from shell path"}));

  // Nothing found: the last item made, which does not exist.
  auto lost = SmartFolderItemTVX::Create(
      std::string_view("<root><path>%2Fnowhere%2Fgone.txt</path><backup_file_name>gone.txt</backup_file_name></root>"));
  Ref<FolderItem> missing = lost->GetFile();
  ASSERT_FALSE(missing.IsNil());
  EXPECT_FALSE(missing->Exists());
  // The stored %2F sequences are decoded to slashes before the path is used.
  EXPECT_EQ(missing->NativePath(), "/nowhere/gone.txt");
  EXPECT_EQ(lost->GetFileDisplayName(), "gone.txt");
}

TEST_F(SmartFolderItemTest, LegacyTextsBecomeStoredForms) {
  Ref<FolderItem> file = File("legacy.txt");
  // A bare path in place of XML is accepted, and the locators are then recorded afresh from the
  // file it names.
  auto found = SmartFolderItemTVX::Create(file->NativePath());
  ASSERT_FALSE(found->GetFile().IsNil());
  EXPECT_EQ(found->LocatePath, file->NativePath());
  EXPECT_EQ(found->LocateURLPath, file->URLPath());
  EXPECT_NE(found->LocateRelativeData, file->NativePath()) << "the legacy text is kept nowhere";
  EXPECT_TRUE(found->LocateMacBookmarkData.empty());

  auto missing = SmartFolderItemTVX::Create(Path("not-there.txt"));
  // For a path that leads to no file, just the last part is kept as a name to show. The locators
  // checked below stay empty.
  EXPECT_EQ(missing->BackupFileName, "not-there.txt");
  EXPECT_EQ(missing->GetFileDisplayName(), "not-there.txt");
  EXPECT_TRUE(missing->LocatePath.empty());
  EXPECT_TRUE(missing->LocateURLPath.empty());
  EXPECT_TRUE(missing->LocateRelativeData.empty());

  auto nothing = SmartFolderItemTVX::Create(std::string_view("just words"));
  EXPECT_TRUE(nothing->GetFile().IsNil());
  EXPECT_TRUE(nothing->BackupFileName.empty());
  EXPECT_TRUE(nothing->LocatePath.empty());

  // The length is given because a plain literal would end at the NUL. The four bytes are a slash,
  // x, NUL and y.
  auto withNul = SmartFolderItemTVX::Create(std::string_view("/x\0y", 4));
  EXPECT_TRUE(withNul->GetFile().IsNil()) << "paths with NUL are never tried";
}

TEST_F(SmartFolderItemTest, AKnownItemIsNeverReplacedByAMissingOne) {
  Ref<FolderItem> file = File("kept.txt");
  auto ref = SmartFolderItemTVX::Create(file);
  // The item passed in does not exist on disk, so the update has to leave both the file and its
  // recorded name as they were.
  ref->UpdateFromFile(File("absent.txt", false));
  EXPECT_EQ(ref->GetFile()->NativePath(), file->NativePath());
  EXPECT_EQ(ref->BackupFileName, "kept.txt");

  auto copy = ref->DuplicateMe();
  EXPECT_EQ(copy->GetFile(), ref->GetFile()) << "the copy shares the item";
  EXPECT_EQ(copy->LocatePath, ref->LocatePath);

  // After the file went away and came back under the same path, it is found again.
  fs::remove(file->NativePath());
  // Existence is looked up on disk and not remembered from when the reference was made.
  EXPECT_FALSE(ref->GetFileExists());
  // Called for its side effect of writing the file again; the returned item is not needed.
  File("kept.txt");
  EXPECT_TRUE(ref->GetFileExists());
}

}  // namespace
