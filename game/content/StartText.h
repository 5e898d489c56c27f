#pragma once
// The text that opens a level: the playfield darkens, a line of white text
// fades in, holds and fades out over six seconds, and "3", "2", "1", "GO!"
// count down in the middle of the screen, growing and fading. The play
// screen feeds it the frame time (Update) and draws it over everything.
// A text without words never starts.

#include "framework/base/Ref.h"
#include "framework/files/Xml.h"

#include <cstdint>
#include <string>

namespace RBGL {
class RBGLGraphics;
}

namespace Veltane {

// The family every game text is drawn in (the game's one bitmap font).
[[nodiscard]] std::string TextFontFamily();
void SetTextFontFamily(const std::string& family);

class StartText {
 public:
  // An attribute gives its value, an element its first child's value (not
  // trimmed); nil or anything else leaves the text empty.
  explicit StartText(const fw::Ref<fw::XmlNode>& node);
  virtual ~StartText() = default;
  StartText(const StartText&) = delete;
  StartText& operator=(const StartText&) = delete;

  // Restarts from time 0; a text without words stays (or goes back to) not
  // started.
  void Start();
  [[nodiscard]] bool Started() const noexcept { return hasStarted; }
  // Started, and past the end of the fade-out (strictly).
  [[nodiscard]] bool Finished() const noexcept;
  void Update(double dt);
  // Paints the current frame over the playfield; nothing unless started.
  void Draw(const fw::Ref<RBGL::RBGLGraphics>& g);

  // The fade factor at the current time: 0 .. 1.
  [[nodiscard]] double FadeFactor() const noexcept;
  // The count-down at the current time: false outside it; else the label,
  // its scale and its opacity.
  bool CountDownState(std::string& label, double& scale, double& opacity) const;

  std::string Text;
  double time = 0.0;
  double CountDownDuration = 0.0;
  double countDownStart = 0.0;
  double fadein = 0.0;
  double fadeOut = 0.0;
  double fadeOutStart = 0.0;
  int64_t from = 0;
  bool hasStarted = false;
  double opacity = 0.0;

 protected:
  virtual void Init();
  void CountDown(double start, double length, int64_t count);
  void FadeIn(double length, double opacityValue);
  void FadeOut(double start, double length);
};

}  // namespace Veltane
