#pragma once
#include "game/content/StartText.h"

namespace Veltane {

// The text that closes a level: the same without the count-down.
class EndText final : public StartText {
 public:
  explicit EndText(const fw::Ref<fw::XmlNode>& node) : StartText(node) {}

 protected:
  void Init() override;
};

}  // namespace Veltane
