/*
 * Runs the flat solid generators on small squares and boxes and checks the faces that KeepFace
 * stores in the shared KeptFaces list: their order, kinds, edge flags and number. Fake ports
 * record the calls to the face sink and the solid kernel as text, so the tests can check their
 * order as well. A fake has to be created before the generator runs, and the list is cleared
 * before each new run in a test, because faces pile up in it.
 */
#include "display/faces/flat_solid_faces.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/display_context.h"
#include "database/drawing/view_state.h"
#include "database/ports/model3d.h"
#include "database/records/holes.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "display/faces/testing/face_record.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using testing::KeepFace;
using testing::KeptFaces;
using testing::TKeptFace;

// The kernel: every call kept; the pieces it hands out are fixed, each a triangle whose last edge
// is a cut.
class FlatTestKernel final : public testing::TPortFake<TSolidKernelPort> {
 public:
  bool KernInitPolygon(std::int32_t& handle, const TVec3*, const std::uint8_t*, std::uint16_t count,
                       std::uint16_t holes, std::uint16_t total) override {
    // The handle turns up again in the text of the release call, which shows that the generator
    // frees what it was given.
    handle = 7;
    calls.push_back("init " + std::to_string(count) + " " + std::to_string(holes) + " " + std::to_string(total));
    return true;
  }
  bool KernAddHoleToPolygon(std::int32_t, const TVec3*, const std::uint8_t*, std::uint16_t count) override {
    calls.push_back("hole " + std::to_string(count));
    return true;
  }
  bool KernRemoveHoles(std::int32_t) override {
    calls.push_back("remove");
    // Set to false to let the removal of the holes fail after all earlier steps have worked.
    return removes;
  }
  void KernFreePolygon(std::int32_t handle) override { calls.push_back("free " + std::to_string(handle)); }
  // Ignores the polygon and calls the visitor twice with the same triangle, so the number of faces
  // kept equals the number of pieces handed out.
  bool EnumerateSolidFaces(const TSolidFaceVisitor& visitor, std::int32_t, std::uint16_t most) override {
    calls.push_back("faces " + std::to_string(most));
    const TVec3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::uint8_t f[3] = {1, 1, 0};
    visitor(3, p, f);
    visitor(3, p, f);
    return true;
  }
  // The generators don't use this call or the ones below; they are here because the port demands
  // them.
  bool KernPolyOp(const TVec3*, std::uint16_t, const TVec3*, std::uint16_t, std::uint16_t&, float) override {
    return false;
  }
  bool KernPolyGetLoop(const TVec3*&, std::uint16_t&) override { return false; }
  bool KernPolyGetHole(const TVec3*&, std::uint16_t&) override { return false; }
  bool KernExplodeExit() override { return false; }
  bool KernExplodeInit(const TSolidFaceVisitor&, float, std::uint16_t) override { return false; }
  bool KernAddSolidBlock(const TVec3*, const std::uint8_t*, std::uint16_t, float, float) override { return false; }
  bool KernAddHoleBlock(const TVec3*, const std::uint8_t*, std::uint16_t, float, float) override { return false; }
  void KernSetExtraDepth(float) override {}
  bool KernCalcPartial(float, bool, std::uint16_t, float, bool, std::uint16_t) override { return false; }
  std::vector<std::string> calls;
  bool removes = true;
};

struct FlatSolidFaces : ::testing::Test {
  testing::FreshContext fresh;
  testing::TDrawingFixture d{1};
  TDisplayContext ctx;
  TMat4 identity{};

  FlatSolidFaces() {
    // The list outlives a single test, so faces left by an earlier one are dropped first.
    KeptFaces().clear();
    SetIdentity(identity);
    ctx.projKind = 1;
  }
  // A counterclockwise square at z = 0 with its first corner at the origin, all edges marked and
  // no holes. Slab tests have to set the thickness themselves.
  static TEntityRecord Square(TEntityType type, float size) {
    TEntityRecord r;
    r.type = type;
    r.npnts = 4;
    const TVec3 p[4] = {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}};
    for (int i = 0; i < 4; ++i) {
      r.poly[i] = p[i];
      r.isln[i] = true;
    }
    SetNilAddress(r.firstHole);
    SetNilAddress(r.lastHole);
    return r;
  }
  // Adds a counterclockwise square hole with its lower corner at (at, at). The owner's hole links
  // are updated in place, so the generator must be given this same record afterwards.
  void AddSquareHole(TEntityRecord& owner, float at, float size) {
    TEntityRecord hole;
    hole.npnts = 4;
    const TVec3 p[4] = {{at, at, 0}, {at + size, at, 0}, {at + size, at + size, 0}, {at, at + size, 0}};
    for (int i = 0; i < 4; ++i) {
      hole.poly[i] = p[i];
      hole.isln[i] = true;
    }
    InitHoleFromOwner(owner, hole);
    ASSERT_TRUE(AllocHoleRecord(hole, owner.firstHole, owner.lastHole, DrawingStore()));
  }
  // Two moderate turns, enough that no face of an upright box or slab is seen edge-on.
  static TMat4 Tilted() {
    TMat4 m = MakeRotation(0, 0.5f);
    PostMulMatrix(m, MakeRotation(1, 0.4f));
    return m;
  }
  static std::vector<std::int16_t> Kinds() {
    std::vector<std::int16_t> kinds;
    for (const TKeptFace& f : KeptFaces()) kinds.push_back(f.kind);
    return kinds;
  }
};

TEST_F(FlatSolidFaces, PolygonHolesPrecedeTheirFace) {
  TEntityRecord polygon = Square(TEntityType::polygon, 10);
  AddSquareHole(polygon, 1, 2);
  AddSquareHole(polygon, 5, 2);
  testing::FakeFaceSink sink;
  // A face store other than 0 makes the generator announce the entity to the sink; without it the
  // call list would stay empty.
  ctx.faceStore = 1;
  PolygonFaces(ctx, polygon, identity, false, KeepFace);
  // Both holes have kind 2 and come before the outline, which has kind 1.
  EXPECT_EQ(Kinds(), (std::vector<std::int16_t>{2, 2, 1}));
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 14", "clear holes", "finish"}));
  for (const TKeptFace& f : KeptFaces()) EXPECT_EQ(f.n, 4);
}

TEST_F(FlatSolidFaces, RenderedPolygonsComeFromTheKernelAndAreAlwaysFreed) {
  TEntityRecord polygon = Square(TEntityType::polygon, 10);
  AddSquareHole(polygon, 1, 2);
  AddSquareHole(polygon, 5, 2);
  Sys().renderFlag = 1;
  {
    FlatTestKernel kernel;
    PolygonFaces(ctx, polygon, identity, false, KeepFace);
    // The total of 12 is the outline's 4 points plus 4 for each hole. Both holes must be in before
    // the removal, and the release comes last.
    EXPECT_EQ(kernel.calls,
              (std::vector<std::string>{"init 4 2 12", "hole 4", "hole 4", "remove", "faces 6", "free 7"}));
    ASSERT_EQ(KeptFaces().size(), 2u);
    EXPECT_EQ(KeptFaces()[0].kind, 1);
    // The cut edge, unmarked by the kernel, stays unmarked in the face.
    EXPECT_EQ(KeptFaces()[0].flags, (std::vector<bool>{true, true, false}));
  }
  KeptFaces().clear();
  {
    FlatTestKernel kernel;
    kernel.removes = false;
    PolygonFaces(ctx, polygon, identity, false, KeepFace);
    // After the failed removal no faces are asked for, but the handle is still released.
    EXPECT_EQ(kernel.calls, (std::vector<std::string>{"init 4 2 12", "hole 4", "hole 4", "remove", "free 7"}));
    EXPECT_TRUE(KeptFaces().empty());
  }
}

// Compares whole sequences of kinds, so a case fails on a wrong order as well as on a wrong count.
// The sides come first, then each cap behind its own holes: with one square hole that is 4 + 4
// sides, then 2, 1 for the bottom and 2, 1 for the top.
TEST_F(FlatSolidFaces, SlabSidesCapsAndHoles) {
  struct Case {
    const char* what;
    float height;
    int clearedEdge;  // -1: none
    bool hole;
    std::vector<std::int16_t> kinds;
    // The hole list is cleared once at the start and once per cap, twice for a flat slab and three
    // times for a box. An empty list here means that the calls aren't checked.
    std::vector<std::string> sinkCalls;
  };
  const std::vector<Case> cases = {
      {"flat: bottom only", 0, -1, false, {1}, {"begin 23", "clear holes", "clear holes", "finish"}},
      {"box", 3, -1, false, {1, 1, 1, 1, 1, 1}, {"begin 23", "clear holes", "clear holes", "clear holes", "finish"}},
      {"a cleared edge has no side", 3, 2, false, {1, 1, 1, 1, 1}, {}},
      {"with a hole", 3, -1, true, {1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 1}, {}},
  };
  for (const Case& c : cases) {
    KeptFaces().clear();
    TEntityRecord slab = Square(TEntityType::slab3d, 10);
    slab.thick = TVec3{0, 0, c.height};
    if (c.clearedEdge >= 0) slab.isln[c.clearedEdge] = false;
    if (c.hole) AddSquareHole(slab, 4, 2);
    // A new sink for each case, so the recorded calls start empty.
    testing::FakeFaceSink sink;
    ctx.faceStore = 1;
    SlabFaces(ctx, slab, identity, true, KeepFace);
    EXPECT_EQ(Kinds(), c.kinds) << c.what;
    if (!c.sinkCalls.empty()) {
      EXPECT_EQ(sink.calls, c.sinkCalls) << c.what;
    }
    for (const TKeptFace& f : KeptFaces()) {
      // Picks out the sides: their first and third points differ in z, whereas those of a cap are
      // level.
      if (f.kind != 1 || f.n != 4 || f.points[0].z == f.points[2].z) continue;
      // A side quad marks only the vertical at its end vertex.
      EXPECT_FALSE(f.flags[0] || f.flags[2] || f.flags[3]) << c.what;
    }
  }
}

// Each edge as an unordered pair of points, with how often faces mark it.
std::vector<std::pair<std::pair<TVec3, TVec3>, int>> MarkedEdges() {
  std::vector<std::pair<std::pair<TVec3, TVec3>, int>> edges;
  auto same = [](const TVec3& a, const TVec3& b) {
    return std::fabs(a.x - b.x) < 1e-4 && std::fabs(a.y - b.y) < 1e-4 && std::fabs(a.z - b.z) < 1e-4;
  };
  for (const TKeptFace& f : KeptFaces()) {
    const int n = static_cast<int>(f.points.size());
    for (int k = 0; k < n; ++k) {
      const TVec3 a = f.points[k], b = f.points[(k + 1) % n];
      auto it = std::find_if(edges.begin(), edges.end(), [&](const auto& e) {
        // Two faces may run a shared edge in opposite directions, so both orders count as the same
        // edge.
        return (same(e.first.first, a) && same(e.first.second, b)) || (same(e.first.first, b) && same(e.first.second, a));
      });
      if (it == edges.end()) {
        edges.push_back({{a, b}, 0});
        // Adding an element can move the vector's storage, so the iterator is taken afresh.
        it = edges.end() - 1;
      }
      // Unmarked edges are kept with a count of 0, so the size of the list is the number of
      // different edges, marked or not.
      it->second += f.flags[k] ? 1 : 0;
    }
  }
  return edges;
}

TEST_F(FlatSolidFaces, SkewBoxMarksEachEdgeOnce) {
  TEntityRecord box;
  box.type = TEntityType::skewbox;
  box.spnt1 = {0, 0, 0};
  box.spnt2 = {4, 0, 0};
  box.spnt3 = {1, 3, 0};
  box.spnt4 = {0.5f, 0.5f, 2};
  SkewBoxFaces(ctx, box, identity, true, KeepFace);
  ASSERT_EQ(KeptFaces().size(), 6u);
  int ones = 0, fours = 0;
  for (const TKeptFace& f : KeptFaces()) {
    ones += f.Marked() == 1 ? 1 : 0;
    fours += f.Marked() == 4 ? 1 : 0;
    EXPECT_EQ(f.closed, 1);
    EXPECT_EQ(f.normals, 4);
  }
  // The four sides mark one edge each and the two caps four each, 4 + 8 = 12 marks for the 12
  // edges of a box.
  EXPECT_EQ(ones, 4);
  EXPECT_EQ(fours, 2);
  const auto edges = MarkedEdges();
  ASSERT_EQ(edges.size(), 12u);
  for (const auto& e : edges) EXPECT_EQ(e.second, 1);

  // Front faces: seen along z the x and y pairs are edge-on and give both their faces.
  KeptFaces().clear();
  // The box is made rectangular so that an untilted view looks exactly along one set of its edges.
  box.spnt3 = {0, 3, 0};
  box.spnt4 = {0, 0, 2};
  SkewBoxFrontFaces(ctx, box, identity, false, KeepFace);
  // Two pairs seen edge-on give 4 faces, and the third pair gives the one that faces the viewer.
  EXPECT_EQ(KeptFaces().size(), 5u);
  KeptFaces().clear();
  SkewBoxFrontFaces(ctx, box, Tilted(), false, KeepFace);
  // Tilted, no pair is edge-on any more and each of the three gives one face.
  EXPECT_EQ(KeptFaces().size(), 3u);
}

TEST_F(FlatSolidFaces, FrontFacingSlabKeepsOneCap) {
  TEntityRecord slab = Square(TEntityType::slab3d, 10);
  slab.thick = TVec3{0, 0, 3};
  // A cap keeps the outline's own edges, all marked here; a side marks three at most.
  auto caps = [] {
    int all = 0;
    for (const TKeptFace& f : KeptFaces()) all += f.Marked() == 4 ? 1 : 0;
    return all;
  };
  SlabFrontFaces(ctx, slab, identity, false, KeepFace);
  // Seen along z the sides are edge-on: every side, one cap.
  EXPECT_EQ(caps(), 1);
  // Four edge-on sides and one cap.
  EXPECT_EQ(KeptFaces().size(), 5u);
  KeptFaces().clear();
  SlabFrontFaces(ctx, slab, Tilted(), false, KeepFace);
  EXPECT_EQ(caps(), 1);
  // Two of the four sides now look away, which leaves two sides and one cap.
  EXPECT_EQ(KeptFaces().size(), 3u);
}

}  // namespace
}  // namespace kv
