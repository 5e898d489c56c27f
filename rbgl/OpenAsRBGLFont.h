#pragma once
// Reading bitmap fonts from font folders. A font folder holds
// "fontMetrics.txt" (the metrics text) and "fontMap.dat" (the glyph map's
// raw pixels, top row first, 4, 3 or 1 bytes a pixel by the file's length);
// other entries are ignored and the font's name comes from the metrics.
//
// Options (any form RBGLOptions reads): "SuppressErrors" returns nothing
// instead of raising the reader's own errors; "Bold", "Italic",
// "Underlined", "Condensed" override the style flags the name gives.
// Missing or unreadable files raise IOException whatever the options say.

#include "framework/files/FolderItem.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <vector>

namespace RBGL {

class RBGLFont;

// The largest glyph map side a font folder may name: the largest texture
// side the library makes.
inline constexpr int64_t kMaxFontMapSide = 16384;

// Reads the folder; the font is registered under its name (weakly). Raises
// RBGLException "Specified font file does not exist" (no folder, or
// missing), "Unsupported format." (not a folder), "Invalid font file
// format" (map size missing, or outside 1 ... kMaxFontMapSide), or the
// metrics reader's messages.
[[nodiscard]] fw::Ref<RBGLFont> OpenAsRBGLFont(const fw::Ref<fw::FolderItem>& folder,
                                               const std::vector<fw::Variant>& options = {});

// The same, then the registry keeps the font for the rest of the run
// (RBGLFont::Cache). The game loads its fonts this way at start-up.
void OpenAsRBGLFontCached(const fw::Ref<fw::FolderItem>& folder, const std::vector<fw::Variant>& options = {});

}  // namespace RBGL
