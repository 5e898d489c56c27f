#include "game/screens/VeltaneScreen.h"

#include "game/combat/Cursor.h"
#include "game/content/Error.h"
#include "game/content/GameHost.h"
#include "game/content/Veltane.h"
#include "game/screens/Button.h"
#include "game/screens/Pointer.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenImage.h"
#include "game/screens/ScriptPicture_p.h"

#include "rbgl/RBGLCanvas.h"
#include "rbgl/RBGLGraphics.h"

#include "core/UniversalExtension.h"
#include "core/XMLData.h"

#include "framework/system/Keyboard.h"
#include "framework/base/Text.h"
#include "framework/controls/Window.h"

#include <cmath>

namespace Veltane {

VeltaneScreen::VeltaneScreen() : RBGLSprites::SpritePage(WindowWidth, WindowHeight) {
  SpritePage::KeyDown = [this](const std::string& key) { Event_KeyDown(key); };
  SpritePage::Show = [this] { Event_Show(); };
  RBGLSpriteView::PaintOverlay = [this](const fw::Ref<RBGL::RBGLGraphics>& g) { Event_PaintOverlay(g); };
}

VeltaneScreen::~VeltaneScreen() = default;

void VeltaneScreen::Constructor(const fw::Ref<fw::XmlNode>& node) {
  SetWidth(WindowWidth);
  SetHeight(WindowHeight);
  FrameSpeed = 0;
  // A stall of the machine must not become one long step in which bugs
  // spawn and bite unseen: the game slows down for a moment instead.
  MaxTimeStep = kLongestStep;
  // Control-Q is the application's quit, from every screen; a screen it
  // stopped would take no input while the program went on.
  CommandQToStop = false;
  const XMLData data(node);
  private_name = data.GetRawString("name", "");
  SetBackdrop(private_ScriptPicture(data.GetRawString("backdrop/@path", "")));
  // One tile covers the whole view: no screen paints tiles, and the pass
  // then visits a handful of cells instead of a grid of small ones.
  TileWidth = Width();
  TileHeight = Height();
  if (node) {
    const fw::Ref<fw::XmlNodeList> pictures = node->Xql("image");
    for (int64_t i = 0; i < pictures->Length(); ++i) images.push_back(fw::New<ScreenImage>(pictures->Item(i)));
    const fw::Ref<fw::XmlNodeList> buttons = node->Xql("button");
    for (int64_t i = 0; i < buttons->Length(); ++i) Attach(fw::New<Button>(buttons->Item(i)));
  }
  SetCursor(fw::New<Pointer>());
  CustomLoad(node);
  Music = data.GetRawString("music/@path", "");
  // A screen whose frame only follows the player (the menu, the help and
  // high-score screens, the pause panel) sleeps while nothing on it moves;
  // one with a frame handler of its own changes with frame time.
  IdleWhenStill = !NextFrame.IsImplemented();
}

void VeltaneScreen::SetCursor(const fw::Ref<Veltane::Cursor>& c) {
  if (c.get() == mCursor.get()) return;
  if (mCursor) Remove(mCursor);
  mCursor = c;
  if (c) Attach(c);
}

std::string VeltaneScreen::GetKey(int64_t code) {
  switch (code) {
    case 1: return "s";
    case 2: return "d";
    case 14: return "e";
    case 15: return "r";
    case 18: return "1";
    case 19: return "2";
    case 20: return "3";
    case 21: return "4";
    case 22: return "6";
    case 23: return "5";
    case 25: return "9";
    case 26: return "7";
    case 28: return "8";
    case 34: return "i";
    case 35: return "p";
    case 37: return "l";
    case 40: return "k";
    case 48: return "\t";
    case 53: return "esc";
    default: return {};
  }
}

std::string VeltaneScreen::private_Title(double seconds, int64_t sprites) {
  // A step of no measurable length (two frames within one clock tick, or a
  // hand-stepped frame of 0) has no rate; the title says 0 rather than inf.
  double rate = seconds > 0.0 ? 1.0 / seconds : 0.0;
  if (!std::isfinite(rate) || rate > 1e15) rate = 0.0;
  return std::to_string(std::llround(rate)) + " fps, " + UniversalExtension::Int2StrTVX(sprites, true) + " sprites";
}

void VeltaneScreen::Event_NextFrame(double dt) {
  // A handler may replace this page (a button, the loading screen): the
  // screen stays alive until its frame is over.
  const fw::Ref<VeltaneScreen> keep = Self();
  // The page's own step comes first: it counts down the fade of the
  // backdrop it replaced, which would otherwise stay over the new one.
  RBGLSprites::SpritePage::Event_NextFrame(dt);
  const fw::Ref<fw::Window> window = Window();
  if (!window) return;
  for (int64_t code = 1; code < static_cast<int64_t>(keysdown.size()); ++code) {
    double& seen = keysdown[static_cast<std::size_t>(code)];
    if (fw::Keyboard::AsyncKeyDown(code)) {
      if (seen == 0.0) {
        KeyDown(GetKey(code));
        // RunTime is 0 only before the first measured step; the press must
        // still read as seen.
        seen = RunTime > 0.0 ? RunTime : 1e-9;
      }
    } else {
      seen = 0.0;
    }
  }
  // The window system is told only when the text changes: most frames
  // show the same rate and count.
  if (std::string title = private_Title(dt, SpriteCount()); title != lastTitle) {
    window->SetTitle(title);
    lastTitle = std::move(title);
  }
  NextFrame(dt);
}

void VeltaneScreen::Update(double dt) {
  const fw::Ref<VeltaneScreen> keep = Self();
  try {
    RBGLSprites::SpritePage::Update(dt);
  } catch (const Error& error) {
    const fw::Ref<ScreenHost> host = Canvas().As<ScreenHost>();
    if (!host) throw;
    Stop();
    host->ContentFailed("The game can't go on: its content is damaged.", error);
  }
}

void VeltaneScreen::Event_Paint(const fw::Ref<RBGL::RBGLGraphics>& g) {
  // The page's paint handler and the sprite view's painting of the whole
  // view share one virtual slot, so this override is reached both as the
  // view's painting and as its Paint event. Only inside the painting is it
  // the Paint step; otherwise the painting itself (backdrop, Paint, sprites,
  // overlay) has to run.
  if (!private_in_paint_event()) {
    RBGLSprites::RBGLSpriteView::Event_Paint(g);
    return;
  }
  RBGLSprites::SpritePage::Event_Paint(g);
  for (const fw::Ref<ScreenImage>& image : images) {
    if (!image->Foreground) image->Draw(g);
  }
  Paint(g);
}

std::optional<uint64_t> VeltaneScreen::UnderLook() const {
  if (Paint.IsImplemented()) return std::nullopt;
  std::optional<uint64_t> look = RBGLSprites::SpritePage::UnderLook();
  if (!look) return look;
  using RBGLSprites::RBGLSprite;
  for (const fw::Ref<ScreenImage>& image : images) {
    if (image->Foreground) continue;
    *look = RBGLSprite::MixLook(*look, static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(image->Picture().get())));
    for (const double v : {image->X(), image->Y(), image->Scale()}) *look = RBGLSprite::MixLook(*look, v);
    *look = RBGLSprite::MixLook(*look, static_cast<uint64_t>(image->FlipX()) << 1 | static_cast<uint64_t>(image->FlipY()));
  }
  return look;
}

void VeltaneScreen::Event_KeyDown(const std::string&) {}

void VeltaneScreen::Event_PaintOverlay(const fw::Ref<RBGL::RBGLGraphics>& g) {
  for (const fw::Ref<ScreenImage>& image : images) {
    if (image->Foreground) image->Draw(g);
  }
  PaintOverlay(g);
}

void VeltaneScreen::Event_Show() {
  PlayMusic(Music, 1.0);
  Show();
  if (fw::Equals(Name(), "menu")) GameHost::Finalize();
}

bool VeltaneScreen::IsEventImplemented(const std::string& name) const {
  if (name == "CustomLoad") return CustomLoad.IsImplemented();
  if (name == "KeyDown") return KeyDown.IsImplemented();
  if (name == "NextFrame") return NextFrame.IsImplemented();
  if (name == "Paint") return Paint.IsImplemented();
  if (name == "PaintOverlay") return PaintOverlay.IsImplemented();
  if (name == "Show") return Show.IsImplemented();
  return RBGLSprites::SpritePage::IsEventImplemented(name);
}

fw::Ref<VeltaneScreen> VeltaneScreen::Self() {
  return fw::Ref<VeltaneScreen>(std::static_pointer_cast<VeltaneScreen>(shared_from_this()));
}

}  // namespace Veltane
