#include "drivers/vezur32/glyphs.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "drivers/kvdevice32/kvdevice32.h"
#include "platform/text/codepages.h"

namespace vezur32 {

namespace {

// The cell is 16 pixels high; the face is set to the size whose line fits it.
constexpr int kCellHeight = 16;

// The configuration the program's toolkit keeps when it says so (both read the same default files,
// so the match is the same face; a second copy cost as much as the rest of the driver's start),
// referenced for the one query. Otherwise one of our own, released after the query, so that nothing
// of it outlives the search.
std::string FontFile() {
  std::string file;
  FcConfig* config = KVD_ToolkitFontConfig() != 0 ? FcConfigReference(nullptr) : FcInitLoadConfigAndFonts();
  if (!config) return file;
  if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans Mono"))) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* path = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        file = reinterpret_cast<const char*>(path);
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return file;
}

struct TFont {
  TCell cell;
  std::array<TGlyph, 256> glyphs;

  TFont() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    const std::string file = FontFile();
    FT_Face face = nullptr;
    if (!file.empty() && FT_New_Face(library, file.c_str(), 0, &face) == 0) {
      Render(face);
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
  }

  void Render(FT_Face face) {
    // The largest pixel size whose ascender and descender fit the cell.
    int size = kCellHeight;
    for (; size > 6; --size) {
      if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return;
      const long line = (face->size->metrics.ascender - face->size->metrics.descender + 63) / 64;
      if (line <= kCellHeight) break;
    }
    const long descender = (-face->size->metrics.descender + 63) / 64;
    cell.baseline = static_cast<std::int32_t>(descender);
    cell.width = static_cast<std::int32_t>((face->size->metrics.max_advance + 63) / 64);
    for (int code = 32; code < 256; ++code) {
      const char32_t u = kv::platform::OemToUnicode(static_cast<std::uint8_t>(code));
      if (FT_Load_Char(face, u, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) continue;
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      TGlyph& g = glyphs[static_cast<std::size_t>(code)];
      g.left = face->glyph->bitmap_left;
      g.top = face->glyph->bitmap_top;
      g.width = static_cast<std::int32_t>(bitmap.width);
      g.rows = static_cast<std::int32_t>(bitmap.rows);
      g.ink.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows), 0);
      for (int row = 0; row < g.rows; ++row) {
        const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        for (int x = 0; x < g.width; ++x) {
          const bool on = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (line[x / 8] >> (7 - x % 8)) & 1 : line[x] >= 128;
          g.ink[static_cast<std::size_t>(row * g.width + x)] = on ? 1 : 0;
        }
      }
    }
  }
};

const TFont& Font() {
  static const TFont font;
  return font;
}

}  // namespace

const TCell& FontCell() { return Font().cell; }
const TGlyph& GlyphOf(std::uint8_t oemCode) { return Font().glyphs[oemCode]; }

}  // namespace vezur32
