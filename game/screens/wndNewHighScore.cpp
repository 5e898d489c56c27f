/*
 * Asks the player for a name and hands the named score to the table. AskModal makes the window,
 * gives it the score and blocks in ShowModal until one of the button actions closes it. The
 * controls are not kept in fields: the accessors find them by the names set in CreateControls, so
 * both places must use the same text. A weak reference shared by Current and AskModal tells
 * whether a window is open.
 */
#include "game/screens/wndNewHighScore.h"

#include "game/content/GameHost.h"
#include "game/screens/Score.h"
#include "game/screens/Scores.h"

#include "ui/TextAreaUndo.h"

#include "framework/controls/Label.h"
#include "framework/controls/PushButton.h"

namespace Veltane {

wndNewHighScore::wndNewHighScore() {
  Layout();
  CreateControls();
  AddStandardMenuHandlers();
  // The game hides the system cursor over its surface; typing a name needs it.
  Events.Open = [] { GameHost::ShowSystemCursor(); };
}

wndNewHighScore::~wndNewHighScore() = default;

void wndNewHighScore::Layout() {
  SetType(kMovableModal);
  SetTitle("New High Score!");
  SetHasCloseButton(false);
  SetHasMinimizeButton(false);
  SetHasMaximizeButton(false);
  SetHasFullScreenButton(false);
  SetResizeable(false);
  SetSize(408, 123);
  SetPlacement(kPlacementParentScreen);
  SetMenuBarVisible(true);
}

void wndNewHighScore::CreateControls() {
  auto info = fw::New<fw::Label>();
  AddControl(info);
  info->SetName("lblInfo");
  info->SetBounds(20, 14, 368, 17);
  info->SetValue("Enter your name below to join the hall of fame.");
  info->SetMultiline(true);

  auto name = fw::New<TextAreaUndo>();
  AddControl(name);
  name->SetName("txtName");
  name->SetBounds(20, 43, 368, 22);
  name->SetMultiLine(false);
  name->SetAllowStyledText(false);
  name->SetHasVerticalScrollbar(true);
  name->SetHasHorizontalScrollbar(false);

  auto cancel = fw::New<fw::PushButton>();
  AddControl(cancel);
  cancel->SetName("btnCancel");
  cancel->SetBounds(211, 83, 78, 20);
  cancel->SetCaption("Cancel");
  // Captures the bare pointer: a counted reference here would let the window keep itself alive
  // through its own button.
  cancel->Action = [this] { btnCancel_Action(); };

  auto add = fw::New<fw::PushButton>();
  AddControl(add);
  add->SetName("btnAddMe");
  // Right edge 301 + 87 = 388, in line with the text field's 20 + 368; this leaves the 408 wide
  // window a margin of 20.
  add->SetBounds(301, 83, 87, 20);
  add->SetCaption("Add Me!");
  add->SetDefault(true);
  add->Action = [this] { btnAddMe_Action(); };
}

fw::Ref<fw::Label> wndNewHighScore::lblInfo() const { return ControlByName("lblInfo").As<fw::Label>(); }
fw::Ref<TextAreaUndo> wndNewHighScore::txtName() const { return ControlByName("txtName").As<TextAreaUndo>(); }
fw::Ref<fw::PushButton> wndNewHighScore::btnCancel() const {
  return ControlByName("btnCancel").As<fw::PushButton>();
}
fw::Ref<fw::PushButton> wndNewHighScore::btnAddMe() const { return ControlByName("btnAddMe").As<fw::PushButton>(); }

void wndNewHighScore::btnCancel_Action() { Close(); }

void wndNewHighScore::btnAddMe_Action() {
  // The name exactly as typed: spaces, an empty name and any character stay.
  s->Name = txtName()->Value();
  // The name is already in the score when the table receives it. Needs s, which AskModal sets
  // before showing the window.
  Scores::Add(s);
  Close();
}

namespace NewHighScore {

namespace {

fw::WeakRef<wndNewHighScore>& Open() {
  static fw::WeakRef<wndNewHighScore> open;
  return open;
}

}  // namespace

fw::Ref<wndNewHighScore> Current() { return Open().Value(); }

bool AskModal(const fw::Ref<Score>& score) {
  if (Current()) return false;
  auto window = fw::New<wndNewHighScore>();
  window->s = score;
  // Set before ShowModal, which returns after the window has closed, so that Current finds the
  // window during the run.
  Open() = window;
  // Cleared however the modal run ends, so a failed window blocks no later one.
  struct Release {
    ~Release() { Open() = nullptr; }
  } release;
  window->ShowModal();
  // True means the window was shown, not that a score was added: Cancel ends here too.
  return true;
}

}  // namespace NewHighScore
}  // namespace Veltane
