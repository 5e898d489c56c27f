#pragma once
// The layout of the painted high-score table, shared with its tests.

#include <functional>
#include <string>
#include <vector>

namespace Veltane::Scores {

// One text of the painted table: the text and its left end and baseline.
struct TextPlacement {
  std::string text;
  double x = 0.0;
  double y = 0.0;
};
// The texts Draw paints, given the width of a text in the table's font.
[[nodiscard]] std::vector<TextPlacement> private_Layout(const std::function<double(const std::string&)>& width);

}  // namespace Veltane::Scores
