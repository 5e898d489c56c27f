// The framework's pieces for fetching and placing updates: signatures and
// digests, strict Base64, address resolution, and files that are made,
// moved and copied without ever replacing or following what is there.

#include "framework/system/CrashSignals.h"
#include "framework/net/Crypto.h"
#include "framework/files/FolderItem.h"
#include "framework/files/SafeFiles.h"
#include "framework/files/StandardFolders.h"
#include "framework/net/URL.h"
#include "tests/common/NoDisplay.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

namespace fs = std::filesystem;
using fw::FolderItem;
using fw::SafeFiles::MoveResult;

// Takes two digits at a time, so "72" becomes the single byte 0x72. An odd digit at the end is
// dropped by the loop's bound, and a pair that does not start with a hex digit makes std::stoi
// throw.
std::string Unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// RFC 8032, section 7.1, tests 1 and 2.
const std::string kKey1 = Unhex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
// Signs the empty message, which is why the test below passes "" with it.
const std::string kSig1 = Unhex(
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2"
    "4655141438e7a100b");
const std::string kKey2 = Unhex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
const std::string kMsg2 = Unhex("72");
const std::string kSig2 = Unhex(
    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302ae"
    "eb00d291612bb0c00");

TEST(CryptoTest, Ed25519AcceptsOnlyTheSignerTheMessageAndTheSignature) {
  EXPECT_TRUE(fw::Crypto::VerifyEd25519(kKey1, "", kSig1));
  EXPECT_TRUE(fw::Crypto::VerifyEd25519(kKey2, kMsg2, kSig2));
  EXPECT_FALSE(fw::Crypto::VerifyEd25519(kKey2, kMsg2 + "x", kSig2));  // one byte more
  EXPECT_FALSE(fw::Crypto::VerifyEd25519(kKey1, kMsg2, kSig2));        // another signer
  // Flips the lowest bit of the eleventh byte and keeps the length, so the refusal must come from
  // the verification itself and not from a length check.
  std::string flipped = kSig2;
  flipped[10] ^= 1;
  EXPECT_FALSE(fw::Crypto::VerifyEd25519(kKey2, kMsg2, flipped));
  // Keys are 32 bytes and signatures 64. One byte less, or nothing at all, must give false like
  // any other mismatch, without an exception.
  EXPECT_FALSE(fw::Crypto::VerifyEd25519(kKey2.substr(1), kMsg2, kSig2));
  EXPECT_FALSE(fw::Crypto::VerifyEd25519(kKey2, kMsg2, kSig2.substr(0, 63)));
  EXPECT_FALSE(fw::Crypto::VerifyEd25519("", kMsg2, ""));
}

// Ties the in-memory digest to a known value first, then the file digest to the in-memory one, so
// both are anchored to the standard.
TEST(CryptoTest, Sha256OfTextAndOfFileAgree) {
  EXPECT_EQ(fw::Crypto::ToHex(fw::Crypto::SHA256("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string path = std::string(std::getenv("HOME")) + "/digest.bin";
  std::string big(200000, 'q');
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is hashed.
  std::ofstream(path, std::ios::binary) << big;
  const auto fromFile = fw::Crypto::SHA256OfFile(FolderItem(path));
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(*fromFile, fw::Crypto::SHA256(big));
  // A file that cannot be read gives an empty optional, not the digest of zero bytes.
  EXPECT_FALSE(fw::Crypto::SHA256OfFile(FolderItem(path + ".missing")));
}

// Line breaks and spaces between characters are skipped, but padding must be complete and must end
// the text: "Zg=" is one sign short, and "Zg==Zm9v" goes on after its padding. Empty text is well
// formed and decodes to no bytes.
TEST(CryptoTest, Base64DecodesOnlyWellFormedText) {
  struct Case {
    const char* text;
    bool ok;
    const char* bytes;
  } cases[] = {
      {"", true, ""},          {"Zg==", true, "f"},       {"Zm8=", true, "fo"},   {"Zm9v", true, "foo"},
      {"Zm9v\nYmFy", true, "foobar"}, {"Zg=", false, ""}, {"Z===", false, ""},    {"Zg==Zm9v", false, ""},
      {"Zm9v!", false, ""},    {"Zm 9v", true, "foo"},    {"=Zg=", false, ""},
  };
  for (const Case& c : cases) {
    const auto decoded = fw::Crypto::DecodeBase64(c.text);
    EXPECT_EQ(decoded.has_value(), c.ok) << c.text;
    // Guards the dereference. A text that decodes although it should not has already been reported
    // by the line above.
    if (decoded && c.ok) {
      EXPECT_EQ(*decoded, c.bytes) << c.text;
    }
  }
  // The 64 bytes make 21 groups of three with one byte left over, so the round trip passes through
  // "==" padding, and the last byte is zero, which must not cut the result short.
  EXPECT_EQ(fw::Crypto::DecodeBase64(fw::Crypto::EncodeBase64(kSig2)), kSig2);
}

// The base's last segment is dropped before a relative path is joined: "../b.pkg" starts from
// /dl/, goes up one level and gives /b.pkg. A query alone keeps the whole base path. A reference
// with its own scheme replaces the base, even when that turns https into http.
TEST(URLTest, ResolvesAsABrowserDoesAndNamesTheLastSegment) {
  struct Case {
    const char* reference;
    const char* resolved;
  } cases[] = {
      {"b.pkg", "https://h.test/dl/b.pkg"},
      {"../b.pkg", "https://h.test/b.pkg"},
      {"/c/d.pkg", "https://h.test/c/d.pkg"},
      {"//other.test/e.pkg", "https://other.test/e.pkg"},
      {"http://plain.test/f.pkg", "http://plain.test/f.pkg"},
      {"?v=2", "https://h.test/dl/a.pkg?v=2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fw::URL::Resolve("https://h.test/dl/a.pkg", c.reference), c.resolved) << c.reference;
  // Schemes come back in lower case, so callers can compare them directly.
  EXPECT_EQ(fw::URL::Scheme("HTTPS://h.test/"), "https");
  EXPECT_EQ(fw::URL::Scheme("not an address"), "");

  // Query and fragment are cut off before the last segment is taken, and percent escapes are
  // decoded afterwards or along the way, as "a%20b" shows. A path that ends in a slash has an
  // empty last segment.
  EXPECT_EQ(fw::URL::LastPathSegment("https://h.test/dl/Veltane-1.4.tar.gz?token=1#x"), "Veltane-1.4.tar.gz");
  EXPECT_EQ(fw::URL::LastPathSegment("https://h.test/dl/"), "");
  EXPECT_EQ(fw::URL::LastPathSegment("https://h.test/dl/a%20b"), "a b");
}

TEST(URLTest, OneReadingDecidesWhetherAnAddressIsHttpsWithAHost) {
  struct Case {
    const char* url;
    bool httpsWithHost;
    const char* scheme;
    const char* host;
    // -1 when the address names no port; no default such as 443 is filled in.
    int32_t port;
    // Path and query as sent in a request, without the fragment; "/" when a host is given without
    // a path.
    const char* target;
  } cases[] = {
      {"https://h.test/dl/a.pkg?x=1#f", true, "https", "h.test", -1, "/dl/a.pkg?x=1"},
      {"HTTPS://H.test:8443", true, "https", "h.test", 8443, "/"},
      {"https://[::1]:9/p", true, "https", "::1", 9, "/p"},
      {"http://h.test/p", false, "http", "h.test", -1, "/p"},
      // https in name only: no authority, so no host (never the host "https").
      {"https:18480/pkg", false, "https", "", -1, ""},
      {"https:/pkg", false, "https", "", -1, ""},
      {"HTTPS:18480/pkg", false, "https", "", -1, ""},
      {"https:///pkg", false, "https", "", -1, "/pkg"},
      {"https://:443/pkg", false, "https", "", 443, "/pkg"},
      // Without a scheme: host and port, as the socket has always read them.
      {"localhost:8080/page", false, "", "localhost", 8080, "/page"},
      {"127.0.0.1/page", false, "", "127.0.0.1", -1, "/page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(fw::URL::IsHttpsWithHost(c.url), c.httpsWithHost);
    const fw::URL::HttpAddress a = fw::URL::ParseHttp(c.url);
    EXPECT_EQ(a.scheme, c.scheme);
    EXPECT_EQ(a.host, c.host);
    // Rows with an empty host skip port and target, so the values those rows list for them are not
    // compared.
    if (*c.host) {
      EXPECT_EQ(a.port, c.port);
      EXPECT_EQ(a.target, c.target);
    }
  }
  // 99999 is above the highest port, 65535. The parser reports this through a flag, and the https
  // check then refuses the address although scheme and host are fine.
  EXPECT_TRUE(fw::URL::ParseHttp("http://h.test:99999/").badPort);
  EXPECT_FALSE(fw::URL::IsHttpsWithHost("https://h.test:99999/"));
}

// Gives each test its own folder under the home, and on request a second one on another file
// system, so that both the renaming and the copying way of a move can be tried.
class SafeFilesTest : public ::testing::Test {
 protected:
  // Replaces what the file held; the unnamed stream closes it before the call returns.
  void Write(const fs::path& p, const std::string& text) const { std::ofstream(p, std::ios::binary) << text; }
  // Gives an empty string for a missing file too, so a test that cares about absence has to ask
  // fs::exists.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A folder on another file system than the test's home, when the machine
  // has one (the shared-memory tmpfs).
  bool MakeOtherFileSystemFolder() {
    using Place = veltanetest::TempFolder::Place;
    if (!veltanetest::TempFolder::Available(Place::OtherFileSystem)) return false;
    otherFolder_.emplace("sf", Place::OtherFileSystem);
    other_ = otherFolder_->Path();
    // Having a second place is not enough: if both folders turn out to share a file system, the
    // answer is false and the test is skipped.
    return !fw::SafeFiles::SameFileSystem(FolderItem(root_.string()), FolderItem(other_.string()));
  }
  // On the home's file system, as the user's own folders are.
  const veltanetest::TempFolder folder_{"sf", veltanetest::TempFolder::Place::Home};
  // Must stay declared after folder_, because members are initialised in the order of their
  // declaration.
  const fs::path root_ = folder_.Path();
  std::optional<veltanetest::TempFolder> otherFolder_;
  // Empty until MakeOtherFileSystemFolder has been called and found a place.
  fs::path other_;
};

TEST_F(SafeFilesTest, ExclusiveFilesNeverOpenWhatIsThere) {
  FolderItem folder(root_.string());
  Write(root_ / "taken", "keep");
  EXPECT_FALSE(fw::SafeFiles::CreateExclusive(folder, "taken"));
  EXPECT_EQ(Read(root_ / "taken"), "keep");
  // The link dangles, since "target" does not exist. An open that followed it would create the
  // target, which the check after the next line would notice.
  fs::create_symlink(root_ / "target", root_ / "link");
  EXPECT_FALSE(fw::SafeFiles::CreateExclusive(folder, "link"));
  EXPECT_FALSE(fs::exists(root_ / "target"));
  // A name must be one plain path component, so that the file cannot land outside the given
  // folder.
  for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_FALSE(fw::SafeFiles::CreateExclusive(folder, bad)) << bad;

  auto made = fw::SafeFiles::CreateUniqueFile(folder, "pkg-");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Name().rfind("pkg-", 0), 0u);
  // Four characters of prefix and sixteen that make the name unique.
  EXPECT_EQ(made->Name().size(), 4u + 16u);
  struct stat st {};
  ASSERT_EQ(::stat(made->NativePath().c_str(), &st), 0);
  // The mask strips the file type bits; what remains lets the owner read and write and gives
  // others nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SafeFilesTest, MovesNeverReplaceAndCopyingLeavesNoHalfFile) {
  Write(root_ / "a", "new");
  Write(root_ / "b", "old");
  std::string error;
  EXPECT_EQ(fw::SafeFiles::MoveNoReplace(FolderItem((root_ / "a").string()), FolderItem((root_ / "b").string()), error),
            MoveResult::Exists);
  EXPECT_EQ(Read(root_ / "b"), "old");
  EXPECT_EQ(Read(root_ / "a"), "new");
  EXPECT_EQ(fw::SafeFiles::MoveNoReplace(FolderItem((root_ / "a").string()), FolderItem((root_ / "c").string()), error),
            MoveResult::Moved);
  EXPECT_EQ(Read(root_ / "c"), "new");
  EXPECT_FALSE(fs::exists(root_ / "a"));

  // The copying road on its own: whole copy, original gone; refused into a
  // taken name; a read that fails half-way leaves no destination behind.
  const std::string bytes(300000, 'z');
  Write(root_ / "d", bytes);
  // Called directly, so the copying is tested even on a machine with a single file system.
  EXPECT_EQ(fw::SafeFiles::CopyAcross(FolderItem((root_ / "d").string()), FolderItem((root_ / "b").string()), error),
            MoveResult::Exists);
  fs::create_directory(root_ / "unreadable");
  // The source is a directory, which cannot be read as a file whoever runs the test; a file
  // stripped of its permissions would still be readable by root.
  EXPECT_EQ(fw::SafeFiles::CopyAcross(FolderItem((root_ / "unreadable").string()),
                                      FolderItem((root_ / "half").string()), error),
            MoveResult::Failed);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(root_ / "half"));
  EXPECT_TRUE(fs::exists(root_ / "unreadable"));
  EXPECT_EQ(fw::SafeFiles::CopyAcross(FolderItem((root_ / "d").string()), FolderItem((root_ / "e").string()), error),
            MoveResult::Moved);
  // Compared inside EXPECT_TRUE so that a failure does not print 300000 characters twice.
  EXPECT_TRUE(Read(root_ / "e") == bytes);
  EXPECT_FALSE(fs::exists(root_ / "d"));
}

TEST_F(SafeFilesTest, AcrossFileSystemsTheMoveCopiesAndThePrivateFolderFollows) {
  // Has to come first: other_ is an empty path until this call succeeds.
  if (!MakeOtherFileSystemFolder()) GTEST_SKIP() << "no second file system here";
  Write(root_ / "pkg", "package bytes");
  std::string error;
  EXPECT_EQ(fw::SafeFiles::MoveNoReplace(FolderItem((root_ / "pkg").string()),
                                         FolderItem((other_ / "pkg").string()), error),
            MoveResult::Moved)
      << error;
  EXPECT_EQ(Read(other_ / "pkg"), "package bytes");
  EXPECT_FALSE(fs::exists(root_ / "pkg"));

  // The user's temporary folder is on the home's file system; a destination
  // elsewhere gets a private folder of its own beside it.
  auto near = fw::SafeFiles::PrivateFolderOn(FolderItem(root_.string()), ".partial");
  ASSERT_TRUE(near);
  // The given name ".partial" is not used here, because the temporary folder already lies on the
  // same file system as the destination.
  EXPECT_EQ(near->NativePath(), fw::SpecialFolder::Temporary()->NativePath());
  auto far = fw::SafeFiles::PrivateFolderOn(FolderItem(other_.string()), ".partial");
  ASSERT_TRUE(far);
  EXPECT_EQ(far->NativePath(), (other_ / ".partial").string());
  struct stat st {};
  ASSERT_EQ(::stat(far->NativePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Someone else's folder of that name, or one open to others, is refused.
  fs::permissions(other_ / ".partial", fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
  // The folder was accepted a moment ago, so its mode is looked at on each call and not just when
  // it is made.
  EXPECT_FALSE(fw::SafeFiles::PrivateFolderOn(FolderItem(other_.string()), ".partial"));
}

// The user's state folders (crash reports, the private temporary folder,
// a download's folder) are used only when they are the user's alone: owned
// by the user and writable by no one else. One that others may only read is
// closed to them; anything else is refused and left as it is.
TEST_F(SafeFilesTest, APrivateFolderIsOwnedByTheUserAndWritableByNoOneElse) {
  struct Case {
    const char* name;
    // Builds the starting state at the given path. It runs twice per case, at two different paths,
    // so it must bear being repeated.
    std::function<void(const fs::path&)> make;
    // The answer expected alike from MakePrivateFolder, IsPrivateFolder and the crash handler's
    // Install.
    bool usable;
    unsigned modeAfter;  // 0: not looked at
    // With others' writing closed (a folder the user opened by hand): then
    // usable, and 0700.
    bool usableWhenClosed;
  };
  // Sets the mode in a second step, because the umask trims the one given at creation. The inner
  // lambda holds the mode by value, as it outlives this call.
  const auto withMode = [](fs::perms mode) {
    return [mode](const fs::path& p) {
      fs::create_directory(p);
      fs::permissions(p, mode);
    };
  };
  using fs::perms;
  const std::vector<Case> cases = {
      {"owned, 0700", withMode(perms::owner_all), true, 0700, true},
      {"missing, with missing parents", [](const fs::path&) {}, true, 0700, true},
      {"owned, readable by others (0755)",
       withMode(perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec),
       true, 0700, true},
      {"group-writable (0770)", withMode(perms::owner_all | perms::group_all), false, 0770, true},
      {"writable by others (0703)", withMode(perms::owner_all | perms::others_write | perms::others_exec), false,
       0703, true},
      {"open to all (0777)", withMode(perms::all), false, 0777, true},
      {"a link to an owned 0700 folder",
       [this](const fs::path& p) {
         // On the second run the folder is already there; create_directory then returns false
         // without an error, and just the link is new.
         fs::create_directory(root_ / "real");
         fs::permissions(root_ / "real", perms::owner_all);
         fs::create_directory_symlink(root_ / "real", p);
       },
       false, 0, false},
      {"a file", [this](const fs::path& p) { Write(p, "not a folder"); }, false, 0, false},
  };
  // Must be a reference: the case's number is worked out below from its address within the vector,
  // which a copy would not have.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = root_ / (std::string("case-") + std::to_string(&c - cases.data())) /
                          (c.name == std::string("missing, with missing parents") ? "a/b" : "f");
    fs::create_directories(path.parent_path());
    c.make(path);
    EXPECT_EQ(fw::SafeFiles::MakePrivateFolder(path.string()), c.usable);
    // Asked after MakePrivateFolder, which may first have to create the folder or close it to
    // readers; a 0755 folder is 0700 by now.
    EXPECT_EQ(fw::SafeFiles::IsPrivateFolder(path.string()), c.usable);
    struct stat st {};
    if (c.modeAfter != 0) {
      // lstat looks at the entry itself and would not follow a link. For refused folders the
      // expected mode is the one they started with, such as 0770.
      ASSERT_EQ(::lstat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, c.modeAfter);
    }
    // The crash handler takes no folder that is refused, and writes nothing
    // into it.
    const bool installed = fw::CrashSignals::Install(path.string(), "Veltane_test.crash", "Version: 1\n");
    // Called whether or not the installation succeeded, so no handler carries over into the next
    // case.
    fw::CrashSignals::Uninstall();
    EXPECT_EQ(installed, c.usable);
    // is_directory follows links, so in the link case this looks inside the real folder behind it.
    if (!c.usable && fs::is_directory(path)) {
      EXPECT_FALSE(fs::exists(path / "Veltane_test.crash"));
    }

    // The same start is built again at a fresh path, because the first round may have changed the
    // modes. For "case-0/f" this gives "case-0-closed/f".
    const fs::path closing = path.parent_path().parent_path() / (path.parent_path().filename().string() + "-closed") /
                             path.lexically_relative(path.parent_path());
    fs::create_directories(closing.parent_path());
    c.make(closing);
    // Close may take write access away from others, but it does not turn a link or a file into a
    // usable folder: those two cases stay refused.
    EXPECT_EQ(fw::SafeFiles::MakePrivateFolder(closing.string(), fw::SafeFiles::OthersMayWrite::Close),
              c.usableWhenClosed);
    if (c.usableWhenClosed) {
      ASSERT_EQ(::lstat(closing.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
}

// A folder owned by another account is refused, whatever its mode (the
// test makes one as root; elsewhere it cannot).
TEST_F(SafeFilesTest, AFolderOwnedBySomeoneElseIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another account";
  const fs::path path = root_ / "theirs";
  fs::create_directory(path);
  // The mode alone would be acceptable, so the owner is the one reason left for refusing.
  fs::permissions(path, fs::perms::owner_all);
  // chown takes plain numbers, so no account with this id needs to exist.
  ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
  EXPECT_FALSE(fw::SafeFiles::IsPrivateFolder(path.string()));
  EXPECT_FALSE(fw::SafeFiles::MakePrivateFolder(path.string()));
  EXPECT_FALSE(fw::CrashSignals::Install(path.string(), "Veltane_test.crash", "Version: 1\n"));
  fw::CrashSignals::Uninstall();
  // Root could write here regardless of owner and mode, so a missing file shows that the folder
  // was refused and not that writing failed.
  EXPECT_FALSE(fs::exists(path / "Veltane_test.crash"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Root could also have taken the folder over; owner and mode must be as they were set above.
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The download's claim and the package's map let go of what they hold when
// they go, and move without a second owner.
TEST_F(SafeFilesTest, LocksAndMapsLetGoWhenTheyGo) {
  using fw::SafeFiles::FileLock;
  Write(root_ / "pkg", "package bytes");
  const FolderItem pkg((root_ / "pkg").string());
  {
    FileLock shared = FileLock::Take(pkg, FileLock::Kind::Shared);
    ASSERT_TRUE(shared.Held());
    // Both locks are taken by one process, so they must conflict even there; POSIX record locks,
    // which belong to the process, would not. The failed attempt must not loosen the shared lock
    // either.
    EXPECT_FALSE(FileLock::Take(pkg, FileLock::Kind::Exclusive).Held());
    FileLock moved = std::move(shared);
    // Reading the moved-from lock is intended: it must report that it holds nothing, so that its
    // destruction leaves the lock to the new owner.
    EXPECT_FALSE(shared.Held());
    EXPECT_TRUE(moved.Held());
    EXPECT_FALSE(FileLock::Take(pkg, FileLock::Kind::Exclusive).Held());
  }
  // Succeeds because the scope above has ended and released the shared lock.
  EXPECT_TRUE(FileLock::Take(pkg, FileLock::Kind::Exclusive).Held());

  using fw::SafeFiles::ReadOnlyMap;
  // 13 is the exact length of "package bytes". The caller announces the length, and a file of
  // another length, as with 12 below, is not mapped.
  ReadOnlyMap map = ReadOnlyMap::Open(pkg, 13);
  ASSERT_TRUE(map.Mapped());
  EXPECT_EQ(map.Bytes(), "package bytes");
  ReadOnlyMap other = std::move(map);
  // After the move the bytes belong to one object, so they are unmapped once.
  EXPECT_FALSE(map.Mapped());
  EXPECT_EQ(other.Bytes(), "package bytes");
  EXPECT_FALSE(ReadOnlyMap::Open(pkg, 12).Mapped()) << "another length than announced";
  EXPECT_FALSE(ReadOnlyMap::Open(FolderItem(root_.string()), 0).Mapped()) << "a folder";
  Write(root_ / "empty", "");
  // mmap refuses a length of zero, so an empty file needs its own way to count as mapped with no
  // bytes; a failed mapping must stay distinguishable from it.
  const ReadOnlyMap empty = ReadOnlyMap::Open(FolderItem((root_ / "empty").string()), 0);
  EXPECT_TRUE(empty.Mapped());
  EXPECT_TRUE(empty.Bytes().empty());
}

}  // namespace
