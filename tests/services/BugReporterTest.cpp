// Crash handling: the crash text's layout, the once-only crash road and its
// reserve, the class and throw-site stack of an error of any kind, the
// system profile with facts missing and without identifying facts, the
// profile worker's handshake, the start-up check of earlier reports (age,
// version, encodings, removal on closing), and a fatal signal's report.

#include "services/BugReporter.h"
#include "services/ThreadSystemReport.h"

#include "core/ServiceHooks.h"
#include "framework/system/Application.h"
#include "framework/system/CrashSignals.h"
#include "framework/files/FolderItem.h"
#include "framework/files/RegularFile.h"
#include "framework/base/System.h"
#include "framework/system/SystemInformation.h"
#include "framework/base/Text.h"
#include "framework/system/Thread.h"
#include "tests/common/ScopedEnv.h"
#include "windows/SystemProfileWorker.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return i;
  return std::string::npos;
}

class BugReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::System::SetDebugLogSink([this](std::string_view line) { log.emplace_back(line); });
    BugReporter::AppCrashed = false;
    BugReporter::xBugReporterBuffer = nullptr;
  }
  void TearDown() override {
    fw::System::SetDebugLogSink(nullptr);
    BugReporter::AppCrashed = false;
    BugReporter::xBugReporterBuffer = nullptr;
    BugReporter::ShowCrashWindow = nullptr;
    BugReporter::OfferReport = nullptr;
    fw::DateTime::SetWallClock(nullptr);
    BugReporter::ApplicationInfoProvider = nullptr;
    SystemProfileWorker::Make = nullptr;
    SystemProfileWorker::GetSystemProfile = nullptr;
    ServiceHooks::Reset();
  }
  std::vector<std::string> log;
};

// ---- The crash text -----------------------------------------------------------

TEST_F(BugReporterTest, CrashTextLayout) {
  const fw::NilObjectException nil("boom", 7);
  const fw::IOException quiet("", -36);
  const std::vector<std::string> native = {"frame one", "frame two"};
  struct Case {
    const char* what;
    const fw::RuntimeException* exception;
    std::string extra;
    std::vector<std::string> head;        // from the first line on
    std::vector<std::string> logged;      // the lines logged one by one
  };
  const std::vector<Case> cases = {
      {"given exception", &nil, "",
       {"------> RS Stack: Begin <------", "Exception Type: NilObjectException", "Message: boom", "Error Number: 7", ""},
       {"Exception Type: NilObjectException", "Message: boom", "Error Number: 7", "", ""}},
      {"empty message, negative number", &quiet, "",
       {"------> RS Stack: Begin <------", "Exception Type: IOException", "Message: ", "Error Number: -36", ""},
       {"Exception Type: IOException", "Message: ", "Error Number: -36", "", ""}},
      {"no exception", nullptr, "",
       {"------> RS Stack: Begin <------", "Exception Type: RuntimeException", ""},
       {"Exception Type: RuntimeException", "", ""}},
      {"extra details", &nil, "first\nsecond",
       {"------> RS Stack: Begin <------", "Exception Type: NilObjectException"},
       {"Exception Type: NilObjectException", "Message: boom", "Error Number: 7", "", "", "",
        "------> Extra Details <------", "first\nsecond"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    const auto lines = BugReporter::CrashTextLines("RuntimeException", c.exception, nullptr, c.extra, native);
    ASSERT_GE(lines.size(), c.head.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.head.size()), c.head);
    EXPECT_EQ(log, c.logged);
    // The runtime stack stands between the empty line and its end marker,
    // then one empty line, then the native section.
    const size_t end = IndexOf(lines, "------> RS Stack: End <------");
    ASSERT_NE(end, std::string::npos);
    EXPECT_GT(end, c.head.size()) << "the stack where the error was made is in the text";
    EXPECT_EQ(lines[end + 1], "");
    EXPECT_EQ(lines[end + 2], "------> Mac Stack: Begin <------");
    EXPECT_EQ(lines[end + 3], "frame one");
    EXPECT_EQ(lines[end + 4], "frame two");
    EXPECT_EQ(lines[end + 5], "------> Mac Stack: End <------");
    if (c.extra.empty()) {
      EXPECT_EQ(lines.size(), end + 6);
    } else {
      ASSERT_EQ(lines.size(), end + 9);
      EXPECT_EQ(lines[end + 6], "");
      EXPECT_EQ(lines[end + 8], c.extra) << "the extra text is one element, line breaks and all";
    }
  }
  EXPECT_EQ(BugReporter::JoinLines({"a", "", "b"}), "a\n\nb");
  EXPECT_EQ(BugReporter::JoinLines({}), "");
}

TEST_F(BugReporterTest, ACrashFileIsAppendedLineByLineAndRemoved) {
  const fs::path path = fs::path(std::getenv("HOME")) / "Crash.log";
  std::ofstream(path) << "one\r\ntwo\n";
  const auto file = fw::New<fw::FolderItem>(path.string());
  const auto lines = BugReporter::CrashTextLines("RuntimeException", nullptr, file, "", {});
  const size_t at = IndexOf(lines, "Crash Peport: Crash.log");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(lines[at - 1], "------> Mac Stack: End <------");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + at + 1, lines.end()), (std::vector<std::string>{"one", "two", ""}));
  EXPECT_FALSE(fs::exists(path));
}

// What the crash window shows and a report sends names no account: paths
// in the home folder begin with "~", and a frame names its module by the
// file name alone. Other text stays as it was.
TEST_F(BugReporterTest, TheCrashTextNamesNoAccountNorWhereTheProgramLies) {
  const std::string home = fs::path(std::getenv("HOME")).string();
  ASSERT_FALSE(home.empty());
  ASSERT_EQ(home.front(), '/');
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"Message: Cannot open " + home + "/docs/a b.txt", "Message: Cannot open ~/docs/a b.txt"},
      {"Message: in \"" + home + "\" and (" + home + "/x)", "Message: in \"~\" and (~/x)"},
      {home + "/src/build/app/veltane: fw::Window::Show()", "veltane: fw::Window::Show()"},
      {"/lib/x86_64-linux-gnu/libc.so.6(+0x29d90) [0x7f00]", "libc.so.6(+0x29d90) [0x7f00]"},
      {home + "/b/veltane(_ZN2fw4ShowEv+0x12)[0x55d0]", "veltane(_ZN2fw4ShowEv+0x12)[0x55d0]"},
      {"/usr/lib/libQt6Core.so.6: QObject::event()", "libQt6Core.so.6: QObject::event()"},
      {"Message: " + home + "2/file and /x" + home + "/y", "Message: " + home + "2/file and /x~/y"},
      {"media/stick/v/veltane(_ZN2fw4ShowEv+0x12) [0x55d0]", "veltane(_ZN2fw4ShowEv+0x12) [0x55d0]"},
      {"./veltane(main+0x10) [0x1]", "veltane(main+0x10) [0x1]"},
      {"  ../lib/libx.so: f()", "  libx.so: f()"},
      {"I/O error at x (y)", "I/O error at x (y)"},
      {"https://127.0.0.1/a(b)", "https://127.0.0.1/a(b)"},
      {"file://" + home + "/x.html", "file://~/x.html"},
      {"frame one", "frame one"},
      {"", ""},
      {"a\n" + home + "/lib/x.so(+0x1)\n", "a\nx.so(+0x1)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(BugReporter::PrivateCrashText(c.text), c.shown) << c.text;

  // The whole road: the error's message, its stack and the native stack.
  const fw::IOException error("Cannot open " + home + "/saves/game.dat", 2);
  const std::vector<std::string> native = {home + "/build/app/veltane(main+0x10) [0x1]"};
  const std::string text = BugReporter::JoinLines(BugReporter::CrashTextLines("", &error, nullptr, "", native));
  EXPECT_EQ(text.find(home), std::string::npos) << text;
  EXPECT_NE(text.find("Message: Cannot open ~/saves/game.dat"), std::string::npos) << text;
  EXPECT_NE(text.find("\nveltane(main+0x10) [0x1]\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\n/"), std::string::npos) << "no frame names its module by its full path:\n" << text;
}

// A line that begins with a path ending in the account's name is no frame
// to shorten before the name is gone.
TEST_F(BugReporterTest, TheAccountNameGoesBeforeALineIsShortened) {
  const veltanetest::ScopedEnv user("USER", "ann");
  const std::pair<std::string, std::string> cases[] = {
      {"/media/ann", "USER"},
      {"/run/media/ann\n/mnt/ann: f()", "USER\nUSER: f()"},
      {"/media/ann/USB/v/veltane(+0x1) [0x2]", "veltane(+0x1) [0x2]"},
      {"Message: /media/ann/x", "Message: /media/USER/x"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(BugReporter::PrivateCrashText(text), shown) << text;
}

TEST_F(BugReporterTest, HandleCrashRunsOnceGivesTheReserveBackAndShowsTheLoggedText) {
  BugReporter::Initialize();
  ASSERT_TRUE(BugReporter::xBugReporterBuffer);
  const auto first = BugReporter::xBugReporterBuffer;
  BugReporter::Initialize();
  EXPECT_EQ(BugReporter::xBugReporterBuffer, first) << "a second Initialize keeps the block";
  EXPECT_EQ(first->Size(), BugReporter::kReserveSize);

  std::vector<std::string> shown;
  bool reserveHeldWhenShown = true;
  BugReporter::ShowCrashWindow = [&](const std::string& text) {
    shown.push_back(text);
    reserveHeldWhenShown = static_cast<bool>(BugReporter::xBugReporterBuffer);
  };
  const fw::OutOfBoundsException error("index 9", 3);
  BugReporter::HandleCrash("RuntimeException", &error, nullptr, "");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(reserveHeldWhenShown);
  EXPECT_TRUE(BugReporter::AppCrashed);
  EXPECT_EQ(log.back(), shown[0]) << "the whole text is logged as one entry";
  EXPECT_EQ(Split(shown[0]).front(), "------> RS Stack: Begin <------");
  EXPECT_EQ(Split(shown[0]).back(), "------> Mac Stack: End <------");
  EXPECT_GT(Split(shown[0]).size(), 12u) << "both stacks hold frames";

  // A second crash while the first is reported: nothing at all.
  log.clear();
  BugReporter::HandleCrash("RuntimeException", &error, nullptr, "");
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(BugReporter::xBugReporterBuffer);
  EXPECT_THROW((void)BugReporter::GetObjectClassNameMBS(nullptr), fw::NilObjectException);
}

}  // namespace

// Named outside the anonymous namespace, so that the stack can name it.
[[gnu::noinline]] void BugReporterTestThrowFromTheLibrary() {
  std::vector<int> empty;
  (void)empty.at(3);
}

namespace {

// Whatever a handler throws reaches the unhandled-exception road with its own
// class and the stack where it was thrown, not where it was caught.
TEST_F(BugReporterTest, AnErrorOfAnyKindKeepsItsClassAndTheStackOfItsThrow) {
  auto* application = fw::Application::Current();
  ASSERT_NE(application, nullptr);
  std::string className, stack;
  application->UnhandledException = [&](const fw::RuntimeException& e) {
    className = e.ClassName();
    stack = e.Stack();
    return true;
  };
  fw::Dispatch([] { BugReporterTestThrowFromTheLibrary(); });
  application->UnhandledException.Clear();
  EXPECT_EQ(className, "std::out_of_range");
  EXPECT_NE(stack.find("BugReporterTestThrowFromTheLibrary"), std::string::npos) << stack;

  // A second error while the first is being handled is logged and let go:
  // the application is not asked again, and the program goes on.
  int asked = 0;
  application->UnhandledException = [&](const fw::RuntimeException&) {
    ++asked;
    fw::Dispatch([] { throw std::runtime_error("second"); });
    return true;
  };
  fw::Dispatch([] { throw fw::IOException("first"); });
  application->UnhandledException.Clear();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(application->Quitting());
}

// ---- The system profile ------------------------------------------------------

BugReporter::ProfileFacts FullFacts() {
  BugReporter::ProfileFacts f;
  f.Now = fw::DateTime(2021, 3, 2, 14, 5, 9, 0, fw::TimeZone(3600));
  f.Application = BugReporter::CurrentApplicationInfoDefaults();
  f.Application.LongVersion = "1.3.1, (c) 2020";
  f.Application.BuildDate = fw::DateTime(1584662206.0, fw::TimeZone(0));
  f.AvailableHDD = 2e9;
  f.AvailableRAM = 1.5e6;
  f.MemoryUsed = 1000;
  f.ObjectCount = 42;
  f.UserLibrary = "~/.local/share";
  f.OSName = "Debian GNU/Linux";
  f.OSVersion = "Debian GNU/Linux 12.0.0";
  f.Model = "Standard PC";
  f.Compiler = "GCC 12.2.0";
  f.HasExecutable = true;
  f.ExecutableName = "veltane";
  f.ExecutablePath = "/usr/bin/veltane";
  f.ExecutableSize = 12345678;
  f.ExecutableModified = fw::DateTime(2021, 3, 2, 13, 5, 9, 0, fw::TimeZone(0));
  f.CPUBrand = "Some CPU";
  f.ProcessorCount = 8;
  f.PhysicalRAM = 17179869184.0;
  f.ResidentSize = 0;
  f.VirtualSize = 1;
  f.MaxResidentSize = 999;
  f.PageIns = 12;
  f.PageSize = 4096;
  f.FreePages = 100000;
  f.InactivePages = 50000;
  f.ActivePages = 1;
  f.WiredPages = 2;
  f.SubnetMasks = {"255.255.255.0", "255.255.0.0"};
  f.KernelRelease = "6.1.0";
  f.Architecture = "x86_64";
  return f;
}

// The facts read here are this machine's and this build's: the system's
// name and version as the version check sends them, the firmware's model
// where it can be read, the compiler that built the program.
TEST_F(BugReporterTest, TheFactsReadAreTrueOnThisMachine) {
  const BugReporter::ProfileFacts f = BugReporter::ReadProfileFacts();
  EXPECT_EQ(f.OSName, fw::SystemInformation::OSName());
  EXPECT_EQ(f.OSVersion, fw::SystemInformation::OSVersionString());
  std::ifstream dmi("/sys/class/dmi/id/product_name");
  std::string model;
  if (dmi) std::getline(dmi, model);
  EXPECT_EQ(f.Model, fw::Trim(model));
  EXPECT_FALSE(f.Compiler.empty());
  const std::string text = BugReporter::ComposeSystemProfile(f, true);
  EXPECT_NE(text.find("Compiler Version: " + f.Compiler + "\n"), std::string::npos);
  EXPECT_NE(text.find("Cocoa Build: No\n"), std::string::npos);
  EXPECT_EQ(text.find("Mac "), std::string::npos) << "no identifiers of another platform";
  EXPECT_EQ(text.find("2019r3"), std::string::npos);
}

// The profile's paths name no account either: the program's folder outside
// the home folder by its last segment, a data folder on removable media
// with the account's name left out.
TEST_F(BugReporterTest, TheProfilesPathsNameNoAccount) {
  const char* userBefore = std::getenv("USER");
  const char* dataBefore = std::getenv("XDG_DATA_HOME");
  const std::string keptUser = userBefore ? userBefore : "", keptData = dataBefore ? dataBefore : "";
  ::setenv("USER", "ann", 1);
  ::setenv("XDG_DATA_HOME", "/run/media/ann/disk/share", 1);
  const BugReporter::ProfileFacts f = BugReporter::ReadProfileFacts();
  const fw::Ref<fw::FolderItem> exe = fw::Application::ExecutableFile();
  ASSERT_TRUE(exe);
  const std::string exePath = exe->NativePath();
  ASSERT_NE(exePath.rfind(std::getenv("HOME"), 0), 0u) << "the test program lies outside the test's home folder";
  EXPECT_EQ(f.ExecutablePath, ".../" + exe->Parent()->Name() + "/" + exe->Name());
  EXPECT_EQ(f.UserLibrary, "/run/media/USER/disk/share");
  const std::string text = BugReporter::ComposeSystemProfile(f, true);
  EXPECT_NE(text.find("\nExecutable Path: .../" + exe->Parent()->Name() + "/" + exe->Name() + "\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find(exe->Parent()->NativePath()), std::string::npos) << text;
  EXPECT_EQ(text.find("/ann/"), std::string::npos) << text;
  userBefore ? (void)::setenv("USER", keptUser.c_str(), 1) : (void)::unsetenv("USER");
  dataBefore ? (void)::setenv("XDG_DATA_HOME", keptData.c_str(), 1) : (void)::unsetenv("XDG_DATA_HOME");
}

TEST_F(BugReporterTest, ProfileFactsWithAndWithoutMissingValues) {
  BugReporter::ProfileFacts none;
  none.Now = fw::DateTime(2021, 3, 2, 13, 5, 9, 0, fw::TimeZone(0));
  none.Application = BugReporter::CurrentApplicationInfoDefaults();
  struct Case {
    const char* what;
    BugReporter::ProfileFacts facts;
    std::vector<std::string> expected;  // each must stand as a whole line
  };
  const std::vector<Case> cases = {
      {"every fact read", FullFacts(),
       {"Current date: 2021-03-02T14:05:09+01:00", "Version: 1.3.1.0", "Retail Build: Yes", "SetApp Build: No",
        "Cocoa Build: No", "Available HDD: 2 GB", "Available RAM: 1.5 MB", "Runtime.MemoryUsed: 1 KB",
        "Runtime.ObjectCount: 42", "Compiler Version: GCC 12.2.0", "Model: Standard PC", "Build Date: 2020-03-19T23:56:46Z",
        "Executable Size: 12,345,678 bytes", "Executable Modification Date: 2021-03-02T13:05:09Z",
        "Executable Creation Date: ", "Processor Count: 8", "RAM: 17.2 GB", "Application Resident Size: 0 bytes",
        "Application Virtual Size: 1 byte", "Application Page Ins: 12", "Computer Free Memory: 409.6 MB",
        "Computer Total Free Memory: 614.4 MB", "Network Interface count: 2", "0> IPAddress: ",
        "0> MACAddress: ", "0> SubnetMask: 255.255.255.0", "1> SubnetMask: 255.255.0.0"}},
      {"nothing could be read", none,
       {"Current date: 2021-03-02T13:05:09Z", "Available HDD: ", "Available RAM: ", "Runtime.ObjectCount: ",
        "User Library: ", "Build Date: ", "Model: ", "Compiler Version: ", "CPU Brand: ", "Processor Count: ", "RAM: ",
        "Application Page Ins: ", "Computer Free Memory: ", "Computer Total Used Memory: ",
        "Network Interface count: 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = BugReporter::ComposeSystemProfile(c.facts, false);
    const auto lines = Split(text);
    for (const std::string& line : c.expected) EXPECT_NE(IndexOf(lines, line), std::string::npos) << line;
    EXPECT_EQ(lines.front(), "==> Basic Information <==");
    EXPECT_NE(text.back(), '\n');
    // Identifying facts stand as bare labels, whatever was read.
    for (const char* bare : {"Computer name: ", "Short Username: ", "User Name: ", "Command Line: ",
                             "MAC Address: ", "Machine ID: "})
      EXPECT_NE(IndexOf(lines, bare), std::string::npos) << bare;
    // One empty line between sections and none inside one.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      if (lines[i].empty()) {
        EXPECT_EQ(lines[i + 1].rfind("==> ", 0), 0u) << "after line " << i;
      }
    }
    const size_t network = IndexOf(lines, "==> Network Information <==");
    EXPECT_EQ(lines.size(), network + 2 + 3 * c.facts.SubnetMasks.size()) << "ends with the network section";
  }
  // No executable: its header alone.
  BugReporter::ProfileFacts noExe = FullFacts();
  noExe.HasExecutable = false;
  const auto lines = Split(BugReporter::ComposeSystemProfile(noExe, true));
  const size_t exe = IndexOf(lines, "==> Executable Information <==");
  EXPECT_EQ(lines[exe + 1], "");
  EXPECT_EQ(lines[exe + 2], "==> Hardware Information <==");
  const size_t details = IndexOf(lines, "==> Detailed Information <==");
  ASSERT_NE(details, std::string::npos);
  EXPECT_EQ(lines[details - 1], "");
  EXPECT_EQ(lines.back(), "Desktop: ");
}

TEST_F(BugReporterTest, TheRealProfileNamesNeitherTheUserNorTheMachine) {
  const std::string text = BugReporter::GetSystemProfile(true, true);
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof(host) - 1), 0);
  const std::string home = std::getenv("HOME");
  for (const std::string& secret : {std::string(host), home}) {
    if (secret.size() > 3) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
  }
  if (const char* user = std::getenv("USER"); user && std::string(user).size() > 3) {
    EXPECT_EQ(text.find(std::string("/") + user), std::string::npos);
  }
  const auto lines = Split(text);
  // The data folder lies in the home folder here: written from "~/".
  bool library = false;
  for (const auto& line : lines) library |= line.rfind("User Library: ~/", 0) == 0;
  EXPECT_TRUE(library) << text;
  EXPECT_NE(IndexOf(lines, "Computer name: "), std::string::npos);
  // Facts the machine has are read: the processor count and the memory.
  for (const char* label : {"Processor Count: ", "RAM: ", "Application Resident Size: "}) {
    bool found = false;
    for (const auto& line : lines) found |= line.rfind(label, 0) == 0 && line.size() > std::string(label).size();
    EXPECT_TRUE(found) << label;
  }
  if (auto machineId = std::ifstream("/etc/machine-id"); machineId) {
    std::string id;
    machineId >> id;
    if (!id.empty()) {
      EXPECT_EQ(text.find(id), std::string::npos);
    }
  }
}

// ---- The profile worker ---------------------------------------------------------

TEST_F(BugReporterTest, TheWorkerRunsFromItsStartPausesOnceAndGathersOnlyWhenAsked) {
  BugReporter::Register();
  for (bool obtain : {false, true}) {
    SCOPED_TRACE(obtain ? "profile asked for" : "no profile");
    fw::Ref<SystemProfileWorker> worker = SystemProfileWorker::Make();
    ASSERT_TRUE(worker.As<ThreadSystemReport>());
    worker->ObtainProfile = obtain;
    worker->Start();
    EXPECT_EQ(worker->ThreadState(), fw::Thread::ThreadStates::Running) << "seen running from its start";
    ASSERT_TRUE(fw::Application::RunUntil(
        [&] { return worker->ThreadState() == fw::Thread::ThreadStates::Paused; }, 10000));
    EXPECT_EQ(worker->PauseReason, -1);
    EXPECT_FALSE(worker->PauseReasonFinished);
    EXPECT_TRUE(worker->SystemProfileResult.empty()) << "nothing gathered before the form resumed it";
    worker->PauseReasonFinished = true;
    worker->Resume();
    ASSERT_TRUE(fw::Application::RunUntil(
        [&] { return worker->ThreadState() == fw::Thread::ThreadStates::NotRunning; }, 20000));
    EXPECT_TRUE(worker->Finished);
    if (obtain) {
      EXPECT_EQ(worker->SystemProfileResult.rfind("==> Basic Information <==", 0), 0u);
      EXPECT_NE(worker->SystemProfileResult.find("==> Detailed Information <=="), std::string::npos);
    } else {
      EXPECT_TRUE(worker->SystemProfileResult.empty());
    }
  }
  // A worker that is never resumed never gathers; dropping it stops it.
  fw::Ref<SystemProfileWorker> idle = SystemProfileWorker::Make();
  idle->ObtainProfile = true;
  idle->Start();
  ASSERT_TRUE(fw::Application::RunUntil([&] { return idle->ThreadState() == fw::Thread::ThreadStates::Paused; }, 10000));
  fw::Application::RunUntil([] { return false; }, 100);
  EXPECT_FALSE(idle->Finished);
  EXPECT_TRUE(idle->SystemProfileResult.empty());
  idle = nullptr;
}

// ---- Reports of earlier runs ------------------------------------------------

class CrashLogCheckTest : public BugReporterTest {
 protected:
  void SetUp() override {
    BugReporterTest::SetUp();
    folder = fs::path(std::getenv("XDG_STATE_HOME")) / "veltane" / "DiagnosticReports";
    fs::remove_all(folder);
    now = fw::DateTime::Now();
    fw::DateTime::SetWallClock([this] { return now; });
    BugReporter::OfferReport = [this](const std::string& text, std::function<void()> remove) {
      offered.push_back(text);
      removers.push_back(std::move(remove));
    };
  }
  // A report written that many days ago.
  fs::path Write(const std::string& name, const std::string& bytes, double daysAgo) {
    fs::create_directories(folder);
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(static_cast<int64_t>(daysAgo * 86400));
    fs::last_write_time(path, when);
    return path;
  }
  // A death test runs the test's body again in a new process: both use the
  // parent's reports folder.
  void ShareTheReportsFolderWithTheDeathTest() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* given = std::getenv("BUGREPORTER_TEST_STATE")) {
      ::setenv("XDG_STATE_HOME", given, 1);
      folder = fs::path(given) / "veltane" / "DiagnosticReports";
    } else {
      ::setenv("BUGREPORTER_TEST_STATE", std::getenv("XDG_STATE_HOME"), 1);
    }
  }
  fs::path folder;
  fw::DateTime now;
  std::vector<std::string> offered;
  std::vector<std::function<void()>> removers;
};

TEST_F(CrashLogCheckTest, VersionAndContentRules) {
  const std::string utf16 = std::string("\xFF\xFE", 2) + [] {
    std::string out;
    for (char c : std::string("Version: 1.3.1\nSignal: SIGSEGV\n")) out += c, out += '\0';
    return out;
  }();
  struct Case {
    const char* what;
    std::string bytes;
    bool offered;
  };
  const std::vector<Case> cases = {
      {"the running version", "Version: 1.3.1\nSignal: SIGSEGV\n", true},
      {"blanks and a build number", "Process: Veltane\nVersion:    1.3.1 (1042)\nmore", true},
      {"another letter case", "Version: 1.3.1\n", true},
      {"a second Version: further on", "Version: 1.3.1\nVersion: 9.9\n", true},
      {"UTF-16 with its mark", utf16, true},
      {"another version", "Version: 1.2.0\n", false},
      {"a version that only begins with ours", "Version: 1.3.10\n", false},
      {"a letter behind it", "Version: 1.3.1b\n", false},
      {"no Version: at all", "Signal: SIGSEGV\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    offered.clear();
    removers.clear();
    const fs::path path = Write("Veltane_2021.crash", c.bytes, 1);
    BugReporter::CrashLogCheck();
    ASSERT_EQ(offered.size(), c.offered ? 1u : 0u);
    if (c.offered) {
      EXPECT_TRUE(fs::exists(path)) << "the report stays until its window closes";
      EXPECT_NE(offered[0].find("Version: "), std::string::npos) << "the whole text, made UTF-8";
      removers[0]();
    }
    EXPECT_FALSE(fs::exists(path));
  }
  EXPECT_EQ(*BugReporter::ReportVersion("x\nVersion: \t 1.3.1 (7)\nVersion: 2"), "1.3.1");
  EXPECT_FALSE(BugReporter::ReportVersion("version 1.3.1"));
}

TEST_F(CrashLogCheckTest, AgeAndNameRules) {
  // Only the newest of this program's reports counts; the rest go unread.
  const fs::path old40 = Write("Veltane_a.crash", "Version: 1.3.1\nold", 40);
  const fs::path old20 = Write("veltane_b.log", "Version: 1.3.1\nolder", 20);
  const fs::path newest = Write("VELTANE_c", "Version: 1.3.1\nnewest", 1);
  const fs::path other = Write("Othergame_d.crash", "Version: 1.3.1\n", 0.5);
  const fs::path shortName = Write("Velt", "Version: 1.3.1\n", 0.2);
  fs::create_directories(folder / "Veltane_folder");
  BugReporter::CrashLogCheck();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], "Version: 1.3.1\nnewest");
  EXPECT_FALSE(fs::exists(old40));
  EXPECT_FALSE(fs::exists(old20));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(shortName));
  EXPECT_TRUE(fs::exists(folder / "Veltane_folder"));
  removers[0]();
  EXPECT_FALSE(fs::exists(newest));

  // The newest older than 14 days: removed, nothing offered.
  offered.clear();
  const fs::path stale = Write("Veltane_e.crash", "Version: 1.3.1\n", 15);
  BugReporter::CrashLogCheck();
  EXPECT_TRUE(offered.empty());
  EXPECT_FALSE(fs::exists(stale));

  // No folder at all, or a file in its place: nothing happens.
  fs::remove_all(folder);
  BugReporter::CrashLogCheck();
  fs::create_directories(folder.parent_path());
  std::ofstream(folder) << "not a folder";
  BugReporter::CrashLogCheck();
  EXPECT_TRUE(offered.empty());
  fs::remove(folder);
}

// What lies in the reports folder under a report's name is read only when
// it is a regular file, never through a link, never blocking, and at most
// 1 MiB of it: a FIFO once held start-up before any window, and a gigabyte
// was read whole. What is no report goes unread and is removed; the link's
// target stays. The text offered names no account; the file keeps it all.
TEST_F(CrashLogCheckTest, OnlyARegularFileIsReadAndOnlyItsFirstMegabyte) {
  const std::string home = fs::path(std::getenv("HOME")).string();
  const fs::path outside = fs::path(home) / "elsewhere.crash";
  struct Case {
    const char* what;
    std::function<fs::path()> make;
    bool offered;
    std::string starts;  // the offered text's beginning
    bool endsCut;        // the offered text ends with the cut's note
  };
  const Case cases[] = {
      {"a FIFO nobody writes",
       [&] {
         fs::create_directories(folder);
         const fs::path path = folder / "Veltane_fifo.crash";
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
       },
       false, "", false},
      {"a link to a report elsewhere",
       [&] {
         std::ofstream(outside) << "Version: 1.3.1\nfrom elsewhere";
         fs::create_directories(folder);
         const fs::path path = folder / "Veltane_link.crash";
         fs::create_symlink(outside, path);
         return path;
       },
       false, "", false},
      {"a sparse gigabyte",
       [&] {
         const fs::path path = Write("Veltane_huge.crash", "Version: 1.3.1\nhuge\n", 1);
         fs::resize_file(path, 1ull << 30);
         return path;
       },
       true, "Version: 1.3.1\nhuge\n", true},
      {"a report with home paths",
       [&] {
         return Write("Veltane_home.crash",
                      "Version: 1.3.1\n" + home + "/build/app/veltane(main+0x1)[0x2]\nin " + home + "/x", 1);
       },
       true, "Version: 1.3.1\nveltane(main+0x1)[0x2]\nin ~/x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    offered.clear();
    removers.clear();
    const fs::path path = c.make();
    std::string onDisk;
    if (fs::is_regular_file(fs::symlink_status(path))) onDisk = fw::ReadRegularFile(path.string(), 4096, true);
    BugReporter::CrashLogCheck();
    ASSERT_EQ(offered.size(), c.offered ? 1u : 0u);
    if (!c.offered) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "what is no report is removed";
      continue;
    }
    EXPECT_LE(offered[0].size(), 1048576u + 200u);
    EXPECT_EQ(offered[0].rfind(c.starts, 0), 0u) << offered[0].substr(0, 200);
    EXPECT_EQ(offered[0].find(home), std::string::npos);
    const std::string note = "[The report was cut here: only its first 1048576 bytes are read.]";
    EXPECT_EQ(offered[0].ends_with(note), c.endsCut);
    EXPECT_EQ(fw::ReadRegularFile(path.string(), 4096, true), onDisk) << "the file on disk keeps its text";
    removers[0]();
    EXPECT_FALSE(fs::exists(path));
  }
  EXPECT_TRUE(fs::exists(outside)) << "a link's target is not the program's to remove";
  fs::remove(outside);
}

// The fault itself: the sanitizer build would end the process on the
// undefined store before it could fault, and no signal would come.
// The pointer is read at run time, so the compiler cannot drop the store as
// one it may assume never happens.
[[gnu::noinline, gnu::no_sanitize("undefined")]] void StoreThroughNull() {
  volatile int* volatile nothing = nullptr;
  *nothing = 1;
}

// A fatal signal leaves a report with the version line and the native
// stack, named so that the next start finds it, and the process still dies
// of the signal.
TEST_F(CrashLogCheckTest, AFatalSignalLeavesAReportThatTheNextStartOffers) {
  ShareTheReportsFolderWithTheDeathTest();
  EXPECT_EXIT(
      {
        if (!BugReporter::CaptureFatalSignals()) std::_Exit(3);
        StoreThroughNull();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  ::unsetenv("BUGREPORTER_TEST_STATE");
  ASSERT_TRUE(fs::is_directory(folder));
  std::vector<fs::path> reports;
  for (const auto& entry : fs::directory_iterator(folder)) reports.push_back(entry.path());
  ASSERT_EQ(reports.size(), 1u) << "only the crashed run's report, under its name";
  EXPECT_EQ(reports[0].filename().string().rfind("Veltane_", 0), 0u);
  BugReporter::CrashLogCheck();
  ASSERT_EQ(offered.size(), 1u);
  const auto lines = Split(offered[0]);
  EXPECT_EQ(lines[0], "Version: 1.3.1");
  EXPECT_NE(IndexOf(lines, "Signal: SIGSEGV at address 0x0"), std::string::npos) << offered[0];
  EXPECT_GT(lines.size(), 6u) << "the native stack follows";
  removers[0]();
  EXPECT_FALSE(fs::exists(reports[0]));

  // A run that ends well leaves nothing behind.
  ASSERT_TRUE(BugReporter::CaptureFatalSignals());
  fw::CrashSignals::Uninstall();
  EXPECT_TRUE(fs::is_empty(folder));
}

// A signal that another process sends carries the sender's id where a
// fault carries the address: the report names the sender, never an
// "address" that is a process id. The sender is a child of the dying
// process, and leaves its id beside the reports folder for the check.
TEST_F(CrashLogCheckTest, ASignalSentByAnotherProcessNamesTheSenderNotAnAddress) {
  ShareTheReportsFolderWithTheDeathTest();
  enum class How { Kill, Queue, ThreadKill, Abort };
  struct Case {
    const char* what;
    How how;
    int signal;
    const char* line;  // the signal line; empty: "sent by process <the sender>"
  };
  const Case cases[] = {
      {"kill", How::Kill, SIGSEGV, ""},
      {"sigqueue", How::Queue, SIGSEGV, ""},
      {"tgkill", How::ThreadKill, SIGBUS, ""},
      {"the process's own abort", How::Abort, SIGABRT, "Signal: SIGABRT"},
  };
  const fs::path senderFile = fs::path(std::getenv("XDG_STATE_HOME")) / "sender.pid";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(senderFile);
    EXPECT_EXIT(
        {
          if (!BugReporter::CaptureFatalSignals()) std::_Exit(3);
          if (c.how == How::Abort) std::abort();
          const pid_t target = ::getpid();
          const pid_t sender = ::fork();
          if (sender == 0) {
            const std::string pid = std::to_string(::getpid());
            const int fd = ::open(senderFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) ::_exit(5);
            ::close(fd);
            if (c.how == How::Kill) ::kill(target, c.signal);
            if (c.how == How::Queue) ::sigqueue(target, c.signal, sigval{});
            if (c.how == How::ThreadKill) ::syscall(SYS_tgkill, target, target, c.signal);
            ::_exit(0);
          }
          // The signal comes before the sender's end is seen; a sender that
          // failed ends the test instead of leaving it waiting.
          int status = 0;
          ::waitpid(sender, &status, 0);
          std::_Exit(6);
        },
        ::testing::KilledBySignal(c.signal), "");
    std::vector<fs::path> reports;
    if (fs::is_directory(folder))
      for (const auto& entry : fs::directory_iterator(folder)) reports.push_back(entry.path());
    EXPECT_EQ(reports.size(), 1u);
    offered.clear();
    removers.clear();
    BugReporter::CrashLogCheck();
    if (offered.size() != 1u) {
      ADD_FAILURE() << "no report offered";
      continue;
    }
    std::string expected = c.line;
    if (expected.empty()) {
      std::ifstream in(senderFile);
      std::string sender;
      in >> sender;
      EXPECT_FALSE(sender.empty()) << "the sender left its id";
      expected = std::string("Signal: ") + (c.signal == SIGSEGV ? "SIGSEGV" : "SIGBUS") + " sent by process " + sender;
    }
    EXPECT_NE(IndexOf(Split(offered[0]), expected), std::string::npos) << offered[0].substr(0, 300);
    EXPECT_EQ(offered[0].find("at address"), std::string::npos) << offered[0].substr(0, 300);
    removers[0]();
  }
  ::unsetenv("BUGREPORTER_TEST_STATE");
  fs::remove(senderFile);
}

// A reports folder that others may write to is not used: no report goes
// there and none is offered from it, and the log says why once a run.
TEST_F(CrashLogCheckTest, AReportsFolderOthersMayWriteToIsNotUsed) {
  const fs::path planted = Write("Veltane_2024-01-01T00-00-00Z_1.crash", "Version: 1.3.1\nSignal: SIGSEGV\n", 1);
  fs::permissions(folder, fs::perms::all);
  EXPECT_FALSE(BugReporter::CaptureFatalSignals());
  EXPECT_FALSE(BugReporter::CaptureFatalSignals());
  EXPECT_EQ(fw::CrashSignals::ReportPath(), "");
  size_t told = 0;
  for (const std::string& line : log) told += line.find("is not this user's alone") != std::string::npos;
  EXPECT_EQ(told, 1u);
  BugReporter::CrashLogCheck();
  EXPECT_TRUE(offered.empty());
  EXPECT_TRUE(fs::exists(planted));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0777u) << "a refused folder is left as it is";
}

// Deep enough to overflow any thread's stack; not a loop the compiler may
// make of it.
[[gnu::noinline]] int Overflow(int depth) {
  volatile char room[1024];
  room[0] = static_cast<char>(depth);
  // Never true before the stack is gone; it keeps the compiler from calling
  // the recursion endless.
  if (room[0] == 0 && depth > 1'000'000'000) return 0;
  return Overflow(depth + 1) + room[0];
}

// The reports folder is the user's alone, also when an earlier run made it
// open to others. A stack that overflows on a worker thread the program
// started leaves a report as one on the main thread does: the worker has a
// signal stack of its own to write it from.
TEST_F(CrashLogCheckTest, AWorkerThreadsStackOverflowLeavesAReportInAPrivateFolder) {
  ShareTheReportsFolderWithTheDeathTest();
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EXIT(
      {
        if (!BugReporter::CaptureFatalSignals()) std::_Exit(3);
        std::thread worker = fw::CrashSignals::StartThread([] { (void)Overflow(0); });
        worker.join();
        std::_Exit(4);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  ::unsetenv("BUGREPORTER_TEST_STATE");
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  std::vector<fs::path> reports;
  for (const auto& entry : fs::directory_iterator(folder)) reports.push_back(entry.path());
  ASSERT_EQ(reports.size(), 1u) << "the worker's overflow left a report";
  BugReporter::CrashLogCheck();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_NE(offered[0].find("Signal: SIGSEGV"), std::string::npos) << offered[0];
  removers[0]();
}

}  // namespace
