/*
 * Runs the byte programs of vector font characters and hands the strokes to the caller's segment
 * callback. DrawGlyphCopies starts a new interpreter for each copy; it fetches the program and
 * lets each code move the pen, change its state, trace an arc or call another glyph. Displacements
 * in font units become points through GlyphStep and the pen's matrix, which MakeGlyphMatrix has to
 * fill first, as the default matrix moves nothing. The pen belongs to the caller and carries its
 * position and its stack from one character to the next, while changes to the matrix are undone
 * after each copy.
 */
#include "display/generators/vector_glyphs.h"

#include <cmath>
#include <cstddef>
#include <span>

#include "database/ports/annotation.h"
#include "display/ports/annotation.h"
#include "geometry/constants.h"
#include "geometry/single.h"

namespace kv {

namespace {

constexpr double kOctant = Pi / 4.0;
constexpr double kGlyphTurn = 2.0 * Pi;
// About 0.006 radians, the smallest angle between two points of an arc.
constexpr double kLeastChordStep = kGlyphTurn / kMaxArcChordsPerTurn;
constexpr double kChordStepPower = -0.3558;  // the step is R^0.6442 / R radians at a radius of R
// Divisors no larger than this are replaced by 1 in MakeGlyphMatrix.
constexpr float kVanishingMetric = 1e-6f;

// The vector directions as half steps, counter-clockwise from east.
constexpr std::int8_t kVectorHalfSteps[16][2] = {{2, 0},  {2, 1},   {2, 2},   {1, 2},  {0, 2},  {-1, 2},
                                                  {-2, 2}, {-2, 1},  {-2, 0},  {-2, -1}, {-2, -2}, {-1, -2},
                                                  {0, -2}, {1, -2},  {2, -2},  {2, -1}};

// The scale field stays as MakeGlyphMatrix set it, so the chord step in GlyphArc follows the
// text's size and not the scale codes.
void ScaleGlyphMatrix(TGlyphMatrix& m, float factor) {
  m.m11 *= factor;
  m.m12 *= factor;
  m.m21 *= factor;
  m.m22 *= factor;
}

// The bytes of one glyph program, read in order; running out ends the glyph.
class TGlyphBytes {
 public:
  explicit TGlyphBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool Next(std::uint8_t& b) {
    if (at_ >= bytes_.size()) return false;
    b = bytes_[at_++];
    return true;
  }
  // The byte is read as two's complement, so 0xFF is -1 and the range is -128 to 127.
  bool NextSigned(double& v) {
    std::uint8_t b = 0;
    if (!Next(b)) return false;
    v = static_cast<std::int8_t>(b);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

class TGlyphInterpreter {
 public:
  TGlyphInterpreter(TDisplayContext& ctx, TGlyphPen& pen, const TGlyphOutput& out, std::int16_t font)
      : ctx_(ctx), pen_(pen), out_(out), font_(font) {}
  // Counted over a glyph and its subshapes together. Once it is passed, each calling level stops
  // at its own next code, so the whole nest unwinds.
  static constexpr long kMaxGlyphSteps = 1000000;

  // The pen state is a local copy: a subshape starts with its caller's state but cannot change it,
  // while position, matrix and stack are shared through pen_. A character without a program leaves
  // the pen where it is.
  void Run(std::uint8_t character, bool penDown, int depth) {
    std::span<const std::uint8_t> program;
    if (!TextFontPort().ReadGlyphProgram(font_, character, program)) return;
    // A subshape fetches its own program while this one is still being read, so the port's bytes
    // have to stay valid across further reads.
    TGlyphBytes bytes(program);
    bool down = penDown;
    std::uint8_t code = 0;
    while (bytes.Next(code) && code != 0) {
      // Sub-shapes called many times at every level would cost calls to the power of the depth.
      if (++steps_ > kMaxGlyphSteps) return;
      if (code >= 16) {
        const double length = code >> 4;
        // The table holds half steps, hence the division by 2: 0x13 is length 1 in direction 3 and
        // moves by (0.5, 1). The length is measured along the longer axis, so a diagonal of length
        // 1 moves by (1, 1).
        const std::int8_t* step = kVectorHalfSteps[code & 15];
        Move(length * step[0] / 2, length * step[1] / 2, down);
        continue;
      }
      if (!Operate(bytes, code, down, depth)) return;
    }
  }

 private:
  // One code below 16; false when its operands run out.
  bool Operate(TGlyphBytes& bytes, std::uint8_t code, bool& down, int depth) {
    std::uint8_t n = 0;
    double dx = 0, dy = 0;
    switch (code) {
      case 1: down = true; return true;
      case 2: down = false; return true;
      case 3:
        if (!bytes.Next(n)) return false;
        // Division by 0 is skipped, but its operand has been read, so the codes after it stay in
        // step.
        if (n != 0) ScaleGlyphMatrix(pen_.matrix, 1.0f / n);
        return true;
      case 4:
        if (!bytes.Next(n)) return false;
        ScaleGlyphMatrix(pen_.matrix, n);
        return true;
      case 5:
        // The stack is a ring of four slots: a fifth push lands on slot 0 again.
        pen_.stack[pen_.stackIndex & 3] = pen_.position;
        pen_.stackIndex = static_cast<std::int16_t>((pen_.stackIndex + 1) & 3);
        return true;
      case 6:
        // Adding 3 under the mask steps back by one without going negative, from 0 to 3.
        pen_.stackIndex = static_cast<std::int16_t>((pen_.stackIndex + 3) & 3);
        pen_.position = pen_.stack[pen_.stackIndex];
        return true;
      case 7:
        if (!bytes.Next(n)) return false;
        // A glyph that calls itself, directly or through others, ends at the depth limit.
        if (depth < kMaxSubshapeDepth) Run(n, down, depth + 1);
        return true;
      case 8:
        if (!bytes.NextSigned(dx) || !bytes.NextSigned(dy)) return false;
        Move(dx, dy, down);
        return true;
      case 9:
        for (;;) {
          if (!bytes.NextSigned(dx) || !bytes.NextSigned(dy)) return false;
          // Both have to be 0 to end the list; a pair such as (0, 1) is an ordinary move.
          if (dx == 0 && dy == 0) return true;
          Move(dx, dy, down);
        }
      case 10: return OctantArc(bytes, down);
      case 11: return FractionalArc(bytes, down);
      default: return true;
    }
  }

  bool OctantArc(TGlyphBytes& bytes, bool down) {
    std::uint8_t radius = 0, flags = 0;
    if (!bytes.Next(radius) || !bytes.Next(flags)) return false;
    // Bits 4 to 6 are the starting octant, bits 0 to 2 the number of octants and bit 7 the sense.
    // 0x92 goes clockwise from octant 1 over two, ending at (1 - 2 + 8) & 7 = 7, or 315 degrees. A
    // count of 0 makes both ends equal, which GlyphArc draws as a full turn.
    const int s = (flags >> 4) & 7, n = flags & 7;
    const bool clockwise = (flags & 0x80) != 0;
    const int e = clockwise ? (s - n + 8) & 7 : (s + n) & 7;
    GlyphArc(radius, s * kOctant, e * kOctant, clockwise, down);
    return true;
  }

  bool FractionalArc(TGlyphBytes& bytes, bool down) {
    std::uint8_t startOffset = 0, endOffset = 0, high = 0, low = 0, flags = 0;
    if (!bytes.Next(startOffset) || !bytes.Next(endOffset) || !bytes.Next(high) || !bytes.Next(low) ||
        !bytes.Next(flags)) {
      return false;
    }
    const int s = (flags >> 4) & 7, n = flags & 7;
    const bool clockwise = (flags & 0x80) != 0;
    const double so = startOffset / 256.0, eo = endOffset / 256.0;
    // With an end offset the count includes the last, partly covered octant, so one is taken back
    // before the offset is added. From octant 0 with count 2, offset 128 ends at 2 + 0.5 - 1 = 1.5
    // octants, offset 0 at 2.
    const double k = endOffset != 0 ? 1 : 0;
    const double radius = high * 256.0 + low;
    if (clockwise) {
      const int e = (s - n + 8) & 7;
      GlyphArc(radius, (s - so) * kOctant, (e - eo + k) * kOctant, true, down);
    } else {
      const int e = (s + n) & 7;
      GlyphArc(radius, (s + so) * kOctant, (e + eo - k) * kOctant, false, down);
    }
    return true;
  }

  void Move(double dx, double dy, bool down) {
    const TVec3 to = GlyphStep(pen_.matrix, pen_.position, dx, dy);
    if (down) Emit(pen_.position, to);
    pen_.position = to;
  }

  // The pen lies on the circle at `start`; it ends at `end` whatever its state, drawing the arc's
  // chords when it is down. A clockwise arc is traced counter-clockwise from its end.
  void GlyphArc(double radius, double start, double end, bool clockwise, bool down) {
    const TVec3 from = pen_.position;
    // The end comes from the two angles alone, not from adding up chords, so it is the same with
    // the pen up or down.
    const TVec3 to = GlyphStep(pen_.matrix, from, radius * (std::cos(end) - std::cos(start)),
                               radius * (std::sin(end) - std::sin(start)));
    pen_.position = to;
    if (!down) return;
    const TVec3 traceStart = clockwise ? to : from;
    const TVec3 traceEnd = clockwise ? from : to;
    const double first = clockwise ? end : start;
    double last = clockwise ? start : end;
    // Lifts the end above the start by whole turns: from octant 7 to octant 1 it becomes octant 9,
    // two octants on. Equal angles remain equal here, and the next line makes them a full turn.
    if (last <= first) last += kGlyphTurn * std::ceil((first - last) / kGlyphTurn);
    if (last <= first) last += kGlyphTurn;
    // A huge radius (a text height no one checks, multiplied by scale codes) would make the step
    // vanish, one that is not a number would never end it: at most so many chords to a turn.
    double step = std::pow(std::fabs(radius * pen_.matrix.scale), kChordStepPower);
    // Written as a negation so that a step that is not a number is caught too. A radius or scale
    // of 0 gives an infinite step and thus a single chord.
    if (!(step >= kLeastChordStep)) step = kLeastChordStep;
    const double c0 = std::cos(first), s0 = std::sin(first);
    TVec3 previous = traceStart;
    for (double k = 1;; ++k) {
      const double a = first + k * step;
      if (!(a < last)) break;
      // Each point is measured from the start of the trace, so rounding does not build up along
      // the arc.
      const TVec3 p =
          GlyphStep(pen_.matrix, traceStart, radius * (std::cos(a) - c0), radius * (std::sin(a) - s0));
      Emit(previous, p);
      previous = p;
    }
    Emit(previous, traceEnd);
  }

  void Emit(const TVec3& from, const TVec3& to) {
    // Without a callback the pen still moves, so a text can be run through for its end position
    // alone.
    if (out_.segment) out_.segment(ctx_, from, to, out_.mode, out_.attributes, out_.matrix);
  }

  TDisplayContext& ctx_;
  TGlyphPen& pen_;
  const TGlyphOutput& out_;
  std::int16_t font_;
  long steps_ = 0;
};

}  // namespace

TGlyphMatrix MakeGlyphMatrix(std::int16_t font, float aspect, float slant, float height, float angle) {
  std::int16_t cellHeight = 0, blankWidth = 0;
  VectorFontPort().GetVectorFontMetrics(font, cellHeight, blankWidth);
  // The metrics start at 0, so a font that reports no cell height is drawn as if its cell were 1
  // high.
  const double h = std::fabs(static_cast<double>(cellHeight)) > kVanishingMetric ? cellHeight : 1.0;
  const double q = std::fabs(double{aspect}) > kVanishingMetric ? aspect : 1.0;
  TGlyphMatrix m;
  m.angle = angle;
  m.slant = slant;
  m.aspect = Single(q);
  m.scale = Single(height / h);
  const double s = m.scale;
  const double up = double{angle} - slant;
  // The terms are halved here and doubled again in GlyphStep. Height 20 over a cell of 10 with
  // aspect 2 gives s = 2, so a font unit is 1 wide and 2 high.
  m.m11 = Single(std::cos(double{angle}) * s / (2 * q));
  m.m12 = Single(std::sin(double{angle}) * s / (2 * q));
  m.m21 = Single(std::cos(up) * s / 2);
  m.m22 = Single(std::sin(up) * s / 2);
  return m;
}

TVec3 GlyphStep(const TGlyphMatrix& m, const TVec3& from, double dx, double dy) {
  return TVec3{Single(from.x + 2.0 * (dx * m.m11 - dy * m.m22)), Single(from.y + 2.0 * (dx * m.m12 + dy * m.m21)),
               from.z};
}

void DrawGlyphCopies(TDisplayContext& ctx, TGlyphPen& pen, const TGlyphOutput& out, std::int16_t font,
                     std::uint8_t character, std::int16_t copies, float angle) {
  if (copies < 1) return;
  const TVec3 start = pen.position;
  const double across = double{angle} + Pi / 4.0;
  TVec3 afterFirst = start;
  for (std::int16_t i = 0; i < copies; ++i) {
    const double offset = static_cast<double>(i) * ctx.widthStep;
    pen.position = TVec3{Single(start.x + offset * std::cos(across)), Single(start.y + offset * std::sin(across)),
                         start.z};
    // Saved before the line feed's factor is applied, so the restore undoes that factor together
    // with the glyph's own scale codes.
    const TGlyphMatrix saved = pen.matrix;
    if (character == kLineFeed) {
      pen.matrix.m21 *= ctx.textFactor;
      pen.matrix.m22 *= ctx.textFactor;
    }
    TGlyphInterpreter(ctx, pen, out, font).Run(character, true, 0);
    pen.matrix = saved;
    // The other copies merely thicken the strokes, so the next character must not start from where
    // they ended.
    if (i == 0) afterFirst = pen.position;
  }
  pen.position = afterFirst;
}

}  // namespace kv
