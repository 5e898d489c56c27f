// Packed font data: unpacked into a private temporary folder and read
// through the font-folder reader, as if the user had handed us the folder.

#include "rbgl/RBGLFont.h"

#include "rbgl/OpenAsRBGLFont.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLOptions.h"
#include "rbgl/RBGLPackedFont.h"

#include "framework/files/BinaryStream.h"
#include "framework/base/Text.h"
#include "framework/base/Exceptions.h"
#include "framework/files/FolderItem.h"
#include "framework/base/System.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace RBGL {

namespace {

constexpr std::string_view kMetricsName = "fontMetrics.txt";
constexpr std::string_view kMapName = "fontMap.dat";

// Byte for byte with ASCII letter case ignored: the data is binary, never
// text to be decoded.
bool SameIgnoringCase(char a, char b) { return fw::AsciiLowercase(a) == fw::AsciiLowercase(b); }

bool LooksLikePackedFont(std::string_view data) {
  if (data.size() < kPackedFontMagic.size() ||
      !std::equal(kPackedFontMagic.begin(), kPackedFontMagic.end(), data.begin(), SameIgnoringCase))
    return false;
  return std::search(data.begin(), data.end(), kMetricsName.begin(), kMetricsName.end(), SameIgnoringCase) !=
         data.end();
}

struct Entry {
  std::string_view name;
  std::string_view bytes;
};

// The two entries the folder reader reads, or none when the data does not
// follow the layout exactly. Every length is checked against what is left
// before it is used, so no count or length in the data sizes anything.
std::optional<std::vector<Entry>> Unpack(std::string_view data) {
  std::size_t at = kPackedFontMagic.size();
  auto number = [&](uint32_t& out) {
    if (data.size() - at < 4) return false;
    out = 0;
    for (int i = 3; i >= 0; --i) out = (out << 8) | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
    at += 4;
    return true;
  };
  auto bytes = [&](uint32_t length, std::string_view& out) {
    if (data.size() - at < length) return false;
    out = data.substr(at, length);
    at += length;
    return true;
  };
  uint32_t version = 0, count = 0;
  if (data.size() < at || !number(version) || version != kPackedFontVersion || !number(count) || count < 1 ||
      count > kPackedFontMaxEntries)
    return std::nullopt;
  std::vector<Entry> all;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t nameLength = 0, dataLength = 0;
    Entry e;
    if (!number(nameLength) || nameLength > kPackedFontMaxName || !bytes(nameLength, e.name) ||
        !IsPackedFontEntryName(e.name) || !number(dataLength) || !bytes(dataLength, e.bytes))
      return std::nullopt;
    for (const Entry& seen : all) {
      if (seen.name == e.name) return std::nullopt;
    }
    all.push_back(e);
  }
  if (at != data.size()) return std::nullopt;
  std::vector<Entry> font;
  for (std::string_view wanted : {kMetricsName, kMapName}) {
    auto it = std::find_if(all.begin(), all.end(), [wanted](const Entry& e) { return e.name == wanted; });
    if (it == all.end()) return std::nullopt;
    font.push_back(*it);
  }
  return font;
}

// Removes what was written and the folder on every way out; a file that
// cannot be removed is logged, never raised over the error already on its
// way.
class UnpackedFolder {
 public:
  explicit UnpackedFolder(fw::Ref<fw::FolderItem> folder) : folder_(std::move(folder)) {}
  ~UnpackedFolder() {
    for (const fw::Ref<fw::FolderItem>& file : written_) Remove(file);
    Remove(folder_);
  }
  UnpackedFolder(const UnpackedFolder&) = delete;
  UnpackedFolder& operator=(const UnpackedFolder&) = delete;

  [[nodiscard]] const fw::Ref<fw::FolderItem>& Folder() const { return folder_; }

  // Creates the file anew (an existing entry of the name is an error, and
  // no link is followed) and writes the bytes whole.
  void Write(std::string_view name, std::string_view bytes) {
    fw::Ref<fw::FolderItem> file = folder_->Child(std::string(name));
    fw::Ref<fw::BinaryStream> stream = fw::BinaryStream::Create(*file, false);
    written_.push_back(file);
    try {
      stream->Write(bytes);
      stream->Close();
    } catch (const fw::IOException&) {
      stream->Close();
      throw;
    }
  }

 private:
  static void Remove(const fw::Ref<fw::FolderItem>& item) {
    try {
      if (item->Exists()) item->Remove();
    } catch (const fw::IOException& e) {
      fw::System::DebugLog(e.Message);
    }
  }

  fw::Ref<fw::FolderItem> folder_;
  std::vector<fw::Ref<fw::FolderItem>> written_;
};

}  // namespace

fw::Ref<RBGLFont> RBGLFont::Create(const std::string& data, const std::vector<fw::Variant>& options) {
  auto font = fw::New<RBGLFont>();
  font->private_load_packed(data, options);
  return font;
}

void RBGLFont::private_load_packed(const std::string& data, const std::vector<fw::Variant>& options) {
  fw::Ref<RBGLOptions> set = RBGLOptions::WithParams(options);
  const bool suppress = set->Lookup("SuppressErrors").BooleanValue();
  auto fail = [suppress](const char* message) {
    if (!suppress) throw RBGLException(message);
  };
  // The layout is checked whole before anything touches the disk.
  if (!LooksLikePackedFont(data)) return fail("Font data is invalid");
  const std::optional<std::vector<Entry>> entries = Unpack(data);
  if (!entries) return fail("Font data is invalid");

  fw::Ref<fw::FolderItem> made = fw::FolderItem::TemporaryFolder();
  if (!made) return fail("Couldn't create temporary font file");
  UnpackedFolder folder(made);
  try {
    for (const Entry& e : *entries) folder.Write(e.name, e.bytes);
  } catch (const fw::IOException&) {
    return fail("Couldn't create temporary font file");
  }
  fw::Ref<RBGLFont> loaded = OpenAsRBGLFont(folder.Folder(), {fw::Variant(set)});
  if (!loaded) return fail("Couldn't read font data");
  private_copy(*loaded);
}

}  // namespace RBGL
