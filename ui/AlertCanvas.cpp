#include "ui/AlertCanvas.h"

#include "ui/ExtensionGraphics.h"
#include "ui/PictureTVX.h"

AlertCanvas::AlertCanvas() {
  Events.Open = [this] {
    SetWidth(16);
    SetHeight(16);
  };
  Events.Paint = [this](fw::Graphics& g) {
    fw::Ref<fw::Picture> icon = AlertPictureProvider ? AlertPictureProvider() : nullptr;
    fw::Ref<fw::Picture> icon2x = AlertPicture2xProvider ? AlertPicture2xProvider() : nullptr;
    // A missing resource leaves the spot empty instead of failing each paint.
    if (icon.IsNil() && icon2x.IsNil()) return;
    ExtensionGraphics::DrawPictureTVX(g, fw::New<PictureTVX>(icon, icon2x), 0, 0, WindowScale());
  };
}
