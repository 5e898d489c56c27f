/*
 * Builds bitmap fonts from a glyph map and a metrics text, keeps them findable by name, and
 * measures and draws text with them. Loading cuts the text into lines and tab fields, files each
 * glyph in the ASCII or the Unicode table, and registers the font weakly as its last step.
 * Measuring and drawing decode UTF-8 to code points and share one lookup, which remembers the
 * glyph it last gave. The fonts also share the registry, which opens on first use and closes for
 * good when its guard is destroyed at exit.
 */
#include "rbgl/RBGLFont.h"

#include "rbgl/RBGL_p.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLException.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLOptions.h"
#include "rbgl/RBGLPicture.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"
#include "framework/graphics/TextRenderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace RBGL {

namespace {

// A registry entry that does not keep its font alive.
struct WeakFont final : fw::Object {
  explicit WeakFont(const fw::Ref<RBGLFont>& f) : font(f) {}
  fw::WeakRef<RBGLFont> font;
};

// Installed system font names, letter case folded.
std::unordered_set<std::string> gSystemFontNames;
// Once true it stays true: Find then answers nil, and Cache and the destructor return before they
// touch the registry.
bool gRegistryClosed = false;

// Made with the registry, so it is destroyed before it: the fonts still
// registered at exit then die while their destructors know to leave the
// registry alone.
struct RegistryGuard {
  ~RegistryGuard() {
    gRegistryClosed = true;
    // Moved out before it is released, so font destructors set off by the release find a nil
    // registry and cannot change the dictionary while it is being torn down.
    fw::Ref<fw::Dictionary> registry = std::move(private_fonts);
    private_fonts.Reset();
    registry.Reset();
  }
};

void EnsureRegistry() {
  static RegistryGuard guard;
  if (private_fonts.IsNil()) private_fonts = fw::New<fw::Dictionary>();
}

// Code points of UTF-8 text; a byte that starts no valid sequence stands
// for U+FFFD.
std::u32string CodePoints(const std::string& s) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count is always room enough.
  out.reserve(s.size());
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      // The low bits of the lead byte are the top of the code point. For C3 A9 this keeps 0x03;
      // the loop below shifts it by six and adds 0x29, which gives 0xE9.
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      // Reached by a continuation byte without a lead byte, and by bytes from F8 up.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + static_cast<std::size_t>(k) >= n) {
        ok = false;
        break;
      }
      const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Only the lead byte is given up, and reading resumes at the byte after it. E2 82 41 gives
      // U+FFFD for E2, another for the stray 82, and then the letter A.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// Words at every space; two spaces in a row give an empty word.
std::vector<std::u32string> Words(const std::u32string& text) {
  // Starts with one word, so back() is valid from the first character on and empty text gives one
  // empty word.
  std::vector<std::u32string> words(1);
  for (char32_t c : text) {
    if (c == U' ') {
      words.emplace_back();
    } else {
      words.back().push_back(c);
    }
  }
  return words;
}

// Line endings of any kind become LF; the text is then cut at them.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string has no promised content, so it is emptied before the next line is
      // gathered.
      line.clear();
      // CR LF is one ending; without the skip it would add an empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  // What follows the last ending counts as a line, even if empty. private_load passes over empty
  // lines because they have no fields.
  lines.push_back(std::move(line));
  return lines;
}

// Fields at every tab; an empty line has none.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  if (line.empty()) return fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      // A tab at the end of the line leaves a last, empty field here.
      fields.push_back(line.substr(start));
      break;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  return fields;
}

// A whole number, cut toward zero and held within the 64-bit range.
int64_t Whole(double value) {
  // clamp would let a NaN through, and casting one to an integer is undefined.
  if (std::isnan(value)) return 0;
  // Just inside the largest int64_t, about 9.22e18, so the cast below is defined even for
  // infinities.
  constexpr double kLimit = 9.0e18;
  return static_cast<int64_t>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

// Every column of a record is read through here, so a line shorter than its format raises an
// exception instead of reading past the vector.
const std::string& Field(const std::vector<std::string>& fields, int64_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= fields.size()) throw fw::OutOfBoundsException();
  return fields[static_cast<std::size_t>(index)];
}

// Matches the letters anywhere in the name, not only as a separate word: "semibold" contains
// "bold".
bool ContainsWord(const std::string& name, std::string_view word) { return fw::InStr(name, word) > 0; }

}  // namespace

// ---- Registry ----

void RBGLFont::private_init_fonts() {
  if (!private_fonts.IsNil()) return;
  EnsureRegistry();
  for (const std::string& name : fw::TextRenderer::FontNames()) {
    // Kept beside the registry so that the destructor can tell which names go back to an empty
    // entry and which are removed.
    gSystemFontNames.insert(fw::CaseFold(name));
    private_fonts->Value(name, fw::Variant());
  }
}

fw::Ref<RBGLFont> RBGLFont::Find(const std::string& name) {
  // Without this, a search after closing would build and seed a new registry.
  if (gRegistryClosed) return nullptr;
  private_init_fonts();
  const fw::Variant entry = private_fonts->Lookup(name, fw::Variant());
  // A weak entry is tried first and gives nil once its font has died. Otherwise the entry is a
  // font held by Cache, or a system name's empty value, which gives nil.
  if (auto weak = entry.ObjectAs<WeakFont>()) return weak->font.Value();
  return entry.ObjectAs<RBGLFont>();
}

void RBGLFont::Cache() {
  if (gRegistryClosed) return;
  EnsureRegistry();
  private_fonts->Value(name_, fw::Variant(fw::Ref<RBGLFont>(shared_from_this())));
}

void RBGLFont::UnCache() {
  // Only the font that Find gives for the name may change the entry. A font that merely bears the
  // name, such as one filled by private_copy, leaves it alone.
  if (Find(name_).get() != this) return;
  private_fonts->Value(name_, fw::Variant(fw::New<WeakFont>(fw::Ref<RBGLFont>(shared_from_this()))));
}

// The Unicode table is left null here, which is how private_load tells a font not yet loaded.
RBGLFont::RBGLFont() : ascii_chars_(std::make_shared<AsciiTable>()) {}

RBGLFont::~RBGLFont() {
  if (gRegistryClosed || private_fonts.IsNil()) return;
  // Our own weak entry no longer resolves: Find answers another live font
  // of the name, or nothing.
  fw::Ref<RBGLFont> holder = Find(name_);
  // The name's entry belongs to another font, for example one that replaced ours through Cache,
  // and must outlive this one.
  if (holder && holder.get() != this) return;
  if (gSystemFontNames.count(fw::CaseFold(name_))) {
    private_fonts->Value(name_, fw::Variant());
  } else if (private_fonts->HasKey(name_)) {
    private_fonts->Remove(name_);
  }
}

// ---- Glyphs and metrics ----

private_glyph RBGLFont::private_lookup_char(int64_t code) {
  // Repeats of one code skip the tables. The memory starts as code -1 with an empty glyph, which
  // is also the right answer for -1.
  if (code == last_char_) return last_glyph_;
  private_glyph rec;
  if (code < 0) {
    rec = private_glyph{};
  } else if (code <= 127) {
    rec = (*ascii_chars_)[static_cast<std::size_t>(code)];
  } else {
    // The table exists only once a font has been loaded or copied from a loaded one. Codes up to
    // 127 work without it.
    if (!unicode_chars_) throw fw::NilObjectException();
    auto it = unicode_chars_->find(code);
    rec = it != unicode_chars_->end() ? it->second : (*ascii_chars_)[0];
  }
  last_glyph_ = rec;
  last_char_ = code;
  return rec;
}

double RBGLFont::CharAdvance(int64_t code) { return private_lookup_char(code).advance; }
double RBGLFont::CharAscent(int64_t code) { return private_lookup_char(code).ascent; }
double RBGLFont::CharHeight(int64_t code) { return private_lookup_char(code).height; }
double RBGLFont::CharLeftOffset(int64_t code) { return private_lookup_char(code).left_offset; }
double RBGLFont::CharWidth(int64_t code) { return private_lookup_char(code).width; }

double RBGLFont::Width(const std::u32string& text) {
  double w = 0;
  // Adds from the last character back, so the first one is the remembered glyph when
  // private_draw_string starts on a word just measured.
  for (auto it = text.rbegin(); it != text.rend(); ++it) w += private_lookup_char(*it).advance;
  return w;
}

double RBGLFont::StringWidth(const std::string& text) { return Width(CodePoints(text)); }

double RBGLFont::StringHeight(const std::string& text, double wrapWidth) {
  if (wrapWidth == 0) return height_;
  const double spaceAdvance = private_lookup_char(32).advance;
  double pen = 0, h = height_;
  for (const std::u32string& word : Words(CodePoints(text))) {
    const double w = Width(word);
    // The space after a word does not count in the test. With letters 10 wide, a space of 5 and a
    // wrap width of 50, "abc" moves the pen to 35; "de" would end at 55, so it opens a second
    // line. DrawString has to break by the same test, or text would not fill the height given
    // here.
    if (pen + w > wrapWidth) {
      h += height_;
      pen = 0;
    }
    pen += w + spaceAdvance;
  }
  return h;
}

void RBGLFont::private_draw_string(const std::u32string& text, double k, double& x, double y, bool bold,
                                   bool italic) {
  // Italic is made by moving the top corners right by a fifth of the font's height while the
  // bottom ones stay: 4 units for a height of 20 at scale 1.
  const double slant = italic ? height_ / 5 * k : 0;
  auto quad = [slant](const private_glyph& g, double l, double r, double t, double b) {
    glTexCoord2f(g.map_top_left.x, g.map_top_left.y);
    glVertex2d(l + slant, t);
    glTexCoord2f(g.map_bottom_right.x, g.map_top_left.y);
    glVertex2d(r + slant, t);
    glTexCoord2f(g.map_bottom_right.x, g.map_bottom_right.y);
    glVertex2d(r, b);
    glTexCoord2f(g.map_top_left.x, g.map_bottom_right.y);
    glVertex2d(l, b);
  };
  for (char32_t c : text) {
    const private_glyph g = private_lookup_char(c);
    // y is the baseline. With y 100, scale 0.5, ascent 12 and height 16, the quad runs from 94 to
    // 102. A positive left offset moves it left of the pen.
    const double L = x - double(g.left_offset) * k;
    const double R = L + double(g.width) * k;
    const double T = y - double(g.ascent) * k;
    const double B = T + double(g.height) * k;
    quad(g, L, R, T, B);
    if (bold) {
      // Bold lays three slightly shrunken copies over the glyph, which thickens its strokes. For a
      // glyph 20 wide at scale 1, dW is 2 and the narrowed copies run from L + 1 to R - 2. The
      // advance is unchanged, so bold text measures like plain text.
      const double dW = double(g.width) / 10 * k, dH = double(g.height) / 10 * k;
      quad(g, L + dW / 2, R - dW, T, B);
      quad(g, L, R, T + dH / 2, B - dH);
      quad(g, L + dW / 2, R - dW, T + dH / 2, B - dH);
    }
    // x is the caller's pen; DrawString goes on from it for the next word and takes the
    // underline's length from it.
    x += double(g.advance) * k;
  }
}

void RBGLFont::DrawString(const fw::Ref<RBGLGraphics>& graphics, const std::string& text, double x, double y,
                          const std::vector<fw::Variant>& options) {
  static const std::vector<std::string> keys = {"Size", "WrapWidth"};
  RBGLOptions set(options, keys);
  const double size = set.Value("Size", size_).DoubleValue();
  const double wrap = set.Value("WrapWidth", 0.0).DoubleValue();
  // A style is emulated only if the font does not have it already, so a bold font is not thickened
  // twice.
  const bool bold = set.Lookup("Bold").BooleanValue() && !bold_;
  const bool italic = set.Lookup("Italic").BooleanValue() && !italic_;
  const bool underline = set.Lookup("Underlined").BooleanValue() && !underlined_;
  const double k = size / size_;
  const double spaceAdvance = private_lookup_char(32).advance;
  // Checked before glBegin. Where the map is set, private_load or private_copy has set the Unicode
  // table as well, so no lookup can throw inside the open batch.
  if (image_.IsNil()) throw fw::NilObjectException();
  // A map without pixels (wrong sizes, short data) draws nothing visible.
  if (image_->Data().empty()) return;
  fw::Ref<RBGLContext> context = private_current_context.Value();
  auto bindMap = [&] {
    if (context) {
      context->SetTexture(image_);
    } else {
      image_->Bind();
    }
  };
  const std::u32string codes = CodePoints(text);
  bindMap();
  glBegin(GL_QUADS);
  private_send_color();
  if (wrap == 0) {
    double pen = x;
    private_draw_string(codes, k, pen, y, bold, italic);
    glEnd();
    // After glEnd, because FillRect's GL calls are not allowed inside a batch. The pen now stands
    // at the end of the text, so pen - x is its width.
    if (underline) graphics->FillRect(x, y + 1, pen - x, 1);
    return;
  }
  double pen = x, line = y;
  for (const std::u32string& word : Words(codes)) {
    // Width is in the font's own size and needs the scale; the pen and the wrap width are already
    // in the target's units.
    if (Width(word) * k + pen > x + wrap) {
      pen = x;
      line += height_ * k;
    }
    private_draw_string(word, k, pen, line, bold, italic);
    pen += spaceAdvance * k;
    if (underline) {
      // FillRect removes the texture, so the glyph batch is closed first, then the map and colour
      // are set again. The line is drawn anew from its start after each word, so it grows with the
      // text and also covers the space.
      glEnd();
      graphics->FillRect(x, line + 1, pen - x, 1);
      bindMap();
      glBegin(GL_QUADS);
      private_send_color();
    }
  }
  glEnd();
}

// ---- Loading ----

fw::Ref<RBGLFont> RBGLFont::Create(const fw::Ref<RBGLPicture>& picture, const std::string& metrics,
                                   const std::vector<fw::Variant>& options) {
  // The font must be held by a Ref before it loads, as private_load registers it through
  // shared_from_this.
  auto font = fw::New<RBGLFont>();
  font->private_load(picture, metrics, options);
  return font;
}

namespace {

// The fields of a character record, and where each stands in the record
// (as the record format names them, or in this order).
enum Column { kASCII, kHeight, kAscent, kWidth, kMapLocLeft, kLeftOffset, kMapLocTop, kAdvance, kColumns };
// In the order of Column: ReadRecordFormat uses one index for both.
constexpr const char* kColumnNames[kColumns] = {"ASCII",      "Height",     "Ascent",    "Width",
                                                "MapLocLeft", "LeftOffset", "MapLocTop", "Advance"};
struct RecordColumns {
  // Positions start at 1 because field 0 is the line's key.
  int64_t at[kColumns] = {1, 2, 3, 4, 5, 6, 7, 8};
};

// A characterRecordFormat line: the fields it names, from the last, each
// where it stands.
void ReadRecordFormat(const std::vector<std::string>& fields, RecordColumns& columns, bool suppress) {
  // Going down means that the leftmost place wins when a name appears twice. private_load passes
  // no empty line, so size() - 1 cannot wrap. Fields not named keep their earlier place.
  for (std::size_t i = fields.size() - 1; i >= 1; --i) {
    bool known = false;
    for (int c = 0; c < kColumns; ++c) {
      if (fw::Equals(fields[i], kColumnNames[c])) {
        columns.at[c] = static_cast<int64_t>(i);
        known = true;
      }
    }
    if (!known && !suppress) throw RBGLException("Unrecognised characterRecordFormat component in ZQMFontMetrics");
  }
}

// A character record's glyph, placed in a map of mapWidth x mapHeight.
private_glyph ReadGlyph(const std::vector<std::string>& fields, const RecordColumns& columns, int64_t mapWidth,
                        int64_t mapHeight) {
  auto num = [&](Column c) { return fw::Val(Field(fields, columns.at[c])); };
  const double width = num(kWidth), height = num(kHeight), left = num(kMapLocLeft), top = num(kMapLocTop);
  const double ascent = num(kAscent), leftOffset = num(kLeftOffset), advance = num(kAdvance);
  private_glyph g;
  const auto W = static_cast<double>(mapWidth), H = static_cast<double>(mapHeight);
  // The area starts one texel left of the glyph and is one wider: left 11 and width 8 in a map 256
  // wide give 10/256 to 19/256. The vertical range gets no such margin.
  g.map_top_left.x = static_cast<float>((left - 1) / W);
  g.map_top_left.y = static_cast<float>(top / H);
  g.map_bottom_right.x = static_cast<float>(double(g.map_top_left.x) + (width + 1) / W);
  g.map_bottom_right.y = static_cast<float>(double(g.map_top_left.y) + height / H);
  // The metrics text counts ascent downward, so -12 there becomes 12 above the baseline.
  g.ascent = static_cast<float>(-ascent);
  g.left_offset = static_cast<float>(leftOffset);
  g.advance = static_cast<float>(advance);
  g.width = static_cast<float>(width);
  g.height = static_cast<float>(height);
  return g;
}

}  // namespace

void RBGLFont::private_load(const fw::Ref<RBGLPicture>& picture, const std::string& metrics,
                            const std::vector<fw::Variant>& options) {
  // A font loads once. The table is set before the text is read, so a load that throws half way is
  // not taken up again either.
  if (unicode_chars_) return;
  fw::Ref<RBGLOptions> set = RBGLOptions::WithParams(options);
  const bool suppress = set->Lookup("SuppressErrors").BooleanValue();
  unicode_chars_ = std::make_shared<UnicodeTable>();
  image_ = picture;
  // These hold until a map size line replaces them. Under SuppressErrors such a line may differ
  // from the picture, and later records are then divided by its value.
  int64_t mapWidth = picture->Width();
  int64_t mapHeight = picture->Height();
  RecordColumns columns;

  for (const std::string& text : Lines(metrics)) {
    const std::vector<std::string> fields = Fields(text);
    if (fields.empty()) continue;
    const std::string& key = fields[0];
    if (fw::Equals(key, "characterRecord")) {
      // Only sifts out lines too short for a record; Field still checks each column that the
      // format points to.
      if (fields.size() < 8) {
        if (suppress) continue;
        throw RBGLException("Malformed ZQMFontMetrics file");
      }
      private_add_glyph(Field(fields, columns.at[kASCII]), ReadGlyph(fields, columns, mapWidth, mapHeight), suppress);
    } else if (fw::Equals(key, "characterRecordFormat")) {
      ReadRecordFormat(fields, columns, suppress);
    } else {
      private_read_setting(fields, mapWidth, mapHeight, suppress);
    }
  }

  // Read after the text so that options win over the styles taken from the name. HasKey keeps a
  // missing option from clearing one.
  if (set->HasKey("Bold")) bold_ = set->Lookup("Bold").BooleanValue();
  if (set->HasKey("Italic")) italic_ = set->Lookup("Italic").BooleanValue();
  if (set->HasKey("Underlined")) underlined_ = set->Lookup("Underlined").BooleanValue();
  if (set->HasKey("Condensed")) condensed_ = set->Lookup("Condensed").BooleanValue();

  // Checked last, so a font that fails is never registered. Under SuppressErrors it stays usable,
  // but Find does not give it. A system font's name passes, since its entry holds no font.
  if (name_.empty() || !Find(name_).IsNil()) {
    if (suppress) return;
    throw RBGLException("RBGLFonts must have a valid and unique name");
  }
  EnsureRegistry();
  private_fonts->Value(name_, fw::Variant(fw::New<WeakFont>(fw::Ref<RBGLFont>(shared_from_this()))));
}

void RBGLFont::private_add_glyph(const std::string& codeText, const private_glyph& g, bool suppress) {
  // The font's height and ascent are the greatest among its glyphs, counting one whose code is
  // refused below.
  height_ = std::max(height_, double(g.height));
  ascent_ = std::max(ascent_, double(g.ascent));
  const int64_t code = Whole(fw::Val(codeText));
  if (code < 0) {
    if (suppress) return;
    throw RBGLException("Invalid character code: " + codeText);
  }
  if (code <= 127) {
    (*ascii_chars_)[static_cast<std::size_t>(code)] = g;
  } else {
    (*unicode_chars_)[code] = g;
  }
}

void RBGLFont::private_read_setting(const std::vector<std::string>& fields, int64_t& mapWidth, int64_t& mapHeight,
                                    bool suppress) {
  const std::string& key = fields[0];
  if (fw::Equals(key, "fileVersion")) {
    if (suppress) return;
    const std::string& version = Field(fields, 1);
    if (fw::Val(version) > 1) throw RBGLException("Unsupported ZQMFontMetrics version: " + version);
  } else if (fw::Equals(key, "fontName")) {
    name_ = Field(fields, 1);
    bold_ = ContainsWord(name_, "bold");
    italic_ = ContainsWord(name_, "italic");
    underlined_ = ContainsWord(name_, "underlined");
    condensed_ = ContainsWord(name_, "condensed");
  } else if (fw::Equals(key, "fontSize")) {
    size_ = fw::Val(Field(fields, 1));
    // Written as a negated test so that NaN is refused too. DrawString divides by this size.
    if (!suppress && !(size_ >= 1)) throw RBGLException("Font size cannot be less than 1");
  } else if (fw::Equals(key, "fontMapWidth")) {
    mapWidth = Whole(fw::Val(Field(fields, 1)));
    if (!suppress && mapWidth != image_->Width())
      throw RBGLException("ZQMFontMetrics MapWidth: " + std::to_string(mapWidth) +
                          " does not match CharMap width: " + std::to_string(image_->Width()));
  } else if (fw::Equals(key, "fontMapHeight")) {
    mapHeight = Whole(fw::Val(Field(fields, 1)));
    if (!suppress && mapHeight != image_->Height())
      throw RBGLException("ZQMFontMetrics MapHeight: " + std::to_string(mapHeight) +
                          " does not match CharMap height: " + std::to_string(image_->Height()));
  } else if (fw::Equals(key, "AlphaMap") || fw::Equals(key, "RGBMap") ||
             fw::Equals(key, "MossgroveFontDefinition")) {
    // Accepted; they choose nothing.
  } else if (!suppress) {
    throw RBGLException("Unrecognised entry in ZQMFontMetrics: " + key);
  }
}

void RBGLFont::private_copy(const RBGLFont& source) {
  // Both fonts share the tables from here on, so a glyph added through one would show in the
  // other. The name is taken without touching the registry.
  ascii_chars_ = source.ascii_chars_;
  unicode_chars_ = source.unicode_chars_;
  image_ = source.image_;
  name_ = source.name_;
  size_ = source.size_;
  height_ = source.height_;
  ascent_ = source.ascent_;
  bold_ = source.bold_;
  italic_ = source.italic_;
  underlined_ = source.underlined_;
  condensed_ = source.condensed_;
}

}  // namespace RBGL
