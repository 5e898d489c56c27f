#include "ui/PictureTVX.h"

#include "framework/Exceptions.h"
#include "framework/Graphics.h"

namespace {

fw::Ref<fw::Picture> Scaled(const fw::Ref<fw::Picture>& src, int width, int height) {
  auto out = fw::New<fw::Picture>(std::max(1, width), std::max(1, height), 32);
  out->Graphics()->DrawPicture(src, 0, 0, out->Width(), out->Height(), 0, 0, src->Width(), src->Height());
  return out;
}

}  // namespace

PictureTVX::PictureTVX(const fw::Ref<fw::Picture>& pic, const fw::Ref<fw::Picture>& pic2x)
    : Pic(pic), Pic2x(pic2x) {
  if (Pic.IsNil() && Pic2x.IsNil()) throw fw::NilObjectException("A picture needs at least one resolution");
  if (Pic.IsNil()) Pic = Scaled(Pic2x, Pic2x->Width() / 2, Pic2x->Height() / 2);
  if (Pic2x.IsNil()) Pic2x = Scaled(Pic, Pic->Width() * 2, Pic->Height() * 2);
}
