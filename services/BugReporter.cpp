#include "services/BugReporter.h"

#include "services/ThreadSystemReport.h"

#include "core/CoreWhiteLabel.h"
#include "core/ExtensionDate.h"
#include "core/FolderItemExtension.h"
#include "core/GlobalMethods.h"
#include "core/ServiceHooks.h"
#include "core/UniversalExtension.h"
#include "windows/SystemProfileWorker.h"
#include "windows/ccBugReporter.h"
#include "windows/wndBugReporter.h"
#include "windows/wndBugReporterFloating.h"
#include "windows/wndBugReporterInteractive.h"

#include "framework/system/Application.h"
#include "framework/system/CrashSignals.h"
#include "framework/files/RegularFile.h"
#include "framework/files/SafeFiles.h"
#include "framework/files/StandardFolders.h"
#include "framework/base/System.h"
#include "framework/system/SystemInformation.h"
#include "framework/base/Text.h"
#include "framework/system/Timer.h"
#include "framework/base/TextEncoding.h"
#include "framework/files/Volume.h"
#include "framework/controls/Window.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace BugReporter {

namespace {

constexpr char kEndOfLine[] = "\n";
constexpr int kReportAgeDays = 14;

// Shows the offered report once start-up is over.
std::unique_ptr<fw::Timer> gOfferTimer;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(kEndOfLine, start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// One frame per element; the trailing line end of the stack text makes no
// frame of its own.
std::vector<std::string> StackLines(const std::string& stack) {
  if (stack.empty()) return {};
  std::vector<std::string> lines = SplitLines(stack);
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string Size(const std::optional<double>& bytes) {
  return bytes ? FolderItemExtension::FormatFileSize(*bytes, 0, true) : std::string();
}

std::string Integer(const std::optional<int64_t>& value) { return value ? fw::Str(*value) : std::string(); }

std::string Stamp(const std::optional<fw::DateTime>& date) {
  return date ? ExtensionDate::ISO8601TimeStampTVX(*date) : std::string();
}

std::optional<double> PagesBytes(const std::optional<int64_t>& pages, const std::optional<int64_t>& pageSize) {
  if (!pages || !pageSize) return std::nullopt;
  return static_cast<double>(*pages) * static_cast<double>(*pageSize);
}

std::optional<double> SumPagesBytes(const std::optional<int64_t>& a, const std::optional<int64_t>& b,
                                    const std::optional<int64_t>& pageSize) {
  if (!a || !b || !pageSize) return std::nullopt;
  return static_cast<double>(*a + *b) * static_cast<double>(*pageSize);
}

// A path as the profile may show it: under the home folder written "~/...",
// the program's folder elsewhere by its last segment, no account name in
// any segment; as the crash text writes its paths.
std::string PrivatePath(const fw::Ref<fw::FolderItem>& item) {
  if (!item) return {};
  return FolderItemExtension::AbbreviateHomeInTextTVX(item->NativePath());
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// A stack frame's module as its file name: "/usr/lib/x/libc.so.6(+0x1f)"
// becomes "libc.so.6(+0x1f)", "/opt/v/veltane: f()" "veltane: f()", and a
// module named by a relative path ("media/ann/v/veltane(+0x1)", "./veltane")
// too. Where the program and its libraries were installed tells nothing
// about the crash.
std::string ShortModule(const std::string& line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return line;
  size_t end = line.find_first_of("( []", start);
  if (const size_t colon = line.find(": ", start); colon < end) end = colon;
  if (end == std::string::npos) end = line.size();
  // A relative module path stands before the frame's "(", "[" or ": ", and
  // holds no colon of its own ("Message:", "https:" and "I/O error" begin
  // no frame).
  if (line[start] != '/' && (end == line.size() || line[end] == ' ' || line.find(':', start) < end)) return line;
  const size_t slash = line.rfind('/', end - 1);
  if (slash == std::string::npos || slash < start || slash + 1 == end) return line;
  return line.substr(0, start) + line.substr(slash + 1);
}

// The longest earlier report that is read; a fatal signal's report is some
// kilobytes, anything past this is not worth a user's reading.
constexpr uint64_t kMaxReportBytes = 1048576;

// A report's bytes as its text, read safely: only a regular file that is no
// link, never blocking, at most kMaxReportBytes (the rest cut, and said).
// Nothing when it cannot be read or is no report.
std::optional<std::string> ReadReport(const fw::Ref<fw::FolderItem>& file) {
  std::string bytes;
  try {
    bytes = fw::ReadRegularFile(file->NativePath(), kMaxReportBytes + 1, true, fw::FileLinks::Refuse);
  } catch (const fw::IOException& e) {
    fw::System::DebugLog("Crash report \"" + file->Name() + "\" not read: " + e.Message);
    return std::nullopt;
  }
  const bool cut = bytes.size() > kMaxReportBytes;
  if (cut) bytes.resize(kMaxReportBytes);
  std::string text = FolderItemExtension::DecodeContentsSmartTVX(std::move(bytes), std::nullopt, true, true).Bytes;
  if (cut) {
    if (!text.empty() && text.back() != '\n') text += kEndOfLine;
    text += "[The report was cut here: only its first " + fw::Str(static_cast<int64_t>(kMaxReportBytes)) +
            " bytes are read.]";
  }
  return text;
}

// A report that cannot be removed stays; the failure is only logged.
void RemoveLogged(const fw::Ref<fw::FolderItem>& file, const char* prefix) {
  try {
    file->Remove();
  } catch (const fw::IOException& e) {
    fw::System::DebugLog(std::string(prefix) + fw::Str(static_cast<int64_t>(e.ErrorNumber)) + "): " + e.Message);
  }
}

}  // namespace

// ---- Module state ------------------------------------------------------------

std::string Log(const std::string& text) {
  fw::System::DebugLog(text);
  return text;
}

// ---- Crash capture -------------------------------------------------------------

void Initialize() {
  if (xBugReporterBuffer) return;
  xBugReporterBuffer = fw::New<fw::MemoryBlock>(kReserveSize);
}

bool CaptureFatalSignals() {
  const fw::Ref<fw::FolderItem> folder = ReportsFolder();
  if (!folder) return false;
  if (!fw::SafeFiles::MakePrivateFolder(folder->NativePath())) {
    // Said once a run: the check runs at start-up only.
    static bool told = false;
    if (!told)
      Log("The crash reports folder " + FolderItemExtension::AbbreviateHomeInTextTVX(folder->NativePath()) +
          " is not this user's alone (another owns it, others may write to it, or it is a link): no crash "
          "report is written there.");
    told = true;
    return false;
  }
  const ApplicationInfo info = CurrentApplicationInfo();
  const fw::DateTime now = fw::DateTime::Now();
  // The name tells the program, the start and the process; it is only seen
  // once a signal was caught.
  std::string stamp = ExtensionDate::ISO8601TimeStampTVX(now);
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  const std::string name = std::string(CoreWhiteLabel::kProductName) + "_" + stamp + "_" +
                           fw::Str(fw::SystemInformation::ProcessID()) + ".crash";
  const std::string header = "Version: " + info.ShortVersion + "\n" + "Process: " + CoreWhiteLabel::kProductName +
                             "\n" + "Launched: " + ExtensionDate::ISO8601TimeStampTVX(now) + "\n";
  return fw::CrashSignals::Install(folder->NativePath(), name, header);
}

std::string GetObjectClassNameMBS(const fw::RuntimeException* object) {
  if (!object) throw fw::NilObjectException("No object to name");
  return object->ClassName();
}

std::string GetExceptionName(const fw::RuntimeException& exception) { return GetObjectClassNameMBS(&exception); }

std::string PrivateCrashText(const std::string& text) {
  // The account's name goes before any module is shortened: a line that
  // starts with "/media/NAME" would otherwise come out as the name alone.
  std::vector<std::string> lines = SplitLines(FolderItemExtension::AbbreviateHomeInTextTVX(text));
  for (std::string& line : lines) line = ShortModule(line);
  return JoinLines(lines);
}

std::vector<std::string> CrashTextLines(const std::string& typeName, const fw::RuntimeException* exception,
                                        const fw::Ref<fw::FolderItem>& crashFile, const std::string& extra,
                                        const std::vector<std::string>& nativeStack) {
  std::vector<std::string> lines;
  // Without an exception the stack is the road into the crash handling.
  std::optional<fw::RuntimeException> substitute;
  const fw::RuntimeException* error = exception;
  if (!error) error = &substitute.emplace();

  lines.push_back("------> RS Stack: Begin <------");
  if (exception) {
    lines.push_back(Log("Exception Type: " + GetExceptionName(*exception)));
    lines.push_back(Log("Message: " + exception->Message));
    lines.push_back(Log("Error Number: " + fw::Str(static_cast<int64_t>(exception->ErrorNumber))));
  } else {
    lines.push_back(Log("Exception Type: " + typeName));
  }
  lines.push_back(Log(""));
  for (std::string& frame : StackLines(error->Stack())) lines.push_back(std::move(frame));
  lines.push_back("------> RS Stack: End <------");

  lines.push_back(Log(""));
  lines.push_back("------> Mac Stack: Begin <------");
  for (const std::string& frame : nativeStack) lines.push_back(frame);
  lines.push_back("------> Mac Stack: End <------");

  if (crashFile) {
    lines.push_back("Crash Peport: " + crashFile->Name());
    if (const std::optional<std::string> contents = ReadReport(crashFile)) {
      for (std::string& line : SplitLines(*contents)) lines.push_back(std::move(line));
    }
    try {
      crashFile->Remove();
    } catch (const fw::IOException&) {
    }
  }

  if (!extra.empty()) {
    lines.push_back(Log(""));
    lines.push_back(Log("------> Extra Details <------"));
    lines.push_back(Log(extra));
  }
  // What is shown and sent names neither the account nor where the program
  // was installed; the log above keeps the full paths.
  for (std::string& line : lines) line = PrivateCrashText(line);
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) { return fw::Join(lines, kEndOfLine); }

void HandleCrash(const std::string& typeName, const fw::RuntimeException* exception,
                 const fw::Ref<fw::FolderItem>& crashFile, const std::string& extra) {
  if (AppCrashed) return;
  AppCrashed = true;
  // The native stack of this road, without the capture itself.
  const std::vector<std::string> native = StackLines(fw::CaptureCallStack(1));
  const std::vector<std::string> lines = CrashTextLines(typeName, exception, crashFile, extra, native);
  xBugReporterBuffer = nullptr;
  const std::string text = JoinLines(lines);
  Log(text);
  if (ShowCrashWindow) {
    ShowCrashWindow(text);
    return;
  }
  auto window = fw::New<wndBugReporter>();
  auto form = window->myBugReporter();
  form->TheCrashLog = text;
  form->ReporterStyle = ccBugReporter::ReporterStyles::Crashed;
  form->ConfigureControls();
  window->ShowModal();
}

void ShowInteractiveBugReporter() {
  auto window = fw::New<wndBugReporterInteractive>();
  auto form = window->myBugReporter();
  form->TheCrashLog.clear();
  form->ReporterStyle = ccBugReporter::ReporterStyles::ContactSupport;
  form->ConfigureControls();
  window->Show("", false);
}

// ---- System profile -----------------------------------------------------------

ApplicationInfo CurrentApplicationInfo() {
  return ApplicationInfoProvider ? ApplicationInfoProvider() : CurrentApplicationInfoDefaults();
}

ApplicationInfo CurrentApplicationInfoDefaults() {
  ApplicationInfo info;
  info.MajorVersion = 1;
  info.MinorVersion = 3;
  info.BugVersion = 1;
  info.ShortVersion = CoreWhiteLabel::kShortVersion;
  info.LongVersion = CoreWhiteLabel::kShortVersion;
  info.PackageInfo = std::string(CoreWhiteLabel::kProductName) + " " + CoreWhiteLabel::kShortVersion;
  return info;
}

namespace {

std::string ThisCompiler() {
#if defined(__clang__)
  return "Clang " __clang_version__;
#elif defined(__GNUC__)
  return "GCC " __VERSION__;
#else
  return "";
#endif
}

}  // namespace

ProfileFacts ReadProfileFacts() {
  ProfileFacts facts;
  facts.Now = fw::DateTime::Now();
  facts.Application = CurrentApplicationInfo();
  facts.Sandboxed = GlobalMethods::IsSandboxed();
  if (auto space = fw::Volume::SpaceFor("/")) facts.AvailableHDD = static_cast<double>(space->FreeBytes);
  const fw::SystemInformation::MachineFacts machine = fw::SystemInformation::ReadMachineFacts();
  facts.AvailableRAM = machine.AvailableRAM;
  facts.MemoryUsed = machine.HeapInUse;
  // The framework keeps no count of its live objects.
  facts.UserLibrary = PrivatePath(fw::SpecialFolder::ApplicationData());
  facts.OSName = fw::SystemInformation::OSName();
  // The same name and version the version check and the notices send.
  facts.OSVersion = fw::SystemInformation::OSVersionString();
  facts.Model = machine.Model;
  facts.Compiler = ThisCompiler();
  if (const fw::Ref<fw::FolderItem> exe = fw::Application::ExecutableFile()) {
    facts.HasExecutable = true;
    facts.ExecutableName = exe->Name();
    facts.ExecutablePath = PrivatePath(exe);
    if (exe->Exists()) {
      facts.ExecutableSize = static_cast<double>(exe->Length());
      if (auto date = exe->ModificationDateTime()) facts.ExecutableModified = *date;
      if (auto date = exe->CreationDateTime()) facts.ExecutableCreated = *date;
    }
  }
  facts.CPUBrand = machine.CPUBrand;
  facts.ProcessorCount = machine.ProcessorCount;
  facts.PhysicalRAM = machine.PhysicalRAM;
  facts.ResidentSize = machine.ResidentSize;
  facts.VirtualSize = machine.VirtualSize;
  facts.MaxResidentSize = machine.MaxResidentSize;
  facts.PageIns = machine.PageIns;
  facts.PageSize = machine.PageSize;
  facts.FreePages = machine.FreePages;
  facts.InactivePages = machine.InactivePages;
  facts.ActivePages = machine.ActivePages;
  facts.WiredPages = machine.WiredPages;
  facts.SubnetMasks = machine.SubnetMasks;
  facts.KernelRelease = machine.KernelRelease;
  facts.Architecture = machine.Architecture;
  facts.SessionType = Environment("XDG_SESSION_TYPE");
  facts.Desktop = Environment("XDG_CURRENT_DESKTOP");
  return facts;
}

std::string ComposeSystemProfile(const ProfileFacts& f, bool includeDetails) {
  const ApplicationInfo& app = f.Application;
  std::vector<std::string> lines;
  auto add = [&](std::string line) { lines.push_back(std::move(line)); };

  add("==> Basic Information <==");
  add("Current date: " + ExtensionDate::ISO8601TimeStampTVX(f.Now));
  add("Version: " + fw::Str(app.MajorVersion) + "." + fw::Str(app.MinorVersion) + "." + fw::Str(app.BugVersion) +
      "." + fw::Str(app.NonReleaseVersion));
  add("Retail Build: " + UniversalExtension::ToEnglishTVX(true));
  add("SetApp Build: " + UniversalExtension::ToEnglishTVX(false));
  add("Sandboxed: " + UniversalExtension::ToEnglishTVX(f.Sandboxed));
  // Built on this platform's own toolkit, not the other platform's.
  add("Cocoa Build: " + UniversalExtension::ToEnglishTVX(false));
  add("Available HDD: " + Size(f.AvailableHDD));
  add("Available RAM: " + Size(f.AvailableRAM));
  add("Runtime.MemoryUsed: " + Size(f.MemoryUsed));
  add("Runtime.ObjectCount: " + Integer(f.ObjectCount));
  add("Compiler Version: " + f.Compiler);
  add("User Library: " + f.UserLibrary);
  add("");

  add("==> Version Information <==");
  add("Long Version: " + app.LongVersion);
  add("Short Version: " + app.ShortVersion);
  add("Package Info: " + app.PackageInfo);
  add("Build Date: " + Stamp(app.BuildDate));
  add("");

  // Who and which machine stay unsaid: the labels stand with empty values.
  add("==> Host Information <==");
  add("Computer name: ");
  add("Short Username: ");
  add("User Name: ");
  add("Command Line: ");
  add("OS Name: " + f.OSName);
  add("OS Version: " + f.OSVersion);
  add("Model: " + f.Model);
  add("");

  add("==> Executable Information <==");
  if (f.HasExecutable) {
    add("Executable Name: " + f.ExecutableName);
    add("Executable Path: " + f.ExecutablePath);
    add("Executable Size: " +
        (f.ExecutableSize ? FolderItemExtension::FormatFileSize(*f.ExecutableSize, 1, true) : std::string()));
    add("Executable Modification Date: " + Stamp(f.ExecutableModified));
    add("Executable Creation Date: " + Stamp(f.ExecutableCreated));
  }
  add("");

  add("==> Hardware Information <==");
  add("CPU Brand: " + f.CPUBrand);
  add("MAC Address: ");
  add("Machine ID: ");
  add("Processor Count: " + Integer(f.ProcessorCount));
  add("");

  add("==> Memory Information <==");
  add("RAM: " + Size(f.PhysicalRAM));
  add("Application Resident Size: " + Size(f.ResidentSize));
  add("Application Virtual Size: " + Size(f.VirtualSize));
  add("Application Integral Max Resident Size: " + Size(f.MaxResidentSize));
  add("Application Page Ins: " + (f.PageIns ? fw::Str(*f.PageIns) : std::string()));
  add("Computer Free Memory: " + Size(PagesBytes(f.FreePages, f.PageSize)));
  add("Computer Inactive Memory: " + Size(PagesBytes(f.InactivePages, f.PageSize)));
  add("Computer Active Memory: " + Size(PagesBytes(f.ActivePages, f.PageSize)));
  add("Computer Wired Memory: " + Size(PagesBytes(f.WiredPages, f.PageSize)));
  add("Computer Total Free Memory: " + Size(SumPagesBytes(f.InactivePages, f.FreePages, f.PageSize)));
  add("Computer Total Used Memory: " + Size(SumPagesBytes(f.ActivePages, f.WiredPages, f.PageSize)));
  add("");

  add("==> Network Information <==");
  add("Network Interface count: " + fw::Str(static_cast<int64_t>(f.SubnetMasks.size())));
  for (size_t i = 0; i < f.SubnetMasks.size(); ++i) {
    const std::string n = fw::Str(static_cast<int64_t>(i));
    add(n + "> IPAddress: ");
    add(n + "> MACAddress: ");
    add(n + "> SubnetMask: " + f.SubnetMasks[i]);
  }
  if (!includeDetails) return JoinLines(lines);

  // No log tail and no inventory of the machine: the system's own facts
  // that help to read a report, and nothing about its user.
  add("");
  add("==> Detailed Information <==");
  add("===> System <===");
  add("Kernel Release: " + f.KernelRelease);
  add("Architecture: " + f.Architecture);
  add("Session Type: " + f.SessionType);
  add("Desktop: " + f.Desktop);
  return JoinLines(lines);
}

std::string GetSystemProfile(bool includeDetails, bool quiet) {
  (void)quiet;
  return ComposeSystemProfile(ReadProfileFacts(), includeDetails);
}

// ---- Crash reports of earlier runs ------------------------------------------

fw::Ref<fw::FolderItem> ReportsFolder() {
  const fw::Ref<fw::FolderItem> state = fw::SpecialFolder::State();
  if (!state) return nullptr;
  return state->Child("veltane")->Child("DiagnosticReports");
}

std::optional<std::string> ReportVersion(const std::string& text) {
  static constexpr std::string_view kLabel = "Version: ";
  const size_t at = text.find(kLabel);
  if (at == std::string::npos) return std::nullopt;
  std::string field = text.substr(at + kLabel.size());
  const size_t next = field.find(kLabel);
  if (next != std::string::npos) field.resize(next);
  field = fw::Trim(field);
  if (const size_t blank = field.find(' '); blank != std::string::npos) field.resize(blank);
  if (const size_t end = field.find(kEndOfLine); end != std::string::npos) field.resize(end);
  return field;
}

namespace {

// A report that an earlier run left, with the time its crash wrote it.
struct EarlierReport {
  fw::Ref<fw::FolderItem> file;
  double time = 0;
  std::optional<fw::DateTime> date;
};

// The reports by the product's name in the folder, this run's own left out.
// What goes by a report's name and is no file of its own (a link, a FIFO
// that would hold start-up, a device) is no report: it goes unread. A
// folder is left alone.
std::vector<EarlierReport> CollectEarlierReports(const fw::FolderItem& folder) {
  const std::string appName = CoreWhiteLabel::kProductName;
  // This run's own report file, where the file system made it under its
  // name at start-up, is not an earlier run's.
  const std::string ownReport = fw::CrashSignals::ReportPath();
  std::vector<EarlierReport> reports;
  for (const fw::Ref<fw::FolderItem>& entry : folder.Children()) {
    if (!entry) continue;
    const std::string name = entry->Name();
    if (name.size() < appName.size() || !fw::Equals(name.substr(0, appName.size()), appName)) continue;
    if (!ownReport.empty() && entry->NativePath() == ownReport) continue;
    if (!entry->IsAlias() && entry->IsFolder()) continue;
    if (!fw::IsRegularFile(entry->NativePath())) {
      RemoveLogged(entry, "Error Deleting What Is No Log (");
      continue;
    }
    EarlierReport report;
    report.file = entry;
    // A report's time is when its crash wrote it: the file is made, unnamed,
    // when the run starts, so its birth tells the start and not the crash.
    if (auto date = entry->ModificationDateTime()) {
      report.date = *date;
      report.time = date->SecondsFrom1970();
    }
    reports.push_back(std::move(report));
  }
  return reports;
}

// Only the newest report may be offered: the others go. Nullopt when there
// was none.
std::optional<EarlierReport> KeepNewestOnly(std::vector<EarlierReport> reports) {
  if (reports.empty()) return std::nullopt;
  std::stable_sort(reports.begin(), reports.end(),
                   [](const EarlierReport& a, const EarlierReport& b) { return a.time < b.time; });
  for (size_t i = 0; i + 1 < reports.size(); ++i) {
    try {
      if (reports[i].file->Exists()) reports[i].file->Remove();
    } catch (const fw::IOException&) {
    }
  }
  return std::move(reports.back());
}

void RemoveNewest(const fw::Ref<fw::FolderItem>& file) {
  if (file->Exists()) RemoveLogged(file, "Error Deleting Most Recent Log (");
}

// The report's text when it may be offered: written by this version, not
// too old, readable. A report that is not offered goes at once.
std::optional<std::string> OfferableText(const EarlierReport& report) {
  const fw::Ref<fw::FolderItem>& file = report.file;
  if (report.date) {
    const fw::DateTime limit = fw::DateTime::Now().SubtractInterval(0, 0, kReportAgeDays);
    if (report.date->SecondsFrom1970() < limit.SecondsFrom1970()) {
      RemoveLogged(file, "Error Deleting Old Log (");
      return std::nullopt;
    }
  }
  std::optional<std::string> contents = ReadReport(file);
  if (!contents) {
    if (file->Exists()) RemoveLogged(file, "Error Deleting Unreadable Log (");
    return std::nullopt;
  }
  const std::optional<std::string> version = ReportVersion(*contents);
  if (contents->empty() || !version || !fw::Equals(*version, CurrentApplicationInfo().ShortVersion)) {
    RemoveNewest(file);
    return std::nullopt;
  }
  return contents;
}

// Offers the report in the crash window. It stays until its window closes,
// so that a start that dies before the user saw it offers it again.
void OfferCrashReport(const fw::Ref<fw::FolderItem>& file, const std::string& text) {
  auto removeReport = [file] { RemoveNewest(file); };
  if (OfferReport) {
    OfferReport(PrivateCrashText(text), removeReport);
    return;
  }
  auto window = fw::New<wndBugReporterFloating>();
  // The window's own close work first, then the report goes, whatever the
  // user chose.
  fw::Window& base = *window;
  wndBugReporterFloating* raw = window.get();
  base.Closed = [raw, removeReport] {
    raw->Event_Close();
    removeReport();
  };
  auto form = window->myBugReporter();
  form->TheCrashLog = PrivateCrashText(text);
  form->ReporterStyle = ccBugReporter::ReporterStyles::EarlierCrash;
  form->ConfigureControls();
  // Shown once start-up has put the game's window up, so that it stands in
  // front of the full-screen game rather than behind it.
  gOfferTimer = std::make_unique<fw::Timer>();
  gOfferTimer->SetPeriod(0);
  gOfferTimer->Action = [window] {
    if (!window->IsClosed()) window->Show("", false);
    gOfferTimer.reset();
  };
  gOfferTimer->SetRunMode(fw::Timer::RunModes::Single);
}

}  // namespace

void CrashLogCheck() {
  const fw::Ref<fw::FolderItem> folder = ReportsFolder();
  // A folder that others could have written to holds nothing to offer.
  if (!folder || !fw::SafeFiles::IsPrivateFolder(folder->NativePath())) return;
  const std::optional<EarlierReport> newest = KeepNewestOnly(CollectEarlierReports(*folder));
  if (!newest) return;
  if (const std::optional<std::string> text = OfferableText(*newest)) OfferCrashReport(newest->file, *text);
}

// ---- Registration -------------------------------------------------------------

void Register() {
  ServiceHooks::ShowBugReporter = [] { ShowInteractiveBugReporter(); };
  ServiceHooks::BugReporterInitialize = [] {
    Initialize();
    if (!CaptureFatalSignals()) Log("Fatal signals cannot be reported: the crash reports folder cannot be made.");
  };
  ServiceHooks::CrashLogCheck = [] { CrashLogCheck(); };
  SystemProfileWorker::Make = []() -> fw::Ref<SystemProfileWorker> { return fw::New<ThreadSystemReport>(); };
  SystemProfileWorker::GetSystemProfile = [](bool includeDetails, bool quiet) {
    return GetSystemProfile(includeDetails, quiet);
  };
}

}  // namespace BugReporter
