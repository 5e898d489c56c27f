#pragma once
// Containers whose controls lie on numbered pages (counted from 0), one page
// shown at a time. A page panel shows no page picker of its own (its owner
// switches pages); a tab panel shows one tab per page above a frame and
// switches when the user picks a tab. Controls keep their own Visible; a
// control on a page not shown is hidden as well.

#include "framework/controls/ContainerControl.h"

#include <memory>
#include <string>
#include <vector>

namespace fw {

class PagedContainer : public ContainerControl {
 public:
  [[nodiscard]] int PanelCount() const noexcept { return pages_; }
  [[nodiscard]] int SelectedPanelIndex() const noexcept { return selected_; }
  // A page outside 0 .. PanelCount - 1: OutOfBoundsException.
  void SetSelectedPanelIndex(int page);
  // Places the control on a page (OutOfBoundsException outside the pages).
  void AddControl(const Ref<Control>& control, int page);
  // The page a control of this container lies on; -1 for none.
  [[nodiscard]] int PageOf(const Ref<Control>& control) const;

  Event<void()> Change;

 protected:
  explicit PagedContainer(int pages);
  virtual void PageSelected(int /*page*/) {}
  void SetPanelCount(int pages);

 private:
  using ContainerControl::AddControl;
  struct Placed {
    WeakRef<Control> control;
    int page;
  };
  int pages_;
  int selected_ = 0;
  std::vector<Placed> placed_;
};

class PagePanel final : public PagedContainer {
 public:
  explicit PagePanel(int pages) : PagedContainer(pages) {}
};

class TabPanel final : public PagedContainer {
 public:
  TabPanel();
  ~TabPanel() override;

  // The tab texts, separated by carriage returns: one page per text.
  void SetTabDefinition(const std::string& definition);
  [[nodiscard]] std::string TabDefinition() const;
  [[nodiscard]] std::string TabText(int tab) const;
  // The tab shown, from 0.
  [[nodiscard]] int Value() const noexcept { return SelectedPanelIndex(); }
  void SetValue(int tab) { SetSelectedPanelIndex(tab); }

 protected:
  void PageSelected(int page) override;
  void GeometryChanged() override;

 private:
  void LayOut();
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace fw
