/*
 * Exercises the plane cuts on small drawings with a fake display and a fake solid kernel,
 * comparing what arrives on the output layer with points worked out by hand. SectionDrawing builds
 * each drawing: its helpers store faces and lines on layer 0, usually selected, and On reads a
 * layer back. Most tests cut with the plane z = 0, normal up, and send the result to layer 1.
 * Table tests make a new drawing for each case and pixel size, so the counts on a layer belong to
 * one run.
 */
#include "database/regions/plane_sections.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "database/testing/fake_solid_kernel.h"
#include "database/testing/layer_records.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/distances.h"
#include "geometry/testing/geometry_printers.h"
#include "geometry/testing/pixel_size.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

using kv::testing::FakeEditDisplay;
using kv::testing::FakeSolidKernel;
using kv::testing::TDrawingFixture;
using kv::testing::VecNear;

// Face and Line3 put their entities into this set, and the cutting calls are given the same
// number.
constexpr int kSectionSet = 1;
// Three points of the plane z = 0 whose normal points up.
const TVec3 kUp1{1, 0, 0}, kUp2{0, 0, 0}, kUp3{0, 1, 0};

// A drawing with the sources on layer 0 (current), the output layer 1 and a spare layer 2.
struct SectionDrawing {
  // The destructor's body runs before the members are destroyed, so the integrity check still
  // finds the fixture's drawing in place.
  TDrawingFixture d{3};
  FakeEditDisplay display;
  FakeSolidKernel kernel;
  // Whatever a test did, the drawing it leaves passes the integrity check.
  ~SectionDrawing() { EXPECT_EQ(CheckDrawingStore(), 0); }

  // Stores a face with all edges visible; points must not be empty. thick is set to the first
  // vertex plus (0,5,0), which the slab tests look for again after the cut. With select false the
  // face is no source, and a nil layer means layer 0.
  TEntityRecord Face(TEntityType type, const std::vector<TVec3>& points, bool select = true,
                     TEntityAddress layer = {}) {
    TEntityRecord r;
    r.type = type;
    r.npnts = static_cast<std::int16_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      r.poly[i] = points[i];
      r.isln[i] = true;
    }
    r.thick = AddVec(points[0], TVec3{0, 5, 0});
    SetNilAddress(r.firstHole);
    SetNilAddress(r.lastHole);
    return Add(r, select, layer);
  }
  // The user fields are written by a separate update after the line is stored. The values 7 and 9
  // let a test see whether a trimmed copy took them over.
  TEntityRecord Line3(const TVec3& a, const TVec3& b) {
    TEntityRecord r;
    r.type = TEntityType::line3;
    r.pt1 = a;
    r.pt2 = b;
    r = Add(r, true, {});
    r.user1 = 7;
    r.user3 = 9;
    EXPECT_TRUE(UpdateEntity(r));
    return r;
  }
  // Takes the record by value and returns it as AddEntity left it, so callers can use its address.
  TEntityRecord Add(TEntityRecord r, bool select, TEntityAddress layer) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), IsNilAddress(layer) ? d.layers[0] : layer));
    if (select) {
      EXPECT_TRUE(AddToSelectionSet(kSectionSet, r));
    }
    return r;
  }
  std::vector<TEntityRecord> On(int layer) const {
    return testing::LayerRecords(d, d.layers[static_cast<std::size_t>(layer)]);
  }
};

std::vector<TVec3> SectionPoints(const TEntityRecord& r) { return {r.poly, r.poly + r.npnts}; }

// The points are compared index by index, so the start vertex and the direction of the outline
// count as well. A wrong size leaves this helper at once, before the loop could index past the
// end, but the calling test goes on.
void ExpectSamePoints(const std::vector<TVec3>& got, const std::vector<TVec3>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_THAT(got[i], VecNear(want[i], 1e-3f)) << "point " << i;
}

// The triangle's two slanted edges run from z = -10 to z = 10 and cross the plane halfway, at x =
// 75 and x = 25. The first vertex lies below and is dropped, so the kept outline starts at
// (75,0,0). A vertex exactly on the plane does not count as above it, so the touching triangle
// yields no copy and the answer false.
TEST(PlaneSections, CutsPolygonsAndSlabsToTheOutputLayer) {
  struct Case {
    std::string name;
    TEntityType type;
    std::vector<TVec3> polygon;
    bool result;
    std::vector<TVec3> kept;  // empty: nothing on the output layer
  };
  const std::vector<Case> cases = {
      {"triangle with one vertex above", TEntityType::polygon,
       {{0, 0, -10}, {100, 0, -10}, {50, 0, 10}}, true, {{75, 0, 0}, {50, 0, 10}, {25, 0, 0}}},
      {"slab keeps its extrusion offset", TEntityType::slab3d,
       {{0, 0, -10}, {100, 0, -10}, {50, 0, 10}}, true, {{75, 0, 0}, {50, 0, 10}, {25, 0, 0}}},
      {"touching in one vertex, below otherwise", TEntityType::polygon,
       {{0, 0, 0}, {100, 0, -10}, {50, 0, -20}}, false, {}},
      {"wholly below", TEntityType::polygon, {{0, 0, -1}, {100, 0, -10}, {50, 0, -20}}, false, {}},
  };
  for (float size : testing::kTablePixelSizes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + " at pixel " + std::to_string(size));
      SectionDrawing s;
      testing::TPixelSizeScope pixel(size);
      s.Face(c.type, c.polygon);
      EXPECT_EQ(PlaneSection(kUp1, kUp2, kUp3, {}, false, false, s.d.layers[1], kSectionSet), c.result);
      const std::vector<TEntityRecord> out = s.On(1);
      // Must hold before out[0] is read below.
      ASSERT_EQ(out.size(), c.kept.empty() ? 0u : 1u);
      // The source stays as it was and alone on its layer.
      const std::vector<TEntityRecord> sources = s.On(0);
      ASSERT_EQ(sources.size(), 1u);
      ExpectSamePoints(SectionPoints(sources[0]), c.polygon);
      if (c.kept.empty()) continue;
      EXPECT_EQ(out[0].type, c.type);
      ExpectSamePoints(SectionPoints(out[0]), c.kept);
      EXPECT_FALSE(IsInSelectionSet(kSectionSet, out[0]));
      if (c.type == TEntityType::slab3d) {
        // The source's thick is (0,5,-10), its first vertex plus (0,5,0). The cut starts at
        // (75,0,0), so the same offset gives (75,5,0); a thick copied unchanged would slant the
        // slab.
        EXPECT_THAT(out[0].thick, VecNear(TVec3{75, 5, 0}, 1e-3f));
      }
      EXPECT_EQ(s.display.Count("draw 14"), c.type == TEntityType::polygon ? 1 : 0);
    }
  }
}

TEST(PlaneSections, CollinearPlanePointsChangeNothing) {
  SectionDrawing s;
  s.Face(TEntityType::polygon, {{0, 0, -10}, {100, 0, -10}, {50, 0, 10}});
  // Stretching, outline and both sides are all switched on, to show that none of them starts once
  // the plane cannot be built.
  EXPECT_FALSE(PlaneSection({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {}, true, true, s.d.layers[1], kSectionSet));
  EXPECT_FALSE(SectionBySelection({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {}, true, true, true, s.d.layers[1], kSectionSet));
  EXPECT_TRUE(s.On(1).empty());
  EXPECT_EQ(s.On(0).size(), 1u);
}

// The four sides of a box 10 x 10 x 20 (vertical quadrilaterals), cut at half height.
std::vector<std::vector<TVec3>> SectionBoxSides(int count) {
  const TVec3 corners[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  std::vector<std::vector<TVec3>> sides;
  // Side i runs from corner i to the next one, and the modulo leads side 3 back to corner 0.
  // Neighbours share a vertical edge, so their cuts meet end to end; a count below 4 leaves the
  // ring open.
  for (int i = 0; i < count; ++i) {
    const TVec3 a = corners[i], b = corners[(i + 1) % 4];
    sides.push_back({a, b, AddVec(b, TVec3{0, 0, 20}), AddVec(a, TVec3{0, 0, 20})});
  }
  return sides;
}

// At z = 10 each side gives one segment 10 long. Four of them close to a square with 4 points,
// which goes to the kernel. Three get past the count test but do not close, and two are too few to
// be chained, so in both cases the kernel is never called.
TEST(PlaneSections, SectionOutlineBecomesFacesThroughTheKernel) {
  struct Case {
    std::string name;
    int sides;
    TEntityType type;
    std::vector<std::string> kernelCalls;
  };
  const std::vector<Case> cases = {
      {"closed box", 4, TEntityType::polygon, {"init 4 holes 0", "faces 36", "free"}},
      {"slab sides give slab faces", 4, TEntityType::slab3d, {"init 4 holes 0", "faces 36", "free"}},
      {"two segments only", 2, TEntityType::polygon, {}},
      {"an open outline", 3, TEntityType::polygon, {}},
  };
  const TVec3 h1{1, 0, 10}, h2{0, 0, 10}, h3{0, 1, 10};
  for (float size : testing::kTablePixelSizes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + " at pixel " + std::to_string(size));
      SectionDrawing s;
      testing::TPixelSizeScope pixel(size);
      for (const auto& side : SectionBoxSides(c.sides)) s.Face(c.type, side);
      // The answer is about the cuts, so it is true for the open outlines too.
      ASSERT_TRUE(PlaneSection(h1, h2, h3, {}, false, true, s.d.layers[1], kSectionSet));
      EXPECT_EQ(s.kernel.calls, c.kernelCalls);
      const std::vector<TEntityRecord> out = s.On(1);
      // One cut for each side, plus one face where the outline closed.
      ASSERT_EQ(out.size(), static_cast<std::size_t>(c.sides + (c.kernelCalls.empty() ? 0 : 1)));
      if (c.kernelCalls.empty()) continue;
      // The faces are built after the walk over the sides, so the new face is the last record on
      // the layer.
      const TEntityRecord& face = out.back();
      EXPECT_EQ(face.type, c.type);
      ASSERT_EQ(face.npnts, 4);
      for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(face.poly[i].z, 10, 1e-3) << i;
        EXPECT_TRUE(face.isln[i]);
      }
      // The first cut is the template, and the face takes its style.
      EXPECT_EQ(face.color, out[0].color);
      if (c.type == TEntityType::slab3d) {
        // The template holds the extrusion as an offset, so the face's thick is measured from its
        // own first point and not from that of the cut.
        EXPECT_THAT(face.thick, VecNear(AddVec(face.poly[0], {0, 5, 0}), 1e-3f));
      }
    }
  }
}

// A refused init yields no handle, so nothing may be freed. The four cuts were stored before the
// kernel was asked, and the answer stays true.
TEST(PlaneSections, RefusedKernelLeavesTheCutsWithoutFaces) {
  SectionDrawing s;
  s.kernel.refuse.insert("init");
  for (const auto& side : SectionBoxSides(4)) s.Face(TEntityType::polygon, side);
  EXPECT_TRUE(PlaneSection({1, 0, 10}, {0, 0, 10}, {0, 1, 10}, {}, false, true, s.d.layers[1], kSectionSet));
  EXPECT_EQ(s.On(1).size(), 4u);
  EXPECT_EQ(std::count(s.kernel.calls.begin(), s.kernel.calls.end(), "free"), 0);
}

// The farthest vertices are 10 from the plane, so the extension is 100. The direction runs
// parallel to the plane z = 0 and never meets it, so the corner at x = 0 moves the full length to
// x = -100. The second run reads the stored source again, whose vertices were not changed, and its
// half therefore stays at x >= 0.
TEST(PlaneSections, BothSidesRunsTheOppositeHalfWithoutStretching) {
  for (float size : testing::kTablePixelSizes) {
    SectionDrawing s;
    testing::TPixelSizeScope pixel(size);
    // Both horizontal edges could be stretched along -x; only the first run stretches.
    s.Face(TEntityType::polygon, {{0, 0, -10}, {10, 0, -10}, {10, 0, 10}, {0, 0, 10}});
    ASSERT_TRUE(SectionBySelection(kUp1, kUp2, kUp3, {-1, 0, 0}, true, false, true, s.d.layers[1], kSectionSet));
    const std::vector<TEntityRecord> out = s.On(1);
    ASSERT_EQ(out.size(), 2u);
    auto minX = [](const TEntityRecord& r) {
      float m = r.poly[0].x;
      for (int i = 1; i < r.npnts; ++i) m = std::min(m, r.poly[i].x);
      return m;
    };
    auto maxZ = [](const TEntityRecord& r) {
      float m = r.poly[0].z;
      for (int i = 1; i < r.npnts; ++i) m = std::max(m, r.poly[i].z);
      return m;
    };
    // The order of the two halves on the layer is not assumed; the one that reaches above z = 1 is
    // the upper.
    const TEntityRecord& upper = maxZ(out[0]) > 1 ? out[0] : out[1];
    const TEntityRecord& lower = maxZ(out[0]) > 1 ? out[1] : out[0];
    EXPECT_NEAR(minX(upper), -100, 1e-2) << "stretched by ten times the largest distance";
    EXPECT_GE(minX(lower), -1e-3f);
    EXPECT_LE(maxZ(lower), 1e-3f);
    EXPECT_EQ(s.On(0)[0].user3, 100);  // the stretched source is marked, its vertices kept
    EXPECT_EQ(s.On(0)[0].poly[3].x, 0);
  }
}

// The extend run replaces an earlier face made of exactly the moved vertices; a face that only
// comes near them in fingerprint stays.
TEST(PlaneSections, ExtendDeletesOnlyTheFaceOfTheMovedVertices) {
  struct Case {
    float size;
    float shift;  // moves two vertices apart so that the fingerprint barely changes
  };
  // The shift goes up at one vertex and down at another: with 3 the x values are 13, 7 and 10,
  // which sum to 30 like 10, 10 and 10. The smaller pixel size takes a smaller shift so that the
  // fingerprints still agree.
  const Case cases[] = {{1.0f, 3.0f}, {0.01f, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("pixel " + std::to_string(c.size));
    SectionDrawing s;
    testing::TPixelSizeScope pixel(c.size);
    // Positive side x < 20; both quadrilaterals stretch along +x.
    const TVec3 w1{20, 0, 1}, w2{20, 0, 0}, w3{20, 1, 0};
    // The two quadrilaterals share the edge at y = 10. Their ends at x = 10 are stretched to the
    // plane at x = 20, so the vertices that move are (10,0,0), (10,10,0) and (10,20,0).
    s.Face(TEntityType::polygon, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    s.Face(TEntityType::polygon, {{0, 10, 0}, {10, 10, 0}, {10, 20, 0}, {0, 20, 0}});
    // These are the moved vertices at their old places, listed in another order, since the
    // comparison is one of sets. The face is not selected, so it is not a source of the cut.
    const TEntityRecord earlier = s.Face(TEntityType::polygon, {{10, 20, 0}, {10, 0, 0}, {10, 10, 0}}, false,
                                         s.d.layers[1]);
    const TEntityRecord unrelated = s.Face(
        TEntityType::polygon, {{10 + c.shift, 0, 0}, {10 - c.shift, 10, 0}, {10, 20, 0}}, false, s.d.layers[1]);
    // Proves the premise: the unrelated face passes the fingerprint test, so if it survives, the
    // comparison of the vertices has saved it.
    ASSERT_TRUE(SamePoint3D(PolygonFingerprint(unrelated), PolygonFingerprint(earlier),
                            std::sqrt(PointToleranceSq())));
    ASSERT_TRUE(PlaneSection(w1, w2, w3, {1, 0, 0}, true, false, s.d.layers[1], kSectionSet));
    const std::vector<TEntityRecord> left = s.On(1);
    auto count = [&](TEntityAddress a) {
      return std::count_if(left.begin(), left.end(), [&](const TEntityRecord& r) { return SameAddress(r.addr, a); });
    };
    EXPECT_EQ(count(earlier.addr), 0);
    EXPECT_EQ(count(unrelated.addr), 1);
    EXPECT_EQ(left.size(), 3u);  // the two cut quadrilaterals and the unrelated face
    EXPECT_EQ(s.display.Count("erase 14"), 1);
    // The cut quadrilaterals reach the plane.
    for (const TEntityRecord& r : s.On(1)) {
      if (SameAddress(r.addr, unrelated.addr)) continue;
      float maxX = 0;
      for (int i = 0; i < r.npnts; ++i) maxX = std::max(maxX, r.poly[i].x);
      // Here the direction meets the plane, so the stretched ends stop at x = 20 although the
      // extension length is ten times the largest distance.
      EXPECT_NEAR(maxX, 20, 1e-3);
    }
  }
}

// Copies keep the direction of the source, whichever end was cut off. A line on the plane or
// merely touching it from above is copied whole. A line wholly below gives no copy, yet the answer
// is true, because leaving it alone counts as handled.
TEST(PlaneSections, LinesAreShortenedOrCopied) {
  struct Case {
    std::string name;
    TVec3 a, b;
    bool result;
    bool copied;
    TVec3 wantA, wantB;
  };
  const Case cases[] = {
      {"crossing, negative end first", {0, 0, -10}, {0, 0, 30}, true, true, {0, 0, 0}, {0, 0, 30}},
      {"crossing, negative end last", {5, 0, 30}, {5, 0, -10}, true, true, {5, 0, 30}, {5, 0, 0}},
      {"both ends on the plane", {0, 0, 0}, {10, 0, 0}, true, true, {0, 0, 0}, {10, 0, 0}},
      {"above, touching", {0, 0, 0}, {0, 0, 10}, true, true, {0, 0, 0}, {0, 0, 10}},
      {"wholly below", {0, 0, -1}, {0, 0, -10}, true, false, {}, {}},
  };
  for (float size : testing::kTablePixelSizes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + " at pixel " + std::to_string(size));
      SectionDrawing s;
      testing::TPixelSizeScope pixel(size);
      s.Line3(c.a, c.b);
      // The type code of a 3D line, which sends SectionBySelection to the trimming.
      EXPECT_EQ(FirstSelectedType(kSectionSet), 8);
      EXPECT_EQ(SectionBySelection(kUp1, kUp2, kUp3, {}, false, false, false, s.d.layers[1], kSectionSet), c.result);
      const std::vector<TEntityRecord> out = s.On(1);
      ASSERT_EQ(out.size(), c.copied ? 1u : 0u);
      // The source must still have both of its old ends.
      ExpectSamePoints({s.On(0)[0].pt1, s.On(0)[0].pt2}, {c.a, c.b});
      if (!c.copied) continue;
      ExpectSamePoints({out[0].pt1, out[0].pt2}, {c.wantA, c.wantB});
      // Shows that AddSectionEntity writes the user fields back after adding the copy.
      EXPECT_EQ(out[0].user1, 7);
      EXPECT_EQ(out[0].user3, 9);
    }
  }
}

TEST(PlaneSections, ALineThatCannotBeStoredIsReported) {
  SectionDrawing s;
  kv::testing::FakeEngine engine;
  s.Line3({0, 0, -10}, {0, 0, 10});
  TLayerRecord locked = s.d.Layer(s.d.layers[1]);
  // With this flag the output layer accepts no new entity, so the crossing line is clipped but
  // cannot be added. The failure has to show both in the answer and as one message.
  locked.owneratr = true;
  ASSERT_TRUE(WriteLayer(locked));
  EXPECT_FALSE(TrimLinesToPlane(kUp1, kUp2, kUp3, s.d.layers[1], kSectionSet));
  EXPECT_EQ(engine.calls, std::vector<std::string>{"info 5041"});
}

// A comb whose teeth all cross the plane keeps more points above it than an outline holds: the
// part goes to the kernel's pieces, each stored as a copy, never cut short; when the kernel
// cannot cut it, it is reported and nothing is stored.
TEST(PlaneSections, APieceOfMoreThan36PointsIsStoredAsTheKernelsPieces) {
  std::vector<TVec3> comb;
  // The 34 comb points alternate between z = 10 and z = -10, and the two closing points make 36,
  // the most an outline holds. Above the plane lie 17 tips; the 33 edges between teeth and the
  // closing edge add 34 crossings. That makes 51 points, too many for one record.
  for (int i = 0; i < 34; ++i) comb.push_back({10.0f * i, 0, i % 2 == 0 ? 10.0f : -10.0f});
  comb.push_back({330, 0, -20});
  comb.push_back({0, 0, -20});
  for (bool refused : {false, true}) {
    SectionDrawing s;
    kv::testing::FakeEngine engine;
    // Refusing the faces lets init succeed, so the failure comes in the enumeration, after the
    // handle was made.
    if (refused) s.kernel.refuse.insert("faces");
    const TEntityRecord source = s.Face(TEntityType::polygon, comb);
    EXPECT_EQ(PlaneSection(kUp1, kUp2, kUp3, {}, false, false, s.d.layers[1], kSectionSet), !refused);
    const std::vector<TEntityRecord> out = s.On(1);
    std::vector<TEntityRecord> parts;
    // The same plane as kUp1 to kUp3, given directly. This call works on the record alone and
    // should yield as many pieces as the stored run.
    const int code = ClipPolygonToPlane(TPlane{0, 0, 1, 0}, source, parts);
    if (refused) {
      EXPECT_TRUE(out.empty());
      // Checked after both calls, so the single message also shows that the record version reports
      // nothing itself.
      EXPECT_EQ(engine.calls, std::vector<std::string>{"info 5041"});
      EXPECT_EQ(code, -2);
      EXPECT_TRUE(parts.empty());
      continue;
    }
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_GT(out.size(), 1u);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(parts.size(), out.size());
    for (const TEntityRecord& r : out) {
      EXPECT_LE(r.npnts, kMaxPolygonVertices);
      // Each piece must stay on the positive side; the small margin allows for rounding at the
      // crossing points.
      for (int i = 0; i < r.npnts; ++i) EXPECT_GE(r.poly[i].z, -1e-4f);
    }
    TEntityRecord single;
    // The overload with a single result has no room for pieces and must refuse the same polygon.
    EXPECT_EQ(ClipPolygonToPlane(TPlane{0, 0, 1, 0}, source, single), -2);
  }
}

// A circle is in the set first and must be passed over, both alone and with cuttable entities
// behind it. With nothing else selected the type is -1 and the answer false.
TEST(PlaneSections, SelectionDecidesWhatIsCut) {
  SectionDrawing s;
  EXPECT_EQ(FirstSelectedType(kSectionSet), -1);
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Radius = 5;
  s.Add(circle, true, {});
  EXPECT_EQ(FirstSelectedType(kSectionSet), -1);
  EXPECT_FALSE(SectionBySelection(kUp1, kUp2, kUp3, {}, false, false, false, s.d.layers[1], kSectionSet));
  s.Face(TEntityType::slab3d, {{0, 0, -10}, {100, 0, -10}, {50, 0, 10}});
  s.Line3({0, 0, -10}, {0, 0, 10});
  // The type code of a slab, which was added to the set before the line.
  EXPECT_EQ(FirstSelectedType(kSectionSet), 23);
  // A slab comes first: the line is not cut.
  EXPECT_TRUE(SectionBySelection(kUp1, kUp2, kUp3, {}, false, false, false, s.d.layers[1], kSectionSet));
  const std::vector<TEntityRecord> out = s.On(1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, TEntityType::slab3d);
}

TEST(PlaneSections, ClipOperationsOnRecords) {
  const TPlane up{0, 0, 1, 0};
  TEntityRecord polygon;
  polygon.type = TEntityType::polygon;
  polygon.npnts = 3;
  const TVec3 crossing[] = {{0, 0, -10}, {100, 0, -10}, {50, 0, 10}};
  std::copy(crossing, crossing + 3, polygon.poly);
  TEntityRecord result;
  EXPECT_EQ(ClipPolygonToPlane(up, polygon, result), 0);
  ExpectSamePoints(SectionPoints(result), {{75, 0, 0}, {50, 0, 10}, {25, 0, 0}});
  EXPECT_TRUE(IsNilAddress(result.addr));
  struct Case {
    std::vector<TVec3> points;
    int code;
  };
  // One vertex decides each class while the other two lie on the plane: at 0 the class is 2, above
  // it 1, below it -1. ClipPolygonToPlane hands these on unchanged, since it clips for class 0
  // only.
  const Case faces[] = {
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 2},
      {{{0, 0, 0}, {1, 0, 5}, {0, 1, 0}}, 1},
      {{{0, 0, 0}, {1, 0, -5}, {0, 1, 0}}, -1},
  };
  for (const Case& c : faces) {
    polygon.npnts = static_cast<std::int16_t>(c.points.size());
    std::copy(c.points.begin(), c.points.end(), polygon.poly);
    EXPECT_EQ(ClassifyPolygonPlane(polygon, up), c.code);
    EXPECT_EQ(ClipPolygonToPlane(up, polygon, result), c.code);
  }
  TEntityRecord line;
  line.type = TEntityType::line3;
  struct LineCase {
    TVec3 a, b;
    int code;
  };
  // The fourth line is only 0.1 long, below the point tolerance, and is refused before its ends
  // are classified. The crossing line has to stay last, because result is checked after the loop
  // and the other codes do not write it.
  const LineCase lines[] = {
      {{0, 0, 0}, {10, 0, 0}, 2}, {{0, 0, 0}, {0, 0, 10}, 1}, {{0, 0, 0}, {0, 0, -10}, -1},
      {{0, 0, 5}, {0, 0, 5.1f}, -2}, {{0, 0, -10}, {0, 0, 30}, 0},
  };
  for (const LineCase& c : lines) {
    line.pt1 = c.a;
    line.pt2 = c.b;
    EXPECT_EQ(ClipLine3DToPlane(up, line, result), c.code);
  }
  // The positive end comes first, although the line itself starts at its negative end.
  EXPECT_THAT(result.pt1, VecNear(TVec3{0, 0, 30}, 1e-4f));
  EXPECT_THAT(result.pt2, VecNear(TVec3{0, 0, 0}, 1e-4f));
  // A type that is neither a face nor a 3D line is refused by both functions before any geometry
  // is looked at.
  polygon.type = TEntityType::circle;
  EXPECT_EQ(ClipPolygonToPlane(up, polygon, result), -2);
  EXPECT_EQ(ClipLine3DToPlane(up, polygon, result), -2);
}

}  // namespace
}  // namespace kv
