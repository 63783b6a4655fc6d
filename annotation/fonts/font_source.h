#pragma once
// The text form of a vector font: the shipped fonts are authored in it and compiled into font files
// by a build step (tools/fonts), and tests write their fonts in it, so that no font is ever
// edited as bytes.
//
// A source is a list of characters, each a line "glyph <code> <width>" followed by its stroke
// codes by name; "#" starts a comment that runs to the end of its line. The code is 0..255, the
// width is in font units with at most two decimals. The names and what they become:
//
//   end                   0                  down / up          1 / 2
//   div n / mul n         3 n / 4 n          push / pop         5 / 6
//   sub c                 7 c                move dx,dy         8 dx dy
//   path dx,dy dx,dy ...  9, the pairs, 0 0  (the pairs run to the next name; 0,0 is refused)
//   arc r s n [cw]        10 r o             (o: bit 7 cw, bits 4-6 start octant s, bits 0-2 octant count n)
//   farc so eo r s n [cw] 11 so eo rh rl o   (r = rh x 256 + rl)
//   vec len dir           16 x len + dir     (len 1..15, dir 0..15 counter-clockwise from +x)
//   byte n                n as it stands
//
// Operands are decimal: bytes 0..255, moves -128..127, a fractional arc's radius 0..65535. Nothing
// is added: a character's strokes are exactly the bytes its names give.
#include <string>
#include <string_view>

namespace kv {

struct TFontSourceError {
  int line = 0;  // 1-based line of the source
  std::string what;
};

// The font file of a source: the signature, one byte (0x1A, skipped by the reader), then one
// character record per glyph in the order of the source (code, signed 16-bit stroke count, signed
// 16-bit width in hundredths of a font unit, the strokes; little-endian). False with the first
// fault of the source.
bool BuildVectorFontFile(std::string_view source, std::string_view signature, std::string& file,
                         TFontSourceError& error);

}  // namespace kv
