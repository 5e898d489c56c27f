/*
 * NameTable folds keys here for storing and lookup alike.
 */
#include "game/content/NameTable.h"

#include "framework/base/Text.h"

namespace Veltane {

std::string FoldCase(std::string_view text) { return fw::Lowercase(text); }

}  // namespace Veltane
