// The pieces the radius, diameter and angular dimensions are built of: the edges picked on
// composite entities, the centre mark, the terminators and the short line's move.
#include "annotation/dimensions/dimension_primitives.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "annotation/testing/dimension_drawing.h"
#include "database/ports/walls.h"
#include "database/records/holes.h"
#include "database/testing/path_builder.h"
#include "foundation/testing/port_fake.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace dimension_primitives_test {

// The outline of a straight wall is the box of the rectangle (0, 0)-(1000, 200); a curved wall's,
// two arcs about the origin of radius 1000 and 1200 and the two lines closing them.
class FakeWallOutlines final : public testing::TPortFake<TWallServicesPort> {
 public:
  bool FindWallDimension(TEntityRecord& r, const char (&n)[kLayerNameLength], std::int32_t i) override {
    return Below().FindWallDimension(r, n, i);
  }
  bool UpdateWallDimension(const char (&n)[kLayerNameLength], std::int32_t i, std::int16_t m) override {
    return Below().UpdateWallDimension(n, i, m);
  }
  bool FindEntityByLayerAndIndex(TEntityRecord& r, const char (&n)[kLayerNameLength], std::int32_t i) override {
    return Below().FindEntityByLayerAndIndex(r, n, i);
  }
  void RemoveWallDimLink(TEntityRecord& w, const TEntityRecord& d) override { Below().RemoveWallDimLink(w, d); }
  void AddWallDimLink(TEntityRecord& w, const TEntityRecord& d) override { Below().AddWallDimLink(w, d); }
  bool FindJunctionPartner(const TEntityRecord& j, TEntityRecord& p, TEntityRecord& b) override {
    return Below().FindJunctionPartner(j, p, b);
  }
  bool FindJunctionBack(const TEntityRecord& w, const TEntityRecord& j, TEntityRecord& p, TEntityRecord& b) override {
    return Below().FindJunctionBack(w, j, p, b);
  }
  void SetJunctionPartnerKey(TEntityRecord& j, TEntityRecord& w) override { Below().SetJunctionPartnerKey(j, w); }
  void UpdateWallJunctions(TEntityRecord& w, std::int16_t l, std::int16_t a, std::int16_t b) override {
    Below().UpdateWallJunctions(w, l, a, b);
  }
  bool RelinkMirroredWall(TEntityRecord& w) override { return Below().RelinkMirroredWall(w); }
  void UpdateAllWallJunctions(std::int16_t s) override { Below().UpdateAllWallJunctions(s); }
  bool JoinWallsAtCorner(TEntityRecord& a, TEntityRecord& b, const TVec3& c, std::int16_t o1,
                         std::int16_t o2) override {
    return Below().JoinWallsAtCorner(a, b, c, o1, o2);
  }
  void BeginWallOutline(const TEntityRecord&, TWallOutlineIterator& iterator) override { iterator = {}; }
  bool NextWallBoxSegment(const TEntityRecord& wall, TWallOutlineIterator& iterator, TEntityRecord& piece) override {
    if (iterator.step >= 4) return false;
    const int i = iterator.step++;
    if (wall.Bound.curved == 0) {
      const TVec3 corners[4] = {{0, 0, 0}, {1000, 0, 0}, {1000, 200, 0}, {0, 200, 0}};
      InitEntityRecord(piece, TEntityType::line);
      piece.pt1 = corners[i];
      piece.pt2 = corners[(i + 1) % 4];
      return true;
    }
    if (i % 2 == 1) {
      InitEntityRecord(piece, TEntityType::line);
      piece.pt1 = MakeVec(i == 1 ? 1000.0f : 0.0f, i == 1 ? 0.0f : 1000.0f, 0);
      piece.pt2 = MakeVec(i == 1 ? 1200.0f : 0.0f, i == 1 ? 0.0f : 1200.0f, 0);
      return true;
    }
    InitEntityRecord(piece, TEntityType::arc);
    piece.Radius = i == 0 ? 1000.0f : 1200.0f;
    piece.Startang = 0;
    piece.Endang = HalfPi;
    return true;
  }
  void ForEachWallOutlineSegment(const TEntityRecord& w, std::uint8_t m,
                                 const std::function<bool(const TEntityRecord&)>& visit) override {
    Below().ForEachWallOutlineSegment(w, m, visit);
  }
  void NumberNewWall(TEntityRecord& w) override { Below().NumberNewWall(w); }
  bool StretchWall(TEntityRecord& w, const TStretchArea& a, const TVec3& v, bool write) override {
    return Below().StretchWall(w, a, v, write);
  }
  bool WallMeanLength(const TEntityRecord& w, float& l) override { return Below().WallMeanLength(w, l); }
  bool WallVolume(const TEntityRecord& w, float& v) override { return Below().WallVolume(w, v); }
  bool OpeningArea(const TEntityRecord& o, float& a) override { return Below().OpeningArea(o, a); }
};

class DimensionPrimitives : public testing::TDimensionDrawing {
 protected:
  FakeWallOutlines walls;
};

TVec3 V(float x, float y) { return MakeVec(x, y, 0); }

// The picked entity becomes its edge nearest to the pick: a line (type 1) or an arc (type 4)
// with its points; an edge beyond the pick aperture (10 pixels of one unit) is none. The straight
// picks take the angular command's order, the round ones the radius and diameter commands'.
TEST_F(DimensionPrimitives, EdgesPickedOnCompositeEntities) {
  TEntityRecord slab;
  InitEntityRecord(slab, TEntityType::slab3d);
  slab.npnts = 4;
  const TVec3 outer[4] = {V(0, 0), V(1000, 0), V(1000, 1000), V(0, 1000)};
  for (int i = 0; i < 4; ++i) slab.poly[i] = outer[i];
  slab = Add(slab);
  TEntityRecord hole;
  hole.npnts = 4;
  const TVec3 inner[4] = {V(400, 400), V(600, 400), V(600, 600), V(400, 600)};
  for (int i = 0; i < 4; ++i) hole.poly[i] = inner[i];
  ASSERT_TRUE(AddHoleRecord(slab, hole));
  TEntityRecord polyline;
  InitEntityRecord(polyline, TEntityType::polyline);
  const testing::TPathChain path = testing::BuildPath({{0, 0}, {1000, 0, 1}, {1000, 1000}});
  polyline.firstVertex = path.head;
  polyline.lastVertex = path.tail;
  polyline = Add(polyline);  // open: a line, a half circle to the right of its chord, no closing
  TEntityRecord straightWall, curvedWall, line3;
  InitEntityRecord(straightWall, TEntityType::wall);
  InitEntityRecord(curvedWall, TEntityType::wall);
  curvedWall.Bound.curved = 1;
  InitEntityRecord(line3, TEntityType::line3);
  line3.pt1 = MakeVec(0, 0, 100);
  line3.pt2 = MakeVec(1000, 1000, 300);

  struct TCase {
    const char* name;
    const TEntityRecord* entity;
    TVec3 pick;
    bool round;
    TEntityType type;  // none: refused
    TVec3 a, b;        // a line's points, an arc's centre and (radius, start, end)
  };
  const TEntityType none = TEntityType::none, line = TEntityType::line, arc = TEntityType::arc;
  const TCase cases[] = {
      {"slab's hole edge", &slab, V(405, 500), false, line, V(400, 600), V(400, 400)},
      {"slab's outer edge", &slab, V(3, 500), false, line, V(0, 1000), V(0, 0)},
      {"slab inside, far from its edges", &slab, V(200, 500), false, none, {}, {}},
      {"polyline straight segment", &polyline, V(500, 4), false, line, V(0, 0), V(1000, 0)},
      {"polyline arc is no straight edge", &polyline, V(1500, 500), false, none, {}, {}},
      {"polyline arc segment", &polyline, V(1495, 500), true, arc, V(1000, 500), MakeVec(500, -HalfPi, HalfPi)},
      {"straight wall side", &straightWall, V(500, 196), false, line, V(1000, 200), V(0, 200)},
      {"straight wall, no arc side", &straightWall, V(500, 196), true, none, {}, {}},
      {"curved wall side, however far", &curvedWall, V(3000, 3000), true, arc, V(0, 0), MakeVec(1200, 0, HalfPi)},
      {"curved wall, inner side", &curvedWall, V(500, 500), true, arc, V(0, 0), MakeVec(1000, 0, HalfPi)},
      {"3D line", &line3, V(505, 497), false, line, MakeVec(0, 0, 100), MakeVec(1000, 1000, 300)},
      {"3D line too far", &line3, V(520, 480), false, none, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TEntityRecord r = *c.entity;
    const bool taken = c.round ? PickRoundEdge(r, c.pick) : PickStraightEdge(r, c.pick);
    ASSERT_EQ(taken, c.type != none);
    if (!taken) continue;
    ASSERT_EQ(r.type, c.type);
    if (c.type == line) {
      for (const auto& [got, want] : {std::pair{r.pt1, c.a}, std::pair{r.pt2, c.b}}) {
        EXPECT_NEAR(got.x, want.x, 1e-3);
        EXPECT_NEAR(got.y, want.y, 1e-3);
        EXPECT_NEAR(got.z, want.z, 1e-3);
      }
    } else {
      EXPECT_NEAR(r.Center.x, c.a.x, 1e-2);
      EXPECT_NEAR(r.Center.y, c.a.y, 1e-2);
      EXPECT_NEAR(r.Radius, c.b.x, 1e-2);
      EXPECT_NEAR(std::remainder(r.Startang - c.b.y, 2 * Pi), 0, 1e-4);
      EXPECT_NEAR(std::remainder(r.Endang - c.b.z, 2 * Pi), 0, 1e-4);
    }
  }
}

// DimCentreMark -50 on a radius of 300 with the gaps 192 and 96: the cross of arms 50 and four
// centre lines from 242 to 396 from the centre; a positive mark only the cross, 0 nothing.
TEST_F(DimensionPrimitives, CentreMarks) {
  struct TCase {
    float mark;
    std::size_t lines;
  };
  S().SetReal(settings_at::kDimExtOffset, 192);
  S().SetReal(settings_at::kDimExtBeyond, 96);
  for (const TCase c : {TCase{-50, 6}, TCase{50, 2}, TCase{0, 0}}) {
    SCOPED_TRACE(c.mark);
    const std::size_t before = Entities().size();
    S().SetReal(settings_at::kDimCentreMark, c.mark);
    AddCentreMark(V(1000, 2000), 300, CurrentEntityStyle());
    const std::vector<TEntityRecord> lines = Of(TEntityType::line, before);
    ASSERT_EQ(lines.size(), c.lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const double r1 = std::hypot(lines[i].pt1.x - 1000.0, lines[i].pt1.y - 2000.0);
      const double r2 = std::hypot(lines[i].pt2.x - 1000.0, lines[i].pt2.y - 2000.0);
      if (i < 2) {
        EXPECT_NEAR(r1, 50, 1e-3);  // the cross through the centre
        EXPECT_NEAR(r2, 50, 1e-3);
      } else {
        EXPECT_NEAR(r1, 242, 1e-3);
        EXPECT_NEAR(r2, 396, 1e-3);
      }
    }
  }
}

// An oblique tick is one stroke through the tip; kinds 0 and 2 an open arrowhead of two strokes
// from the tip, DimArrowRatio half-sizes long; DimTickColour 1 to 15 colours them.
TEST_F(DimensionPrimitives, Terminators) {
  struct TCase {
    std::int16_t kind, colour;
    std::size_t lines;
    std::int16_t drawnColour;
  };
  S().SetReal(settings_at::kDimArrowSize, 0.5f);
  S().SetReal(settings_at::kDimTextSize, 96);
  S().SetReal(settings_at::kDimArrowRatio, 3);
  CurrentEntityStyle().color = 7;
  for (const TCase c : {TCase{1, 0, 1, 7}, TCase{0, 3, 2, 3}, TCase{2, 16, 2, 7}}) {
    SCOPED_TRACE(c.kind);
    const std::size_t before = Entities().size();
    S().SetShort(settings_at::kDimTickKind, c.kind);
    S().SetShort(settings_at::kDimTickColour, c.colour);
    AddDimensionTerminator(V(100, 100), 0, CurrentEntityStyle());
    const std::vector<TEntityRecord> lines = Of(TEntityType::line, before);
    ASSERT_EQ(lines.size(), c.lines);
    for (const TEntityRecord& l : lines) {
      EXPECT_EQ(l.color, c.drawnColour);
      if (c.kind == 1) {
        EXPECT_NEAR(std::hypot(l.pt2.x - l.pt1.x, l.pt2.y - l.pt1.y), 2 * std::sqrt(2.0) * 24, 1e-3);
      } else {
        EXPECT_EQ(l.pt1.x, 100);  // from the tip to the base 72 behind it, 24 aside
        EXPECT_NEAR(l.pt2.x, 100 - 72, 1e-3);
        EXPECT_NEAR(std::fabs(l.pt2.y - 100), 24, 1e-3);
      }
    }
  }
}

TEST_F(DimensionPrimitives, ShortenTowardsMovesTheAnchorAlong) {
  TVec3 p = MakeVec(400, 300, 7), anchor = MakeVec(10, 20, 5);
  ShortenTowards(p, V(100, 300), anchor, 50);
  EXPECT_EQ(p.x, 150);
  EXPECT_EQ(p.y, 300);
  EXPECT_EQ(p.z, 0);
  EXPECT_EQ(anchor.x, -240);
  EXPECT_EQ(anchor.y, 20);
  EXPECT_EQ(anchor.z, 0);
}

}  // namespace dimension_primitives_test
}  // namespace
}  // namespace kv
