/*
 * Checks the temporary pages of the viewer: where the page files go, who may read them, when they
 * are deleted, and what is told or logged when a step fails. The fixture answers message boxes
 * through a responder and collects log lines, so a test compares both lists with what it expects.
 * Page files live as long as their viewer, so the tests keep the viewer in an inner block, copy
 * the paths out of it and look at the disk once the block has ended.
 */
#include "ui/HTMLViewerTVX.h"

#include "framework/base/System.h"

#include "ui/CoreBasicUI.h"
#include "ui/ccMsgBox.h"
#include "ui/WindowTVX.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The responder and the log sink are static hooks that capture this fixture, so they must be taken
// away before it is destroyed.
class HTMLViewerTVXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::InstallTestMenuBar();
    // The heading is noted first, then the button is pressed, since a modal box returns to its
    // caller only once it is dismissed.
    CoreBasicUI::SetMsgBoxResponder([this](WindowTVX&, ccMsgBox& box) {
      headers.push_back(box.lblHeader()->Value());
      box.btnDismiss()->Push();
    });
    fw::System::SetDebugLogSink([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override {
    CoreBasicUI::SetMsgBoxResponder(nullptr);
    fw::System::SetDebugLogSink(nullptr);
    // A test may leave a provider that refers to its own local variables; clearing it here keeps
    // the next test from calling it.
    HTMLViewerTVX::FolderProvider = nullptr;
  }
  std::vector<std::string> headers;
  std::vector<std::string> log;
};

TEST_F(HTMLViewerTVXTest, PagesAreWrittenPrivatelyAndDeletedWithTheViewer) {
  auto folder = HTMLViewerTVX::PrivateFolder();
  ASSERT_TRUE(folder);
  // The mask drops the special bits and leaves the nine read, write and execute bits. They must
  // equal 0700, so a single bit for group or others fails the test.
  EXPECT_EQ(fs::status(folder->NativePath()).permissions() & fs::perms::all, fs::perms::owner_all);
  std::vector<std::string> paths;
  {
    auto viewer = fw::New<HTMLViewerTVX>();
    viewer->LoadTemporaryPageTVX("<html><head><title>Notes</title></head><body>First page</body></html>");
    EXPECT_EQ(viewer->Title(), "Notes");
    // An empty page still gets a file of its own, so two pages are expected below.
    viewer->LoadTemporaryPageTVX("");
    ASSERT_EQ(viewer->TemporaryPages().size(), 2u);
    for (const auto& page : viewer->TemporaryPages()) {
      // The paths are copied as strings because the page list cannot be asked once the viewer is
      // gone.
      paths.push_back(page->NativePath());
      EXPECT_TRUE(fs::exists(paths.back()));
      const std::string name = page->Name();
      // A search that may start only at position 0 is a prefix test: it gives 0 or npos.
      EXPECT_EQ(name.rfind("TVXTemp-", 0), 0u) << name;
      EXPECT_EQ(name.find('.'), std::string::npos);
      EXPECT_EQ(fs::path(paths.back()).parent_path(), fs::path(folder->NativePath()));
    }
    EXPECT_NE(paths[0], paths[1]);
  }
  // The viewer's only reference ended with the block, so its files must be gone by now, without
  // any waiting.
  for (const auto& p : paths) EXPECT_FALSE(fs::exists(p));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(headers.empty());
}

TEST_F(HTMLViewerTVXTest, PagesGoneOrStuckAreSkippedOrLogged) {
  // The process id in the name keeps test processes running side by side out of each other's
  // folder.
  const fs::path dir = fs::temp_directory_path() / ("uic-html-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  HTMLViewerTVX::FolderProvider = [&] { return fw::New<fw::FolderItem>(dir.string()); };
  std::string stuck;
  std::string gone;
  std::string normal;
  {
    auto viewer = fw::New<HTMLViewerTVX>();
    viewer->LoadTemporaryPageTVX("<p>one</p>");
    viewer->LoadTemporaryPageTVX("<p>two</p>");
    viewer->LoadTemporaryPageTVX("<p>three</p>");
    gone = viewer->TemporaryPages()[0]->NativePath();
    stuck = viewer->TemporaryPages()[1]->NativePath();
    normal = viewer->TemporaryPages()[2]->NativePath();
    // Page one is deleted behind the viewer's back. The log check below expects no line for it, so
    // a missing file counts as already cleaned up.
    fs::remove(gone);
    // A folder that is not empty cannot be removed as a page file.
    fs::remove(stuck);
    fs::create_directories(fs::path(stuck) / "inside");
  }
  EXPECT_FALSE(fs::exists(normal));
  // The whole log is compared: one line for the stuck page, and none for the missing or the normal
  // one.
  EXPECT_EQ(log, std::vector<std::string>{"Failed to delete temporary HTML file at: " + stuck});
  fs::remove_all(dir);

  // A viewer that loaded nothing has nothing to delete, so the log stays at the one line from
  // above.
  auto quiet = fw::New<HTMLViewerTVX>();
  quiet.Reset();
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(HTMLViewerTVXTest, APageFetchesNothingBeyondItself) {
  // The page names a style sheet and a picture by absolute file address. Both
  // are one pipe: a viewer that fetched either would open it for reading,
  // which lets the writer below through.
  const fs::path dir = fs::temp_directory_path() / ("uic-fetch-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string pipe = (dir / "resource").string();
  // This must be asserted before the thread starts: leaving the test early with a thread not yet
  // joined would end the process.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Set by the writer thread and read by the test's thread, hence atomic.
  std::atomic<bool> fetched{false};
  std::thread writer([&] {
    const int fd = ::open(pipe.c_str(), O_WRONLY);  // waits for a reader
    if (fd < 0) return;
    fetched = true;
    (void)!::write(fd, "p { color: red }", 16);
    ::close(fd);
  });
  {
    auto viewer = fw::New<HTMLViewerTVX>();
    viewer->LoadTemporaryPageTVX("<html><head><title>Offline</title><link rel=\"stylesheet\" type=\"text/css\" href=\"file://" +
                                 pipe + "\"></head><body><p>Text</p><img src=\"file://" + pipe + "\"></body></html>");
    EXPECT_EQ(viewer->Title(), "Offline");
    EXPECT_NE(viewer->PlainText().find("Text"), std::string::npos);
    // Gives loads that the view may have put off a turn of the event loop before the flag is read.
    fw::Application::DoEvents();
  }
  // The flag is copied before the test opens the pipe itself, because that also lets the writer
  // through and sets it.
  const bool fetchedByViewer = fetched;
  // Let the writer go: a reader of our own, which takes nothing.
  const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  // With a reader open the writer's open returns, so the join can end. The reader is closed only
  // afterwards; a write to a pipe without readers would raise SIGPIPE.
  writer.join();
  if (fd >= 0) ::close(fd);
  fs::remove_all(dir);
  EXPECT_FALSE(fetchedByViewer) << "the viewer read a resource the page names";
}

TEST_F(HTMLViewerTVXTest, NoUsableFolderIsToldAndRemembersNothing) {
  HTMLViewerTVX::FolderProvider = [] { return fw::New<fw::FolderItem>("/nonexistent-folder-for-pages"); };
  auto viewer = fw::New<HTMLViewerTVX>();
  viewer->LoadTemporaryPageTVX("<p>x</p>");
  // A page for which no file could be made must not enter the list.
  EXPECT_TRUE(viewer->TemporaryPages().empty());
  EXPECT_EQ(headers, std::vector<std::string>{"Could not load temporary HTML page because a temporary item could "
                                              "not be allocated on the startup disk."});
}

}  // namespace

namespace {

// A view that cannot show pages.
class BrokenViewer final : public HTMLViewerTVX {
 public:
  // Fails after the page file has been made, with an error number the test looks for in the
  // explanation.
  void LoadPage(const fw::Ref<fw::FolderItem>&) override { throw fw::HTMLViewerException("no view", 5); }
};

TEST_F(HTMLViewerTVXTest, AViewThatCannotShowThePageIsToldAndTheFileStillGoes) {
  std::string path;
  std::vector<std::string> explanations;
  // Replaces the fixture's responder, which notes headings only; this test needs the explanation
  // too.
  CoreBasicUI::SetMsgBoxResponder([&](WindowTVX&, ccMsgBox& box) {
    headers.push_back(box.lblHeader()->Value());
    explanations.push_back(box.lblDescription()->Value());
    box.btnDismiss()->Push();
  });
  {
    auto viewer = fw::New<BrokenViewer>();
    viewer->LoadTemporaryPageTVX("<p>x</p>");
    // The page stays listed although it could not be shown, which is what lets the viewer delete
    // its file later.
    ASSERT_EQ(viewer->TemporaryPages().size(), 1u);
    path = viewer->TemporaryPages()[0]->NativePath();
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_EQ(headers, std::vector<std::string>{"HTMLViewer.LoadPage() is unavailable."});
  ASSERT_EQ(explanations.size(), 1u);
  EXPECT_NE(explanations[0].find("Code: 5"), std::string::npos) << explanations[0];
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
