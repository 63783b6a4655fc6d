#pragma once
// The program's own vector fonts: font files loaded on demand into pages of the swap store, the
// table of at most 32 loaded fonts, and the widths, metrics and stroke bytes of their characters.
//
// Font numbers are 16-bit indexes into the table; font 0, the first font loaded at start-up, is
// the default and stands in for any font that cannot be had: a name that is not found, cannot be
// loaded or is not a plain file name, and a font number that is not loaded.
//
// A font file is "<name><text of message 1325>" in the fonts folder (path slot 5); only the
// file-name part is lower-cased, and the file layer finds it without regard to case. Binary,
// little-endian: the text of message 1224 (the signature), one byte that is skipped, then
// character records up to the end: code (1 byte), stroke count (signed 16-bit), width in
// hundredths of a font unit (signed 16-bit; kept as width / 100 rounded half to even), the strokes.
// A later record of a code replaces the earlier one. A negative count or a record cut short ends
// the records; the characters before it stay. Character 0's first two stroke bytes are the
// font's ascent and descent (unsigned), whose sum is its cell height.
//
// Swap-store pages: 0 to 13 belong to the swap slots (the line-type table's last record lies in
// page 13), fonts take pages from 14 on: per font one index page and the data pages its strokes
// need, nothing given back until the table is reset. An index page holds, from byte 32, 256
// entries of four 16-bit values: data page, offset in it, stroke count, width. Strokes follow one
// another in bytes 32..4095 of the data pages, a character's bytes running on into the next page.
#include <cstdint>
#include <span>

#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kMaxVectorFonts = 32;
inline constexpr int kVectorFontNameMax = 8;
inline constexpr int kFontPathSlot = 5;

// ---- The table ---------------------------------------------------------------------------------

// Allocates the table, empty; true.
bool CreateVectorFontTable();
// No font loaded, the next font's pages from page 14; the swap store's pages 1 to 13 are
// made when it is open and lacks them. Done whenever the swap store is reset.
void ResetVectorFontTable();
// Closes the swap store, deleting its file, and frees the table.
void ReleaseVectorFontTable();

// ---- Finding and loading -----------------------------------------------------------------------

// The number of the font of a name. The name is cut to 8 characters and lower-cased in place (the
// caller's variable changes), then compared with the loaded names in table order; a name not
// loaded yet is loaded. 0 when it cannot be had.
std::int16_t FindVectorFont(TShortString& name);
// Loads the font file of a name (its first 8 characters) into a new table entry: font is its
// number, true. With the table full, font 0 and true, without opening any file. Font 0 and false
// when the name is not a plain file name or holds a control character (no file is opened: such a
// name out of a drawing would reach beyond the fonts folder), the file cannot be opened, its
// signature differs, or the swap store has no page left for it; a page that cannot be written
// ends the reading, keeping the characters read before it.
bool LoadVectorFontFile(const TShortString& name, std::int16_t& font);
int GetVectorFontCount();
// Empty for a font that is not loaded.
void GetVectorFontName(std::int16_t font, TShortString& name);

// ---- Widths, metrics and strokes ---------------------------------------------------------------
// A font number that is not loaded reads as font 0; with no font loaded at all, every width and
// metric is 0 and no character has strokes.

// The width of every character code in font units; 0 for a code without a record.
void GetVectorFontWidths(std::int16_t font, std::int16_t (&widths)[256]);
// The cell height (ascent plus descent) and the width of character 32.
void GetVectorFontMetrics(std::int16_t font, std::int16_t& cellHeight, std::int16_t& spaceWidth);

inline constexpr int kGlyphChunkMax = 254;

// Where ReadGlyphStrokes stands in a character's strokes, and the last chunk it read: Buffer[0]
// is the chunk's length + 1, the bytes follow from Buffer[1].
struct TGlyphReader {
  std::uint8_t Buffer[kGlyphChunkMax + 1] = {};
  std::int16_t DataPage = 0;
  std::int16_t Offset = 0;
  std::int16_t Width = 0;
  std::int16_t Total = 0;
  std::int16_t Delivered = 0;
};

// The stroke bytes of a character, a chunk of at most 254 per call. With start the reader is set
// to the character's strokes (those of character 32 when it has none) and its width. Each call
// reads the next chunk into the buffer and answers true; false once every byte was delivered, or
// when the strokes cannot be read (their pages lie outside the font's). With testOnly nothing is
// read: the answer is whether bytes remain.
bool ReadGlyphStrokes(std::uint8_t code, std::int16_t font, TGlyphReader& reader, bool testOnly, bool start);

// A character's strokes whole (those of character 32 when it has none), for the text renderer,
// which walks them byte by byte. They are read from the pages once and kept: the bytes stay valid
// until the table is reset. False when the font has no such strokes or they cannot be read.
bool VectorGlyphProgram(std::int16_t font, std::uint8_t code, std::span<const std::uint8_t>& program);

}  // namespace kv
