#include "rbgl/OpenAsRBGLFont.h"

#include "rbgl/RBGLException.h"
#include "rbgl/RBGLFont.h"
#include "rbgl/RBGLOptions.h"
#include "rbgl/RBGLPicture.h"

#include "framework/files/RegularFile.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace RBGL {

namespace {

// A metrics text larger than this is no font's: refused before reading.
constexpr uint64_t kMaxMetricsBytes = 16u * 1024u * 1024u;

// Reads at most limit bytes of the file. Only a regular file is read: a
// FIFO or a device in a font folder would never end the read.
std::string ReadFile(const fw::Ref<fw::FolderItem>& file, uint64_t limit) {
  if (file.IsNil() || !file->Exists()) throw fw::IOException("File not found");
  return fw::ReadRegularFile(file->NativePath(), limit, true);
}

// Straight into the buffer the picture keeps: a large map is never held
// twice.
std::vector<uint8_t> ReadBytes(const fw::Ref<fw::FolderItem>& file, uint64_t limit) {
  if (file.IsNil() || !file->Exists()) throw fw::IOException("File not found");
  return fw::ReadRegularFileBytes(file->NativePath(), limit, true);
}

std::string WithLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Map size from the last "fontMapWidth" and "fontMapHeight" lines; -1 where
// there is none.
void MapSize(const std::string& metrics, int64_t& width, int64_t& height) {
  width = height = -1;
  std::size_t start = 0;
  while (start <= metrics.size()) {
    std::size_t end = metrics.find('\n', start);
    if (end == std::string::npos) end = metrics.size();
    const std::string line = metrics.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) {
      const std::string key = line.substr(0, tab);
      std::size_t next = line.find('\t', tab + 1);
      const std::string value = line.substr(tab + 1, next == std::string::npos ? std::string::npos : next - tab - 1);
      const double v = fw::Val(value);
      const int64_t whole = std::isfinite(v) ? static_cast<int64_t>(std::trunc(std::clamp(v, -1.0e18, 1.0e18))) : 0;
      if (fw::Equals(key, "fontMapWidth")) width = whole;
      if (fw::Equals(key, "fontMapHeight")) height = whole;
    }
    start = end + 1;
  }
}

}  // namespace

fw::Ref<RBGLFont> OpenAsRBGLFont(const fw::Ref<fw::FolderItem>& folder, const std::vector<fw::Variant>& options) {
  fw::Ref<RBGLOptions> set = RBGLOptions::WithParams(options);
  const bool suppress = set->Lookup("SuppressErrors").BooleanValue();
  auto fail = [suppress](const char* message) -> fw::Ref<RBGLFont> {
    if (suppress) return nullptr;
    throw RBGLException(message);
  };
  if (folder.IsNil() || !folder->Exists()) return fail("Specified font file does not exist");
  if (!folder->IsFolder()) return fail("Unsupported format.");

  fw::Ref<fw::FolderItem> metricsFile = folder->Child("fontMetrics.txt");
  if (!metricsFile.IsNil() && metricsFile->Length() > static_cast<int64_t>(kMaxMetricsBytes))
    return fail("Invalid font file format");
  const std::string metrics = WithLineFeeds(ReadFile(metricsFile, kMaxMetricsBytes));

  int64_t width = 0, height = 0;
  MapSize(metrics, width, height);
  // Bounded before anything is allocated: the map's bytes are read only up
  // to what a map of this size can use.
  if (width < 1 || height < 1 || width > kMaxFontMapSide || height > kMaxFontMapSide)
    return fail("Invalid font file format");
  const auto pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // The map is packed until its texture is made: most fonts are first drawn
  // long after the loading screen read them, and their maps are mostly empty.
  auto picture = RBGLPicture::Packed(ReadBytes(folder->Child("fontMap.dat"), 4 * pixels), width, height);
  return RBGLFont::Create(picture, metrics, {fw::Variant(set)});
}

void OpenAsRBGLFontCached(const fw::Ref<fw::FolderItem>& folder, const std::vector<fw::Variant>& options) {
  fw::Ref<RBGLOptions> set = RBGLOptions::WithParams(options);
  fw::Ref<RBGLFont> font = OpenAsRBGLFont(folder, {fw::Variant(set)});
  if (font) font->Cache();
}

}  // namespace RBGL
