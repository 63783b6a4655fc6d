#pragma once
// The glyph programs of the vector fonts: each character is a byte code of pen moves and arcs
// (TTextFontPort), interpreted through a 2x2 glyph matrix that carries the text's height, angle,
// slant and aspect. The codes:
//
//   0 end   1 pen down   2 pen up   3 n divide the matrix by n   4 n multiply it by n
//   5 push the pen   6 pop it   7 c the glyph c of the same font (a subshape)
//   8 dx dy one move   9 (dx dy)... moves up to a pair 0 0   10 r f octant arc
//   11 so eo rh rl f fractional arc   12..15 nothing   16..255 a vector: length the high four
//   bits, direction the low four (16 directions counter-clockwise from east)
//
// Whatever the bytes and the text's numbers, a glyph ends: subshapes nest at most
// kMaxSubshapeDepth deep, an arc has at most kMaxArcChordsPerTurn chords to a turn, and a glyph
// whose operands run out ends there.
#include <cstdint>

#include "database/access/display_context.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr int kMaxSubshapeDepth = 8;
inline constexpr int kMaxArcChordsPerTurn = 1024;
inline constexpr std::uint8_t kLineFeed = 10;

// A glyph displacement (dx, dy) in font units moves the pen by (2 (dx m11 - dy m22),
// 2 (dx m12 + dy m21)): dx times the base line step (cos a, sin a) s / q plus dy times the upright
// step (-sin (a - slant), cos (a - slant)) s, for a text of angle a, aspect q and scale s (its
// height over the font's cell height).
struct TGlyphMatrix {
  float m11 = 0, m12 = 0, m21 = 0, m22 = 0;
  float angle = 0, slant = 0, aspect = 1, scale = 0;
};
// The font's cell height and an aspect within 1e-6 of 0 count as 1.
TGlyphMatrix MakeGlyphMatrix(std::int16_t font, float aspect, float slant, float height, float angle);
// The point reached from `from` by the displacement (dx, dy) in font units; z kept.
TVec3 GlyphStep(const TGlyphMatrix& matrix, const TVec3& from, double dx, double dy);

// The pen of one text: where it stands, the matrix, and the four positions that pushes keep (a
// fifth push overwrites the oldest; a pop with none pushed takes whatever the index reaches).
struct TGlyphPen {
  TVec3 position{};
  TGlyphMatrix matrix;
  TVec3 stack[4]{};
  std::int16_t stackIndex = 0;
};

// Where the strokes of glyphs go, with what they are drawn.
struct TGlyphOutput {
  TSegmentCallback segment = nullptr;
  std::int16_t mode = 0;
  TDrawAttributes attributes{};
  TMat4 matrix{};
};

// One character drawn `copies` times, copy i starting i width steps of the context along
// angle + 45 degrees; the pen then stands where the first copy left it. A line feed's upright
// moves are scaled by the context's text factor. Scale changes inside a glyph end with it; fewer
// than one copy draws nothing.
void DrawGlyphCopies(TDisplayContext& ctx, TGlyphPen& pen, const TGlyphOutput& out, std::int16_t font,
                     std::uint8_t character, std::int16_t copies, float angle);

}  // namespace kv
