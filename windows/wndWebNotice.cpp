/*
 * Builds a notice window and turns the way it is closed into a stored record. The three buttons
 * all end in Close, and the close event marks the notice as seen, so closing by other means counts
 * the same as Done. Remind Later passes its choice to that event through a flag, which has to be
 * set before Close. The records are comma-separated id lists in the preferences, rewritten whole
 * when an id is added.
 */
#include "windows/wndWebNotice.h"

#include "core/CorePreferences.h"
#include "core/UniversalExtension.h"
#include "framework/controls/Cursors.h"
#include "framework/graphics/Graphics.h"
#include "ui/CanvasTVX.h"
#include "windows/DocumentWindowLayout_p.h"

#include <algorithm>

namespace {

// Puts a button on the bottom row: top 510 plus height 20 leaves 20 below it in the 550-high
// window. Just one horizontal edge is locked, so the button keeps its width when the window is
// resized.
fw::Ref<fw::PushButton> AddButton(wndWebNotice& window, const char* name, const char* caption, int left,
                                  int width, bool anchoredRight) {
  auto button = fw::New<fw::PushButton>();
  window.AddControl(button);
  button->SetName(name);
  button->SetCaption(caption);
  button->SetBounds(left, 510, width, 20);
  button->LockLeft = !anchoredRight;
  button->LockRight = anchoredRight;
  button->LockTop = false;
  button->LockBottom = true;
  return button;
}

}  // namespace

wndWebNotice::wndWebNotice() {
  DocumentWindowLayout{.title = "", .width = 700, .height = 550, .minWidth = 640, .minHeight = 550, .minimizeAndZoom = true,
                       .resizeable = true}
      .ApplyTo(*this);

  auto done = AddButton(*this, "btnDone", "Done", 600, 80, true);
  done->Action = [this] { btnDone_Action(); };
  // Enter reads the notice as done, as the button says.
  done->SetDefault(true);
  AddButton(*this, "btnRemindMeLater", "Remind Later", 473, 115, true)->Action = [this] {
    btnRemindMeLater_Action();
  };
  AddButton(*this, "btnIgnore", "Ignore", 20, 80, false)->Action = [this] { btnIgnore_Action(); };

  auto heading = fw::New<fw::Label>();
  AddControl(heading);
  heading->SetName("lblBigInfo");
  heading->SetValue("Important notice from Tarvik Software!");
  heading->SetBounds(20, 14, 660, 17);
  heading->LockRight = true;
  heading->SetBold(true);
  heading->SetTextColor(fw::Color(0xFF0000));
  heading->SetAlignment(fw::Label::Alignments::Center);
  heading->SetMultiline(true);
  heading->SetSelectable(false);

  auto frame = fw::New<CanvasTVX>();
  AddControl(frame);
  frame->SetName("Rectangle1");
  frame->SetBounds(20, 42, 660, 448);
  frame->LockRight = frame->LockBottom = true;
  // The handler is stored in the canvas itself, so it captures a raw pointer; a captured Ref would
  // make the canvas keep itself alive.
  frame->Events.Paint = [frame = frame.get()](fw::Graphics& g) {
    g.SetForeColor(fw::Color(0xFFFFFF));
    g.FillRectangle(0, 0, frame->Width(), frame->Height());
    g.SetForeColor(fw::Color(0xB3B3B3));
    g.DrawRectangle(0, 0, frame->Width(), frame->Height());
  };

  auto viewer = fw::New<HTMLViewerTVX>();
  AddControl(viewer);
  viewer->SetName("htmlMessage");
  viewer->SetBounds(21, 43, 658, 446);
  viewer->LockRight = viewer->LockBottom = true;

  AddStandardMenuHandlers();

  Events.Open = [this] {
    // The page sits inside the frame's one-pixel border.
    const fw::Ref<CanvasTVX> r = Rectangle1();
    // Worked out from the frame's current bounds: at 20, 42, 660 by 448 this gives 21, 43, 658 by
    // 446, the same as in the constructor.
    htmlMessage()->SetBounds(r->Left() + 1, r->Top() + 1, r->Width() - 2, r->Height() - 2);
    // Over the game, whose pointer is hidden, the page must be usable.
    fw::Cursors::Show();
  };
  Events.Activate = [] { fw::Cursors::Show(); };
  Events.Close = [this] { Event_Close(); };
}

fw::Ref<fw::PushButton> wndWebNotice::btnDone() const { return ControlByName("btnDone").As<fw::PushButton>(); }
fw::Ref<fw::PushButton> wndWebNotice::btnRemindMeLater() const {
  return ControlByName("btnRemindMeLater").As<fw::PushButton>();
}
fw::Ref<fw::PushButton> wndWebNotice::btnIgnore() const { return ControlByName("btnIgnore").As<fw::PushButton>(); }
fw::Ref<fw::Label> wndWebNotice::lblBigInfo() const { return ControlByName("lblBigInfo").As<fw::Label>(); }
fw::Ref<CanvasTVX> wndWebNotice::Rectangle1() const { return ControlByName("Rectangle1").As<CanvasTVX>(); }
fw::Ref<HTMLViewerTVX> wndWebNotice::htmlMessage() const {
  return ControlByName("htmlMessage").As<HTMLViewerTVX>();
}

std::vector<int64_t> wndWebNotice::ReadList(std::string_view key) {
  return UniversalExtension::SplitIntegerArrayTVX(CorePreferences::GetPrefsStrValue(key, false), ",");
}

void wndWebNotice::AddToList(std::string_view key, int64_t id) {
  std::vector<int64_t> ids = ReadList(key);
  // A known id returns before anything is written. With 12,15 stored, adding 15 changes nothing,
  // while adding 9 stores 12,15,9.
  if (std::find(ids.begin(), ids.end(), id) != ids.end()) return;
  ids.push_back(id);
  CorePreferences::SetPrefsValue(key, UniversalExtension::JoinIntegerArrayTVX(ids, ","));
}

fw::Ref<wndWebNotice> wndWebNotice::OpenWindowFor(int64_t id) {
  for (int i = 0, n = fw::Window::WindowCount(); i < n; ++i) {
    auto notice = fw::Window::WindowAt(i).As<wndWebNotice>();
    // Windows of another type give null in the cast, and a closed notice still in the list is
    // passed over.
    if (notice && notice->ThisUUID == id && !notice->IsClosed()) return notice;
  }
  return nullptr;
}

void wndWebNotice::btnDone_Action() { Close(); }

// Remind Later leaves the notice unrecorded, so that it comes back at the
// next check rather than never.
void wndWebNotice::btnRemindMeLater_Action() {
  // Set before Close, because Event_Close reads it to decide whether to record the notice.
  remindLater_ = true;
  Close();
  // If the window stayed open, the flag is cleared so that a later close by another route is
  // recorded again.
  if (!IsClosed()) remindLater_ = false;
}

void wndWebNotice::btnIgnore_Action() {
  // Close then runs Event_Close with the flag unset, so an ignored id ends up in both lists.
  AddToList(kIgnored, ThisUUID);
  Close();
}

void wndWebNotice::Event_Close() {
  if (remindLater_) return;
  AddToList(kAcknowledged, ThisUUID);
}
