/*
 * Checks a roof by building it and reading it back. A test writes a polyline to the drawing, hangs
 * slope attributes on its edges, runs the generator and then walks the entity lists of the face
 * and line layers to check shapes, codes, areas and stamps. Attributes have to be in place before
 * the generator runs, because it reads them from the stored outline. Results pile up on the same
 * layers within a test, so one that needs the counts of a single roof either takes counts
 * beforehand or asks for new layers.
 */
#include "building/roof/roof_generator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "building/roof/roof_attributes.h"
#include "building/roof/roof_work.h"
#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_solid_kernel.h"
#include "database/testing/path_builder.h"
#include "database/testing/undo_fixture.h"
#include "database/undo/undo_journal.h"
#include "foundation/text/message_numbers.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

using testing::TPathPoint;
using testing::TUndoFixture;

constexpr double kRoofPi = std::numbers::pi;

using TBytes = testing::TRoofBytes;
inline TBytes Single(float angle, float height) { return testing::RoofSingleSlope(angle, height); }
inline TBytes GroupRef(const std::string& name) { return testing::RoofGroupRef(name); }
// The count k is written as given and need not match the number of pairs, so a test can store a
// list that claims 40 steps and holds nine.
inline TBytes List(std::int16_t k, const std::vector<std::pair<float, float>>& steps) {
  return testing::RoofStepList(k, steps);
}
inline std::string EdgeName(int edge) { return testing::RoofEdgeName(edge); }

struct TFace {
  std::vector<TVec3> points;
  TEntityRecord record;
};

// Layer 0 takes the outlines, layer 1 the faces and layer 2 the lines. The pixel size lives in
// state shared beyond this fixture, so the destructor puts it back to 1; otherwise tests that run
// later would inherit 0.01.
class RoofTest : public ::testing::Test {
 protected:
  RoofTest() : u(3) { GeometryState().WorldPixelSize = 0.01f; }
  ~RoofTest() override { GeometryState().WorldPixelSize = 1; }

  // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. The attribute
  // helpers change the head and tail of the attribute list in the record returned here, so a test
  // keeps passing that same record on.
  TEntityRecord Outline(const std::vector<TPathPoint>& points, bool closed = true, float base = 0) {
    TEntityRecord r;
    EXPECT_TRUE(testing::AddRoofOutline(r, points, u.layers[0], closed, base));
    return r;
  }

  void AddString(TEntityRecord& outline, const std::string& name, const TBytes& value) {
    ASSERT_TRUE(testing::AddRoofString(outline, name, value));
  }
  // The new attribute is linked into the caller's copy of the record first, and UpdateEntity then
  // stores the changed head and tail. Without that second step the generator, which reads the
  // outline again from the drawing, would not find it. A failing ASSERT here leaves only this
  // helper, and the test itself runs on.
  void AddInt(TEntityRecord& outline, const std::string& name, std::int16_t v) {
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = TShortString(name);
    a.Int = v;
    ASSERT_TRUE(AddAttribute(a, outline.attrHead, outline.attrTail));
    ASSERT_TRUE(UpdateEntity(outline));
  }
  void AddReal(TEntityRecord& outline, const std::string& name, float v) {
    TAttributeRecord a;
    InitAttribute(a, kAttrReal);
    a.name = TShortString(name);
    a.rl = v;
    ASSERT_TRUE(AddAttribute(a, outline.attrHead, outline.attrTail));
    ASSERT_TRUE(UpdateEntity(outline));
  }
  // Every edge gets the slope as a single attribute at height 0.
  void Slopes(TEntityRecord& outline, int edges, float angle) {
    // Edges count from 1, and edge 1 runs from the first point to the second. The last edge closes
    // the outline, so there are as many edges as points.
    for (int e = 1; e <= edges; ++e) AddString(outline, EdgeName(e), Single(angle, 0));
  }

  // Follows the layer's list from its first entity through the next links, so the result is in
  // list order. The cap of 20000 ends the walk if the links ever form a ring. An entity that
  // cannot be read ends it too, and the caller gets those found so far rather than a failure.
  std::vector<TEntityRecord> Entities(TEntityAddress layer) {
    std::vector<TEntityRecord> out;
    TLayerRecord l;
    ReadLayer(layer, l);
    for (TEntityAddress at = l.first; !IsNilAddress(at) && out.size() < 20000;) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      out.push_back(r);
      at = r.next;
    }
    return out;
  }
  // New face and line layers, so that a loop's roofs are counted one by one.
  void FreshLayers() {
    // Static, so the number goes on rising across the tests of one run and a layer name is not
    // used twice. Layer 0 is left alone, which means outlines still gather there.
    static int made = 0;
    ++made;
    u.layers[1] = u.NewLayer("F" + std::to_string(made));
    u.layers[2] = u.NewLayer("N" + std::to_string(made));
  }
  std::vector<TEntityRecord> Faces() { return Entities(u.layers[1]); }
  std::vector<TEntityRecord> Lines() { return Entities(u.layers[2]); }
  // Tallies the lines by the code in user3. A test that indexes the result with a code no line has
  // gets 0, which is what the cases without valleys rely on.
  std::map<int, int> LineCodes() {
    std::map<int, int> codes;
    for (const TEntityRecord& r : Lines()) ++codes[r.user3];
    return codes;
  }
  std::int16_t Generate(TEntityRecord& outline, bool verticalSlabs = false) {
    return GenerateRoof(outline, u.layers[1], u.layers[2], verticalSlabs);
  }

  // Shoelace sum over x and y, with heights ignored; the modulo joins the last vertex to the
  // first. The sign follows the winding: (0,0) (20,0) (20,10) (0,10) sums to 400 and gives +200,
  // and the same points reversed give -200. The products are taken in double so that float
  // rounding does not build up.
  static double PlanArea(const TEntityRecord& slab) {
    double a = 0;
    for (int i = 0; i < slab.npnts; ++i) {
      const TVec3& p = slab.poly[i];
      const TVec3& q = slab.poly[(i + 1) % slab.npnts];
      a += double(p.x) * q.y - double(q.x) * p.y;
    }
    return a / 2;
  }
  static double OutlineArea(const TEntityRecord& outline) {
    float area = 0;
    PathArea(outline.firstVertex, area);
    return area;
  }

  // Adds absolute areas, so the winding of a face does not matter. A vertical wall adds nothing,
  // an overlap makes the sum too large and a gap makes it too small, which is why tests compare it
  // with the area of the outline.
  double FacesPlanArea() {
    double sum = 0;
    for (const TEntityRecord& f : Faces()) sum += std::fabs(PlanArea(f));
    return sum;
  }

  // Every face lies in a plane rising at the angle and holds its vertices.
  void ExpectSlope(double angle) {
    // With no faces on the layer the loop has nothing to check and passes, so callers need another
    // check that faces exist.
    for (const TEntityRecord& f : Faces()) {
      ASSERT_GE(f.npnts, 3);
      // Newell normal.
      double nx = 0, ny = 0, nz = 0;
      // Summing over all edges gives a usable normal even when the first three vertices lie on one
      // line, where a single cross product would be zero.
      for (int i = 0; i < f.npnts; ++i) {
        const TVec3& p = f.poly[i];
        const TVec3& q = f.poly[(i + 1) % f.npnts];
        nx += (double(p.y) - q.y) * (double(p.z) + q.z);
        ny += (double(p.z) - q.z) * (double(p.x) + q.x);
        nz += (double(p.x) - q.x) * (double(p.y) + q.y);
      }
      const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
      ASSERT_GT(l, 0);
      // The angle between the normal and the vertical equals the slope of the plane. At 45 degrees
      // nz / l is 0.7071, whose arc cosine is 0.7854. Taking the absolute value makes a face wound
      // the other way give the same angle.
      EXPECT_NEAR(std::acos(std::fabs(nz) / l), angle, 1e-4) << "face code " << f.user3;
      // The distance of the plane from the origin along the unit normal. Every other vertex must
      // give the same distance to within 0.01, or the face is not flat.
      const double d = (nx * f.poly[0].x + ny * f.poly[0].y + nz * f.poly[0].z) / l;
      for (int i = 1; i < f.npnts; ++i)
        EXPECT_NEAR((nx * f.poly[i].x + ny * f.poly[i].y + nz * f.poly[i].z) / l, d, 1e-2);
    }
  }

  TUndoFixture u;
};

// The same rectangle is roofed in both windings, and the result must not depend on which one was
// drawn. At 45 degrees the long sides meet halfway, at y = 5 and height 5, and the short sides cut
// 5 off each end, which leaves a ridge 10 long.
TEST_F(RoofTest, RectangleOfEqualSlopesGivesTwoTrianglesTwoTrapezoidsAndItsLines) {
  for (bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise);
    std::vector<TPathPoint> pts = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    if (clockwise) std::reverse(pts.begin(), pts.end());
    TEntityRecord outline = Outline(pts);
    Slopes(outline, 4, static_cast<float>(kRoofPi / 4));
    // Both rounds draw on the same layers, so the second one skips what the first left behind.
    // This relies on new entities being added at the end of the layer's list.
    const int facesBefore = static_cast<int>(Faces().size()), linesBefore = static_cast<int>(Lines().size());
    ASSERT_EQ(Generate(outline), kRoofDone);
    std::vector<TEntityRecord> faces = Faces();
    faces.erase(faces.begin(), faces.begin() + facesBefore);
    std::vector<int> counts;
    for (const TEntityRecord& f : faces) counts.push_back(f.npnts);
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 4, 4}));
    std::map<int, int> codes;
    std::vector<TEntityRecord> lines = Lines();
    for (std::size_t k = linesBefore; k < lines.size(); ++k) ++codes[lines[k].user3];
    // Four eaves (1), one ridge (2) and four hips (3).
    EXPECT_EQ(codes, (std::map<int, int>{{1, 4}, {2, 1}, {3, 4}}));
    for (const TEntityRecord& l : lines)
      if (l.user3 == 2) {
        EXPECT_NEAR(l.pt1.z, 5, 1e-3);
        EXPECT_NEAR(std::fabs(l.pt1.x - l.pt2.x), 10, 1e-3);
        EXPECT_NEAR(l.pt1.y, 5, 1e-3);
      }
    ExpectSlope(kRoofPi / 4);
    EXPECT_NEAR(FacesPlanArea(), 200.0 * (facesBefore ? 2 : 1), 1e-2);
    TEntityRecord stored;
    // Read from the drawing again, so the comparison is with the stamp that was really stored and
    // not with the caller's copy.
    ASSERT_TRUE(ReadEntity(stored, outline.addr));
    for (const TEntityRecord& e : faces) {
      EXPECT_EQ(e.user0, stored.user0);
      EXPECT_EQ(e.user1, stored.user1);
      EXPECT_EQ(e.user2, stored.user2);
    }
  }
  EXPECT_EQ(CheckDrawingStore(), 0);
}


// Outlines of one slope: every face rises at it, the faces cover the outline once, valleys where
// reflex corners are.
TEST_F(RoofTest, OutlinesOfOneSlopeAreCoveredByFacesAtThatSlope) {
  struct TCase {
    const char* name;
    std::vector<TPathPoint> points;
    int valleys;  // at least
  };
  const std::vector<TCase> cases = {
      {"L", {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}}, 1},
      {"T", {{0, 20}, {0, 0}, {40, 0}, {40, 20}, {25, 20}, {25, 40}, {15, 40}, {15, 20}}, 2},
      {"U", {{0, 0}, {50, 0}, {50, 30}, {40, 30}, {40, 10}, {10, 10}, {10, 30}, {0, 30}}, 2},
      {"collinear middle vertex", {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}}, 0},
      {"pentagon", {{0, 0}, {20, 0}, {25, 12}, {10, 20}, {-5, 12}}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    FreshLayers();
    TEntityRecord outline = Outline(c.points);
    Slopes(outline, static_cast<int>(c.points.size()), static_cast<float>(kRoofPi / 6));
    ASSERT_EQ(Generate(outline), kRoofDone);
    // The tolerance grows with the outline: the L covers 500, so its faces may be off by 0.05.
    EXPECT_NEAR(FacesPlanArea(), std::fabs(OutlineArea(outline)), 1e-4 * std::fabs(OutlineArea(outline)));
    ExpectSlope(kRoofPi / 6);
    std::map<int, int> codes = LineCodes();
    EXPECT_GE(codes[4], c.valleys);
    // The initial c picks out the collinear case. Its two edges along the bottom share one eave,
    // so five points give four eaves; the other outlines have one eave for each edge.
    EXPECT_EQ(codes[1], static_cast<int>(c.points.size()) - (c.name[0] == 'c' ? 1 : 0));
    // Prints the whole roof and stops at the first outline that fails, since HasFailure stays true
    // for the rest of the test and would make every later case print as well.
    if (HasFailure()) {
      for (const TEntityRecord& l : Lines())
        std::printf("%d (%g %g %g)-(%g %g %g)\n", l.user3, l.pt1.x, l.pt1.y, l.pt1.z, l.pt2.x, l.pt2.y, l.pt2.z);
      for (const TEntityRecord& f : Faces()) {
        std::printf("face %d:", f.user3);
        for (int i = 0; i < f.npnts; ++i) std::printf(" (%g %g %g)", f.poly[i].x, f.poly[i].y, f.poly[i].z);
        std::printf("\n");
      }
      return;
    }
    EXPECT_EQ(CheckDrawingStore(), 0);
  }
}

TEST_F(RoofTest, CollinearMiddleVertexIsAsIfAbsent) {
  TEntityRecord a = Outline({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}});
  Slopes(a, 5, static_cast<float>(kRoofPi / 4));
  ASSERT_EQ(Generate(a), kRoofDone);
  std::vector<int> counts;
  for (const TEntityRecord& f : Faces()) counts.push_back(f.npnts);
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<int>{3, 3, 4, 4}));
  EXPECT_EQ(LineCodes(), (std::map<int, int>{{1, 4}, {2, 1}, {3, 4}}));
}

// Edges 2 and 4 stand at 90 degrees, so the two sloping faces run the full length of 20 and each
// covers 20 x 5 in plan. Together they make up the 200 of the outline.
TEST_F(RoofTest, GableEdgesRiseAsWallsWithoutSlabs) {
  TEntityRecord outline = Outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  AddString(outline, EdgeName(1), Single(static_cast<float>(kRoofPi / 4), 0));
  AddString(outline, EdgeName(2), Single(static_cast<float>(kRoofPi / 2), 0));
  AddString(outline, EdgeName(3), Single(static_cast<float>(kRoofPi / 4), 0));
  AddString(outline, EdgeName(4), Single(static_cast<float>(kRoofPi / 2), 0));
  ASSERT_EQ(Generate(outline), kRoofDone);
  const std::vector<TEntityRecord> faces = Faces();
  ASSERT_EQ(faces.size(), 2u);
  for (const TEntityRecord& f : faces) EXPECT_EQ(f.npnts, 4);
  EXPECT_NEAR(FacesPlanArea(), 200, 1e-2);
  for (const TEntityRecord& l : Lines()) {
    const int c = l.user3;
    // Hips (3) and valleys (4) must not appear, because the ridge runs straight through from gable
    // to gable.
    EXPECT_TRUE(c == 1 || c == 2 || c == 5 || c == 7 || c == 251) << c;
  }
  // Asked for, the gable walls are slabs too, marked by the stamp plus one.
  FreshLayers();
  ASSERT_EQ(Generate(outline, true), kRoofDone);
  int walls = 0;
  // The comparison binds before the +=, so each matching face adds 1.
  for (const TEntityRecord& f : Faces()) walls += f.user0 == kRoofStampFirst + 1;
  EXPECT_EQ(walls, 2);
  EXPECT_EQ(Faces().size(), 4u);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

// An outline whose corners were computed round a centre, as a macro computes them, holds
// 100 x cos(pi/2), about 6e-15, where it means 0; the roof over it carries such values on into
// its faces and lines. The drawing is sound all the same.
TEST_F(RoofTest, ARoofOverCornersComputedRoundACentreIsSound) {
  std::vector<TPathPoint> corners;
  for (int k = 0; k < 4; ++k) {
    const double angle = k * std::numbers::pi / 2;
    corners.push_back({static_cast<float>(100 * std::cos(angle)), static_cast<float>(100 * std::sin(angle))});
  }
  // These two checks guard the premise: were the corner exactly 0, or not tiny, the rest would
  // pass without testing anything.
  ASSERT_NE(corners[1].x, 0.0f);
  ASSERT_LT(std::fabs(corners[1].x), 1e-13f);
  TEntityRecord outline = Outline(corners);
  Slopes(outline, 4, static_cast<float>(kRoofPi / 4));
  ASSERT_EQ(Generate(outline), kRoofDone);
  EXPECT_FALSE(Faces().empty());
  EXPECT_EQ(CheckDrawingStore(), 0);
}

// Each edge only names the group, and the steps stand once in the attribute with the percent sign.
// They rise at 60 degrees to height 3, about 1.73 inwards, and go on at 22.5 degrees from there.
// The remaining 8.27 to the middle adds about 3.42, so the ridge lies near 6.42. The change of
// slope gives one break line (7) on each side.
TEST_F(RoofTest, MansardFromAGroupBreaksAtItsSecondStep) {
  TEntityRecord outline = Outline({{0, 0}, {40, 0}, {40, 20}, {0, 20}});
  for (int e = 1; e <= 4; ++e) AddString(outline, EdgeName(e), GroupRef("M"));
  AddString(outline, "%M", List(2, {{static_cast<float>(kRoofPi / 3), 0}, {static_cast<float>(kRoofPi / 8), 3}}));
  ASSERT_EQ(Generate(outline), kRoofDone);
  std::map<int, int> codes = LineCodes();
  EXPECT_EQ(codes[7], 4);
  EXPECT_EQ(codes[1], 4);
  EXPECT_NEAR(FacesPlanArea(), 800, 0.08);
  for (const TEntityRecord& f : Faces()) EXPECT_TRUE(f.user3 >= 1 && f.user3 <= 8) << f.user3;
}

TEST_F(RoofTest, AnEdgeStartingHigherGetsAVerticalStep) {
  TEntityRecord outline = Outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  AddString(outline, EdgeName(1), Single(static_cast<float>(kRoofPi / 4), 0));
  AddString(outline, EdgeName(2), Single(static_cast<float>(kRoofPi / 4), 2));
  AddString(outline, EdgeName(3), Single(static_cast<float>(kRoofPi / 4), 0));
  AddString(outline, EdgeName(4), Single(static_cast<float>(kRoofPi / 4), 0));
  ASSERT_EQ(Generate(outline), kRoofDone);
  for (const TEntityRecord& f : Faces()) EXPECT_NE(f.user0, 5136);  // the inserted wall is no slab
  EXPECT_NEAR(FacesPlanArea(), 200, 0.02);
  // Looks for a level line at height 2 along x = 20, the side of edge 2. The wall below it has no
  // area in plan, so the faces still add up to 200.
  bool raised = false;
  for (const TEntityRecord& l : Lines())
    if (std::fabs(l.pt1.x - 20) < 1e-3 && std::fabs(l.pt2.x - 20) < 1e-3 && std::fabs(l.pt1.z - l.pt2.z) < 1e-3 &&
        std::fabs(l.pt1.z - 2) < 1e-3)
      raised = true;
  EXPECT_TRUE(raised);
}

// The sides climb at 45 degrees to height 4 and so move in by 4, which leaves a level top of 32 x
// 12. That is 384 in plan, and the sloping sides cover the other 416 of the 800. Only a face with
// all its vertices at height 4 counts as the top, as the sides also have vertices at the eaves.
TEST_F(RoofTest, FlatStepsCloseAQuadrilateralTop) {
  TEntityRecord outline = Outline({{0, 0}, {40, 0}, {40, 20}, {0, 20}});
  for (int e = 1; e <= 4; ++e) AddString(outline, EdgeName(e), GroupRef("F"));
  AddString(outline, "%F", List(2, {{static_cast<float>(kRoofPi / 4), 0}, {0, 4}}));
  ASSERT_EQ(Generate(outline), kRoofDone);
  bool flat = false;
  for (const TEntityRecord& f : Faces()) {
    bool level = true;
    for (int i = 0; i < f.npnts; ++i) level = level && std::fabs(f.poly[i].z - 4) < 1e-3;
    flat = flat || (level && f.npnts == 4);
  }
  EXPECT_TRUE(flat);
  EXPECT_GE(LineCodes()[7], 4);
  EXPECT_NEAR(FacesPlanArea(), 800, 0.08);
}

TEST_F(RoofTest, OutlinesOutsideThreeTo199VerticesOrOpenAreRefusedUnchanged) {
  auto polygon = [](int n) {
    std::vector<TPathPoint> pts;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * kRoofPi * i / n;
      pts.push_back({static_cast<float>(100 * std::cos(a)), static_cast<float>(100 * std::sin(a))});
    }
    return pts;
  };
  TEntityRecord ok = Outline(polygon(199));
  Slopes(ok, 199, 0.5f);
  EXPECT_EQ(Generate(ok), kRoofDone);
  EXPECT_FALSE(Faces().empty());
  // All three outlines are created before the loop body first runs, so each dump already holds
  // them. Comparing whole dumps shows that a refused outline does not even get a stamp.
  for (TEntityRecord outline : {Outline(polygon(200)), Outline(polygon(5), false), Outline(polygon(2))}) {
    const std::string before = testing::DumpDrawing();
    EXPECT_EQ(Generate(outline), kRoofNoOutline);
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }
}

TEST_F(RoofTest, WithoutEdgeAttributesTheRoofGoesToTheCurrentLayer) {
  TEntityRecord outline = Outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  const std::size_t before = Entities(u.layers[0]).size();
  ASSERT_EQ(Generate(outline), kRoofDone);
  EXPECT_TRUE(Faces().empty());
  EXPECT_TRUE(Lines().empty());
  // A plain hipped roof, four faces and nine lines (four eaves, one ridge, four hips), lands
  // beside the outline, which is already counted in the number taken before.
  EXPECT_EQ(Entities(u.layers[0]).size(), before + 4 + 9);
  ExpectSlope(0);  // nothing on the face layer to check; the default slope is 1 radian
}

TEST_F(RoofTest, StampChangesOnlyTheOutlinesUserWords) {
  TEntityRecord outline = Outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  Slopes(outline, 4, 0.5f);
  outline.user0 = kRoofStampSecond;
  outline.index = 0x12345;
  ASSERT_TRUE(UpdateEntity(outline));
  TEntityRecord before;
  ASSERT_TRUE(ReadEntity(before, outline.addr));
  const std::string dump = testing::DumpDrawing();
  EXPECT_EQ(StampRoofOutline(outline, u.layers[1], u.layers[2], false), 0);
  TEntityRecord after;
  ASSERT_TRUE(ReadEntity(after, outline.addr));
  EXPECT_EQ(after.user0, kRoofStampSecond);
  // Only the low 16 bits of the index fit the word, so 0x12345 is kept as 0x2345.
  EXPECT_EQ(after.user1, 0x2345);
  EXPECT_EQ(after.user2, static_cast<std::int16_t>(2 * before.layer.offset + before.layer.block));
  // Puts the three old words back and compares the dumps; a difference left over would be
  // something else the stamping had changed.
  after.user0 = before.user0;
  after.user1 = before.user1;
  after.user2 = before.user2;
  ASSERT_TRUE(UpdateEntity(after));
  EXPECT_EQ(testing::DumpDifferences(dump, testing::DumpDrawing()), "");
  EXPECT_TRUE(Faces().empty());
  EXPECT_TRUE(Lines().empty());
}

TEST_F(RoofTest, AttributesFillTheSlopeTable) {
  // Fills the table with a default of angle 1 and height 0 before reading, so that a value the
  // reader turned down can be told from one it took. Edges and steps both count from 1.
  auto table = [&](TEntityRecord& outline, bool eaveBottom, float thickness) {
    auto w = std::make_unique<TRoofWork>();
    w->n = 4;
    w->t = 0.01;
    w->eaveBottom = eaveBottom;
    w->thickness = thickness;
    for (int i = 1; i <= 4; ++i)
      for (int s = 1; s <= kRoofMaxSteps; ++s) w->slopes[i].steps[s] = TRoofStep{1.0f, 0, s == 1};
    ReadRoofEdgeAttributes(*w, outline, false);
    return w;
  };
  {
    TEntityRecord o = Outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    // Only the attribute of edge 3 is usable. An angle of 1000 and a height that is not a number
    // are both turned down, and those edges keep the default kind.
    AddString(o, "~3", Single(0.7f, 0));
    AddString(o, EdgeName(2), Single(1000, 5));
    AddString(o, EdgeName(4), Single(0.3f, std::nanf("")));
    auto w = table(o, false, 0);
    EXPECT_FLOAT_EQ(w->slopes[3].steps[1].angle, 0.7f);
    EXPECT_EQ(w->slopes[3].kind, kRoofEdgeSingle);
    EXPECT_FLOAT_EQ(w->slopes[2].steps[1].angle, 1.0f);
    EXPECT_EQ(w->slopes[2].kind, kRoofEdgeDefault);
    EXPECT_TRUE(std::isfinite(w->slopes[4].steps[1].height));
    EXPECT_EQ(w->slopes[4].kind, kRoofEdgeDefault);
  }
  {
    TEntityRecord o = Outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    // The group is found although the case of its name differs. A numbered list continues nine
    // steps further on for each number: the pairs of list 1 go to steps 10 and 11, and list 7
    // begins at step 64, so its seventh pair, with height 10, lands on step 70. Step 63 stays
    // untouched.
    AddString(o, EdgeName(1), GroupRef("a"));
    AddString(o, "%A", List(2, {{0.1f, 0}, {0.2f, 1}}));
    AddString(o, "%A.1", List(2, {{0.3f, 2}, {0.4f, 3}}));
    AddString(o, "%A.7", List(40, {{0.5f, 4}, {0.5f, 5}, {0.5f, 6}, {0.5f, 7}, {0.5f, 8}, {0.5f, 9}, {0.5f, 10}, {0.5f, 11}, {0.5f, 12}}));
    auto w = table(o, false, 0);
    EXPECT_EQ(w->slopes[1].kind, kRoofEdgeGroup);
    for (int s : {1, 2, 10, 11}) EXPECT_TRUE(w->slopes[1].steps[s].pending) << s;
    EXPECT_FLOAT_EQ(w->slopes[1].steps[11].angle, 0.4f);
    EXPECT_FALSE(w->slopes[1].steps[3].pending);
    EXPECT_FLOAT_EQ(w->slopes[1].steps[70].height, 10);  // 63 + 7; the count is clamped to nine, steps past 70 ignored
    EXPECT_FLOAT_EQ(w->slopes[1].steps[63].height, 0);
  }
  {
    TEntityRecord o = Outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    AddInt(o, "@EaveBot", 1);
    // The sign of the thickness is dropped. With the eave measured at the bottom, the thickness is
    // added to the height of these level edges: 100 + 24 = 124.
    AddReal(o, "@ThickRoof", -24);
    for (int e = 1; e <= 4; ++e) AddString(o, EdgeName(e), Single(0, 100));
    EXPECT_TRUE(ReadRoofEaveBottom(o));
    EXPECT_FLOAT_EQ(ReadRoofThickness(o), 24);
    auto w = table(o, true, 24);
    EXPECT_FLOAT_EQ(w->slopes[1].steps[1].height, 124);
  }
  {
    TEntityRecord o = Outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    EXPECT_FALSE(ReadRoofEaveBottom(o));
    EXPECT_EQ(ReadRoofThickness(o), 0);
    AddString(o, EdgeName(1), Single(0.5f, 250));
    // Edge 2 begins 50 above the others. It gets a vertical first step from 250, and its own slope
    // moves to the second step at 300, so the roof can start at one common height.
    AddString(o, EdgeName(2), Single(0.5f, 300));
    AddString(o, EdgeName(3), Single(0.5f, 250));
    AddString(o, EdgeName(4), Single(0.5f, 250));
    auto w = table(o, false, 0);
    EXPECT_TRUE(w->slopes[2].insertedVertical);
    EXPECT_FLOAT_EQ(w->slopes[2].steps[1].height, 250);
    EXPECT_NEAR(w->slopes[2].steps[1].angle, kRoofPi / 2, 1e-6);
    EXPECT_FLOAT_EQ(w->slopes[2].steps[2].height, 300);
    EXPECT_FALSE(w->slopes[1].insertedVertical);
  }
  {  // a name length reaching past the value is cut to what is there
    TEntityRecord o = Outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    TBytes b = GroupRef("B");
    b.Byte(13, 200);
    AddString(o, EdgeName(1), b);
    AddString(o, "%B", List(1, {{0.25f, 0}}));
    auto w = table(o, false, 0);
    EXPECT_FLOAT_EQ(w->slopes[1].steps[1].angle, 0.25f);
  }
}

TEST_F(RoofTest, ANaNHeightReachesNoFace) {
  TEntityRecord outline = Outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  Slopes(outline, 3, static_cast<float>(kRoofPi / 4));
  AddString(outline, EdgeName(4), Single(static_cast<float>(kRoofPi / 4), std::nanf("")));
  ASSERT_EQ(Generate(outline), kRoofDone);
  for (const TEntityRecord& f : Faces())
    for (int i = 0; i < f.npnts; ++i) EXPECT_TRUE(std::isfinite(f.poly[i].z));
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(RoofTest, OneUndoTakesTheRoofBackAndTheOutlinesStamp) {
  ASSERT_TRUE(u.ready);
  TEntityRecord outline = Outline({{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}});
  Slopes(outline, 6, 0.6f);
  EnsureEntityNumber(outline);  // journalling numbers an entity; the dump compares numbers too
  ASSERT_TRUE(UpdateEntity(outline));
  const std::string before = testing::DumpDrawing();
  // The generator opens no undo step of its own, so the call has to stand between begin and end
  // for a single Undo to take back faces, lines and stamp together.
  BeginUndoStep();
  ASSERT_EQ(Generate(outline), kRoofDone);
  EndUndoStep(Msg(3279));
  EXPECT_FALSE(Faces().empty());
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

TEST_F(RoofTest, AFaceAboveThirtySixPointsGoesToTheKernelInPieces) {
  // A half disc: the face of its straight edge meets every arc edge's face.
  testing::FakeSolidKernel kernel;
  // The 61 points run along the arc from (100, 0) to (-100, 0), so edge 61 is the straight one
  // that closes the outline. Its face borders on the faces of the 60 arc edges, which takes it
  // well past the vertex limit.
  std::vector<TPathPoint> pts;
  for (int i = 0; i <= 60; ++i) {
    const double a = kRoofPi * i / 60;
    // Whole thousandths: the store's check takes a value as tiny as cos(pi/2) x 100 for damage.
    pts.push_back({static_cast<float>(std::round(1e5 * std::cos(a)) / 1e3),
                   static_cast<float>(std::round(1e5 * std::sin(a)) / 1e3)});
  }
  TEntityRecord outline = Outline(pts);
  Slopes(outline, static_cast<int>(pts.size()), static_cast<float>(kRoofPi / 4));
  ASSERT_EQ(Generate(outline), kRoofDone);
  bool big = false;
  // The number after "init " is compared with the vertex limit, so this finds a polygon handed to
  // the kernel that is too large for one slab.
  for (const std::string& call : kernel.calls)
    if (call.rfind("init ", 0) == 0) big = big || std::atoi(call.c_str() + 5) > kMaxPolygonVertices;
  EXPECT_TRUE(big);
  const auto inits = std::count_if(kernel.calls.begin(), kernel.calls.end(),
                                   [](const std::string& c) { return c.rfind("init ", 0) == 0; });
  // Each polygon opened in the kernel must also be released.
  EXPECT_EQ(std::count(kernel.calls.begin(), kernel.calls.end(), std::string("free")), inits);
  EXPECT_NE(std::find(kernel.calls.begin(), kernel.calls.end(), std::string("faces 36")), kernel.calls.end());
  int pieces = 0;
  // Every piece keeps the face code of the edge it came from, here 61, so more than one face with
  // that code shows that the face was divided.
  for (const TEntityRecord& f : Faces()) pieces += f.user3 == static_cast<int>(pts.size());
  EXPECT_GT(pieces, 1);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(RoofTest, SeededConvexAndOrthogonalOutlinesOfOneSlope) {
  // The fixed seed repeats the same outlines on every run with one standard library. Another
  // library may turn the same random bits into other floats and so other outlines.
  std::mt19937 rng(93);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    FreshLayers();
    std::vector<TPathPoint> pts;
    if (round % 2 == 0) {
      // A draw of 0.5 gives 3 + 4 = 7 corners. Sorting the angles puts the corners in order round
      // an ellipse, which keeps the outline convex.
      const int n = 3 + static_cast<int>(unit(rng) * 9);
      std::vector<double> angles;
      for (int i = 0; i < n; ++i) angles.push_back(unit(rng) * 2 * kRoofPi);
      std::sort(angles.begin(), angles.end());
      for (double a : angles) pts.push_back({static_cast<float>(50 * std::cos(a)), static_cast<float>(30 * std::sin(a))});
    } else {
      // A staircase: orthogonal and simple.
      const int steps = 1 + static_cast<int>(unit(rng) * 4);
      float x = 0, y = 0;
      pts.push_back({0, 0});
      // Each step goes right and then up by at least 5, so the path cannot cross itself. One step
      // gives a rectangle, and each further step adds one reflex corner.
      for (int s = 0; s < steps; ++s) {
        x += 5 + std::round(unit(rng) * 20);
        pts.push_back({x, y});
        y += 5 + std::round(unit(rng) * 20);
        pts.push_back({x, y});
      }
      pts.push_back({0, y});
    }
    TEntityRecord outline = Outline(pts);
    // Between 0.2 and 1.2 radians, so no edge comes near the vertical and every face has area in
    // plan.
    const float slope = 0.2f + unit(rng);
    Slopes(outline, static_cast<int>(pts.size()), slope);
    ASSERT_EQ(Generate(outline), kRoofDone);
    const double area = std::fabs(OutlineArea(outline));
    // Angles drawn close together can give a sliver. It only has to get through the generator; the
    // checks below, with their relative tolerance, are left out for it.
    if (area < 50) continue;
    EXPECT_NEAR(FacesPlanArea(), area, 1e-4 * area);
    ExpectSlope(slope);
    if (HasFailure()) {
      for (const TPathPoint& p : pts) std::printf("{%g, %g}, ", p.x, p.y);
      std::printf("slope %g\n", slope);
      for (const TEntityRecord& l : Lines())
        std::printf("%d (%g %g %g)-(%g %g %g)\n", l.user3, l.pt1.x, l.pt1.y, l.pt1.z, l.pt2.x, l.pt2.y, l.pt2.z);
      for (const TEntityRecord& f : Faces()) {
        std::printf("face %d:", f.user3);
        for (int i = 0; i < f.npnts; ++i) std::printf(" (%g %g %g)", f.poly[i].x, f.poly[i].y, f.poly[i].z);
        std::printf("\n");
      }
    }
    TEntityRecord stored;
    ASSERT_TRUE(ReadEntity(stored, outline.addr));
    for (const std::vector<TEntityRecord>& list : {Faces(), Lines()})
      for (const TEntityRecord& e : list) {
        EXPECT_TRUE(e.user0 == stored.user0 || e.user0 == stored.user0 + 1);
        EXPECT_EQ(e.user1, stored.user1);
        EXPECT_EQ(e.user2, stored.user2);
      }
    EXPECT_EQ(CheckDrawingStore(), 0);
    // Ends at the first failing round, as HasFailure would stay true and print every roof after
    // it.
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace kv
