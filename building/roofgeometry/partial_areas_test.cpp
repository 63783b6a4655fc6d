// Partial areas: the shapes an outline splits into, that their signed areas make up the outline,
// that nothing of the split's own work stays in the drawing, and the union of two adjoining
// outlines.
#include "building/roofgeometry/partial_areas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/sub_contours.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/path_builder.h"
#include "database/testing/undo_fixture.h"
#include "foundation/text/message_numbers.h"
#include "geometry/testing/pixel_size.h"

namespace kv {
namespace {

using testing::TPathPoint;

// One stored entity reduced to the values the tests compare. kind is the entity's user0, and area
// keeps its sign, so pieces can be added up against their source. An entity whose user0 is 0 is
// taken for an unsplit source.
struct TPiece {
  std::int16_t kind = 0, user1 = 0, user2 = 0, user3 = 0;
  float area = 0, base = 0, hite = 0;
  bool closed = false, cover = false;
  TVec3 min{}, max{};
  TEntityAddress layer;
};

class PartialAreasTest : public ::testing::Test {
 public:
  // Runs after each test body while the fixture's drawing still exists, so every test also fails
  // if it leaves the entity store inconsistent.
  void TearDown() override { EXPECT_EQ(CheckDrawingStore(), 0); }

  // The outline on layer 0 with the source values the pieces must take over.
  TEntityRecord Outline(const std::vector<TPathPoint>& points) {
    TEntityRecord r;
    // The base of 2.5 goes in here, while hite is set to 7 below. The two differ on purpose:
    // pieces must get 2.5 for both, and copying the source's hite would show up as 7.
    EXPECT_TRUE(testing::AddRoofOutline(r, points, u.layers[0], true, 2.5f));
    r.hite = 7.0f;
    r.user1 = 0;
    r.user2 = 21;
    r.user3 = 33;
    r.color = 5;
    EXPECT_TRUE(UpdateEntity(r));
    return r;
  }

  // Every entity of the layer, read as a piece.
  static std::vector<TPiece> PiecesOn(TEntityAddress layer) {
    // The order is the filter's, so callers sort or test pieces one by one. A failed read ends the
    // scan with what was gathered so far, which then shows as a wrong count.
    std::vector<TPiece> pieces;
    TEntityFilter f;
    InitEntityFilter(f);
    SetFilterLayer(f, layer);
    for (TEntityAddress at = FirstFilteredEntity(f); !IsNilAddress(at);) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      TPiece p;
      p.kind = r.user0;
      p.user1 = r.user1;
      p.user2 = r.user2;
      p.user3 = r.user3;
      p.base = r.base;
      p.hite = r.hite;
      p.closed = r.pclos;
      p.cover = r.Cover;
      p.layer = r.layer;
      PolylineArea(r, p.area, false);
      EntityExtents(r, p.min, p.max);
      pieces.push_back(p);
      // The step to the next entity needs the record just read, so r must still hold the current
      // entity here.
      at = NextFilteredEntity(r, f);
    }
    return pieces;
  }

  // Sorted so that a split can be compared with an expected list whatever order its pieces were
  // stored in. -4 sorts before the positive kinds.
  static std::vector<int> Kinds(const std::vector<TPiece>& pieces) {
    std::vector<int> kinds;
    for (const TPiece& p : pieces) kinds.push_back(p.kind);
    std::sort(kinds.begin(), kinds.end());
    return kinds;
  }

  // The entities of every layer (the scratch layer included).
  static int EntityCount() {
    // Only differences between two calls matter. Taken before and after a split, the count may
    // grow by the pieces alone, so a working copy left on any layer shows up.
    int n = 0;
    for (TEntityAddress layer = DrawingState().firstLayer; !IsNilAddress(layer);) {
      TLayerRecord record;
      if (!ReadLayer(layer, record)) break;
      n += static_cast<int>(PiecesOn(layer).size());
      layer = record.next;
    }
    TLayerRecord scratch;
    if (ReadLayer(DrawingState().scratchLayer, scratch)) n += static_cast<int>(PiecesOn(scratch.addr).size());
    return n;
  }

  // The gauge's background as last set: lit while a split runs, white again after it.
  bool GaugeLit() const {
    // Searches from the newest recorded status call backwards, and the first background call met
    // decides. With no such call the gauge counts as dark.
    for (auto it = u.status.calls.rbegin(); it != u.status.calls.rend(); ++it)
      if (it->rfind("gauge background", 0) == 0) return *it == "gauge background 128 255 255";
    return false;
  }

  // Declared before pixel, so it is built first and destroyed last. The tests use its layer 0 for
  // sources and layer 1 as a ready target.
  testing::TUndoFixture u{2};
  testing::TPixelSizeScope pixel{1.0f};
};

// A comb of teeth 1 wide and 10 high on a base 10 high: 4 ((n - 2) / 4) + 3 vertices.
std::vector<TPathPoint> Comb(int n) {
  // Integer division drops the remainder, so the outline can have fewer or more vertices than n.
  // For n = 3002 there are 750 teeth and 4 x 750 + 3 = 3003 vertices, just over the limit of 3000;
  // n = 3001 would give 749 teeth and only 2999.
  const int teeth = (n - 2) / 4;
  std::vector<TPathPoint> points{{0, 0}, {float(2 * teeth + 1), 0}};
  // Teeth are added from right to left, which keeps the outline counter-clockwise after the base
  // edge.
  for (int i = teeth; i > 0; --i) {
    const float x = float(2 * i);
    points.push_back({x, 10});
    points.push_back({x, 20});
    points.push_back({x - 1, 20});
    points.push_back({x - 1, 10});
  }
  points.push_back({0, 10});
  return points;
}

// One row of the split table. kinds may stand in any order, and an empty list means that the split
// must return false and leave nothing on the target layer.
struct TSplitCase {
  const char* name;
  std::vector<TPathPoint> outline;
  bool automatic;
  TVec3 reference;
  std::vector<int> kinds;
};

// The two arc rows differ only in the sign of the bulge. A bulge of 0.3 on a chord of 100 rises 15
// and its segment measures about 1018, so the pieces add up to about 5000 + 1018 outward and 5000
// - 1018 inward.
TEST_F(PartialAreasTest, OutlinesSplitIntoTheirShapes) {
  const std::vector<TSplitCase> cases = {
      {"rectangle along a side", {{0, 0}, {100, 0}, {100, 50}, {0, 50}}, false, {50, -1, 0}, {2}},
      {"L automatic", {{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}}, true, {}, {2, 2}},
      {"trapezoid along its parallel sides", {{0, 0}, {100, 0}, {70, 50}, {30, 50}}, false, {50, -1, 0}, {3}},
      {"circle of two arcs", {{0, 0, 1}, {100, 0, 1}}, true, {}, {5}},
      {"outward arc", {{0, 0, 0.3f}, {100, 0}, {100, 50}, {0, 50}}, false, {0, 25, 0}, {2, 4}},
      {"inward arc", {{0, 0, -0.3f}, {100, 0}, {100, 50}, {0, 50}}, false, {0, 25, 0}, {-4, 2}},
      {"clockwise outline", {{0, 50}, {100, 50}, {100, 0}, {0, 0}}, false, {50, -1, 0}, {2}},
      {"triangle", {{0, 0}, {100, 0}, {0, 50}}, false, {50, -1, 0}, {1}},
      {"half circle and its diameter", {{0, 0}, {100, 0, 1}}, false, {}, {4}},
      {"two straight segments", {{0, 0}, {100, 0}}, false, {}, {}},
      {"more vertices than a split takes", Comb(kPartialMaxVertices + 2), false, {-1, 5, 0}, {}},
  };
  int layer = 0;
  for (const TSplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a layer of its own, so the pieces found there belong to this row alone, while
    // the sources pile up on layer 0.
    const TEntityAddress target = u.NewLayer("T" + std::to_string(++layer));
    const TEntityRecord source = Outline(c.outline);
    float area = 0;
    PolylineArea(source, area, false);
    // Counted after the source is stored, so that the source does not appear as growth.
    const int before = EntityCount();
    // The split may write to the layer it is passed, so a copy goes in and target stays fixed for
    // the lookups below.
    TEntityAddress given = target;
    EXPECT_EQ(PartialAreas(source, c.reference, given, c.automatic), !c.kinds.empty());
    std::vector<int> expected = c.kinds;
    std::sort(expected.begin(), expected.end());
    const std::vector<TPiece> pieces = PiecesOn(target);
    EXPECT_EQ(Kinds(pieces), expected);
    EXPECT_EQ(EntityCount(), before + static_cast<int>(pieces.size())) << "a working copy stayed";
    if (!pieces.empty()) {
      double sum = 0;
      for (const TPiece& p : pieces) sum += p.area;
      // The outline's area is taken without its sign because the table holds a clockwise outline
      // too, whose pieces still add up to a positive total.
      EXPECT_NEAR(sum, std::fabs(area), 1e-4 * std::fabs(area));
    }
    EXPECT_FALSE(GaugeLit());
  }
  // Without this, the dark gauge checked after each row would also pass if no split had ever lit
  // it.
  EXPECT_NE(std::find(u.status.calls.begin(), u.status.calls.end(), "gauge background 128 255 255"),
            u.status.calls.end());
}

// Both directions give two pieces, so this pins the rule for equal counts. The horizontal cut
// would leave a piece from x = 0 to 200, which has neither edge at 100 and fails the check. The
// count of two also proves that the losing trial was removed.
TEST_F(PartialAreasTest, AnLSplitAutomaticallyKeepsTheSplitAcrossTheMainDirection) {
  const TEntityRecord source = Outline({{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}});
  TEntityAddress target = u.layers[1];
  ASSERT_TRUE(PartialAreas(source, {}, target, true));
  const std::vector<TPiece> pieces = PiecesOn(target);
  ASSERT_EQ(pieces.size(), 2u);
  // Both splits give two rectangles; the second (vertical cut at x = 100) is the one kept.
  for (const TPiece& p : pieces) EXPECT_TRUE(p.min.x == 100 || p.max.x == 100) << p.min.x << " " << p.max.x;
  // Both trial sets must be empty again, or a later split would find old members in them.
  EXPECT_EQ(SelectionSetCount(kPartialFirstSet), 0);
  EXPECT_EQ(SelectionSetCount(kPartialSecondSet), 0);
}

// Passes a nil layer address and expects it to come back filled with the current layer. The bulged
// rectangle must give two pieces, a rectangle and a segment.
TEST_F(PartialAreasTest, ThePiecesTakeTheSourcesValuesAndTheCurrentLayerWithoutATarget) {
  const TEntityRecord source = Outline({{0, 0, 0.2f}, {100, 0}, {100, 50}, {0, 50}});
  TEntityAddress none;
  ASSERT_TRUE(PartialAreas(source, {50, -1, 0}, none, false));
  EXPECT_TRUE(SameAddress(none, DrawingSettings().CurrentLayer()));
  int pieces = 0;
  for (const TPiece& p : PiecesOn(none)) {
    if (p.kind == 0) continue;  // the source itself
    ++pieces;
    EXPECT_TRUE(p.closed && p.cover);
    EXPECT_EQ(p.base, 2.5f);
    EXPECT_EQ(p.hite, 2.5f);
    EXPECT_EQ(p.user1, 0);
    EXPECT_EQ(p.user2, 21);
    EXPECT_EQ(p.user3, 33);
  }
  // Guards the loop above, whose checks would pass unnoticed if it met no pieces.
  EXPECT_EQ(pieces, 2);
}

// A histogram outline of k columns of random heights on a base of random width; with arcs, its
// bottom bends out or in and its left side out.
std::vector<TPathPoint> RandomOutline(std::mt19937& rng, bool arcs) {
  // Column heights run from 30 to 200 and widths from 10 to 60, in steps of 10.
  std::uniform_int_distribution<int> columns(2, 12), height(3, 20), width(1, 6);
  const int k = columns(rng);
  std::vector<int> xs{0};
  for (int i = 0; i < k; ++i) xs.push_back(xs.back() + 10 * width(rng));
  std::vector<TPathPoint> points{{0, 0}, {float(xs.back()), 0}};
  int previous = -1;
  for (int i = k - 1; i >= 0; --i) {
    int h = 10 * height(rng);
    // Neighbouring columns of equal height would put collinear points on one top edge. Since
    // previous takes the raised value, two neighbours differ in every case.
    if (h == previous) h += 10;
    points.push_back({float(xs[i + 1]), float(h)});
    points.push_back({float(xs[i]), float(h)});
    previous = h;
  }
  if (arcs) {
    std::uniform_real_distribution<float> bulge(0.05f, 0.25f);
    // Inward no deeper than the lowest column: the sagitta is bulge x chord / 2.
    const float inward = std::min(bulge(rng), 25.0f / float(xs.back()));
    points[0].bulge = rng() % 2 ? bulge(rng) : -inward;
    // The last point is the top left corner, so its arc spans the closing left side.
    points.back().bulge = 0.2f;
  }
  return points;
}

// The fixed seed repeats the same outlines from run to run with one standard library; another
// library's distributions may draw different ones, and the checks hold for any of them. The first
// 50 are straight and the last 20 have arcs.
TEST_F(PartialAreasTest, SeededOutlinesAreMadeUpExactlyByTheirPieces) {
  std::mt19937 rng(178);
  for (int n = 0; n < 70; ++n) {
    const bool arcs = n >= 50;
    SCOPED_TRACE("outline " + std::to_string(n));
    const TEntityAddress target = u.NewLayer("S" + std::to_string(n));
    const TEntityRecord source = Outline(RandomOutline(rng, arcs));
    float area = 0;
    PolylineArea(source, area, false);
    const int before = EntityCount();
    TEntityAddress given = target;
    EXPECT_TRUE(PartialAreas(source, {}, given, true));
    const std::vector<TPiece> pieces = PiecesOn(target);
    double sum = 0;
    for (const TPiece& p : pieces) {
      sum += p.area;
      EXPECT_TRUE(p.closed && p.cover);
      EXPECT_TRUE(p.kind >= 1 && p.kind <= 4 || p.kind == -4) << p.kind;
      // The sign of the kind and the sign of the area must agree both ways: no positive kind with
      // a negative area, and no -4 without one.
      EXPECT_EQ(p.kind == -4, p.area < 0);
      EXPECT_EQ(p.base, 2.5f);
      EXPECT_EQ(p.hite, 2.5f);
      EXPECT_EQ(p.user2, 21);
      EXPECT_EQ(p.user3, 33);
    }
    // These outlines are built counter-clockwise, so the signed area is compared directly.
    EXPECT_NEAR(sum, area, 1e-4 * std::fabs(area));
    EXPECT_EQ(EntityCount(), before + static_cast<int>(pieces.size()));
  }
}

// The same L is split twice with the reference point 1 away from the bottom or from the right
// side, which turns the outer cut. The holes are not cut out of the outer pieces: two plain
// rectangles remain, and each hole adds a rectangle of its own.
TEST_F(PartialAreasTest, HoleContoursAreSplitOnTheirOwnAndTheOuterFollowsTheNearestSegment) {
  for (const bool alongBottom : {true, false}) {
    SCOPED_TRACE(alongBottom ? "along the bottom" : "along the right side");
    TEntityRecord source = Outline({{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}});
    for (const float x : {20.0f, 140.0f}) {
      TEntityRecord hole;
      ASSERT_TRUE(AddSubContour(source, hole));
      const testing::TPathChain path = testing::BuildPath({{x, 20}, {x + 30, 20}, {x + 30, 50}, {x, 50}});
      hole.firstVertex = path.head;
      hole.lastVertex = path.tail;
      ASSERT_TRUE(WriteSubContour(hole));
    }
    // Reloads the stored record after the holes were written, so the split starts from the
    // polyline as the drawing now holds it.
    ASSERT_TRUE(ReadEntity(source, source.addr));
    const TEntityAddress target = u.NewLayer(alongBottom ? "B" : "R");
    const int before = EntityCount();
    TEntityAddress given = target;
    const TVec3 reference = alongBottom ? TVec3{50, -1, 0} : TVec3{201, 50, 0};
    EXPECT_TRUE(PartialAreas(source, reference, given, false));
    const std::vector<TPiece> pieces = PiecesOn(target);
    EXPECT_EQ(EntityCount(), before + static_cast<int>(pieces.size()));
    int outer = 0, holes = 0;
    for (const TPiece& p : pieces) {
      EXPECT_EQ(p.kind, kPartialRectangle);
      if (p.user1 == 1) {
        ++holes;
        // Each hole is 30 x 30. Its area is positive like that of an outer piece, so only user1
        // tells the two apart when areas are added.
        EXPECT_EQ(p.area, 900.0f);
        continue;
      }
      ++outer;
      // A horizontal cut gives the 200 x 100 bottom, a vertical one the 100 x 200 left part.
      if (alongBottom) EXPECT_TRUE(p.max.x == 200 ? p.max.y == 100 : p.min.y == 100);
      else EXPECT_TRUE(p.max.x == 100 ? p.max.y == 200 : p.min.x == 100 && p.max.y == 100);
    }
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(holes, 2);
  }
}

// The source is stored before the step opens, so undoing must remove the pieces but keep the
// source. The automatic split with an arc also takes the working copies and the dropped trial
// through the journal.
TEST_F(PartialAreasTest, OneUndoTakesTheSplitBack) {
  ASSERT_TRUE(u.ready);
  const TEntityRecord source = Outline({{0, 0, 0.3f}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}});
  const std::string before = testing::DumpDrawing();
  BeginUndoStep();
  TEntityAddress target = u.layers[1];
  ASSERT_TRUE(PartialAreas(source, {}, target, true));
  EndUndoStep(Msg(3279));
  // Proves that the dump sees the split; otherwise the comparison after Undo would mean nothing.
  EXPECT_NE(testing::DumpDrawing(), before);
  Undo();
  EXPECT_EQ(testing::DumpDrawing(), before);
}

// The second outline is lower than the first, so they share only the part of x = 100 from y = 0 to
// 50, not a whole side. The other case leaves a gap of 50.
TEST_F(PartialAreasTest, TwoOutlinesSharingAnEdgeUniteAndTwoApartDoNot) {
  struct TUniteCase {
    const char* name;
    float secondX;
    bool united;
  };
  for (const TUniteCase& c : {TUniteCase{"sharing an edge", 100, true}, TUniteCase{"apart", 150, false}}) {
    SCOPED_TRACE(c.name);
    const TEntityAddress layer = u.NewLayer(c.united ? "U" : "A");
    TEntityRecord a, b;
    ASSERT_TRUE(testing::AddRoofOutline(a, {{0, 0}, {100, 0}, {100, 80}, {0, 80}}, layer));
    ASSERT_TRUE(testing::AddRoofOutline(
        b, {{c.secondX, 0}, {c.secondX + 60, 0}, {c.secondX + 60, 50}, {c.secondX, 50}}, layer));
    TEntityFilter f;
    InitEntityFilter(f);
    SetFilterLayer(f, layer);
    const int before = EntityCount();
    TEntityRecord result;
    EXPECT_EQ(UniteAreaOutlines(result, f), c.united);
    // The two sources stay in the drawing and the union adds one entity. It goes to the current
    // layer, so the count covers all layers.
    EXPECT_EQ(EntityCount(), before + (c.united ? 1 : 0));
    if (!c.united) continue;
    float area = 0;
    ASSERT_TRUE(PolylineArea(result, area, false));
    // The areas are 100 x 80 and 60 x 50. The direction in which the union was traced is left
    // open, hence the absolute value.
    EXPECT_NEAR(std::fabs(area), 8000.0f + 3000.0f, 1e-3 * 11000.0f);
    EXPECT_TRUE(SameAddress(result.layer, DrawingSettings().CurrentLayer()));
    EXPECT_TRUE(result.pclos && result.Cover);
  }
}

// First the filter yields a single polyline, then two of which the second is open. That one starts
// at a corner of the first, so touching alone must not be enough.
TEST_F(PartialAreasTest, UnitingNeedsExactlyTwoClosedPolylines) {
  const TEntityAddress layer = u.NewLayer("N");
  TEntityRecord a, b;
  ASSERT_TRUE(testing::AddRoofOutline(a, {{0, 0}, {100, 0}, {100, 80}, {0, 80}}, layer));
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterLayer(f, layer);
  TEntityRecord result;
  EXPECT_FALSE(UniteAreaOutlines(result, f));
  ASSERT_TRUE(testing::AddRoofOutline(b, {{100, 0}, {160, 0}, {160, 50}}, layer, false));
  EXPECT_FALSE(UniteAreaOutlines(result, f));
}

}  // namespace
}  // namespace kv
