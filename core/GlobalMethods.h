#pragma once
// The maker's helpers about the system, the user and the process: the debug
// switch, version comparison, the user's name, the shared random generator.

#include "framework/files/FolderItem.h"
#include "framework/base/Random.h"
#include "framework/base/Ref.h"
#include "framework/system/Thread.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace GlobalMethods {

// The one shared random generator. Empty until the start-up sequence makes
// it; users check that it exists.
inline fw::Ref<fw::Random> MasterRandom;

// The "ShowDebugMenu" preference as the start-up sequence read it once; false
// until then. Written only by the start-up sequence.
inline bool CachedDebugMode = false;

// "", "false", "no", "off" (any case) and numbers equal to 0 are false;
// everything else is true.
[[nodiscard]] bool CBool(const fw::Variant& value);
// No address book here: "" (no address is known).
[[nodiscard]] std::string GetUserEMail();
// The full name from the account database, else the login name.
[[nodiscard]] std::string GetNameOfUser();
// The running system is at least that version (dotted numbers).
[[nodiscard]] bool IsAtLeastOSVersion(std::string_view version);
[[nodiscard]] bool DebuggingEnabledTVX();
// 1 when a is newer, -1 when b is newer, 0 when equal; three numeric parts.
[[nodiscard]] int64_t CompareVersions(std::string_view a, std::string_view b);
[[nodiscard]] int64_t Win32FixFontSize(std::string_view fontName, int64_t size);
// The application's name: "Veltane".
[[nodiscard]] std::string GetBundleName();
// Menus sit inside the windows here, so no system menu bar takes room: 0.
// NilObjectException without an application object.
[[nodiscard]] int64_t GetMenuBarHeight();
// Ends the application; NilObjectException without an application object.
void ForceQuit();
// The kernel's version as "major.minor.patch", after "Linux " unless
// numericOnly.
[[nodiscard]] std::string GetSystemVersion(bool numericOnly);
// Stops the thread whatever its state; NilObjectException for nil.
void KillExternalTVX(const fw::Ref<fw::Thread>& thread);
// No application sandbox exists here: always false.
[[nodiscard]] bool IsSandboxed();
[[nodiscard]] std::string LiteralAsStringTVX(std::string_view text);
// The text begins with the prefix, letter case ignored.
[[nodiscard]] bool LeftMatchTVX(std::string_view text, std::string_view prefix);
// The user's home folder.
[[nodiscard]] fw::Ref<fw::FolderItem> UserHomeActualTVX();

}  // namespace GlobalMethods
