// The Booleans of roof and slab bodies with the built solid kernel: which faces each operation
// writes, that they are plane and add up to the analytic surface of the result, that the drawing
// stays sound, and that one Undo takes the whole operation back.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "building/roofgeometry/body_boolean.h"
#include "building/testing/face_bodies.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/holes.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/undo_fixture.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/tolerance.h"
#include "model3d/kern_dll.h"

namespace kv {
namespace {

// Sums the products of Newell's formula edge by edge; half the length of the summed vector is the
// area of a plane loop, however it lies in space and whichever way it winds. The index wraps so
// that the last vertex joins the first. A 10 x 10 square at z 0 gives x = y = 0 and z = 200, so
// 100. The coordinates are widened to double before they are subtracted.
double BodyLoopArea(const TVec3* p, int n) {
  double x = 0, y = 0, z = 0;
  for (int i = 0; i < n; ++i) {
    const TVec3& a = p[i];
    const TVec3& b = p[(i + 1) % n];
    x += (double(a.y) - b.y) * (double(a.z) + b.z);
    y += (double(a.z) - b.z) * (double(a.x) + b.x);
    z += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  return std::sqrt(x * x + y * y + z * z) / 2;
}

// One face read back from the result layer. The record is a copy, so it stays usable after the
// walk has moved on.
struct TResultFace {
  TEntityRecord record;
  double area = 0;  // net of holes
  int holes = 0;
};

// Two operand bodies and a result layer: what a builds goes to selection set 1, what b builds to
// set 2, and Run combines these two sets into the layer out. A test builds its bodies first, runs
// the operation and then reads the layer back through Results or CheckedArea.
class BodyBooleans : public ::testing::Test {
 protected:
  BodyBooleans() : u(3), a(u.layers[0], 1), b(u.layers[1], 2), out(u.layers[2]) {
    InstallSolidKernel();
    GeometryState().WorldPixelSize = 0.01f;
  }
  // The pixel size is global state, so it is put back to 1 for the tests that follow.
  ~BodyBooleans() override { GeometryState().WorldPixelSize = 1; }

  // Walks the entity chain of the layer out from its first record by the next addresses. It reads
  // the store anew at each call and sees only the current result layer; an empty layer gives an
  // empty vector.
  std::vector<TResultFace> Results() {
    std::vector<TResultFace> faces;
    TLayerRecord layer;
    EXPECT_TRUE(ReadLayer(out, layer));
    for (TEntityAddress at = layer.first; !IsNilAddress(at);) {
      TResultFace f;
      EXPECT_TRUE(ReadEntity(f.record, at));
      f.area = BodyLoopArea(f.record.poly, f.record.npnts);
      ForEachHole(DrawingStore(), f.record.firstHole, [&f](const TEntityRecord& hole) {
        f.area -= BodyLoopArea(hole.poly, hole.npnts);
        ++f.holes;
        return true;
      });
      faces.push_back(f);
      at = f.record.next;
    }
    return faces;
  }
  // Every face plane, the drawing sound; the faces' total area.
  double CheckedArea() {
    double total = 0;
    for (const TResultFace& f : Results()) {
      TPlane plane;
      EXPECT_LE(FitPolygonPlane(f.record, plane), kPlaneFitNotPlanar);
      EXPECT_EQ(FitPolygonPlane(f.record, plane), kPlaneFitPlanar);
      total += f.area;
    }
    // The check covers the whole store, operands included, not just the faces added up above.
    EXPECT_EQ(CheckDrawingStore(), 0);
    return total;
  }
  // Tells whether a member of the set still carries a mark. The cursor holds the place in the set
  // between the first and the next call, so one cursor serves one walk.
  bool AnyMarked(int set) {
    TSelectionCursor cursor{TEntityAddress{0, 0}};
    TEntityRecord r;
    for (TEntityAddress at = FirstSelectionMember(set, cursor); !IsNilAddress(at); at = NextSelectionMember(cursor))
      if (ReadEntity(r, at) && IsEntityMarked(r)) return true;
    return false;
  }
  std::int16_t Run(std::int16_t operation) { return BodyBoolean(1, 2, out, operation); }
  // The next run writes to a layer of its own.
  void NewResultLayer(const std::string& name) { out = u.NewLayer(name); }

  // Must stay declared ahead of the builders and the result layer: members are initialised in the
  // order of declaration, and those take their layers from it.
  testing::TUndoFixture u;
  testing::TFaceBodyBuilder a, b;
  TEntityAddress out;
};

TEST_F(BodyBooleans, AnUnknownOperationWritesNothingButClosesTheGroup) {
  testing::TFaceBodyBuilder other(u.layers[2], 5);
  const TEntityRecord last = other.Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  // Clears the group end on the face already there, so the flag found set at the end can only come
  // from the refused operation.
  SetGroupEnd(DrawingStore(), last.addr, false);
  a.Box({0, 0, 0}, {10, 10, 10});
  b.Box({5, 5, 5}, {15, 15, 15});
  EXPECT_EQ(Run(4), kBodyUnknownOperation);
  // The one face is the triangle placed before the call.
  EXPECT_EQ(Results().size(), 1u);
  TEntityRecord r;
  ASSERT_TRUE(ReadEntity(r, last.addr));
  EXPECT_TRUE(r.last);
}

TEST_F(BodyBooleans, OperandsOfTwoMembersHolesOrOtherTypesAreRefused) {
  struct TCase {
    std::string name;
    int set;
    // Expected when the set is the first operand; as the second operand each of them gives the one
    // code for an invalid second body.
    std::int16_t code;
  };
  a.Box({0, 0, 0}, {10, 10, 10});
  testing::TFaceBodyBuilder two(u.layers[1], 3), holed(u.layers[1], 4), line(u.layers[1], 6);
  two.Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  two.Face({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}});
  // The box is a complete body by itself, so it is the face added to it, with its hole, that
  // spoils the operand.
  holed.Box({0, 0, 0}, {10, 10, 10});
  TEntityRecord face = holed.Face({{0, 0, 20}, {10, 0, 20}, {10, 10, 20}, {0, 10, 20}});
  TEntityRecord hole;
  hole.npnts = 3;
  hole.poly[0] = {1, 1, 20};
  hole.poly[1] = {2, 1, 20};
  hole.poly[2] = {2, 2, 20};
  ASSERT_TRUE(AddHoleRecord(face, hole));
  line.Box({0, 0, 0}, {10, 10, 10});
  TEntityRecord l;
  l.type = TEntityType::line;
  l.pt1 = {0, 0, 0};
  l.pt2 = {5, 5, 0};
  ASSERT_TRUE(AddEntity(l, CurrentEntityStyle(), u.layers[1]));
  ASSERT_TRUE(AddToSelectionSet(6, l));
  const std::vector<TCase> cases = {
      {"two members first", 3, kBodyFirstInvalid},
      {"a polygon with a hole first", 4, kBodyFirstInvalid},
      {"a line first", 6, kBodyFirstInvalid},
  };
  // Each faulty set is tried on both sides of the good box in set 1, which makes six calls, and
  // the layer must still be empty after all of them.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BodyBoolean(static_cast<std::int16_t>(c.set), 1, u.layers[2], kBodyDifference), c.code);
    EXPECT_EQ(BodyBoolean(1, static_cast<std::int16_t>(c.set), u.layers[2], kBodyUnion), kBodySecondInvalid);
  }
  EXPECT_TRUE(Results().empty());
}

TEST_F(BodyBooleans, TheDifferenceOfTwoEqualBoxesWritesNoFace) {
  a.Box({0, 0, 0}, {10, 10, 10});
  b.Box({0, 0, 0}, {10, 10, 10});
  EXPECT_EQ(Run(kBodyDifference), kBodyDone);
  EXPECT_TRUE(Results().empty());
}

// A 20 box less a 10 x 10 box entering its top 5 deep: the top keeps the section as a hole.
TEST_F(BodyBooleans, ABoxEnteringOneFaceLeavesItsSectionAsAHole) {
  a.Box({0, 0, 0}, {20, 20, 20});
  b.Box({5, 5, 15}, {15, 15, 25});
  for (std::int16_t op : {kBodyDifference, kBodyUnion}) {
    SCOPED_TRACE(op);
    // A layer for each operation keeps the faces of the previous pass out of the counts and areas.
    NewResultLayer("R" + std::to_string(op));
    EXPECT_EQ(Run(op), kBodyDone);
    int holed = 0;
    for (const TResultFace& f : Results()) {
      if (f.holes == 0) continue;
      ++holed;
      EXPECT_NEAR(f.record.poly[0].z, 20, 1e-3);
      // The 20 x 20 top less the 10 x 10 section: 400 - 100.
      EXPECT_NEAR(f.area, 300, 1e-3);
    }
    EXPECT_EQ(holed, 1);
    // The first box's surface less the hole, and the second's five faces inside or above.
    EXPECT_NEAR(CheckedArea(), 2400 - 100 + (op == kBodyDifference ? 100 + 4 * 50 : 100 + 4 * 50), 2600 * 1e-3);
    // The same operands serve the next pass, so a mark left here would be carried into it.
    EXPECT_FALSE(AnyMarked(2));
  }
}

// The top meets two loops: the first notches it, the second lies apart; the notched top is
// written once.
TEST_F(BodyBooleans, ALoopApartFromAFaceAlreadyCutWritesItNoSecondTime) {
  a.Box({0, 0, 0}, {20, 20, 20});
  b.Box({15, 5, 15}, {25, 15, 25});
  // This box also crosses the plane z = 20, so it gives a loop in the plane of the top, but wholly
  // outside the top's outline.
  b.Box({30, 5, 15}, {40, 15, 25});
  EXPECT_EQ(Run(kBodyDifference), kBodyDone);
  double top = 0;
  for (const TResultFace& f : Results()) {
    bool atTop = true;
    for (int i = 0; i < f.record.npnts; ++i) atTop = atTop && std::fabs(f.record.poly[i].z - 20) < 1e-3;
    if (atTop) top += f.area;
  }
  // The notch takes 5 x 10 from the top's 400. A top written twice would double the sum, which is
  // why areas are added here and not just looked for.
  EXPECT_NEAR(top, 350, 0.35);
  // The notch takes 50 from the top and 50 from the side x = 20, and adds a floor of 50, a back
  // wall of 50 and two side walls of 25: 2400 - 100 + 150.
  EXPECT_NEAR(CheckedArea(), 2450, 2.45);
}

TEST_F(BodyBooleans, FacesWhosePlanesMissTheOtherBodyAreCopiedOrDropped) {
  a.Box({0, 0, 0}, {10, 10, 10});
  b.Box({20, 20, 20}, {30, 30, 30});
  EXPECT_EQ(Run(kBodyDifference), kBodyDone);
  // The difference copies the six faces of the first box and drops the second's; the union below
  // copies both sets, and the common part keeps none.
  EXPECT_EQ(Results().size(), 6u);
  NewResultLayer("UNION");
  EXPECT_EQ(Run(kBodyUnion), kBodyDone);
  EXPECT_EQ(Results().size(), 12u);
  for (const TResultFace& f : Results()) EXPECT_EQ(f.record.type, TEntityType::polygon);
  NewResultLayer("COMMON");
  EXPECT_EQ(Run(kBodyIntersection), kBodyDone);
  EXPECT_TRUE(Results().empty());
}

TEST_F(BodyBooleans, OverlappingBoxesGiveTheAnalyticSurfaces) {
  struct TCase {
    std::int16_t op;
    double area;
    std::size_t faces;
  };
  // [0,10]^3 and [5,15] x [0,10] x [0,10]: the common part is 5 x 10 x 10, the union 15 x 10 x 10,
  // the difference 5 x 10 x 10.
  a.Box({0, 0, 0}, {10, 10, 10});
  b.Box({5, 0, 0}, {15, 10, 10});
  // The areas follow from the sizes: 2 x (50 + 50 + 100) = 400 for 5 x 10 x 10, and 2 x (150 + 150
  // + 100) = 800 for 15 x 10 x 10. Six faces for the union means that the sides lying in one plane
  // come out as single 15 x 10 faces, not as a piece from each box.
  for (const TCase& c : {TCase{kBodyIntersection, 400, 6}, TCase{kBodyUnion, 800, 6}, TCase{kBodyDifference, 400, 6}}) {
    SCOPED_TRACE(c.op);
    NewResultLayer("R" + std::to_string(c.op));
    EXPECT_EQ(Run(c.op), kBodyDone);
    EXPECT_NEAR(CheckedArea(), c.area, c.area * 1e-3);
    EXPECT_EQ(Results().size(), c.faces);
    EXPECT_FALSE(AnyMarked(2));
  }
}

TEST_F(BodyBooleans, TheUnionOfBoxesSharingAFaceWritesItOnceAndLeavesNoMark) {
  a.Box({0, 0, 0}, {10, 10, 10});
  b.Box({0, 0, 10}, {10, 10, 20});
  EXPECT_EQ(Run(kBodyUnion), kBodyDone);
  int shared = 0;
  for (const TResultFace& f : Results()) {
    bool atTen = true;
    for (int i = 0; i < f.record.npnts; ++i) atTen = atTen && std::fabs(f.record.poly[i].z - 10) < 1e-3;
    shared += atTen ? 1 : 0;
  }
  EXPECT_EQ(shared, 1);
  // The outside of the 10 x 10 x 20 block is 1000; the shared face stays inside it and adds 100
  // once. Dropped it would give 1000, written twice 1200.
  EXPECT_NEAR(CheckedArea(), 1100, 1.1);
  EXPECT_FALSE(AnyMarked(2));
}

// An upright prism of 80 sides through the first box's top: the top's outline less the prism
// runs over a face's 36 vertices and arrives as tiles that sum to it.
TEST_F(BodyBooleans, OutlinesOverAFacesVerticesArriveAsTiles) {
  constexpr int kSides = 80;
  constexpr float kR = 5;
  // The area of the regular polygon itself, about 78.46, not of the circle around it. Centred on
  // the edge x = 20, exactly half of it lies over the top.
  const double polygon = 0.5 * kSides * kR * kR * std::sin(2 * 3.14159265358979 / kSides);
  struct TCase {
    std::string name;
    float cx;
    double topArea;
  };
  a.Box({0, 0, 0}, {20, 20, 20});
  for (const TCase& c : {TCase{"across the edge", 20, 400 - polygon / 2}, TCase{"inside the face", 10, 400 - polygon}}) {
    SCOPED_TRACE(c.name);
    // Each prism has a set of its own, or the second case would also subtract the first prism.
    testing::TFaceBodyBuilder prism(u.layers[1], c.cx == 20 ? 7 : 8);
    for (int i = 0; i < kSides; ++i) {
      const double a0 = 2 * 3.14159265358979 * i / kSides, a1 = 2 * 3.14159265358979 * (i + 1) / kSides;
      const TVec3 p{c.cx + kR * float(std::cos(a0)), 10 + kR * float(std::sin(a0)), 0};
      const TVec3 q{c.cx + kR * float(std::cos(a1)), 10 + kR * float(std::sin(a1)), 0};
      prism.Face({{p.x, p.y, 15}, {q.x, q.y, 15}, {q.x, q.y, 25}, {p.x, p.y, 25}});
      // The ends are fans of triangles about the centre, since one polygon of 80 sides would
      // exceed the vertices a face can hold.
      prism.Face({{c.cx, 10, 25}, {p.x, p.y, 25}, {q.x, q.y, 25}});
      prism.Face({{c.cx, 10, 15}, {q.x, q.y, 15}, {p.x, p.y, 15}});
    }
    NewResultLayer(c.cx == 20 ? "EDGE" : "INSIDE");
    EXPECT_EQ(BodyBoolean(1, c.cx == 20 ? 7 : 8, out, kBodyDifference), kBodyDone);
    double top = 0;
    int pieces = 0;
    for (const TResultFace& f : Results()) {
      EXPECT_LE(f.record.npnts, kMaxPolygonVertices);
      // Even the prism wholly inside the top leaves no hole: its outline is too long for a hole
      // record, so the tiles go round it.
      EXPECT_EQ(f.holes, 0);
      bool atTop = true;
      for (int i = 0; i < f.record.npnts; ++i) atTop = atTop && std::fabs(f.record.poly[i].z - 20) < 1e-3;
      if (!atTop) continue;
      top += f.area;
      ++pieces;
    }
    EXPECT_GT(pieces, 1);
    EXPECT_NEAR(top, c.topArea, c.topArea * 1e-3);
    EXPECT_EQ(CheckDrawingStore(), 0);
  }
}

TEST_F(BodyBooleans, OneUndoTakesTheOperationBack) {
  a.Box({0, 0, 0}, {10, 10, 10});
  b.Box({5, 0, 0}, {15, 10, 10});
  // Lies apart from the other box and enters the top away from its edges, so the operations have a
  // hole to write, and Undo one to take back, besides the plain faces.
  b.Box({2, 2, 8}, {4, 4, 12});
  // Journalling numbers an entity that has no number yet, and Undo keeps the number.
  for (int set : {1, 2}) {
    TSelectionCursor cursor{TEntityAddress{0, 0}};
    TEntityRecord r;
    for (TEntityAddress at = FirstSelectionMember(set, cursor); !IsNilAddress(at); at = NextSelectionMember(cursor)) {
      ASSERT_TRUE(ReadEntity(r, at));
      EnsureEntityNumber(r);
    }
  }
  for (std::int16_t op : {kBodyDifference, kBodyIntersection, kBodyUnion}) {
    SCOPED_TRACE(op);
    // Made before the dump and outside the undo step, so the empty layer belongs to the state that
    // Undo must restore.
    NewResultLayer("U" + std::to_string(op));
    const std::string before = testing::DumpDrawing();
    BeginUndoStep();
    EXPECT_EQ(Run(op), kBodyDone);
    EndUndoStep(Msg(3279));
    // Makes sure there was something to undo; otherwise the comparison below would pass for a run
    // that wrote nothing.
    EXPECT_FALSE(Results().empty());
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
    EXPECT_EQ(CheckDrawingStore(), 0);
  }
}

TEST_F(BodyBooleans, AStopAfterTheThirdFaceKeepsWhatWasWritten) {
  testing::FakeBreak breaks;
  // The answers are given out in order, so the third check is the one that stops the run.
  breaks.breaks = {kBreakNone, kBreakNone, kBreakStop};
  a.Box({0, 0, 0}, {10, 10, 10});
  b.Box({5, 0, 0}, {15, 10, 10});
  EXPECT_EQ(Run(kBodyUnion), kBodyStopped);
  // No further check is made once the stop has been answered.
  EXPECT_EQ(breaks.checks, 3);
  EXPECT_FALSE(Results().empty());
  EXPECT_FALSE(AnyMarked(2));
  EXPECT_EQ(CheckDrawingStore(), 0);
}

}  // namespace
}  // namespace kv
