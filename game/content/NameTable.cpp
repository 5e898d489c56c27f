#include "game/content/NameTable.h"

#include "framework/Text.h"

namespace Veltane {

std::string FoldCase(std::string_view text) { return fw::Lowercase(text); }

}  // namespace Veltane
