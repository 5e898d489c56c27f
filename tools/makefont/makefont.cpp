// makefont: renders a TrueType font at one pixel size into a bitmap font
// folder: "fontMetrics.txt" (one tab-separated record per glyph) and
// "fontMap.dat" (the glyph map, one alpha byte a pixel, top row first).
//
//   makefont FONT.ttf SIZE "Font Name" OUTPUT_FOLDER [FIRST LAST]
//   makefont --pack FONT_FOLDER OUTPUT_FILE
//
// Codes FIRST ... LAST (default 32 ... 126, then 160 ... 255) are rendered;
// code 0 gets the glyph of "?", which the library shows for characters the
// font lacks. The style flags of the font come from its name ("bold",
// "italic", ...), so name bold faces accordingly.
//
// --pack writes a font folder's two files as packed font data, the one-file
// form of a font (its layout is described in rbgl/RBGLPackedFont.h).

#include "rbgl/RBGLPackedFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Glyph {
  uint32_t code = 0;
  int width = 0;
  int height = 0;
  int left = 0;     // bitmap left of the pen
  int top = 0;      // bitmap top above the baseline
  double advance = 0;
  std::vector<uint8_t> alpha;
  int mapX = 0;
  int mapY = 0;
};

uint32_t PowerOfTwo(uint32_t v) {
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

bool Render(FT_Face face, uint32_t code, Glyph& out) {
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0 && code != 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows > 0) return false;
  out.code = code;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.advance = slot->advance.x / 64.0;
  out.alpha.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.alpha[static_cast<size_t>(y * out.width + x)] = bm.buffer[y * bm.pitch + x];
  return true;
}

// Rows of glyphs, each glyph followed by two empty columns (the format's
// glyph rectangle takes one column more than the glyph) and each row by one
// empty row. Returns the map height used.
int Pack(std::vector<Glyph>& glyphs, int mapWidth) {
  int x = 0, y = 0, rowHeight = 0;
  for (Glyph& g : glyphs) {
    if (x + g.width + 2 > mapWidth) {
      x = 0;
      y += rowHeight + 1;
      rowHeight = 0;
    }
    g.mapX = x;
    g.mapY = y;
    x += g.width + 2;
    rowHeight = std::max(rowHeight, g.height);
  }
  return y + rowHeight + 1;
}

void PutNumber(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool ReadWhole(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int PackFolder(const std::filesystem::path& folder, const std::filesystem::path& output) {
  std::string packed(RBGL::kPackedFontMagic);
  PutNumber(packed, RBGL::kPackedFontVersion);
  PutNumber(packed, 2);
  for (const char* name : {"fontMetrics.txt", "fontMap.dat"}) {
    std::string bytes;
    if (!ReadWhole(folder / name, bytes)) {
      std::cerr << "makefont: cannot read " << (folder / name) << "\n";
      return 1;
    }
    if (bytes.size() > UINT32_MAX) {
      std::cerr << "makefont: " << (folder / name) << " is too large to pack\n";
      return 1;
    }
    PutNumber(packed, static_cast<uint32_t>(std::string_view(name).size()));
    packed += name;
    PutNumber(packed, static_cast<uint32_t>(bytes.size()));
    packed += bytes;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(packed.data(), static_cast<std::streamsize>(packed.size()));
  out.close();
  if (!out) {
    std::cerr << "makefont: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

// What to render, from the command line.
struct Request {
  std::string fontPath;
  int size = 0;
  std::string name;
  std::filesystem::path output;
  std::vector<uint32_t> codes;
};

// The request the arguments make; 2, the usage's exit status, where they
// make none.
int ReadArguments(int argc, char** argv, Request& request) {
  if (argc != 5 && argc != 7) {
    std::cerr << "usage: makefont FONT.ttf SIZE \"Font Name\" OUTPUT_FOLDER [FIRST LAST]\n"
                 "       makefont --pack FONT_FOLDER OUTPUT_FILE\n";
    return 2;
  }
  request.fontPath = argv[1];
  request.size = std::atoi(argv[2]);
  request.name = argv[3];
  request.output = argv[4];
  if (request.size < 4 || request.size > 256) {
    std::cerr << "makefont: the size must be 4 ... 256 pixels\n";
    return 2;
  }
  if (request.name.empty() || request.name.find_first_of("\t\r\n") != std::string::npos) {
    std::cerr << "makefont: the font name must be one line without tabs\n";
    return 2;
  }
  std::vector<uint32_t>& codes = request.codes;
  if (argc == 7) {
    const long first = std::strtol(argv[5], nullptr, 10), last = std::strtol(argv[6], nullptr, 10);
    if (first < 1 || last < first || last > 0x10FFFF) {
      std::cerr << "makefont: codes must satisfy 1 <= FIRST <= LAST <= 1114111\n";
      return 2;
    }
    for (long c = first; c <= last; ++c) codes.push_back(static_cast<uint32_t>(c));
  } else {
    for (uint32_t c = 32; c <= 126; ++c) codes.push_back(c);
    for (uint32_t c = 160; c <= 255; ++c) codes.push_back(c);
  }
  return 0;
}

// The glyphs of the codes the font has, the one for code 0 first; false
// where the font cannot be opened.
bool RenderGlyphs(const Request& request, std::vector<Glyph>& glyphs) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, request.fontPath.c_str(), 0, &face) != 0) {
    std::cerr << "makefont: cannot open " << request.fontPath << "\n";
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(request.size));
  Glyph unknown;
  if (Render(face, '?', unknown)) {
    unknown.code = 0;
    glyphs.push_back(unknown);
  }
  for (uint32_t code : request.codes) {
    Glyph g;
    if (Render(face, code, g)) glyphs.push_back(std::move(g));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return true;
}

// The glyph map: the narrowest width from 128 (4096 at most) at which the
// rows of glyphs are no higher than it is wide, its height the power of two
// that holds them; its pixels, one alpha byte each.
struct GlyphMap {
  int width = 128;
  int height = 0;
  std::vector<uint8_t> alpha;
};

GlyphMap LayOut(std::vector<Glyph>& glyphs) {
  GlyphMap map;
  int used = Pack(glyphs, map.width);
  while (used > map.width && map.width < 4096) {
    map.width *= 2;
    used = Pack(glyphs, map.width);
  }
  map.height = static_cast<int>(PowerOfTwo(static_cast<uint32_t>(used)));
  return map;
}

void DrawMap(const std::vector<Glyph>& glyphs, GlyphMap& map) {
  map.alpha.assign(static_cast<size_t>(map.width) * static_cast<size_t>(map.height), 0);
  for (const Glyph& g : glyphs)
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        map.alpha[static_cast<size_t>((g.mapY + y) * map.width + g.mapX + x)] =
            g.alpha[static_cast<size_t>(y * g.width + x)];
}

// The font folder's two files; 1 where one cannot be written.
int WriteFolder(const Request& request, const GlyphMap& map, const std::vector<Glyph>& glyphs) {
  const std::filesystem::path& output = request.output;
  std::error_code ec;
  std::filesystem::create_directories(output, ec);
  if (ec) {
    std::cerr << "makefont: cannot make " << output << ": " << ec.message() << "\n";
    return 1;
  }
  {
    std::ofstream out(output / "fontMap.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(map.alpha.data()), static_cast<std::streamsize>(map.alpha.size()));
    if (!out) {
      std::cerr << "makefont: cannot write fontMap.dat\n";
      return 1;
    }
  }
  std::ofstream metrics(output / "fontMetrics.txt", std::ios::trunc);
  metrics << "MossgroveFontDefinition\n"
          << "fileVersion\t1\n"
          << "fontName\t" << request.name << "\n"
          << "fontSize\t" << request.size << "\n"
          << "fontMapWidth\t" << map.width << "\n"
          << "fontMapHeight\t" << map.height << "\n"
          << "AlphaMap\n"
          << "characterRecordFormat\tASCII\tHeight\tAscent\tWidth\tMapLocLeft\tLeftOffset\tMapLocTop\tAdvance\n";
  for (const Glyph& g : glyphs) {
    metrics << "characterRecord\t" << g.code << "\t" << g.height << "\t" << -g.top << "\t" << g.width << "\t"
            << g.mapX + 1 << "\t" << -g.left << "\t" << g.mapY << "\t" << g.advance << "\n";
  }
  if (!metrics) {
    std::cerr << "makefont: cannot write fontMetrics.txt\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--pack") return PackFolder(argv[2], argv[3]);
  Request request;
  if (const int usage = ReadArguments(argc, argv, request); usage != 0) return usage;
  std::vector<Glyph> glyphs;
  if (!RenderGlyphs(request, glyphs)) return 1;
  if (glyphs.empty()) {
    std::cerr << "makefont: the font has none of the requested characters\n";
    return 1;
  }
  GlyphMap map = LayOut(glyphs);
  if (map.height > 16384) {
    std::cerr << "makefont: too many glyphs for one map\n";
    return 1;
  }
  DrawMap(glyphs, map);
  return WriteFolder(request, map, glyphs);
}
