#pragma once
// GL's feedback mode for the tests: the primitives and window-space vertices
// that GL was given while a function ran, before rasterising.

#include <functional>
#include <vector>

namespace rbgltest {

struct FeedbackVertex {
  double x = 0;
  double y = 0;  // counted from the top of the context, like the library's
};

struct FeedbackPrimitive {
  enum Kind { Point, Line, Polygon, Bitmap, Pixels } kind = Point;
  std::vector<FeedbackVertex> vertices;
};

// Runs draw in feedback mode in the current context (of the given height)
// and returns what GL recorded.
[[nodiscard]] std::vector<FeedbackPrimitive> Feedback(int contextHeight, const std::function<void()>& draw);

// The distinct vertices, in the order they first appear.
[[nodiscard]] std::vector<FeedbackVertex> DistinctVertices(const std::vector<FeedbackPrimitive>& primitives);

}  // namespace rbgltest
