#pragma once
// A view that shows a cursor: the screen base implements it, above the
// combat folder, so that a sprite on any screen finds the screen's cursor by
// casting its View (a power-up arms itself once the cursor has left it).

#include "framework/base/Ref.h"

namespace Veltane {

class Cursor;

class CursorHost {
 public:
  virtual ~CursorHost() = default;

  // The cursor sprite, nil for none.
  [[nodiscard]] virtual fw::Ref<Veltane::Cursor> Cursor() const noexcept = 0;
};

}  // namespace Veltane
