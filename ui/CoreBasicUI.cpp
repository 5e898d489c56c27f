/*
 * Gathers the user interface services that windows share: message boxes, the Window menu, stored
 * window geometry, activation and a few control queries. A message box is created, filled and
 * sized by MsgBoxTVX_Setup, and only then shown. The Window menu works in two steps:
 * WindowMenuCreate rebuilds its entries, disabled and tagged with window handles, and
 * WindowMenuEnable later matches those handles to live windows to enable, title and check them.
 * Two replaceable functions, the responder and the frontmost override, are held in function
 * statics and change how message boxes and the frontmost test behave.
 */
#include "ui/CoreBasicUI.h"

#include "framework/controls/ContainerControl.h"
#include "framework/base/Dictionary.h"
#include "framework/controls/MenuItem.h"
#include "framework/base/Text.h"
#include "framework/system/Timer.h"
#include "framework/system/UserSettings.h"
#include "framework/controls/Window.h"

#include "core/CorePreferences.h"
#include "core/UniversalExtension.h"

#include "ui/CrossToolbarBaseTVX.h"
#include "ui/ExtensionGraphics.h"
#include "ui/ExtensionRectControl.h"
#include "ui/MenuItem_Window.h"
#include "ui/PictureTVX.h"
#include "ui/WindowTVX.h"
#include "ui/wndMsgBox.h"

#include <algorithm>
#include <map>
#include <memory>

namespace CoreBasicUI {

namespace {

MsgBoxResponder& Responder() {
  static MsgBoxResponder responder;
  return responder;
}

std::function<bool()>& FrontmostOverride() {
  static std::function<bool()> answer;
  return answer;
}

// One-shot actions on a later turn of the event loop; each timer lets
// itself go after firing.
void RunLater(std::function<void()> fn) {
  // The list owns each timer until it fires, since the caller keeps no reference to it.
  static std::vector<std::unique_ptr<fw::Timer>> pending;
  auto timer = std::make_unique<fw::Timer>();
  fw::Timer* raw = timer.get();
  raw->SetPeriod(0);
  raw->Action = [raw, fn = std::move(fn)] {
    auto it = std::find_if(pending.begin(), pending.end(), [raw](const auto& t) { return t.get() == raw; });
    std::unique_ptr<fw::Timer> self;
    if (it != pending.end()) {
      // Taken out of the list before fn runs, so fn may queue further actions freely. The local
      // owner keeps the timer, and with it fn, alive until the call has returned.
      self = std::move(*it);
      pending.erase(it);
    }
    fn();
  };
  raw->SetRunMode(fw::Timer::RunModes::Single);
  pending.push_back(std::move(timer));
}

void ArmResponder(const fw::Ref<wndMsgBoxBase>& window) {
  if (!Responder()) return;
  // Held weakly so that a queued answer does not keep a closed window alive. The window and the
  // responder are both checked again when the timer fires, as either may be gone by then.
  fw::WeakRef<wndMsgBoxBase> weak = window;
  RunLater([weak] {
    fw::Ref<wndMsgBoxBase> w = weak.Value();
    if (w.IsNil() || w->IsClosed() || !Responder()) return;
    fw::Ref<ccMsgBox> box = w->ctnMsgBox();
    if (box) Responder()(*w, *box);
  });
}

// Turns "\r\n" and a lone "\r" into "\n": "a\r\nb\rc" becomes "a\nb\nc". The extra step over the
// "\n" keeps a pair from counting as two line ends.
std::string NormaliseLineEndings(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

fw::Ref<fw::MenuItem> MenuNamed(std::string_view name) {
  fw::Ref<fw::MenuBar> bar = fw::MenuBar::Current();
  if (bar.IsNil()) return nullptr;
  return bar->Lookup(name);
}

// The windows the Window menu lists, frontmost first.
std::vector<fw::Ref<WindowTVX>> ListedWindows() {
  std::vector<fw::Ref<WindowTVX>> out;
  const int n = fw::Window::WindowCount();
  for (int i = 0; i < n; ++i) {
    fw::Ref<fw::Window> w = fw::Window::WindowAt(i);
    if (w.IsNil() || w->Type() != fw::Window::kDocument || !w->Visible()) continue;
    auto tvx = w.As<WindowTVX>();
    if (tvx.IsNil() || !tvx->IncludeInWindowMenu) continue;
    out.push_back(tvx);
  }
  return out;
}

}  // namespace

// An empty function switches automatic answering off.
void SetMsgBoxResponder(MsgBoxResponder responder) { Responder() = std::move(responder); }

void MsgBoxTVX(const std::string& message, const MsgBoxOptions& options) {
  const bool modal = options.modal;
  const fw::Ref<WindowTVX>& parent = options.parent;
  // A sheet needs a window to hang from; without a parent the request falls back to a modal or
  // plain window.
  const bool asSheet = options.sheet && !parent.IsNil();
  fw::Ref<wndMsgBoxBase> window;
  if (asSheet) {
    window = fw::New<wndMsgBoxSheet>();
  } else if (modal) {
    window = fw::New<wndMsgBoxModal>();
  } else {
    window = fw::New<wndMsgBox>();
  }
  window->RaiseOpen();
  if (!asSheet) window->SetAnimationStyle(2);
  fw::Ref<ccMsgBox> box = window->ctnMsgBox();
  MsgBoxTVX_Setup(*box, message, options.quoteFix);
  // Queued before the window is shown, so the action is already pending if a modal show does not
  // return until the box closes.
  ArmResponder(window);
  if (asSheet && modal) {
    window->ShowModalWithin(parent);
  } else if (modal) {
    window->ShowModal();
  } else if (asSheet) {
    window->ShowWithin(parent, -1);
  } else {
    window->Show("", false);
  }
}

// Splits the text at its first blank line into heading and explanation, then lays the box out from
// top to bottom. "Disk full\r\n\r\nFree some space" gives the heading "Disk full" and the
// explanation "Free some space"; later blank lines stay in the explanation. Without a blank line
// the whole text is the heading.
void MsgBoxTVX_Setup(ccMsgBox& box, const std::string& text, bool quoteFix) {
  std::string clean = UniversalExtension::EnsureUTF8EncodingTVX(std::string_view(text));
  if (quoteFix) std::replace(clean.begin(), clean.end(), '\'', '"');
  // Has to precede the search below, because "\r\n\r\n" contains no "\n\n".
  clean = NormaliseLineEndings(clean);

  std::string heading = clean;
  std::string explanation;
  const size_t sep = clean.find("\n\n");
  if (sep != std::string::npos) {
    heading = clean.substr(0, sep);
    explanation = clean.substr(sep + 2);
  }

  fw::Ref<fw::Label> header = box.lblHeader();
  fw::Ref<fw::Label> description = box.lblDescription();
  fw::Ref<fw::PushButton> button = box.btnDismiss();
  fw::Ref<fw::ImageWell> icon = box.cvsAppIcon();

  if (!heading.empty()) {
    header->SetValue(heading);
    // Measured only after the text is set, and the description is placed from the result. A header
    // at 20 with height 34 puts the description at 62.
    header->SetHeight(static_cast<int>(ExtensionRectControl::GetBestHeightTVX(*header)));
    description->SetTop(header->Top() + header->Height() + 8);
  } else {
    header->SetVisible(false);
    // Without a heading the description moves up into the header's place.
    description->SetTop(header->Top());
  }
  description->SetValue(explanation);
  description->SetHeight(static_cast<int>(ExtensionRectControl::GetBestHeightTVX(*description)));

  // The button clears whichever reaches lower, text or icon. With the icon at 20 and 64 high, and
  // the text ending at 60, the choice is between 72 and 96, so it sits at 96.
  button->SetTop(std::max(description->Top() + description->Height() + 12, icon->Top() + icon->Height() + 12));

  if (auto window = box.TrueWindow().As<WindowTVX>()) {
    window->SetHeightTVX(button->Top() + button->Height() + 20);
  } else if (auto plain = box.TrueWindow()) {
    plain->SetHeight(button->Top() + button->Height() + 20);
  }
}

void WindowMenuCreate() {
  fw::Ref<fw::MenuItem> menu = MenuNamed("WindowMenu");
  // Windows shown before the application installed its menu bar (and tests
  // of single windows) have no Window menu to keep.
  if (menu.IsNil()) {
    if (fw::MenuBar::Current().IsNil()) return;
    throw fw::NilObjectException("The menu bar has no Window menu");
  }
  // Runs backwards so that a removal does not shift entries still to be visited. Only window
  // entries go; the menu's fixed items stay.
  for (int i = menu->Count() - 1; i >= 0; --i)
    if (menu->Item(i).As<MenuItem_Window>()) menu->Remove(i);
  for (const fw::Ref<WindowTVX>& w : ListedWindows()) {
    auto entry = fw::New<MenuItem_Window>();
    entry->SetValue(w->Title());
    entry->SetHasCheckMark(false);
    // The handle is what WindowMenuEnable finds the window by; titles can repeat or change.
    entry->SetTag(fw::Variant(w->Handle()));
    entry->SetEnabled(false);
    entry->SetAutoEnabled(false);
    menu->AddMenu(entry);
  }
}

void WindowMenuEnable() {
  std::map<int64_t, bool> checked;
  std::map<int64_t, fw::Ref<WindowTVX>> windows;
  const int n = fw::Window::WindowCount();
  for (int i = 0; i < n; ++i) {
    fw::Ref<fw::Window> w = fw::Window::WindowAt(i);
    if (w.IsNil() || w->Type() != fw::Window::kDocument || !w->Visible()) continue;
    auto tvx = w.As<WindowTVX>();
    if (tvx.IsNil() || !tvx->IncludeInWindowMenu) continue;
    // Only the window at index 0 can earn the check mark. If that one is not listed or is
    // minimised, no entry is checked.
    if (i == 0 && !tvx->IsMinimizedTVX()) checked[tvx->Handle()] = true;
    windows[tvx->Handle()] = tvx;
  }
  if (auto prefs = MenuNamed("EditPreferences")) prefs->SetEnabled(true);
  fw::Ref<fw::MenuItem> menu = MenuNamed("WindowMenu");
  if (menu.IsNil()) return;
  fw::Ref<fw::MenuItem> bringAll = MenuNamed("WindowBringAlltoFront");
  for (int i = menu->Count() - 1; i >= 0; --i) {
    fw::Ref<fw::MenuItem> item = menu->Item(i);
    if (auto entry = item.As<MenuItem_Window>()) {
      const int64_t handle = entry->Tag().IsNil() ? 0 : entry->Tag().Int64Value();
      auto it = windows.find(handle);
      // An entry whose window has gone or is hidden is left as it was until the menu is rebuilt.
      if (it == windows.end()) continue;
      const fw::Ref<WindowTVX>& w = it->second;
      entry->SetHasCheckMark(w->IsMinimizedTVX() ? false : checked[handle]);
      entry->SetValue(w->Title());
      entry->SetEnabled(true);
    }
    if (bringAll) bringAll->SetEnabled(true);
  }
}

// Reads the geometry and toolbar settings stored under a key. Until the preferences are
// initialised, or when a name is missing, each field takes its default: empty text for the
// geometry, which keeps "nothing stored" distinct from a stored "0".
WindowPrefs GetPrefsWindowValue(std::string_view key) {
  fw::Ref<fw::Dictionary> d;
  if (CorePreferences::HasInitialized) d = CorePreferences::GetPrefsDictionaryValue(key);
  WindowPrefs p;
  auto text = [&](const char* name) -> std::string {
    if (d.IsNil() || !d->HasKey(name)) return "";
    return d->Value(name).StringValue();
  };
  auto integer = [&](const char* name, int64_t fallback) -> int64_t {
    if (d.IsNil() || !d->HasKey(name)) return fallback;
    const fw::Variant v = d->Value(name);
    // A number may have been stored as text, so "2" is parsed to 2 here.
    if (v.Type() == fw::Variant::TypeString) return static_cast<int64_t>(fw::Val(v.StringValue()));
    return v.Int64Value();
  };
  p.Top = text("Top");
  p.Left = text("Left");
  p.Width = text("Width");
  p.Height = text("Height");
  p.ToolbarViewSize = integer("ToolbarViewSize", 1);
  p.ToolbarViewMode = integer("ToolbarViewMode", 1);
  p.ToolbarVisible = d.IsNil() || !d->HasKey("ToolbarVisible") ? true : d->Value("ToolbarVisible").BooleanValue();
  p.LastPanel = integer("LastPanel", 0);
  return p;
}

void SetPrefsValue(const fw::Ref<WindowTVX>& window, std::string_view key, int64_t lastPanel) {
  auto d = fw::New<fw::Dictionary>();
  if (window.IsNil()) return;
  if (window->IsMinimizedTVX() || window->FullScreen()) {
    // A minimised or full-screen geometry is never saved: the stored one stays.
    const WindowPrefs stored = GetPrefsWindowValue(key);
    d->Value("Width", stored.Width);
    d->Value("Height", stored.Height);
    d->Value("Top", stored.Top);
    d->Value("Left", stored.Left);
  } else {
    // Stored as text, the form in which GetPrefsWindowValue hands the geometry back.
    d->Value("Width", std::to_string(window->Width()));
    d->Value("Height", std::to_string(window->Height()));
    d->Value("Top", std::to_string(window->Top()));
    d->Value("Left", std::to_string(window->Left()));
  }
  // Toolbar settings are taken live even when the geometry above came from the stored values.
  if (fw::Ref<CrossToolbarBaseTVX> tb = window->GetToolbarTVX()) {
    d->Value("ToolbarViewSize", tb->ViewSize());
    d->Value("ToolbarViewMode", tb->ViewMode());
    d->Value("ToolbarVisible", tb->ToolbarVisible());
  }
  // Zero is left out, being what GetPrefsWindowValue returns for a missing LastPanel.
  if (lastPanel != 0) d->Value("LastPanel", lastPanel);
  CorePreferences::SetPrefsDictionaryValue(key, d);
}

void ActivateApplication() {
  // Bring every shown window of ours forward, the front one last so that it
  // keeps the focus.
  const int n = fw::Window::WindowCount();
  // Collected before any is activated, since activating changes the order WindowAt counts in.
  // Windows A, B, C from front to back are activated as C, B, A.
  std::vector<fw::Ref<fw::Window>> shown;
  for (int i = 0; i < n; ++i) {
    fw::Ref<fw::Window> w = fw::Window::WindowAt(i);
    if (w && w->Visible()) shown.push_back(w);
  }
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) (*it)->Activate();
}

bool ApplicationIsFrontmost() {
  // A set override decides alone; the windows are not consulted. SetFrontmostOverride with an
  // empty function brings the window check back.
  if (const auto& answer = FrontmostOverride()) return answer();
  const int n = fw::Window::WindowCount();
  for (int i = 0; i < n; ++i) {
    fw::Ref<fw::Window> w = fw::Window::WindowAt(i);
    if (w && w->IsActiveWindow()) return true;
  }
  return false;
}

void SetFrontmostOverride(std::function<bool()> answer) { FrontmostOverride() = std::move(answer); }

bool ButtonsAcceptFocus() { return fw::UserSettings::FullKeyboardAccess(); }

bool IsPushKey(const std::string& key) {
  // Only the first byte counts, and an empty key becomes code 0, which is no push key.
  const int code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  return code == 3 || code == 13 || code == 32;
}

bool ParentsEnabledTVX(const fw::Ref<fw::Control>& control) {
  fw::Ref<fw::Control> current = control;
  if (current.IsNil()) throw fw::NilObjectException("No control");
  // Starts with the control itself and climbs through its parents; one disabled level is enough
  // for false.
  while (current) {
    if (!current->Enabled()) return false;
    current = current->Parent();
  }
  return true;
}

// Lists direct children only, in control order. To go deeper, pass each result to the overload
// that takes a container.
std::vector<fw::Ref<fw::ContainerControl>> FindContainers(const fw::Ref<fw::Window>& window) {
  std::vector<fw::Ref<fw::ContainerControl>> out;
  if (window.IsNil()) return out;
  for (int i = 0; i < window->ControlCount(); ++i)
    if (auto c = window->ControlAt(i).As<fw::ContainerControl>()) out.push_back(c);
  return out;
}

std::vector<fw::Ref<fw::ContainerControl>> FindContainers(const fw::Ref<fw::ContainerControl>& container) {
  std::vector<fw::Ref<fw::ContainerControl>> out;
  if (container.IsNil()) return out;
  for (int i = 0; i < container->ControlCount(); ++i)
    if (auto c = container->ControlAt(i).As<fw::ContainerControl>()) out.push_back(c);
  return out;
}

fw::Ref<PictureTVX> IconRetinaTVX(const fw::Ref<fw::FolderItem>& file, int64_t /*size*/,
                                  const fw::Ref<PictureTVX>& fallback) {
  if (file.IsNil()) throw fw::NilObjectException("No file");
  // A missing file returns the caller's own fallback object, while an existing one yields a new
  // PictureTVX, so only the latter can be altered without touching the fallback.
  if (!file->Exists()) return fallback;
  // The desktop's icon themes give no per-file icon here: the default's
  // pictures serve, as copies.
  if (fallback.IsNil()) return nullptr;
  return fw::New<PictureTVX>(ExtensionGraphics::CloneTVX(fallback->Pic),
                             ExtensionGraphics::CloneTVX(fallback->Pic2x));
}

}  // namespace CoreBasicUI
