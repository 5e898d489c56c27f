/*
 * Keeps controls on numbered pages and lets the controls of one page show at a time. AddControl
 * records a control with its page; SetSelectedPanelIndex walks these records to tell the controls
 * whether their page is shown, then calls PageSelected and raises Change. The tab panel adds a
 * native tab bar and a frame behind the pages. A tab picked by the user goes through
 * SetSelectedPanelIndex, and PageSelected moves the bar with its signals blocked, so the two never
 * call each other in a circle.
 */
#include "framework/controls/PagePanel.h"
#include "framework/system/Application.h"

#include "framework/base/Exceptions.h"
#include "framework/base/QtText_p.h"
#include "framework/base/Text.h"

#include <QEvent>
#include <QFrame>
#include <QObject>
#include <QSignalBlocker>
#include <QTabBar>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace fw {

PagedContainer::PagedContainer(int pages) : pages_(std::max(1, pages)) {}

// Controls on pages past the new count stay recorded and hidden. With 5 pages and page 4 selected,
// a count of 3 selects page 2 and raises Change.
void PagedContainer::SetPanelCount(int pages) {
  pages_ = std::max(1, pages);
  if (selected_ >= pages_) SetSelectedPanelIndex(pages_ - 1);
}

void PagedContainer::SetSelectedPanelIndex(int page) {
  if (page < 0 || page >= pages_) throw OutOfBoundsException();
  selected_ = page;
  // The records hold weak references, so a control that is gone is passed over.
  for (const Placed& p : placed_)
    if (Ref<Control> c = p.control.Value()) c->SetOnShownPage(p.page == page);
  PageSelected(page);
  Change();
}

void PagedContainer::AddControl(const Ref<Control>& control, int page) {
  if (page < 0 || page >= pages_) throw OutOfBoundsException();
  // Set before the base class takes the control, so one meant for a hidden page is already marked
  // as such when it is added.
  control->SetOnShownPage(page == selected_);
  ContainerControl::AddControl(control);
  placed_.push_back({WeakRef<Control>(control), page});
}

int PagedContainer::PageOf(const Ref<Control>& control) const {
  for (const Placed& p : placed_)
    if (p.control.Value().get() == control.get()) return p.page;
  return -1;
}

namespace {

constexpr int kFrameOverlap = 1;

// Follows the container's widget's size: the tab bar and frame span it.
class ResizeWatch final : public QObject {
 public:
  explicit ResizeWatch(std::function<void()> onResize) : onResize_(std::move(onResize)) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // Returning false lets the widget handle its own resize as well.
    if (e->type() == QEvent::Resize) onResize_();
    return false;
  }

 private:
  std::function<void()> onResize_;
};

}  // namespace

struct TabPanel::Parts {
  QTabBar* bar = nullptr;
  QFrame* frame = nullptr;
  ResizeWatch* watch = nullptr;
  std::vector<std::string> texts;
};

TabPanel::TabPanel() : PagedContainer(1), parts_(std::make_unique<Parts>()) {
  QWidget* holder = NativeWidget();
  // Made before any control: the frame lies under the pages' controls.
  parts_->frame = new QFrame(holder);
  parts_->frame->setFrameShape(QFrame::StyledPanel);
  parts_->frame->setFrameShadow(QFrame::Raised);
  parts_->bar = new QTabBar(holder);
  parts_->bar->setDrawBase(false);
  parts_->bar->setExpanding(false);
  QObject::connect(parts_->bar, &QTabBar::currentChanged, parts_->bar, [this](int index) {
    // The bar reports -1 when it has no tabs.
    if (index >= 0 && index != SelectedPanelIndex()) Dispatch([this, index] { SetSelectedPanelIndex(index); });
  });
  parts_->watch = new ResizeWatch([this] { LayOut(); });
  holder->installEventFilter(parts_->watch);
  LayOut();
}

TabPanel::~TabPanel() {
  // The watch has no parent, so it is deleted here, before parts_, which its callback uses, is
  // destroyed.
  NativeWidget()->removeEventFilter(parts_->watch);
  delete parts_->watch;
}

void TabPanel::SetTabDefinition(const std::string& definition) {
  // An empty definition is one tab without a caption.
  const std::vector<std::string> texts = definition.empty() ? std::vector<std::string>{""} : Split(definition, "\r");
  parts_->texts = texts;
  {
    // Removing and adding tabs changes the bar's current tab; unblocked, that would switch pages
    // halfway through the rebuild.
    const QSignalBlocker quiet(parts_->bar);
    while (parts_->bar->count() > 0) parts_->bar->removeTab(0);
    for (const std::string& t : texts) parts_->bar->addTab(detail::ToQString(t));
  }
  SetPanelCount(static_cast<int>(texts.size()));
  // The rebuilt bar starts at its first tab, and SetPanelCount moves it only when the old
  // selection no longer fits, so the bar is put on the selected page here.
  PageSelected(SelectedPanelIndex());
  LayOut();
}

std::string TabPanel::TabDefinition() const { return Join(parts_->texts, "\r"); }

std::string TabPanel::TabText(int tab) const {
  if (tab < 0 || tab >= static_cast<int>(parts_->texts.size())) throw OutOfBoundsException();
  return parts_->texts[static_cast<size_t>(tab)];
}

void TabPanel::PageSelected(int page) {
  const QSignalBlocker quiet(parts_->bar);
  if (page < parts_->bar->count()) parts_->bar->setCurrentIndex(page);
}

void TabPanel::GeometryChanged() {
  PagedContainer::GeometryChanged();
  LayOut();
}

void TabPanel::LayOut() {
  const int width = Width();
  const QSize hint = parts_->bar->sizeHint();
  const int barWidth = std::min(width, hint.width());
  const int barHeight = hint.height();
  // The tabs stand centred on the frame's top edge.
  parts_->bar->setGeometry((width - barWidth) / 2, 0, barWidth, barHeight);
  // With a bar 30 high the frame starts at 15 - 1 = 14, so its top edge runs behind the middle of
  // the tabs.
  const int frameTop = barHeight / 2 - kFrameOverlap;
  parts_->frame->setGeometry(0, frameTop, width, std::max(0, Height() - frameTop));
  parts_->bar->raise();
}

}  // namespace fw
