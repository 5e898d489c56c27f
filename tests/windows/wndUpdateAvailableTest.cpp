// The update window against the maker's service tool: a package is offered
// for installation only with the announced length and the product key's
// signature, every address it fetches is https, redirects are bounded, a
// stopped request never completes, and the hand-over places the file under
// a safe, free name, shows it in the file manager and quits without ever
// opening it.

#include "windows/UpdatePackageFiles.h"
#include "windows/wndUpdateAvailable.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/CoreWhiteLabelUpdate.h"
#include "framework/net/Crypto.h"
#include "framework/files/SafeFiles.h"
#include "framework/files/StandardFolders.h"
#include "tests/common/PackageSigner.h"
#include "tests/common/ServiceTool.h"
#include "tests/common/TempFolder.h"
#include "tests/framework/TricklingService.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;
using updatetest::WaitFor;

// A failure's reason shows whole: wrapped in a label tall enough for it,
// clear of the button beside it.
void ExpectWholeReasonShown(wndUpdateAvailable& window) {
  const auto status = window.lblDownloadProgress();
  EXPECT_TRUE(status->Multiline());
  // The height is measured at the label's own width, so a reason that wraps to one line more than
  // the label can hold fails here. The extra 0.5 leaves room for a fractional text height.
  EXPECT_LE(status->WrappedTextHeight(status->Width()), status->Height() + 0.5) << status->Value();
  // The label's right edge may touch the button but not pass it. A longer reason therefore has to
  // be given more height, not more width.
  EXPECT_LE(status->Left() + status->Width(), window.btnDownload()->Left());
  EXPECT_LE(status->Top() + status->Height(), window.Height());
}

// Reads the raw bytes without newline translation, so packages can be compared exactly. A file
// that cannot be opened reads as an empty string, so a comparison with expected content fails
// instead of throwing.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The service, the signer and the package are made once for the suite and shared as statics, while
// the destination folder and the quit counter are new for each test. The lists of opened addresses
// and revealed files come from the base fixture.
class wndUpdateAvailableTest : public updatetest::UpdateFixture {
 protected:
  static void SetUpTestSuite() {
    service_ = new ServiceTool;
    signer_ = new PackageSigner;
    package_.clear();
    // The pattern repeats every 251 bytes, which does not line up with power-of-two block sizes,
    // so a lost, doubled or swapped block changes the content. The first values are 0, 138 and 25,
    // and the largest product, 554322081, still fits an int.
    for (int i = 0; i < 70000; ++i) package_.push_back(static_cast<char>((i * 7919) % 251));
    service_->Put("packages/Veltane-1.4.pkg", package_);
    service_->Put("packages/.bashrc", package_);
    // The added word is 8 bytes long. Tests that announce length + 8 for this file therefore pass
    // the length comparison, and the signature has to be what refuses it.
    service_->Put("packages/other.pkg", package_ + "tampered");
    // Returning early leaves signature_ empty, and the assertions in SetUp then report the cause
    // for every test of the suite.
    if (!service_->Start() || !signer_->Ready()) return;
    signature_ = signer_->Sign(service_->Root() / "packages/Veltane-1.4.pkg");
    // A genuine signature from the same key, but over other bytes. It shows that being well formed
    // and made with the right key is not enough.
    otherSignature_ = signer_->Sign(service_->Root() / "packages/other.pkg");
    const std::string base = service_->Url();
    // Five relative steps that end at the package; a sixth in front of them.
    service_->Put("redirect/r1", "r2");
    // The steps differ in form: r1 names a sibling, r2 climbs with "..", r3 gives a rooted path,
    // r4 a full address and r5 a rooted path with a query. Each one has to be resolved against the
    // address that sent it.
    service_->Put("redirect/r2", "../redirect/r3");
    service_->Put("redirect/r3", "/redirect/r4");
    service_->Put("redirect/r4", base + "/redirect/r5");
    service_->Put("redirect/r5", "/packages/Veltane-1.4.pkg?from=r5");
    // Starting at r0 makes six redirects (r0 to r5) where r1 makes five, so the two starting
    // points lie on either side of the limit.
    service_->Put("redirect/r0", "r1");
    service_->Put("redirect/plain", "http://127.0.0.1:1/packages/Veltane-1.4.pkg");
    // https in name only: no "//", so no host; once sent as plain http.
    const std::string port = base.substr(base.rfind(':') + 1);
    // For a service on port 45123 this gives "https:45123/packages/Veltane-1.4.pkg". The scheme
    // matches, yet no host follows it, so a check of the leading "https:" alone would let it pass.
    service_->Put("redirect/nohost", "https:" + port + "/packages/Veltane-1.4.pkg");
    service_->Put("redirect/oneslash", "https:/packages/Veltane-1.4.pkg");
    // The same address with a capital scheme, so that the refusal cannot depend on how the scheme
    // is written.
    service_->Put("redirect/capitals", "HTTPS:" + port + "/packages/Veltane-1.4.pkg");
  }
  static void TearDownTestSuite() {
    delete signer_;
    delete service_;
  }

  void SetUp() override {
    UpdateFixture::SetUp();
    // An assertion that fails in SetUp keeps the test body from running, so a service or signer
    // that did not start is reported here and not as a puzzling download failure later.
    ASSERT_TRUE(service_->Url().size() > 0) << service_->Error();
    ASSERT_TRUE(signer_->Ready()) << signer_->Error();
    ASSERT_FALSE(signature_.empty());
    destinationFolder_.emplace("veltane-dest");
    destination_ = destinationFolder_->Path();
    // The lambda reads destination_ when it is called, not when it is installed. A test can
    // therefore point destination_ at another folder after SetUp and the window will use it.
    UpdatePackageFiles::DestinationProvider = [this] {
      return fw::New<fw::FolderItem>(destination_.string());
    };
    // Counts the request to quit instead of ending the test process, so a test can check both that
    // it came and that it did not come too early.
    wndUpdateAvailable::QuitApplication = [this] { ++quits; };
  }
  void TearDown() override {
    UpdateFixture::TearDown();
    // Both hooks hold a pointer to this fixture object, which is destroyed after the test. They
    // must be cleared here, or a later call would reach a dead object.
    UpdatePackageFiles::DestinationProvider = nullptr;
    wndUpdateAvailable::QuitApplication = nullptr;
    destinationFolder_.reset();
  }

  // Builds and shows a window as if version 1.4 had been found with these announced values.
  // Nothing is fetched yet: the download begins with the first push of its button, so a test can
  // still change the window's settings after this call.
  fw::Ref<wndUpdateAvailable> Offer(const std::string& url, int64_t length, const std::string& signature) {
    auto window = fw::New<wndUpdateAvailable>();
    window->DownloadURL = url;
    window->foundVersion = "1.4";
    window->ExpectedLength = length;
    window->ExpectedSignature = signature;
    window->Show("", true);
    return window;
  }
  std::string Package(const std::string& path) const { return service_->Url() + path; }
  // The digits after the last colon of the service's address, used to build addresses that have a
  // port but no host.
  static std::string Port() { return service_->Url().substr(service_->Url().rfind(':') + 1); }
  // Presses the button and waits for the download to end.
  static void Download(wndUpdateAvailable& window) {
    // The caption leaves kStop on success and on failure alike, and an offer refused during the
    // push never waits at all. The caller must look at the caption afterwards to learn how it
    // ended.
    window.btnDownload()->Push();
    EXPECT_TRUE(WaitFor([&] { return window.btnDownload()->Caption() != wndUpdateAvailable::kStop; }));
  }
  // Partial or finished downloads still lying in the private folder.
  static int LeftOverDownloads() {
    int n = 0;
    // Looks at the top level of the private temporary folder only. A download waiting in a private
    // folder beside the destination is not counted, so the test for another file system checks
    // that folder itself.
    for (const auto& entry : fs::directory_iterator(fw::SpecialFolder::Temporary()->NativePath()))
      if (entry.path().filename().string().rfind("VeltaneUpdate-", 0) == 0) ++n;
    return n;
  }

  static inline ServiceTool* service_ = nullptr;
  static inline PackageSigner* signer_ = nullptr;
  static inline std::string package_, signature_, otherSignature_;
  // Removed with all it holds by TearDown.
  std::optional<veltanetest::TempFolder> destinationFolder_;
  // Where the hooks tell the window to put the package. It starts as the path of
  // destinationFolder_, and a test that replaces that folder must set this one too.
  fs::path destination_;
  int quits = 0;
};

TEST_F(wndUpdateAvailableTest, GoodPackageIsPlacedShownAndTheProgramQuits) {
  fs::create_directories(destination_);
  // Takes the package's name in advance, so that the hand-over must find another one and must not
  // overwrite this file.
  std::ofstream(destination_ / "Veltane-1.4.pkg") << "an earlier file of that name";
  // The query must take no part in the file name, which is checked below as plain
  // "Veltane-1.4.pkg".
  auto window = Offer(Package("/packages/Veltane-1.4.pkg?token=x"), static_cast<int64_t>(package_.size()), signature_);
  Download(*window);
  ASSERT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kQuitInstall)
      << window->lblDownloadProgress()->Value();
  EXPECT_EQ(window->lblDownloadProgress()->Value(), "Download Complete");
  EXPECT_EQ(window->progDownload()->Value(), 100);
  EXPECT_EQ(window->FinalFileName(), "Veltane-1.4.pkg");
  // A finished and verified download changes nothing outside the window yet. Placing the file and
  // quitting wait for the second push.
  EXPECT_EQ(quits, 0);

  // The same button now does the hand-over: it moves the file, reveals it, asks to quit and closes
  // the window, all before Push returns, so the checks below need no waiting.
  window->btnDownload()->Push();
  // The earlier file stays; the new one takes the next free name.
  const fs::path placed = destination_ / "Veltane-1.42.pkg";
  ASSERT_TRUE(fs::exists(placed));
  // Compared with == inside EXPECT_TRUE so that a mismatch does not print 70000 bytes of package
  // twice.
  EXPECT_TRUE(Read(placed) == package_);
  EXPECT_EQ(Read(destination_ / "Veltane-1.4.pkg"), "an earlier file of that name");
  EXPECT_EQ(revealed, std::vector<std::string>{placed.string()});
  // The package was shown in the file manager, as the revealed list proves, but was not handed to
  // anything that would open it.
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(window->IsClosed());
  EXPECT_EQ(LeftOverDownloads(), 0);
}

// With the download folder on another file system than the private
// temporary folder, the download waits in a private folder beside the
// destination; once its file has left it, by Quit && Install or a failed
// download, the empty folder goes too. Anything else in it keeps it.
TEST_F(wndUpdateAvailableTest, ThePrivateFolderBesideAnotherFileSystemsDestinationGoesWithTheDownload) {
  using Place = veltanetest::TempFolder::Place;
  if (!veltanetest::TempFolder::Available(Place::OtherFileSystem)) GTEST_SKIP() << "no second file system here";
  // Replaces the folder that SetUp made, which is removed at this point. The destination hook
  // follows because destination_ is set to the new path just below.
  destinationFolder_.emplace("veltane-dest", Place::OtherFileSystem);
  const fs::path far = destinationFolder_->Path();
  destination_ = far;
  // The private folder beside the destination is needed only when the two places are on different
  // file systems. If they share one, the expectations below do not apply, so the test is skipped.
  if (fw::SafeFiles::SameFileSystem(*fw::SpecialFolder::Temporary(), fw::FolderItem(far.string())))
    GTEST_SKIP() << "the temporary folder is on the shared-memory file system too";
  const fs::path beside = far / UpdatePackageFiles::kPrivateFolderName;
  const int64_t length = static_cast<int64_t>(package_.size());

  // Quit && Install.
  auto window = Offer(Package("/packages/Veltane-1.4.pkg"), length, signature_);
  Download(*window);
  ASSERT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kQuitInstall)
      << window->lblDownloadProgress()->Value();
  ASSERT_TRUE(window->DownloadedFile());
  // Shows that the download really waited beside the destination. Without this check, the later
  // finding that the folder is gone could also mean that it was never made.
  EXPECT_EQ(fs::path(window->DownloadedFile()->NativePath()).parent_path(), beside);
  window->btnDownload()->Push();
  EXPECT_TRUE(fs::exists(far / "Veltane-1.4.pkg"));
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(fs::exists(beside)) << "the empty private folder stayed in the download folder";

  // A download that fails.
  window = Offer(Package("/packages/other.pkg"), length + 8, signature_);
  // The announced length fits this package and the signature does not, so the whole file has
  // arrived in the private folder before it is refused. Both the file and the folder must then go.
  Download(*window);
  EXPECT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kVisitSite);
  EXPECT_FALSE(fs::exists(beside)) << "the empty private folder stayed after a failed download";
  window->Close();

  // Something else in the folder: it stays, and that with it.
  fs::create_directories(beside);
  // create_directories leaves the mode to the process's umask. Replacing it gives exactly
  // owner-only access, whatever the umask is.
  fs::permissions(beside, fs::perms::owner_all, fs::perm_options::replace);
  std::ofstream(beside / "someone's") << "kept";
  window = Offer(Package("/packages/Veltane-1.4.pkg"), length, signature_);
  Download(*window);
  ASSERT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kQuitInstall);
  window->btnDownload()->Push();
  // One check covers both rules, because Read returns an empty string if either the file or the
  // folder around it is gone.
  EXPECT_EQ(Read(beside / "someone's"), "kept");
}

// The private download folder goes once it is empty, and only then; a folder
// of another name, and a link in the private folder's place, are left.
TEST(UpdatePackageFiles, OnlyAnEmptyPrivateFolderIsRemoved) {
  const veltanetest::TempFolder root{"veltane-private-folder"};
  const fs::path empty = root.Path() / "empty" / UpdatePackageFiles::kPrivateFolderName;
  const fs::path holding = root.Path() / "holding" / UpdatePackageFiles::kPrivateFolderName;
  const fs::path other = root.Path() / "other" / "downloads";
  const fs::path target = root.Path() / "target";
  const fs::path link = root.Path() / "link" / UpdatePackageFiles::kPrivateFolderName;
  // The four folders differ in one respect each: empty with the private name, holding a file,
  // empty with another name, and an empty one reached through a link that carries the private
  // name.
  for (const fs::path& folder : {empty, holding, other, target}) fs::create_directories(folder);
  std::ofstream(holding / "another-download") << "x";
  fs::create_directories(link.parent_path());
  // The link points to an empty folder, so code that followed it would find nothing inside and
  // take it for removable.
  fs::create_directory_symlink(target, link);
  for (const fs::path& folder : {empty, holding, other, link})
    UpdatePackageFiles::RemovePrivateFolderIfEmpty(
        fw::New<fw::FolderItem>(folder.string(), fw::FolderItem::PathModes::Native, false));
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_TRUE(fs::exists(holding / "another-download"));
  EXPECT_TRUE(fs::is_directory(other));
  // is_symlink looks at the link itself, while the next check makes sure that the folder it points
  // to was not removed in its place.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_directory(target));
}

TEST_F(wndUpdateAvailableTest, DownloadsThatAreNeverOffered) {
  // This is 70000. A row that announces length + 1 expects 70001 bytes and gets 70000, and the row
  // with length + 8 matches other.pkg exactly, so there the signature decides.
  const int64_t length = static_cast<int64_t>(package_.size());
  const std::string notVerified = wndUpdateAvailable::kNotVerified;
  // The caption separates two kinds of failure. A refused address or a package that does not
  // verify leads to the maker's site, since a retry would end the same way. A transfer that broke
  // off, got lost in redirects, met a 404 or found no server offers Download again.
  struct Case {
    const char* name;
    std::string url;
    int64_t length;
    std::string signature;
    std::string caption;
    std::string status;  // the start of what the window says
  } cases[] = {
      {"signature of other bytes", Package("/packages/Veltane-1.4.pkg"), length, otherSignature_,
       wndUpdateAvailable::kVisitSite, notVerified},
      {"tampered package", Package("/packages/other.pkg"), length + 8, signature_, wndUpdateAvailable::kVisitSite,
       notVerified},
      {"longer than announced", Package("/packages/Veltane-1.4.pkg"), length + 1, signature_,
       wndUpdateAvailable::kVisitSite, notVerified},
      {"a length no package has", Package("/packages/Veltane-1.4.pkg"), 999999999999999, signature_,
       wndUpdateAvailable::kVisitSite, notVerified},
      {"no signature announced", Package("/packages/Veltane-1.4.pkg"), length, "", wndUpdateAvailable::kVisitSite,
       notVerified},
      {"cut short", Package("/short/Veltane-1.4.pkg"), length, signature_, wndUpdateAvailable::kDownload,
       "The download ended before it was complete."},
      {"plain http address", "http://127.0.0.1:1/packages/Veltane-1.4.pkg", length, signature_,
       wndUpdateAvailable::kVisitSite, "The download address is not secure (https) and was refused."},
      {"redirect to http", Package("/redirect/plain"), length, signature_, wndUpdateAvailable::kVisitSite,
       "The download was redirected to an address that is not secure (https) and was refused."},
      {"redirect to https:PORT/path", Package("/redirect/nohost"), length, signature_,
       wndUpdateAvailable::kVisitSite,
       "The download was redirected to an address that is not secure (https) and was refused."},
      {"redirect to https:/path", Package("/redirect/oneslash"), length, signature_, wndUpdateAvailable::kVisitSite,
       "The download was redirected to an address that is not secure (https) and was refused."},
      {"redirect to HTTPS:PORT/path", Package("/redirect/capitals"), length, signature_,
       wndUpdateAvailable::kVisitSite,
       "The download was redirected to an address that is not secure (https) and was refused."},
      {"https address without a host", "https:" + Port() + "/packages/Veltane-1.4.pkg", length, signature_,
       wndUpdateAvailable::kVisitSite, "The download address is not secure (https) and was refused."},
      {"https:/ address", "https:/packages/Veltane-1.4.pkg", length, signature_, wndUpdateAvailable::kVisitSite,
       "The download address is not secure (https) and was refused."},
      {"a length over 2 GB", Package("/packages/Veltane-1.4.pkg"), UpdatePackageFiles::kMaxPackageBytes + 1,
       signature_, wndUpdateAvailable::kVisitSite, notVerified},
      {"six redirects", Package("/redirect/r0"), length, signature_, wndUpdateAvailable::kDownload,
       "The download was redirected too many times."},
      {"not found", Package("/packages/missing.pkg"), length, signature_, wndUpdateAvailable::kDownload,
       "The download failed: the server answered with status 404."},
      {"nothing listens there", "https://127.0.0.1:1/packages/Veltane-1.4.pkg", length, signature_,
       wndUpdateAvailable::kDownload,
       "The download failed. The server refused the connection or it broke off before the reply was complete "
       "(code 102)."},
  };
  // Every row gets a window of its own, but the opened list keeps growing through the loop. That
  // is why the checks below look at its last entry and not at its size.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = Offer(c.url, c.length, c.signature);
    Download(*window);
    EXPECT_EQ(window->btnDownload()->Caption(), c.caption);
    EXPECT_TRUE(window->lblDownloadProgress()->Visible());
    // rfind with position 0 matches at the very start or not at all, so this asks whether the text
    // begins with the expected words. The rest of the message is left free.
    EXPECT_EQ(window->lblDownloadProgress()->Value().rfind(c.status, 0), 0u) << window->lblDownloadProgress()->Value();
    ExpectWholeReasonShown(*window);
    EXPECT_FALSE(window->progDownload()->Visible());
    EXPECT_FALSE(window->DownloadedFile());
    // Checked after every row, so a partial file left behind is blamed on the case that left it.
    EXPECT_EQ(LeftOverDownloads(), 0);
    if (c.caption == wndUpdateAvailable::kVisitSite) {
      window->btnDownload()->Push();
      // The push must hand on a https address even in the rows whose own download address was
      // plain http or had no host.
      EXPECT_EQ(opened.back().rfind("https://", 0), 0u);
      EXPECT_TRUE(window->IsClosed());
    } else {
      window->Close();
    }
  }
  // Not even a private download folder may remain in the destination after the rows above.
  EXPECT_TRUE(fs::is_empty(destination_));
  EXPECT_TRUE(revealed.empty());
  EXPECT_EQ(quits, 0);
}

TEST_F(wndUpdateAvailableTest, ATricklingDownloadStopsAtTheLimitTheWindowShows) {
  // A host that sends a byte every 50 ms never stalls; the download's own
  // limit ends it. The limit shows while the download runs, beside the
  // button that stops it.
  EXPECT_GE(wndUpdateAvailable().DownloadDeadlineMilliseconds, 10 * 60 * 1000) << "a generous limit";
  testnet::TricklingService slow;
  // At 20 bytes a second the announced 100000 bytes would take about 5000 seconds, so neither a
  // complete file nor a stall can end this download before the limit does.
  auto window = Offer(slow.Url() + "/packages/Veltane-1.4.pkg", 100000, signature_);
  // Set after the window is shown but before the push that starts the download, which is when the
  // limit has to be in place.
  window->DownloadDeadlineMilliseconds = 800;
  window->btnDownload()->Push();
  // The Download helper would wait straight through to the end. Here the state in between has to
  // be seen, so the test first waits for the label to move on from connecting.
  ASSERT_TRUE(WaitFor([&] { return window->lblDownloadProgress()->Value().rfind("Downloading", 0) == 0; }))
      << window->lblDownloadProgress()->Value();
  // A limit of 800 ms is shown as one minute, not as zero.
  EXPECT_EQ(window->lblDownloadProgress()->Value(), "Downloading (1 min max)");
  EXPECT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kStop);
  ASSERT_TRUE(WaitFor([&] { return window->btnDownload()->Caption() != wndUpdateAvailable::kStop; }));
  // Running into the limit counts as a failed transfer, so the button offers another try and does
  // not send the user to the maker's site.
  EXPECT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kDownload);
  EXPECT_EQ(window->lblDownloadProgress()->Value(),
            "The download failed. The server took too long to answer (code 110).");
  ExpectWholeReasonShown(*window);
  EXPECT_FALSE(window->DownloadedFile());
  EXPECT_EQ(LeftOverDownloads(), 0);
  window->Close();
}

// Five redirects are still followed, and the row that starts one step earlier at r0 is refused.
// The file is named after the last address without its "?from=r5", not after the "r1" that was
// asked for.
TEST_F(wndUpdateAvailableTest, FiveRelativeRedirectsAreFollowedAndNameTheFile) {
  auto window = Offer(Package("/redirect/r1"), static_cast<int64_t>(package_.size()), signature_);
  Download(*window);
  ASSERT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kQuitInstall)
      << window->lblDownloadProgress()->Value();
  EXPECT_EQ(window->FinalFileName(), "Veltane-1.4.pkg");
}

TEST_F(wndUpdateAvailableTest, HostileNamesArePlacedHarmlessly) {
  struct Case {
    const char* url;
    const char* name;
  } cases[] = {
      {"https://h.test/dl/.bashrc", "bashrc"},
      {"https://h.test/dl/a/../b", "b"},
      {"https://h.test/dl/x.pkg?token=../../etc/passwd", "x.pkg"},
      {"https://h.test/dl/%2E%2E%2Fevil", "evil"},
      {"https://h.test/dl/Veltane%201.4%20(final).pkg", "Veltane_1.4__final_.pkg"},
      {"https://h.test/dl/", "VeltaneUpdate"},
      {"https://h.test/dl/...", "VeltaneUpdate"},
  };
  // The query goes before the last slash is looked for, otherwise "x.pkg?token=../../etc/passwd"
  // would end as "passwd". Escapes are decoded before the path is cut: "%2E%2E%2Fevil" becomes
  // "../evil" and then "evil". Spaces and brackets each turn into an underscore, leading dots go,
  // and a name with nothing left becomes "VeltaneUpdate".
  for (const Case& c : cases) EXPECT_EQ(UpdatePackageFiles::SafeFileName(c.url), c.name) << c.url;
  // A name made of 300 letters is cut to 100.
  EXPECT_EQ(UpdatePackageFiles::SafeFileName("https://h.test/" + std::string(300, 'a')).size(), 100u);

  struct Numbered {
    const char* name;
    const char* second;
  } numbered[] = {{"Update.dmg", "Update2.dmg"}, {"archive.tar.gz", "archive.tar2.gz"}, {"Readme", "Readme2"},
                  {"name.", "name2."}};
  // The number goes in front of the last dot, or at the end when there is none. "archive.tar.gz"
  // therefore becomes "archive.tar2.gz", and a name that ends in a dot keeps that dot last.
  for (const Numbered& n : numbered) EXPECT_EQ(UpdatePackageFiles::NumberedName(n.name, 2), n.second) << n.name;

  // A dot file offered by the server arrives under a visible name.
  auto window = Offer(Package("/packages/.bashrc"), static_cast<int64_t>(package_.size()), signature_);
  Download(*window);
  ASSERT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kQuitInstall);
  window->btnDownload()->Push();
  EXPECT_TRUE(fs::exists(destination_ / "bashrc"));
  EXPECT_FALSE(fs::exists(destination_ / ".bashrc"));
}

TEST_F(wndUpdateAvailableTest, AFailedMoveKeepsTheWindowOpenWithTheReason) {
  auto window = Offer(Package("/packages/Veltane-1.4.pkg"), static_cast<int64_t>(package_.size()), signature_);
  Download(*window);
  ASSERT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kQuitInstall);
  fs::remove_all(destination_);  // the folder went away meanwhile
  window->btnDownload()->Push();
  // The window must not close or quit when the move fails, because it still holds the downloaded
  // package and is the only place that shows the reason.
  EXPECT_FALSE(window->IsClosed());
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(revealed.empty());
  EXPECT_TRUE(window->lblDownloadProgress()->Visible());
  EXPECT_EQ(window->lblDownloadProgress()->Value().rfind("The update could not be moved into place", 0), 0u);
  ExpectWholeReasonShown(*window);
  // The button stays at this stage, so the next push tries the move again with the package already
  // downloaded and does not fetch it a second time.
  EXPECT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kQuitInstall);
  // Once the folder is back the same press succeeds.
  fs::create_directories(destination_);
  window->btnDownload()->Push();
  EXPECT_TRUE(fs::exists(destination_ / "Veltane-1.4.pkg"));
  EXPECT_EQ(quits, 1);
}

TEST_F(wndUpdateAvailableTest, StopWhileConnectingNeverCompletesLater) {
  // A server that takes the connection but never answers: the request is
  // still setting up when Stop is pressed.
  std::string url;
  // Fills in the address to offer and returns the listening socket, or a negative value if it
  // could not be set up. The test closes the socket itself.
  const int listener = updatetest::SilentListener("/Veltane-1.4.pkg", url);
  ASSERT_GE(listener, 0);

  auto window = Offer(url, static_cast<int64_t>(package_.size()), signature_);
  window->btnDownload()->Push();
  // The caption changes within the push, before any events are handled, so the next push is
  // already a stop.
  EXPECT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kStop);
  EXPECT_EQ(window->lblDownloadProgress()->Value(), "Connecting...");
  window->btnDownload()->Push();
  EXPECT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kDownload);
  EXPECT_FALSE(window->sktDownload().IsConnected());
  ::close(listener);  // the server goes: a live request would now fail
  // The condition is never true, so this handles events for the full 1.5 seconds and gives a late
  // reply or error from the stopped request time to show up.
  fw::Application::RunUntil([] { return false; }, 1500);
  EXPECT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kDownload);
  EXPECT_FALSE(window->lblDownloadProgress()->Visible());
  // The label keeps its last text although it is hidden. A callback arriving late would have
  // replaced it.
  EXPECT_EQ(window->lblDownloadProgress()->Value(), "Cancelled");
  EXPECT_EQ(LeftOverDownloads(), 0);
}

TEST_F(wndUpdateAvailableTest, DestinationIsDownloadsThenDesktopThenDocumentsNeverHome) {
  // Removes the hook that SetUp installed, so that the program's own choice of folder is what gets
  // tested.
  UpdatePackageFiles::DestinationProvider = nullptr;
  // The lines below delete Downloads, Desktop and Documents under this path, so HOME has to point
  // to a scratch folder whenever this test runs.
  const fs::path home = std::getenv("HOME");
  std::error_code ec;
  for (const char* f : {"Downloads", "Desktop", "Documents"}) fs::remove_all(home / f, ec);
  // With none of the three present the answer is null. The home folder itself must not serve as a
  // fallback.
  EXPECT_FALSE(UpdatePackageFiles::DestinationFolder());
  struct Step {
    const char* make;
    const char* expected;
  } steps[] = {{"Documents", "Documents"}, {"Desktop", "Desktop"}, {"Downloads", "Downloads"}};
  // The folders are made in reverse order of preference and the earlier ones stay. At the last
  // step all three exist, and Downloads must win over the other two.
  for (const Step& s : steps) {
    fs::create_directories(home / s.make);
    auto folder = UpdatePackageFiles::DestinationFolder();
    ASSERT_TRUE(folder) << s.make;
    EXPECT_EQ(folder->NativePath(), (home / s.expected).string());
  }
  for (const char* f : {"Downloads", "Desktop", "Documents"}) fs::remove_all(home / f, ec);

  // With nowhere to put it, nothing is fetched.
  auto window = Offer(Package("/packages/Veltane-1.4.pkg"), static_cast<int64_t>(package_.size()), signature_);
  // Pushed directly, without waiting, because the refusal has to come within the push and before
  // any connection is made.
  window->btnDownload()->Push();
  EXPECT_EQ(window->btnDownload()->Caption(), wndUpdateAvailable::kDownload);
  EXPECT_EQ(window->lblDownloadProgress()->Value(),
            "There is no Downloads, Desktop or Documents folder to put the update in.");
}

TEST_F(wndUpdateAvailableTest, FormAndCheckBoxes) {
  CorePreferences::SetPrefsValue("CheckUpdatesAtStartup", false, false);
  // With no address, no length and no signature there is nothing to download, which the end of
  // this test relies on.
  auto window = Offer("", -1, "");
  EXPECT_EQ(window->lblVuraVersionName()->Value(), "Installed Version: 1.3.1");
  EXPECT_EQ(window->lblMessage()->Value(), "A new version of Veltane is available!");
  EXPECT_FALSE(window->chkUpdates()->Value());
  EXPECT_EQ(window->btnDownload()->Caption(), "Download");
  EXPECT_FALSE(window->progDownload()->Visible());
  EXPECT_FALSE(window->lblDownloadProgress()->Visible());

  // Ticking the box stores the version that was found, here "1.4", and the second click below
  // clears the entry again. Both take effect at once, without closing the window.
  window->chkDoNotRemind()->Click();
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SoftwareUpdateIgnoreVersion"), "1.4");
  window->chkDoNotRemind()->Click();
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("SoftwareUpdateIgnoreVersion"), "");
  window->chkUpdates()->Click();
  EXPECT_TRUE(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup"));

  window->SetSize(800, 700);
  // The new layout may arrive some time after SetSize returns. Waiting for one control's final
  // width lets the checks after it read positions that have settled.
  EXPECT_TRUE(WaitFor([&] { return window->htmlReleaseNotes()->Width() == 676; }, 5000));
  EXPECT_EQ(window->htmlReleaseNotes()->Height(), 468);
  EXPECT_EQ(window->btnDownload()->Left(), 665);
  EXPECT_EQ(window->btnDownload()->Top(), 660);
  EXPECT_EQ(window->chkUpdates()->Top(), 597);
  EXPECT_EQ(window->lblVuraVersionName()->Left(), 532);
  EXPECT_EQ(window->progDownload()->Top(), 510);

  // No address: the maker's site instead, and the window goes.
  window->btnDownload()->Push();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(window->IsClosed());
}

TEST_F(wndUpdateAvailableTest, VerificationRefusesAnAbsurdLengthBeforeTouchingTheFile) {
  const std::string publicKey = CoreWhiteLabel::UpdatePublicKey();
  const fs::path file = destination_ / "sparse.pkg";
  // Three gigabytes that take no disk: a copy of it would take the memory.
  const int64_t size = int64_t{3} * 1024 * 1024 * 1024;
  {
    std::ofstream(file).put('x');
  }
  // Extends the one-byte file to 3221225472 bytes. The stream above had to be closed first, which
  // is why it stands in a block of its own.
  fs::resize_file(file, static_cast<uintmax_t>(size));
  const fw::FolderItem item(file.string());
  // The first row announces the file's true size, so the upper limit on packages is what refuses
  // it, not a mismatch. The others are one byte over that limit and a negative length.
  struct Case {
    int64_t length;
    bool verified;
  } cases[] = {{size, false}, {UpdatePackageFiles::kMaxPackageBytes + 1, false}, {-1, false}};
  // ru_maxrss is a high-water mark that does not fall when memory is freed. Even a copy that was
  // made and released between the two readings would therefore raise the second one.
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  for (const Case& c : cases) {
    std::string digest;
    EXPECT_EQ(UpdatePackageFiles::Verify(item, c.length, signature_, publicKey, digest), c.verified) << c.length;
    // An empty digest shows that the refusal came before any hash of the file was handed out.
    EXPECT_TRUE(digest.empty());
  }
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is in kilobytes; nothing near the file's size was taken.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024);

  // The package itself verifies through its map, with the digest of its bytes.
  const fs::path good = destination_ / "good.pkg";
  // The stream is a temporary that ends with this statement, so the package is completely written
  // before Verify looks at it.
  std::ofstream(good, std::ios::binary) << package_;
  std::string digest;
  ASSERT_TRUE(UpdatePackageFiles::Verify(fw::FolderItem(good.string()), static_cast<int64_t>(package_.size()),
                                         signature_, publicKey, digest));
  EXPECT_EQ(digest, fw::Crypto::SHA256(package_));
  // An empty file is no package of this length, and no crash.
  const fs::path empty = destination_ / "empty.pkg";
  std::ofstream(empty).flush();
  // The announced length 0 agrees with the file's size, so comparing the two would not be enough
  // to refuse it.
  EXPECT_FALSE(UpdatePackageFiles::Verify(fw::FolderItem(empty.string()), 0, signature_, publicKey, digest));
}

TEST_F(wndUpdateAvailableTest, LeftoversOfAnEarlierRunAreRemovedAndNothingElse) {
  const fs::path temp = fw::SpecialFolder::Temporary()->NativePath();
  // Leftovers are looked for in two places, the private temporary folder and this one. The
  // destination itself is not searched, as the last row below shows with a name that would
  // otherwise match.
  const fs::path beside = destination_ / UpdatePackageFiles::kPrivateFolderName;
  fs::create_directories(beside);
  fs::permissions(beside, fs::perms::owner_all, fs::perm_options::replace);
  const fs::path outside = destination_ / "keep-me";
  std::ofstream(outside) << "the user's";
  // A leftover is a plain file named "VeltaneUpdate-" plus exactly 16 lower-case letters or
  // digits. The rows break this rule one part at a time: too short, capitals, 17 characters,
  // another prefix, and then a link and a folder whose names do fit.
  struct Case {
    fs::path path;
    enum { File, Link, Folder } kind;
    bool removed;
  } cases[] = {
      {temp / "VeltaneUpdate-0123456789abcdef", Case::File, true},
      {beside / "VeltaneUpdate-abcdefghijklmnop", Case::File, true},
      {temp / "VeltaneUpdate-short", Case::File, false},
      {temp / "VeltaneUpdate-ABCDEFGHIJKLMNOP", Case::File, false},
      {temp / "VeltaneUpdate-0123456789abcdefg", Case::File, false},
      {temp / "Other-0123456789abcdef", Case::File, false},
      {temp / "VeltaneUpdate-linklinklinklink", Case::Link, false},
      {temp / "VeltaneUpdate-folderfolderfold", Case::Folder, false},
      {destination_ / "VeltaneUpdate-0123456789abcdef", Case::File, false},
  };
  for (const Case& c : cases) {
    if (c.kind == Case::File) std::ofstream(c.path) << "partial";
    // The link points to the user's file, so this row also shows, through the check on that file
    // below, that removal does not reach through a link.
    if (c.kind == Case::Link) fs::create_symlink(outside, c.path);
    if (c.kind == Case::Folder) fs::create_directories(c.path);
  }
  // A download that a running copy holds stays.
  const fs::path held = temp / "VeltaneUpdate-heldheldheldheld";
  std::ofstream(held) << "under way";
  // The name fits the pattern, so the lock is what keeps this file from being removed while a
  // download is still using it.
  fw::SafeFiles::FileLock claim = UpdatePackageFiles::Claim(fw::FolderItem(held.string()));
  ASSERT_TRUE(claim.Held());

  // The two rows marked as removed. The held file is neither deleted nor counted.
  EXPECT_EQ(UpdatePackageFiles::RemoveLeftovers(), 2);
  // symlink_status examines the entry itself, so the link row is judged by the link and not by the
  // file it points to.
  for (const Case& c : cases) EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), !c.removed) << c.path;
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(held));
  claim.Release();
  // With the lock released the same file is an ordinary leftover, and it is the only one still to
  // be found.
  EXPECT_EQ(UpdatePackageFiles::RemoveLeftovers(), 1);
  EXPECT_FALSE(fs::exists(held));
  std::error_code ec;
  // The rows that were meant to stay carry the download prefix, and LeftOverDownloads would count
  // them if they remained in the temporary folder.
  for (const Case& c : cases) fs::remove_all(c.path, ec);
}

}  // namespace
