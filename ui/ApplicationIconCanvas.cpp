/*
 * Chooses the picture anew at each paint and draws it in the top left corner: the application's
 * own pictures first, then the system's icon for a file. Once the drawing is settled, the public
 * Paint event runs so that a form can draw over it.
 */
#include "ui/ApplicationIconCanvas.h"

#include "core/FolderItemExtension.h"
#include "framework/system/Application.h"

#include "ui/ExtensionGraphics.h"
#include "ui/ccMsgBox.h"

ApplicationIconCanvas::ApplicationIconCanvas() {
  Events.Open = [this] {
    SetWidth(64);
    SetHeight(64);
  };
  Events.Paint = [this](fw::Graphics& g) {
    // Without a provider of its own the view shows the message box's icon.
    fw::Ref<fw::Picture> icon = IconProvider         ? IconProvider()
                                : ccMsgBox::AppIconProvider ? ccMsgBox::AppIconProvider()
                                                            : nullptr;
    fw::Ref<PictureTVX> picture;
    if (icon) {
      picture = fw::New<PictureTVX>(icon, Icon2xProvider ? Icon2xProvider() : nullptr);
    } else {
      // A BundleProvider that answers nil is not replaced by the program file; nothing is drawn
      // then.
      fw::Ref<fw::FolderItem> bundle = BundleProvider ? BundleProvider() : fw::Application::ExecutableFile();
      fw::Ref<fw::Picture> icon64 = bundle ? FolderItemExtension::IconTVX(bundle, 64) : nullptr;
      fw::Ref<fw::Picture> icon128 = bundle ? FolderItemExtension::IconTVX(bundle, 128) : nullptr;
      // The 64 size is required, the 128 one may be nil.
      if (icon64) picture = fw::New<PictureTVX>(icon64, icon128);
    }
    if (picture) ExtensionGraphics::DrawPictureTVX(g, picture, 0, 0, WindowScale());
    Paint(g);
  };
}
