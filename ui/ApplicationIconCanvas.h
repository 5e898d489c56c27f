#pragma once
// The application's icon in a 64 x 64 square (message boxes, about, rating
// and update windows). The icon comes from the application's picture
// resources through the providers the application fills; without them, from
// the icon the system shows for the application's program file.

#include "framework/files/FolderItem.h"
#include "framework/graphics/Picture.h"

#include "ui/CanvasTVX.h"

#include <functional>

class ApplicationIconCanvas : public CanvasTVX {
 public:
  ApplicationIconCanvas();

  // The application's icon at 1x and 2x; nil (or unset) when absent. An
  // unset IconProvider falls back to ccMsgBox::AppIconProvider.
  static inline std::function<fw::Ref<fw::Picture>()> IconProvider;
  static inline std::function<fw::Ref<fw::Picture>()> Icon2xProvider;
  // The file whose system icon stands in when there is no 1x icon;
  // unset means the program file.
  static inline std::function<fw::Ref<fw::FolderItem>()> BundleProvider;

  // Raised after the icon is drawn (or not).
  fw::Event<void(fw::Graphics& g)> Paint;
};
