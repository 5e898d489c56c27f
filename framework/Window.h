#pragma once
// A top-level window. Grows with what the windows of the program need.

#include "framework/Color.h"
#include "framework/Event.h"

#include <memory>
#include <string>

class QWidget;

namespace fw {

class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void SetTitle(const std::string& title);
  [[nodiscard]] std::string Title() const;
  void SetSize(int width, int height);
  [[nodiscard]] int Width() const;
  [[nodiscard]] int Height() const;
  void SetBackgroundColor(Color c);
  // The colour the window's content is cleared to (a GL surface on the
  // window starts with it as its clear colour).
  [[nodiscard]] Color BackgroundColor() const;
  void Show();
  void Close();
  [[nodiscard]] bool Visible() const;

  // Raised after the window closed, whoever closed it.
  Event<void()> Closed;

  // The toolkit widget, for framework classes that place controls in it.
  [[nodiscard]] QWidget* NativeWidget() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
