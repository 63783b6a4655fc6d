// The glyph programs through a hand-made font whose cell is 10 units high, drawn 10 high: one
// font unit is one world unit.
#include "display/generators/vector_glyphs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "display/generators/testing/fake_text_fonts.h"
#include "display/generators/testing/generator_record.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/single.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using kv::testing::VecNear;

struct TStroke {
  TVec3 from, to;
};

// metrics and fonts refer into font, which therefore has to be declared before them. The pen
// outlives each Draw, so a test that wants to start from the origin sets its position back.
struct VectorGlyphs : ::testing::Test {
  testing::FreshContext fresh;
  testing::TFakeFontSet font{10};
  testing::FakeVectorFonts& metrics = font.metrics;
  testing::TFakeTextFonts& fonts = font.fonts;
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);
  TGlyphPen pen;
  // Height 10 over a cell of 10 gives scale 1, with no slant and no turn.
  VectorGlyphs() { pen.matrix = MakeGlyphMatrix(0, 1, 0, 10, 0); }
  // Draws the character from where the pen stands; the pen's end.
  TVec3 Draw(std::uint8_t character, std::int16_t copies = 1) {
    const TGlyphOutput out{testing::RecordSegment, 1, {}, IdentityMatrix};
    DrawGlyphCopies(ctx, pen, out, 0, character, copies, 0);
    return pen.position;
  }
  std::vector<TStroke> Strokes() const {
    std::vector<TStroke> strokes;
    for (const auto& s : record.segments) strokes.push_back({s.from, s.to});
    return strokes;
  }
  // Start and end are given in the order of tracing, which for a clockwise arc is from the pen's
  // end back to its start. The last chord has to meet the end exactly, and each chord has to begin
  // exactly where the one before it stopped; the points need only lie near the circle.
  void ExpectCircleChain(const TVec3& centre, float radius, const TVec3& start, const TVec3& end) const {
    ASSERT_FALSE(record.segments.empty());
    EXPECT_THAT(record.segments.front().from, VecNear(start, 1e-4f));
    EXPECT_EQ(record.segments.back().to, end);
    for (std::size_t i = 0; i < record.segments.size(); ++i) {
      const TVec3& p = record.segments[i].to;
      EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), radius, 1e-3) << i;
      if (i > 0) {
        EXPECT_EQ(record.segments[i].from, record.segments[i - 1].to) << i;
      }
    }
  }
};

TEST_F(VectorGlyphs, MovesPenStatesScalesAndTheStack) {
  // In the first case 0x20 is two units east and 0x13 one unit in direction 3, (0.5, 1). In the
  // scale case the moves are 1 * 3, then 2 * 1.5 across and 2 * 1.5 up. In the stack case the
  // pushes happen at x = 0 to 4, so the fifth replaces the first, and the pop brings the pen back
  // from its undrawn move to x = 4.
  const struct {
    const char* what;
    std::vector<std::uint8_t> program;
    std::vector<TStroke> strokes;
    TVec3 end;
  } cases[] = {
      {"vectors", {0x20, 0x13, 0}, {{{0, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {2.5f, 1, 0}}}, {2.5f, 1, 0}},
      {"pen up, then down", {2, 8, 5, 0, 1, 8, 0, 5, 0}, {{{5, 0, 0}, {5, 5, 0}}}, {5, 5, 0}},
      {"signed moves and pairs to 0 0",
       {8, 0xFF, 0xFE, 9, 1, 0, 0, 1, 0, 0, 0},
       {{{0, 0, 0}, {-1, -2, 0}}, {{-1, -2, 0}, {0, -2, 0}}, {{0, -2, 0}, {0, -1, 0}}},
       {0, -1, 0}},
      {"multiply by 3, divide by 2, divide by 0 changes nothing",
       {4, 3, 8, 1, 0, 3, 2, 8, 2, 0, 3, 0, 8, 0, 2, 0},
       {{{0, 0, 0}, {3, 0, 0}}, {{3, 0, 0}, {6, 0, 0}}, {{6, 0, 0}, {6, 3, 0}}},
       {6, 3, 0}},
      {"five pushes and a pop return to the fifth",
       {5, 8, 1, 0, 5, 8, 1, 0, 5, 8, 1, 0, 5, 8, 1, 0, 5, 2, 8, 9, 9, 6, 1, 8, 0, 1, 0},
       {{{0, 0, 0}, {1, 0, 0}},
        {{1, 0, 0}, {2, 0, 0}},
        {{2, 0, 0}, {3, 0, 0}},
        {{3, 0, 0}, {4, 0, 0}},
        {{4, 0, 0}, {4, 1, 0}}},
       {4, 1, 0}},
      {"codes 12 to 15 do nothing", {12, 13, 14, 15, 0x10, 0}, {{{0, 0, 0}, {1, 0, 0}}}, {1, 0, 0}},
      {"operands that run out end the glyph", {0x10, 8, 1}, {{{0, 0, 0}, {1, 0, 0}}}, {1, 0, 0}},
      {"nothing after the end", {0x10, 0, 0x10}, {{{0, 0, 0}, {1, 0, 0}}}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    fonts.glyphs[{0, 'A'}] = c.program;
    record = {};
    pen.position = {0, 0, 0};
    // The index belongs to the pen and survives a glyph, so each case is started on the same slot.
    pen.stackIndex = 0;
    EXPECT_THAT(Draw('A'), VecNear(c.end, 1e-5f)) << c.what;
    const std::vector<TStroke> strokes = Strokes();
    ASSERT_EQ(strokes.size(), c.strokes.size()) << c.what;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
      EXPECT_THAT(strokes[i].from, VecNear(c.strokes[i].from, 1e-5f)) << c.what << " " << i;
      EXPECT_THAT(strokes[i].to, VecNear(c.strokes[i].to, 1e-5f)) << c.what << " " << i;
    }
  }
}

TEST_F(VectorGlyphs, SubshapesShareThePenButNotItsStateAndStopAtTheDepthLimit) {
  fonts.glyphs[{0, 'S'}] = {8, 1, 0, 7, 'S', 0};  // calls itself
  // The outermost run has depth 0 and calls go on while the depth is below 8, so nine runs each
  // move one unit.
  EXPECT_THAT(Draw('S'), VecNear(TVec3{kMaxSubshapeDepth + 1.0f, 0, 0}, 1e-5f));
  EXPECT_EQ(record.segments.size(), kMaxSubshapeDepth + 1u);

  // Twenty calls of itself at every level would be 20^8 glyphs: a step budget ends it.
  fonts.glyphs[{0, 'M'}] = {7, 'M', 7, 'M', 7, 'M', 7, 'M', 7, 'M', 7, 'M', 7, 'M', 7, 'M', 7, 'M', 7, 'M',
                            7, 'M', 7, 'M', 7, 'M', 7, 'M', 7, 'M', 7, 'M', 7, 'M', 7, 'M', 7, 'M', 7, 'M', 0};
  record = {};
  // The program has no moves, so what matters here is that the call comes back at all.
  Draw('M');
  EXPECT_TRUE(record.segments.empty());

  fonts.glyphs[{0, 'T'}] = {2, 7, 'U', 8, 1, 0, 0};  // the caller's pen stays up
  fonts.glyphs[{0, 'U'}] = {1, 8, 0, 1, 0};
  record = {};
  pen.position = {0, 0, 0};
  // The subshape lowers its own pen and draws one unit up; back in the caller the pen is still
  // raised, so the unit to the right moves it without a stroke.
  EXPECT_THAT(Draw('T'), VecNear(TVec3{1, 1, 0}, 1e-5f));
  ASSERT_EQ(record.segments.size(), 1u);
  EXPECT_THAT(record.segments[0].to, VecNear(TVec3{0, 1, 0}, 1e-5f));
}

TEST_F(VectorGlyphs, Arcs) {
  // A full octant circle of radius 10 from angle 0: 15 chords at 10^-0.3558 radians.
  fonts.glyphs[{0, 'O'}] = {10, 10, 0x00, 0};
  // The pen starts on the circle at angle 0, which puts the centre 10 units to its left. A turn
  // over a step of about 0.441 is 14.25, so 14 points lie inside the arc and a closing chord makes
  // 15.
  EXPECT_THAT(Draw('O'), VecNear(TVec3{0, 0, 0}, 1e-4f));
  EXPECT_EQ(record.segments.size(), 15u);
  ExpectCircleChain({-10, 0, 0}, 10, {0, 0, 0}, pen.position);

  // Clockwise from 45 to 315 degrees: traced from the end back to the pen's start.
  fonts.glyphs[{0, 'C'}] = {10, 10, 0x92, 0};
  record = {};
  pen.position = {0, 0, 0};
  // The pen stands at 45 degrees on the circle, so the centre lies 10 units away in the opposite
  // direction.
  const TVec3 centre{Single(-10 * std::cos(Pi / 4)), Single(-10 * std::sin(Pi / 4)), 0};
  const TVec3 end = Draw('C');
  EXPECT_THAT(end, VecNear(TVec3{0, Single(-20 * std::sin(Pi / 4)), 0}, 1e-4f));
  // A quarter turn over the same step is 3.56: three points inside the arc, hence four chords.
  EXPECT_EQ(record.segments.size(), 4u);
  // Traced backwards, the chain begins at the pen's new position and finishes at the origin, where
  // the pen stood before.
  ExpectCircleChain(centre, 10, end, TVec3{0, 0, 0});

  // Fractional arcs from 22.5 degrees: an end offset of 0 ends on its octant (90 degrees), one
  // of 128 half an octant before it.
  const TVec3 from22{Single(-10 * std::cos(Pi / 8)), Single(-10 * std::sin(Pi / 8)), 0};
  // The start offset of 128 is half an octant, 22.5 degrees. The count is 2 in both programs, so
  // an end offset of 0 gives 90 degrees and 128 gives 2 + 0.5 - 1 = 1.5 octants, 67.5 degrees.
  const struct {
    std::uint8_t endOffset;
    double endAngle;
  } fractions[] = {{0, Pi / 2}, {128, 3 * Pi / 8}};
  for (const auto& f : fractions) {
    fonts.glyphs[{0, 'F'}] = {11, 128, f.endOffset, 0, 10, 0x02, 0};
    record = {};
    pen.position = {0, 0, 0};
    const TVec3 stop{Single(from22.x + 10 * std::cos(f.endAngle)), Single(from22.y + 10 * std::sin(f.endAngle)), 0};
    EXPECT_THAT(Draw('F'), VecNear(stop, 1e-4f));
    ExpectCircleChain(from22, 10, {0, 0, 0}, pen.position);
  }

  // With the pen up the pen goes to the arc's end and nothing is drawn.
  fonts.glyphs[{0, 'P'}] = {2, 10, 10, 0x02, 0};
  record = {};
  pen.position = {0, 0, 0};
  // A quarter circle about (-10, 0) from angle 0 ends straight above the centre, at (-10, 10).
  EXPECT_THAT(Draw('P'), VecNear(TVec3{-10, 10, 0}, 1e-4f));
  EXPECT_TRUE(record.segments.empty());
}

TEST_F(VectorGlyphs, HugeAndInfiniteTextsGetAtMostSoManyChordsToATurn) {
  fonts.glyphs[{0, 'O'}] = {10, 10, 0x00, 0};
  // For the infinite height the points are not finite numbers, so the number of chords is checked
  // and not where they lie.
  for (const float height : {1e30f, std::numeric_limits<float>::infinity()}) {
    record = {};
    pen.matrix = MakeGlyphMatrix(0, 1, 0, height, 0);
    pen.position = {0, 0, 0};
    Draw('O');
    EXPECT_GE(record.segments.size(), 2u) << height;
    EXPECT_LE(record.segments.size(), kMaxArcChordsPerTurn + 1u) << height;
  }
}

TEST_F(VectorGlyphs, ScaleCodesEndWithTheirGlyph) {
  std::vector<std::uint8_t> blowUp;
  // Twenty factors of 255 come to about 1e48, more than a float holds. The matrix cannot be won
  // back by dividing, so the next glyph is right only if a saved copy was restored.
  for (int i = 0; i < 20; ++i) blowUp.insert(blowUp.end(), {4, 255});
  blowUp.push_back(0);
  fonts.glyphs[{0, 'X'}] = blowUp;
  fonts.glyphs[{0, 'A'}] = {8, 4, 0, 0};
  Draw('X');
  EXPECT_THAT(Draw('A'), VecNear(TVec3{4, 0, 0}, 1e-5f));
  ASSERT_EQ(record.segments.size(), 1u);
}

TEST_F(VectorGlyphs, LineFeedsAndWidthCopies) {
  // 0xF6 is -10 as a signed byte.
  const std::vector<std::uint8_t> down = {8, 0, 0xF6, 0};  // 10 units down
  fonts.glyphs[{0, kLineFeed}] = down;
  fonts.glyphs[{0, 'L'}] = down;
  ctx.textFactor = 1.5f;
  // The same program goes down 15 as a line feed and 10 as an 'L', so the factor depends on the
  // character code and not on the moves.
  EXPECT_THAT(Draw(kLineFeed), VecNear(TVec3{0, -15, 0}, 1e-5f));
  pen.position = {0, 0, 0};
  EXPECT_THAT(Draw('L'), VecNear(TVec3{0, -10, 0}, 1e-5f));

  // Three copies a width step apart along 45 degrees; the next character starts where the first
  // copy ended.
  fonts.glyphs[{0, 'A'}] = {8, 4, 0, 0};
  record = {};
  pen.position = {0, 0, 0};
  ctx.widthStep = 2;
  EXPECT_THAT(Draw('A', 3), VecNear(TVec3{4, 0, 0}, 1e-5f));
  ASSERT_EQ(record.segments.size(), 3u);
  // A width step of 2 along 45 degrees shifts each copy by about 1.414 in both x and y.
  const float d = Single(2 * std::cos(Pi / 4));
  for (int i = 0; i < 3; ++i) EXPECT_THAT(record.segments[i].from, VecNear(TVec3{i * d, i * d, 0}, 1e-5f)) << i;

  record = {};
  // The pen still stands at (4, 0) from the three copies, and zero copies must leave it there.
  EXPECT_THAT(Draw('A', 0), VecNear(TVec3{4, 0, 0}, 1e-5f));
  EXPECT_TRUE(record.segments.empty());
}

TEST_F(VectorGlyphs, TheMatrixCarriesAngleSlantAndAspect) {
  const double a = 0.3, slant = 0.1;
  const TGlyphMatrix m = MakeGlyphMatrix(0, 2, Single(slant), 20, Single(a));  // twice the cell, half as wide
  const TVec3 p = GlyphStep(m, {1, 1, 5}, 3, 4);
  // Height 20 over the cell of 10. With aspect 2 the 3 units across count 3 * 2 / 2 = 3, while the
  // 4 units up count 4 * 2 = 8; the slant turns the upright direction alone.
  const double s = 2;
  EXPECT_NEAR(p.x, 1 + 3 * s / 2 * std::cos(a) - 4 * s * std::sin(a - slant), 1e-5);
  EXPECT_NEAR(p.y, 1 + 3 * s / 2 * std::sin(a) + 4 * s * std::cos(a - slant), 1e-5);
  EXPECT_EQ(p.z, 5);

  metrics.cellHeight = 0;  // no cell height and no aspect count as 1
  // Height 1 over a cell height counted as 1 gives scale 1, so the displacement (1, 1) arrives
  // unchanged.
  const TGlyphMatrix unit = MakeGlyphMatrix(0, 0, 0, 1, 0);
  EXPECT_THAT(GlyphStep(unit, {0, 0, 0}, 1, 1), VecNear(TVec3{1, 1, 0}, 1e-6f));
}

}  // namespace
}  // namespace kv
