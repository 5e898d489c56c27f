#pragma once
// A bitmap font: one glyph map (a picture holding every glyph) and one
// glyph record per character code saying where the glyph lies in the map
// and how it sits on the baseline. It measures text and draws it as
// textured quads at any size, with emulated bold, italic and underline and
// optional wrapping at spaces.
//
// Fonts are found by name in a registry. A font loaded from a metrics text
// is registered weakly: it stays found while something holds it; Cache
// makes the registry hold it, UnCache lets go again. The names of the
// installed system fonts sit in the registry without a font, so they
// neither block nor hide a bitmap font of the same name.
//
// DrawString draws into the current context in its current colour: the
// caller binds its drawing target first. Main thread only.

#include "rbgl/RBGLRecords.h"

#include "framework/base/Dictionary.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace RBGL {

class RBGLGraphics;
class RBGLPicture;

#pragma pack(push, 1)
// One glyph: texture coordinates of its quad in the map (fractions of the
// map), then ascent, left offset, advance, width and height in pixels at
// the font's own size. All zeros is an empty glyph.
struct private_glyph {
  private_vector_2f map_top_left;
  private_vector_2f map_bottom_right;
  float ascent = 0;
  float left_offset = 0;
  float advance = 0;
  float width = 0;
  float height = 0;
};
#pragma pack(pop)
static_assert(sizeof(private_glyph) == 36);

class RBGLFont final : public fw::Object, public std::enable_shared_from_this<RBGLFont> {
 public:
  // An empty font: no glyphs, no map, registered nowhere.
  RBGLFont();
  // Builds a font from its glyph map and metrics text and registers it
  // under its name (weakly). Options: "SuppressErrors", "Bold", "Italic",
  // "Underlined", "Condensed". Malformed metrics raise RBGLException with
  // the reader's message unless "SuppressErrors"; a nil map raises
  // NilObjectException; a line missing a value field OutOfBoundsException.
  [[nodiscard]] static fw::Ref<RBGLFont> Create(const fw::Ref<RBGLPicture>& picture, const std::string& metrics,
                                                const std::vector<fw::Variant>& options = {});
  // Builds a font from packed font data (the layout is in
  // RBGLPackedFont.h): the data is unpacked into a private temporary
  // folder, read through the font-folder reader, and the folder is removed
  // whatever happens. The font takes the loaded font's tables, name and
  // style but is not registered itself. Raises RBGLException "Font data is
  // invalid" (not packed font data), "Couldn't create temporary font file"
  // (no temporary folder, or writing into it failed), "Couldn't read font
  // data" (the folder reader gave no font); the folder reader's own errors
  // pass on. Under "SuppressErrors" each of the three leaves the font empty.
  [[nodiscard]] static fw::Ref<RBGLFont> Create(const std::string& data, const std::vector<fw::Variant>& options = {});
  ~RBGLFont() override;
  RBGLFont(const RBGLFont&) = delete;
  RBGLFont& operator=(const RBGLFont&) = delete;

  // The live font registered under the name (letter case ignored), or nil.
  [[nodiscard]] static fw::Ref<RBGLFont> Find(const std::string& name);
  // The registry holds this font strongly under its name, replacing the
  // name's entry.
  void Cache();
  // Back to a weak entry, when the registry holds this font.
  void UnCache();

  // Metrics of one code's record, at the font's own size.
  [[nodiscard]] double CharAdvance(int64_t code);
  [[nodiscard]] double CharAscent(int64_t code);
  [[nodiscard]] double CharHeight(int64_t code);
  [[nodiscard]] double CharLeftOffset(int64_t code);
  [[nodiscard]] double CharWidth(int64_t code);

  // Draws the text with the left end of its first baseline at (x, y).
  // Options by position "Size" (default the font's Size) and "WrapWidth"
  // (0: one line; otherwise wrap at spaces), by name "Bold", "Italic",
  // "Underlined". The target is used for underlines only.
  void DrawString(const fw::Ref<RBGLGraphics>& graphics, const std::string& text, double x, double y,
                  const std::vector<fw::Variant>& options = {});
  // Height of the text wrapped at the width (0: one line), own size.
  [[nodiscard]] double StringHeight(const std::string& text, double wrapWidth);
  // Width of the text on one line, own size.
  [[nodiscard]] double StringWidth(const std::string& text);

  [[nodiscard]] double Ascent() const noexcept { return ascent_; }
  [[nodiscard]] double Height() const noexcept { return height_; }
  [[nodiscard]] const std::string& Name() const noexcept { return name_; }
  [[nodiscard]] double Size() const noexcept { return size_; }
 private:
  // The tests look at the style flags, the map and the glyph records.
  friend struct RBGLFontTestPeer;

  // Seeds the registry with the installed system font names, once.
  static void private_init_fonts();

  [[nodiscard]] bool private_bold() const noexcept { return bold_; }
  [[nodiscard]] bool private_italic() const noexcept { return italic_; }
  [[nodiscard]] bool private_underlined() const noexcept { return underlined_; }
  [[nodiscard]] bool private_condensed() const noexcept { return condensed_; }
  [[nodiscard]] fw::Ref<RBGLPicture> private_image() const noexcept { return image_; }

  // The record of a code; codes of 128 and above without one of their own
  // use the record at index 0. Negative codes give the empty record.
  [[nodiscard]] private_glyph private_lookup_char(int64_t code);
  // Reads the metrics text into this font (once per font) and registers it.
  void private_load(const fw::Ref<RBGLPicture>& picture, const std::string& metrics,
                    const std::vector<fw::Variant>& options);
  // A character record's glyph, under the code the text names.
  void private_add_glyph(const std::string& codeText, const private_glyph& glyph, bool suppress);
  // Any other line of the metrics text; the map's sizes it names are kept
  // for the records that follow.
  void private_read_setting(const std::vector<std::string>& fields, int64_t& mapWidth, int64_t& mapHeight,
                            bool suppress);
  // Reads packed font data into this font (see Create).
  void private_load_packed(const std::string& data, const std::vector<fw::Variant>& options);
  // Takes another font's tables, map, name, sizes and style flags.
  void private_copy(const RBGLFont& source);

  using AsciiTable = std::array<private_glyph, 128>;
  using UnicodeTable = std::unordered_map<int64_t, private_glyph>;

  void private_draw_string(const std::u32string& text, double scale, double& x, double y, bool bold, bool italic);
  [[nodiscard]] double Width(const std::u32string& text);

  std::shared_ptr<AsciiTable> ascii_chars_;
  std::shared_ptr<UnicodeTable> unicode_chars_;
  fw::Ref<RBGLPicture> image_;
  std::string name_;
  double size_ = 0;
  double height_ = 0;
  double ascent_ = 0;
  bool bold_ = false;
  bool italic_ = false;
  bool underlined_ = false;
  bool condensed_ = false;
  int64_t last_char_ = -1;
  private_glyph last_glyph_;
};

}  // namespace RBGL
