/*
 * Free helper functions that answer questions about the system, the user and the application, and
 * act on threads and the running application. The version functions form one chain: the kernel
 * release is split into three numbers, rebuilt as text, then split again for comparison. Several
 * of the others return fixed values or pass the call to the framework.
 */
#include "core/GlobalMethods.h"

#include "core/CorePreferences.h"
#include "core/UniversalExtension.h"
#include "framework/system/Application.h"
#include "framework/base/Dictionary.h"
#include "framework/base/Exceptions.h"
#include "framework/files/StandardFolders.h"
#include "framework/system/SystemInformation.h"
#include "framework/base/Text.h"

#include <cmath>
#include <vector>

namespace GlobalMethods {

namespace {

struct SystemVersion {
  int64_t major = 0, minor = 0, bugFix = 0;
};

// Parts the release text lacks stay 0, and an empty release gives 0.0.0, which fails every minimum
// version above that.
SystemVersion RunningVersion() {
  SystemVersion v;
  const std::string release = fw::SystemInformation::KernelRelease();
  if (release.empty()) return v;
  std::vector<int64_t> parts = UniversalExtension::SplitIntegerArrayTVX(release, ".");
  if (parts.size() > 0) v.major = parts[0];
  if (parts.size() > 1) v.minor = parts[1];
  if (parts.size() > 2) v.bugFix = parts[2];
  return v;
}

}  // namespace

bool CBool(const fw::Variant& value) {
  std::string text = value.IsNil() ? std::string() : value.StringValue();
  if (text.empty()) return false;
  // The words are tested before the number, so "off" is false while other non-numeric text, such
  // as "maybe", ends up true.
  if (fw::Equals(text, "false") || fw::Equals(text, "no") || fw::Equals(text, "off")) return false;
  // NaN counts as true; only zero is false here.
  if (value.IsNumeric()) return value.DoubleValue() != 0.0 || std::isnan(value.DoubleValue());
  return true;
}

std::string GetUserEMail() { return {}; }

std::string GetNameOfUser() {
  std::string fullName = fw::SystemInformation::AccountFullName();
  return fullName.empty() ? fw::SystemInformation::AccountName() : fullName;
}

bool IsAtLeastOSVersion(std::string_view version) {
  // A result of 1 means the requested version is newer than the running one, so an equal version
  // passes.
  return CompareVersions(version, GetSystemVersion(true)) != 1;
}

bool DebuggingEnabledTVX() {
  if (!CorePreferences::dPreferenceDefaults) CorePreferences::dPreferenceDefaults = fw::New<fw::Dictionary>();
  return CachedDebugMode;
}

int64_t CompareVersions(std::string_view a, std::string_view b) {
  std::vector<int64_t> x = UniversalExtension::SplitIntegerArrayTVX(a, ".");
  std::vector<int64_t> y = UniversalExtension::SplitIntegerArrayTVX(b, ".");
  // Exactly three parts are compared: "5.4" is padded to 5.4.0 and equals it, while a fourth part
  // is cut off and never decides.
  x.resize(3, 0);
  y.resize(3, 0);
  for (std::size_t i = 0; i < 3; ++i) {
    if (x[i] > y[i]) return 1;
    if (x[i] < y[i]) return -1;
  }
  return 0;
}

int64_t Win32FixFontSize(std::string_view, int64_t size) { return size; }

std::string GetBundleName() { return "Veltane"; }

int64_t GetMenuBarHeight() {
  if (!fw::Application::Current()) throw fw::NilObjectException("No application object");
  return 0;
}

void ForceQuit() {
  fw::Application* app = fw::Application::Current();
  if (!app) throw fw::NilObjectException("No application object");
  app->Quit(0);
}

std::string GetSystemVersion(bool numericOnly) {
  SystemVersion v = RunningVersion();
  std::string text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.bugFix);
  return numericOnly ? text : "Linux " + text;
}

void KillExternalTVX(const fw::Ref<fw::Thread>& thread) {
  using States = fw::Thread::ThreadStates;
  switch (thread->ThreadState()) {
    case States::Running:
      thread->Stop();
      break;
    // A paused or sleeping thread is resumed before it is stopped.
    case States::Paused:
    case States::Sleeping:
      thread->Resume();
      thread->Stop();
      break;
    // These threads are left as they are, so a return from here does not mean a waiting thread has
    // ended.
    case States::Waiting:
    case States::NotRunning:
      break;
  }
}

bool IsSandboxed() { return false; }

std::string LiteralAsStringTVX(std::string_view text) { return std::string(text); }

bool LeftMatchTVX(std::string_view text, std::string_view prefix) {
  // A text shorter than the prefix yields only itself from Left, and so does not match.
  return fw::Equals(fw::Left(text, fw::Len(prefix)), prefix);
}

fw::Ref<fw::FolderItem> UserHomeActualTVX() { return fw::SpecialFolder::UserHome(); }

}  // namespace GlobalMethods
