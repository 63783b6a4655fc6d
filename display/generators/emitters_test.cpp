// The shared emitters: how arcs are cut into chords whatever angles and counts they are given,
// where width copies and patterned pieces go, the swept arc's outline in plan, and the user's break.
#include "display/generators/emitters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

#include "database/drawing/drawing_state.h"
#include "display/generators/testing/generator_record.h"
#include "display/ports/output.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Answers a stop at the n-th poll and counts the polls.
class BreakAtPoll final : public testing::TPortFake<TBreakPort> {
 public:
  explicit BreakAtPoll(int n) : at_(n) {}
  int CheckBreak() override { return ++polls == at_ ? kBreakStop : kBreakNone; }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
  int polls = 0;

 private:
  int at_;
};

class CountedPlotStream final : public testing::TPortFake<TPlotStreamPort> {
 public:
  void PlotSegment(void*, const TVec3&, const TVec3&, std::int16_t) override { ++segments; }
  int segments = 0;
};

struct ArcEmitters : ::testing::Test {
  testing::FreshContext fresh;
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);
  TGeneratorOutput out{testing::RecordMarker, testing::RecordSegment, 1, {}};

  int Segments() const { return static_cast<int>(record.segments.size()); }
  void Piece(double start, double end, double step, std::int16_t copies = 1) {
    EmitArcPiece(ctx, TArcPiece{100, 0, 0, step, start, end}, copies, out, IdentityMatrix);
  }
  static TLocalArc Arc(std::int16_t segmentsPerTurn, float end = TwoPi, float start = 0) {
    return TLocalArc{.local = IdentityMatrix, .radius = 10, .start = start, .end = end, .height = 5,
                     .segmentsPerTurn = segmentsPerTurn};
  }
};

TEST_F(ArcEmitters, TheStepLawGivesItsTellingValues) {
  struct TCase {
    float pixels;
    double step, perTurn;
  };
  for (const TCase& c : {TCase{10, 0.668, 9.4}, TCase{100, 0.294, 21.3}, TCase{1000, 0.130, 48.4}}) {
    EXPECT_NEAR(ArcStepAngle(c.pixels), c.step, 5e-4) << c.pixels;
    EXPECT_NEAR(2 * std::numbers::pi / ArcStepAngle(c.pixels), c.perTurn, 0.1) << c.pixels;
  }
}

// Angles come from the step's index, so every stored angle ends the loop: a sweep over a turn is
// one turn, a huge start angle still draws its turn, and nothing that is not a number draws.
TEST_F(ArcEmitters, ArcPiecesEndWhateverTheirAngles) {
  const double eighth = double{TwoPi} / 8;
  struct TCase {
    double start, end, step;
    int segments;
  } const cases[] = {
      {0, TwoPi, eighth, 8},  // a whole number of steps: no chord of no length at the end
      {0, 1e30, eighth, 8},
      {1e30, 2e30, eighth, 8},
      {-3e20, 1, eighth, 8},
      {0, kNotANumber, eighth, 0},
      {std::numeric_limits<double>::infinity(), 1, eighth, 0},
      {1, 0, eighth, 1},  // backwards: its chord
      {0, TwoPi, 0, 0},
      {0, TwoPi, kNotANumber, 0},
      {0, TwoPi, 1e-12, 10000},  // no finer than a ten-thousandth of a turn
  };
  for (const TCase& c : cases) {
    record = {};
    Piece(c.start, c.end, c.step);
    EXPECT_EQ(Segments(), c.segments) << c.start << " " << c.end << " " << c.step;
    for (const auto& s : record.segments) {
      ASSERT_NEAR(std::hypot(s.to.x, s.to.y), 100, 1e-3) << c.start;
    }
  }
}

TEST_F(ArcEmitters, FlatArcsTakeTheViewsLeastCountForNone) {
  struct TCase {
    std::int16_t perTurn, viewLeast;
    float end;
    int segments;
  } const cases[] = {
      {16, 12, TwoPi, 16},
      {31, 12, TwoPi, 31},  // a turn over 31 steps comes to a hair more than 31 of them
      {-5, 12, TwoPi, 12},  // a stored division below 1 ended never
      {0, 12, TwoPi, 12},   // and divided by zero
      {0, 0, TwoPi, 3},     // no least count either
      {-5, 40, TwoPi, 36},
      {16, 12, 1e30f, 16},
      {16, 12, HalfPi, 4},
  };
  for (const TCase& c : cases) {
    ViewState().SetShort(18, c.viewLeast);
    record = {};
    EmitFlatArc(ctx, out, IdentityMatrix, Arc(c.perTurn, c.end), TFlatArcParts{});
    EXPECT_EQ(Segments(), c.segments) << c.perTurn << " " << c.viewLeast;
    record = {};
    EmitExtrudedArc(ctx, out, IdentityMatrix, Arc(c.perTurn, c.end), TExtrudedArcParts{.planOutlineOnly = true});
    EXPECT_EQ(Segments(), c.segments) << "swept " << c.perTurn << " " << c.viewLeast;
  }
}

// Both outlines and the uprights (3 per step and the end's 4), unless an upright frame is seen
// in a plain plan view: then its top alone.
TEST_F(ArcEmitters, ASweptArcShowsItsTopAloneOnlyUprightInPlan) {
  const TMat4 tilted = MakeRotation(0, HalfPi);
  struct TCase {
    const char* what;
    TMat4 local, caller;
    std::int16_t projKind;
    std::uint8_t planShortcuts;
    bool outlineOnly, closing;
    int segments;
  } const cases[] = {
      {"upright", IdentityMatrix, IdentityMatrix, kProjectionPlan, 1, true, false, 8},
      {"upright closed", IdentityMatrix, IdentityMatrix, kProjectionPlan, 1, true, true, 9},
      {"tilted", tilted, IdentityMatrix, kProjectionPlan, 1, true, false, 25},
      {"in a tilted symbol", IdentityMatrix, tilted, kProjectionPlan, 1, true, false, 25},
      {"in perspective", IdentityMatrix, IdentityMatrix, kProjectionPerspective, 1, true, false, 25},
      {"without plan shortcuts", IdentityMatrix, IdentityMatrix, kProjectionPlan, 0, true, false, 25},
      {"whole", IdentityMatrix, IdentityMatrix, kProjectionPlan, 1, false, true, 27},
  };
  for (const TCase& c : cases) {
    record = {};
    ctx.projKind = c.projKind;
    ctx.planShortcuts = c.planShortcuts;
    TLocalArc arc = Arc(8);
    arc.local = c.local;
    EmitExtrudedArc(ctx, out, c.caller, arc, TExtrudedArcParts{.closing = c.closing, .planOutlineOnly = c.outlineOnly});
    EXPECT_EQ(Segments(), c.segments) << c.what;
  }
}

TEST_F(ArcEmitters, FramedArcsMarkTheirPointsAndApplyTheirFrame) {
  TLocalArc arc = Arc(4, HalfPi);
  arc.local = MakeTranslation(100, 0, 0);
  EmitFlatArc(ctx, out, IdentityMatrix, arc,
              TFlatArcParts{.curve = false, .centreMarker = true, .endMarkers = true});
  ASSERT_EQ(record.markers.size(), 3u);
  EXPECT_EQ(Segments(), 0);
  EXPECT_FLOAT_EQ(record.markers[1].point.x, 10);
  EXPECT_NEAR(record.markers[2].point.y, 10, 1e-5);
  EXPECT_FLOAT_EQ(record.markers[0].matrix.m[12], 100);

  record = {};
  EmitExtrudedArc(ctx, out, IdentityMatrix, arc, TExtrudedArcParts{.axisMarkers = true, .endMarkers = true});
  ASSERT_EQ(record.markers.size(), 7u);
  EXPECT_FLOAT_EQ(record.markers[1].point.z, 2.5f);
  EXPECT_FLOAT_EQ(record.markers[6].point.z, 5);
  // The frame is a transform of its own while its segments are drawn, and is left again after.
  ASSERT_EQ(Segments(), 4);  // one step: both outlines and the two uprights
  EXPECT_EQ(record.segments[0].xformDepth, 1);
  EXPECT_FLOAT_EQ(record.segments[0].matrix.m[12], 100);
  EXPECT_EQ(ctx.xformDepth, 0);
}

TEST_F(ArcEmitters, WidthCopiesLieOnParallelArcs) {
  Piece(0, TwoPi, ArcStepAngle(100), 2);
  ASSERT_EQ(Segments(), 3 * 22);
  for (int copy = 0; copy < 3; ++copy) {
    const double radius = 100 + (copy - 1) * double{ctx.widthStep};
    for (int i = 0; i < 22; ++i) {
      const auto& s = record.segments[static_cast<std::size_t>(copy * 22 + i)];
      ASSERT_NEAR(std::hypot(s.from.x, s.from.y), radius, 0.02) << copy << " " << i;
      ASSERT_NEAR(std::hypot(s.to.x, s.to.y), radius, 0.02) << copy << " " << i;
    }
  }
}

// Straight to the view unless a pattern of the line-type file is left for the segment callback.
TEST_F(ArcEmitters, PiecesGoStraightToTheViewUnlessAFilePatternIsLeft) {
  CountedPlotStream plot;
  ctx.directText = 1;
  ctx.plotTarget = 1;
  struct TCase {
    std::int16_t lineType, copies;
    int direct, callback;
  } const cases[] = {{1, 1, 8, 0}, {4, 1, 8, 0}, {5, 1, 0, 8}, {5, 2, 24, 0}};
  for (const TCase& c : cases) {
    record = {};
    plot.segments = 0;
    out.attributes.linetype = c.lineType;
    Piece(0, TwoPi, double{TwoPi} / 8, c.copies);
    EXPECT_EQ(plot.segments, c.direct) << c.lineType << " " << c.copies;
    EXPECT_EQ(Segments(), c.callback) << c.lineType << " " << c.copies;
  }
}

// A piece stops at a break (and so do its further copies); a flat arc polls but ends its turn; a
// swept arc stops stepping but closes its end.
TEST_F(ArcEmitters, TheUsersBreakStopsPiecesAndSweptArcs) {
  ctx.checkBreak = 1;
  {
    BreakAtPoll breaks(3);  // the poll before the piece, then one after each chord
    Piece(0, TwoPi, double{TwoPi} / 8, 2);
    EXPECT_EQ(Segments(), 2);
    EXPECT_EQ(ctx.breakState, kBreakStop);
  }
  {
    record = {};
    ctx.breakState = kBreakNone;
    BreakAtPoll breaks(2);
    EmitFlatArc(ctx, out, IdentityMatrix, Arc(8), TFlatArcParts{});
    EXPECT_EQ(Segments(), 8);
    EXPECT_EQ(breaks.polls, 2);  // a pending break is not asked again
  }
  {
    record = {};
    ctx.breakState = kBreakNone;
    BreakAtPoll breaks(2);
    EmitExtrudedArc(ctx, out, IdentityMatrix, Arc(8), TExtrudedArcParts{.planOutlineOnly = true});
    EXPECT_EQ(Segments(), 3);
  }
}

}  // namespace
}  // namespace kv
