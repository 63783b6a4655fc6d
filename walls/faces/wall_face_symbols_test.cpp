// The door and window symbols a wall's faces carry: the members of the opening's elevation symbol
// go through the face vectoriser beside the wall's own faces, within the walks' limits, and the
// wall's kernel run ends whatever happens.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/ports/render.h"
#include "database/records/entity_init.h"
#include "database/testing/fake_ports.h"
#include "database/testing/fake_solid_kernel.h"
#include "database/testing/symbol_fixture.h"
#include "display/faces/face_registration.h"
#include "display/faces/testing/face_record.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "geometry/matrices.h"
#include "walls/faces/wall_faces.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::FakeSolidKernel;
using testing::KeepFace;
using testing::KeptFaces;
using testing::TSymbolFixture;
using testing::TWallFixture;

// The fake catalogue files the symbol under this key, and the shipped name of message 2737 leads
// to it. Name and entry must use the same key for the window's symbol to be found.
constexpr std::int32_t kSymbolWindowKey = 12;

// The table is loaded once, on the first call, and kept for later ones. An unknown number gives an
// empty string and not a failure.
std::string ShippedText(int n) {
  static const auto texts = testing::ShippedMessageTexts();
  const auto it = texts.find(n);
  return it != texts.end() ? it->second : std::string();
}

// A square of side 10 that starts at x in the plane z = 0, with each edge drawn. Squares made at 0
// and 20 lie apart, so each gives a face of its own.
TEntityRecord SquareMember(float x) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polygon);
  r.npnts = 4;
  const TVec3 p[4] = {{x, 0, 0}, {x + 10, 0, 0}, {x + 10, 10, 0}, {x, 10, 0}};
  for (int i = 0; i < 4; ++i) {
    r.poly[i] = p[i];
    r.isln[i] = true;
  }
  return r;
}

// A face sink that fails when the wall's face entity is begun.
class ThrowingFaceSink final : public testing::TPortFake<TFaceSinkPort> {
 public:
  // Throws before WallFaces can note that an entity was begun, so the run has to be ended while no
  // entity is open.
  void BeginFaceEntity(const TEntityRecord&, bool) override { throw std::runtime_error("the store is gone"); }
  void FinishFaceEntity() override {}
  void ClearHoleList() override {}
  void BeginEdgeEntity(const TEntityRecord&) override {}
  void EndEdgeEntity() override {}
};

// A wall with a window whose elevation symbol holds two squares and a wall of its own.
class WallFaceSymbols : public ::testing::Test, public TWallFixture {
 protected:
  WallFaceSymbols() {
    Hooks().messageText = ShippedText;
    catalogue.namedInts[ShippedText(2737)] = kSymbolWindowKey;
    catalogue.symbols[kSymbolWindowKey].elevation = "WIN3D";
    RegisterFaceGenerators();
    RegisterWallFaceGenerators();
    const TEntityAddress def = TSymbolFixture::Define("WIN3D");
    TSymbolFixture::AddMember(def, SquareMember(0));
    TSymbolFixture::AddMember(def, SquareMember(20));
    // A wall inside the symbol would start a second kernel run within the first. It is there to
    // show that it gives no faces and leaves the outer run intact.
    TEntityRecord inner;
    inner.type = TEntityType::wall;
    inner.Bound = AlongX(0, 10, 5);
    SetNilAddress(inner.firstItem);
    SetNilAddress(inner.lastItem);
    TSymbolFixture::AddMember(def, inner);
    wall = AddWall(AlongX(0, 1000, 300));
    TEntityRecord window = Opening(wall, 3, 400, 100);
    window.Bound.base = 50;
    window.Bound.hite = 200;
    AddItem(wall, window);
    // The list of kept faces is shared between tests, so leftovers are removed here.
    KeptFaces().clear();
    Sys().renderFlag = 0;
  }
  // The render flag is global and would carry over into the next test.
  ~WallFaceSymbols() override { Sys().renderFlag = 0; }
  void Run() { WallFaces(ctx, testing::Fresh(wall), IdentityMatrix, false, KeepFace); }

  testing::FakeCatalogue catalogue;
  FakeSolidKernel kernel;
  TDisplayContext ctx;
  TEntityRecord wall;
};

TEST_F(WallFaceSymbols, AWindowsSymbolAddsItsMembersFacesWithinTheWalksLimits) {
  struct Case {
    const char* name;
    std::uint16_t wallFlags;
    std::int16_t nestDepth;
    bool rendering;
    std::vector<int> breaks;
    std::size_t faces;
  };
  // The depth is raised before it is compared with the limit of 5: entering at 5 gives 6 and no
  // symbol, entering at 4 gives 5 and both squares. In the last row the break is read after the
  // first square, which leaves one face.
  const std::vector<Case> cases{
      {"both squares; the wall among them gives none", 0, 0, false, {}, 2},
      {"symbols left out", kWallFlagNoOpeningSymbols, 0, false, {}, 0},
      {"nested beyond five", 0, 5, false, {}, 0},
      {"nested to five", 0, 4, false, {}, 2},
      {"a break while rendering stops the walk", 0, 0, true, {kBreakStop}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeBreak breaks;
    breaks.breaks.assign(c.breaks.begin(), c.breaks.end());
    KeptFaces().clear();
    kernel.calls.clear();
    // A new context for each row, because a break recorded in the old one would stop the next
    // row's walk as well.
    ctx = TDisplayContext();
    ctx.wallFlags = c.wallFlags;
    ctx.nestDepth = c.nestDepth;
    Sys().renderFlag = c.rendering ? 1 : 0;
    Run();
    EXPECT_EQ(KeptFaces().size(), c.faces);
    EXPECT_EQ(kernel.Count("exit"), 1u) << "one run per wall, ended";
    std::size_t runs = 0;
    // rfind from position 0 tests whether the call begins with the text. A nested wall that
    // started a run would raise the count to 2.
    for (const std::string& call : kernel.calls) runs += call.rfind("explode mode", 0) == 0;
    EXPECT_EQ(runs, 1u);
    // The walk raises the depth while it is inside the symbol and has to put it back.
    EXPECT_EQ(ctx.nestDepth, c.nestDepth);
  }
}

TEST_F(WallFaceSymbols, TheOpeningsProfilePolygonReplacesItsRectangle) {
  // With a profile named, the hole comes from this triangle fitted into the opening, so it has
  // three points where the plain rectangle would have four.
  catalogue.symbols[kSymbolWindowKey].profileHole = "HOLE3";
  TEntityRecord triangle = SquareMember(0);
  triangle.npnts = 3;
  triangle.poly[2] = TVec3{5, 10, 0};
  TSymbolFixture::AddMember(TSymbolFixture::Define("HOLE3"), triangle);
  // Symbols are switched off so that only the hole is under test.
  ctx.wallFlags = kWallFlagNoOpeningSymbols;
  Run();
  ASSERT_EQ(kernel.holeBlocks.size(), 1u);
  const auto& hole = kernel.holeBlocks[0];
  ASSERT_EQ(hole.points.size(), 3u);
  for (const TVec3& p : hole.points) {
    EXPECT_GE(p.x, 400 - 1e-3) << "along, within the opening";
    EXPECT_LE(p.x, 500 + 1e-3);
    EXPECT_GE(p.y, -200 - 1e-3) << "minus the height, within the opening";
    EXPECT_LE(p.y, -50 + 1e-3);
  }
}

TEST_F(WallFaceSymbols, TheRunEndsWhenTheFaceSinkThrows) {
  ThrowingFaceSink sink;
  // The sink is called only when rendering with a face store set, so both are needed to reach the
  // throw.
  Sys().renderFlag = 1;
  ctx.faceStore = 1;
  EXPECT_THROW(Run(), std::runtime_error);
  EXPECT_EQ(kernel.Count("exit"), 1u);
  // The next wall's run starts.
  kernel.calls.clear();
  // Without a face store the sink is not called again. Had the first run left its open mark
  // behind, this call would return at once and hand the kernel no intervals.
  ctx.faceStore = 0;
  Run();
  EXPECT_EQ(kernel.Count("exit"), 1u);
  EXPECT_FALSE(kernel.partials.empty());
}

}  // namespace
}  // namespace kv
