#pragma once
// An HTML viewer: shows a page from a local file or a local address. It
// runs no scripts and fetches nothing beyond the page itself (no images,
// style sheets or frames from elsewhere) and opens no window. A link the
// user follows goes to the user's browser through ShowURL when it is a web
// address (http, https); a link to an anchor of the page scrolls there;
// any other link, and one that asks for a window of its own, does nothing.

#include "framework/controls/Control.h"
#include "framework/base/Event.h"
#include "framework/base/Exceptions.h"
#include "framework/files/FolderItem.h"

#include <string>
#include <vector>

namespace fw {

// The view could not show the page (it could not be read); ErrorNumber is
// the system's error number when there is one.
class HTMLViewerException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  [[nodiscard]] std::string ClassName() const override { return "HTMLViewerException"; }
};

class HTMLViewer : public Control {
 public:
  HTMLViewer();
  ~HTMLViewer() override;

  [[nodiscard]] static bool IsAvailable() { return true; }
  // Shows the file as an HTML page, whatever its name. HTMLViewerException
  // when it cannot be read.
  virtual void LoadPage(const Ref<FolderItem>& file);
  // A local page ("file:" address or a path); other addresses are handed
  // to the system's handler instead.
  void LoadURL(const std::string& address);

  // Gives the page the keyboard: its Edit commands (Copy, Select All) and
  // keys then act on it.
  void SetFocus();

  // The page's text as shown, and its title.
  [[nodiscard]] std::string PlainText() const;
  [[nodiscard]] std::string Title() const;

  // The addresses of the page's links as shown, in their order (for tests).
  [[nodiscard]] std::vector<std::string> Links() const;
  // Follows a link of the page as a click on it does (for tests).
  void FollowLink(const std::string& href);

  Event<void()> DocumentComplete;
};

}  // namespace fw
