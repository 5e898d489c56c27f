#pragma once
// The maker's user-interface helpers: the message box, the Window menu's
// upkeep, the saved window state, application activation and small control
// helpers. Main thread only.

#include "framework/base/Color.h"
#include "framework/base/DateTime.h"
#include "framework/files/FolderItem.h"
#include "framework/base/Ref.h"

#include "ui/WindowPrefs.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {
class Control;
class ContainerControl;
class Window;
}  // namespace fw

class ccMsgBox;
class PictureTVX;
class WindowTVX;

namespace CoreBasicUI {

// How a message box shows; the defaults are an application-modal window.
// Callers name what they change: MsgBoxTVX(text, {.modal = false}).
struct MsgBoxOptions {
  // Every apostrophe of the text becomes a double quote.
  bool quoteFix = false;
  // Application-modal: MsgBoxTVX returns once the box has closed. Else it
  // returns at once.
  bool modal = true;
  // With a parent: the box is a sheet of that window.
  bool sheet = false;
  fw::Ref<WindowTVX> parent = nullptr;
};

// Shows one message: its first paragraph (the text before the first empty
// line) as a bold heading, the rest as the explanation, and an OK button.
void MsgBoxTVX(const std::string& message, const MsgBoxOptions& options = {});
// Fills the box and sizes its host window to the text.
void MsgBoxTVX_Setup(ccMsgBox& box, const std::string& text, bool quoteFix);

// Tests answer message boxes without a person: the responder is called (on a
// later turn of the event loop) with each box's window once it shows, and
// usually presses its button. Empty restores the plain behaviour.
using MsgBoxResponder = std::function<void(WindowTVX& window, ccMsgBox& box)>;
void SetMsgBoxResponder(MsgBoxResponder responder);

// The Window menu: entries rebuilt from the window list / enabled and checked.
void WindowMenuCreate();
void WindowMenuEnable();

// Saved window state under a preference key.
[[nodiscard]] WindowPrefs GetPrefsWindowValue(std::string_view key);
void SetPrefsValue(const fw::Ref<WindowTVX>& window, std::string_view key, int64_t lastPanel);

// Brings the application and its windows in front of other applications.
void ActivateApplication();
// Whether the application's windows are in front of other applications'
// (the window system's active window is one of ours). Tests may answer.
[[nodiscard]] bool ApplicationIsFrontmost();
void SetFrontmostOverride(std::function<bool()> answer);
// The application's activation policy: 0 regular, 1 accessory, 2 prohibited.
inline int ActivationPolicy = 0;
// The application runs as an agent (no menu bar of its own).
inline bool IsAgentApplication = false;

// The user's desktop lets the keyboard reach every control (Tab focuses
// buttons too); read anew on every call.
[[nodiscard]] bool ButtonsAcceptFocus();
// Return, Enter or space: the keys that push a button holding the focus.
[[nodiscard]] bool IsPushKey(const std::string& key);
// The control and every container that encloses it are enabled.
[[nodiscard]] bool ParentsEnabledTVX(const fw::Ref<fw::Control>& control);
// The containers held directly by the window.
[[nodiscard]] std::vector<fw::Ref<fw::ContainerControl>> FindContainers(
    const fw::Ref<fw::Window>& window);
// The containers held directly by the container.
[[nodiscard]] std::vector<fw::Ref<fw::ContainerControl>> FindContainers(
    const fw::Ref<fw::ContainerControl>& container);
// A file's icon at both resolutions; the default (or its pictures) when the
// file or its icon is missing.
[[nodiscard]] fw::Ref<PictureTVX> IconRetinaTVX(const fw::Ref<fw::FolderItem>& file, int64_t size,
                                                const fw::Ref<PictureTVX>& fallback);

// ---- Application-level commands ---------------------------------------------
// The windows and updaters they reach are registered from above
// (core/ServiceHooks.h, core/UpdateCheckerTVX.h); a command whose window is
// not part of this build says so in a message box.

// Offers the rating prompt when it is due: never after the user rated or
// asked not to be asked again, else 14 days after the last prompt, or after
// the first launch when there was none.
void AskToRate();
// Runs a hook that opens a window; where the window is not part of this
// build (the hook is empty) a message box says so, naming it ("about window").
void OpenOrTellMissing(const std::function<void()>& open, const std::string& what);
// The about window, one at most.
void ShowAboutWindow();
// The update check: interactive (messages for every refusal) or silent
// (from start-up and the 12-hour timer: only a damaged copy is told).
// The text is not used.
void ShowCheckForUpdates(const std::string& unused, bool silent);

// The preference of the first launch's date; the rating prompt counts from it
// until it was first shown.
inline constexpr char kFirstLaunchDateKey[] = "FirstLaunchDate";
// Stores the first launch's date unless one is stored (start-up, once the
// preferences are loaded).
void RecordFirstLaunchDate();
// What the commands ask of the machine, replaceable by tests: whether the
// network is up. (The date and time come from fw::DateTime::Now, whose wall
// clock tests set.)
inline std::function<bool()> NetworkConnected;

// Shared properties set by the start-up sequence.
inline fw::Color DarkHighlightColor;
inline fw::Color InactiveHighlightColor;

}  // namespace CoreBasicUI
