#include "database/regions/contour_trace.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "database/testing/path_builder.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/testing/pixel_size.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

using testing::TPathPoint;

struct TXY {
  float x, y;
};

class ContourTraceTest : public ::testing::TestWithParam<float> {
 public:
  ContourTraceTest() : pixel(GetParam()) { DrawingSettings().SetDefaultBase(2.5f); }
  // Whatever a test did, the drawing it leaves passes the integrity check.
  void TearDown() override { EXPECT_EQ(CheckDrawingStore(), 0); }

  void Line(float x1, float y1, float x2, float y2) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = {k * x1, k * y1, 0};
    r.pt2 = {k * x2, k * y2, 0};
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
  }
  void Lines(const std::vector<TXY>& ring) {
    for (size_t i = 0; i < ring.size(); ++i) {
      const TXY a = ring[i], b = ring[(i + 1) % ring.size()];
      Line(a.x, a.y, b.x, b.y);
    }
  }
  void Circle(float x, float y, float r) {
    TEntityRecord c;
    InitEntityRecord(c, TEntityType::circle);
    c.Center = {k * x, k * y, 0};
    c.Radius = k * r;
    ASSERT_TRUE(AddEntity(c, CurrentEntityStyle(), layer));
  }
  void Polygon(const std::vector<TXY>& ring) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polygon);
    r.npnts = static_cast<std::int16_t>(ring.size());
    for (size_t i = 0; i < ring.size(); ++i) {
      r.poly[i] = {k * ring[i].x, k * ring[i].y, 0};
      r.isln[i] = true;
    }
    r.thick = r.poly[0];
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
  }
  void Polyline(std::vector<TPathPoint> points) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    for (TPathPoint& p : points) p.x *= k, p.y *= k;
    const testing::TPathChain path = testing::BuildPath(points);
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = true;
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
  }
  // A straight wall of width 10 along the axis from a to b.
  void Wall(TXY a, TXY b) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::wall);
    r.Bound = InitAxis();
    MakeLineAxis(r.Bound, {k * a.x, k * a.y, 0}, {k * b.x, k * b.y, 300});
    SetAxisWidth(r.Bound, k * 10);
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
  }

  // The cases of a table each draw on a new current layer, which is all the filter walks.
  void NewDrawingLayer() {
    layer = d.NewLayer("C" + std::to_string(++layerCount));
    MakeLayerCurrent(layer, false);
  }

  std::int16_t Trace(float x, float y) {
    TEntityFilter filter;
    InitEntityFilter(filter);
    return TraceBoundary({k * x, k * y, 0}, head, tail, filter);
  }
  std::vector<TPathCursor> Outline() { return testing::ReadPath(head); }
  float Area() {
    float area = 0;
    PathArea(head, area);
    return area;
  }
  void FreeOutline() { FreePathChain(DrawingStore(), head, tail); }
  bool GaugeOn() const {
    for (auto it = status.calls.rbegin(); it != status.calls.rend(); ++it) {
      if (it->rfind("gauge background", 0) == 0) return *it == "gauge background 128 255 255";
    }
    return false;
  }

  testing::TDrawingFixture d{1};
  testing::TPixelSizeScope pixel;
  // The drawing is drawn in units of the pixel, so that what is a few hundred pixels across at one
  // size is at the other too (the rays reach 2000 pixels).
  const float k = GetParam();
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  testing::FakeBreak breaks;
  testing::FakeWallServices walls;
  TEntityAddress layer = d.layers[0];
  int layerCount = 0;
  TEntityAddress head, tail;
};

INSTANTIATE_TEST_SUITE_P(PixelSizes, ContourTraceTest, ::testing::ValuesIn(testing::kTablePixelSizes));

struct TOutlineCase {
  const char* name;
  std::function<void(ContourTraceTest&)> draw;
  TXY point;
  double area;                // of the counter-clockwise outline
  std::vector<TXY> corners;   // every one is a vertex of the outline
  size_t vertices;
  std::vector<TXY> absent;    // none of these is
  int arcs = 0;               // half-circle segments (bulge 1)
};

TEST_P(ContourTraceTest, FindsTheSmallestOutlineAroundThePoint) {
  const double pi = std::numbers::pi;
  const std::vector<TOutlineCase> cases = {
      {"rectangle cut by a diagonal: the side the point is on",
       [](ContourTraceTest& t) {
         t.Lines({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
         t.Line(0, 0, 100, 60);
       },
       {70, 20}, 3000, {{0, 0}, {100, 0}, {100, 60}}, 3, {{0, 60}}},
      {"the other side of the diagonal", [](ContourTraceTest& t) {
         t.Lines({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
         t.Line(0, 0, 100, 60);
       },
       {20, 45}, 3000, {{0, 0}, {100, 60}, {0, 60}}, 3, {{100, 0}}},
      {"circle: two half arcs", [](ContourTraceTest& t) { t.Circle(50, 50, 30); }, {45, 40}, pi * 900, {}, 2, {}, 2},
      {"room of walls: the faces towards the room",
       [](ContourTraceTest& t) {
         t.Wall({0, 0}, {100, 0});
         t.Wall({100, 0}, {100, 80});
         t.Wall({100, 80}, {0, 80});
         t.Wall({0, 80}, {0, 0});
       },
       {50, 40}, 90 * 70, {{5, 5}, {95, 5}, {95, 75}, {5, 75}}, 4, {}},
      {"polygon with a dangling line: the spike goes",
       [](ContourTraceTest& t) {
         t.Polygon({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
         t.Line(0, 30, 40, 30);
       },
       {60, 20}, 6000, {{0, 0}, {100, 0}, {100, 60}, {0, 60}}, 5, {{40, 30}}},
      {"polyline with a half circle",
       [](ContourTraceTest& t) { t.Polyline({{0, 0}, {100, 0, 1}, {100, 60}, {0, 60}}); },
       {50, 30}, 6000 + pi * 450, {{0, 0}, {100, 0}, {100, 60}, {0, 60}}, 4, {}, 1},
      {"coordinates above a million",
       [](ContourTraceTest& t) { t.Lines({{2e6f, 2e6f}, {2e6f + 100, 2e6f}, {2e6f + 100, 2e6f + 60}, {2e6f, 2e6f + 60}}); },
       {2e6f + 30, 2e6f + 20}, 6000, {{2e6f, 2e6f}, {2e6f + 100, 2e6f}, {2e6f + 100, 2e6f + 60}, {2e6f, 2e6f + 60}}, 4,
       {}},
  };
  for (const TOutlineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A single holds quarter units at two million: such a drawing is never seen at fine pixels.
    if (c.point.x > 1e6f && k < 1) continue;
    NewDrawingLayer();
    c.draw(*this);
    ASSERT_EQ(Trace(c.point.x, c.point.y), kTraceClosed);
    EXPECT_NEAR(Area(), c.area * k * k, c.area * k * k * 1e-4);
    const std::vector<TPathCursor> outline = Outline();
    EXPECT_EQ(outline.size(), c.vertices);
    const float tol = k * 0.01f + 1e-6f * std::fabs(c.point.x);
    auto has = [&](TXY p) {
      for (const TPathCursor& v : outline)
        if (std::fabs(v.pnt.x - k * p.x) < tol && std::fabs(v.pnt.y - k * p.y) < tol) return true;
      return false;
    };
    for (const TXY& p : c.corners) EXPECT_TRUE(has(p)) << p.x << " " << p.y;
    for (const TXY& p : c.absent) EXPECT_FALSE(has(p)) << p.x << " " << p.y;
    int arcs = 0;
    for (const TPathCursor& v : outline) {
      EXPECT_FLOAT_EQ(v.pnt.z, 2.5f);
      if (v.kind == kSegmentArc) {
        ++arcs;
        EXPECT_NEAR(v.bulge, 1.0f, 1e-3f);
      }
    }
    EXPECT_EQ(arcs, c.arcs);
    FreeOutline();
  }
}

// Two lines leave the corner the same way: the longer one is taken, whichever the filter meets
// first, so the walk needs no more steps than around the bare rectangle.
TEST_P(ContourTraceTest, ATurnTieGoesToTheLongerLine) {
  const std::vector<TXY> rectangle = {{0, 0}, {100, 0}, {100, 60}, {0, 60}};
  auto steps = [&](const std::function<void()>& draw) {
    NewDrawingLayer();
    draw();
    breaks.checks = 0;
    EXPECT_EQ(Trace(60, 20), kTraceClosed);
    EXPECT_NEAR(Area(), 6000 * k * k, 0.5 * k * k);
    EXPECT_EQ(Outline().size(), 4u);
    FreeOutline();
    return breaks.checks;
  };
  const int bare = steps([&] { Lines(rectangle); });
  EXPECT_GT(bare, 2);
  EXPECT_EQ(steps([&] {
              Line(0, 0, 0, 30);
              Lines(rectangle);
            }),
            bare);
  EXPECT_EQ(steps([&] {
              Lines(rectangle);
              Line(0, 0, 0, 30);
            }),
            bare);
}

// Every result but a closed outline leaves the store as it was, and the gauge is off again.
TEST_P(ContourTraceTest, FailuresLeaveNothingBehind) {
  struct TCase {
    const char* name;
    std::function<void(ContourTraceTest&)> draw;
    TXY point;
    std::int16_t result;
  };
  const std::vector<TCase> cases = {
      {"nothing drawn", [](ContourTraceTest&) {}, {10, 10}, kTraceNothing},
      {"nothing within the rays' reach", [](ContourTraceTest& t) { t.Line(0, 0, 10, 0); }, {5, 5000}, kTraceNothing},
      {"outside the rectangle",
       [](ContourTraceTest& t) { t.Lines({{0, 0}, {100, 0}, {100, 60}, {0, 60}}); },
       {150, 30}, kTraceOpen},
      {"beside a lone line", [](ContourTraceTest& t) { t.Line(0, 0, 100, 0); }, {50, 10}, kTraceOpen},
      {"broken off", [](ContourTraceTest& t) {
         t.Lines({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
         t.breaks.breaks = {kBreakNone, kBreakStop};
       },
       {50, 30}, kTraceBroken},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewDrawingLayer();
    c.draw(*this);
    status.calls.clear();
    const std::int32_t used = DrawingStore().UsedTotal;
    EXPECT_EQ(Trace(c.point.x, c.point.y), c.result);
    EXPECT_TRUE(IsNilAddress(head) && IsNilAddress(tail));
    EXPECT_EQ(DrawingStore().UsedTotal, used);
    ASSERT_FALSE(status.calls.empty());
    EXPECT_EQ(status.calls.front(), "input {3158}");
    EXPECT_FALSE(GaugeOn());
  }
  EXPECT_TRUE(breaks.breaks.empty());
}

// A store that refuses a vertex half way: the vertices built so far go, result -4.
TEST_P(ContourTraceTest, AFullStoreFreesTheChain) {
  Lines({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
  {
    // Room for three vertices; the outline needs more.
    testing::TStoreFilledBut filled(DrawingStore(), 3);
    const std::int32_t used = DrawingStore().UsedTotal;
    {
      testing::TDiskFull full;
      EXPECT_EQ(Trace(50, 30), kTraceEmpty);
    }
    EXPECT_TRUE(IsNilAddress(head));
    EXPECT_EQ(DrawingStore().UsedTotal, used);
    EXPECT_FALSE(GaugeOn());
  }
  d.ClearErrors();
}

// A long walk tells how far it got every ten steps.
TEST_P(ContourTraceTest, ShowsProgressEveryTenSteps) {
  std::vector<TXY> ring;
  for (int i = 0; i < 24; ++i) {
    const double a = 2 * std::numbers::pi * i / 24;
    ring.push_back({static_cast<float>(100 * std::cos(a)), static_cast<float>(100 * std::sin(a))});
  }
  Lines(ring);
  ASSERT_EQ(Trace(3, 2), kTraceClosed);
  EXPECT_EQ(Outline().size(), 24u);
  std::vector<std::string> infos;
  for (const std::string& call : status.calls)
    if (call.rfind("info ", 0) == 0) infos.push_back(call);
  EXPECT_EQ(infos, (std::vector<std::string>{"info {3165} 10 {3166}", "info {3165} 20 {3166}"}));
  EXPECT_FALSE(GaugeOn());
  FreeOutline();
}

// From a point left of two rectangles sharing a side, the ordinary trace finds no outline round
// the point; the outer trace gives the figure it walked round: both rectangles, counter-clockwise.
TEST_P(ContourTraceTest, TheOuterTraceGivesTheFigureWalkedRoundFromOutside) {
  NewDrawingLayer();
  Lines({{0, 0}, {100, 0}, {100, 80}, {0, 80}});
  Lines({{100, 0}, {160, 0}, {160, 50}, {100, 50}});
  EXPECT_EQ(Trace(-100, 40), kTraceOpen);
  TEntityFilter filter;
  InitEntityFilter(filter);
  ASSERT_EQ(TraceOuterBoundary({-100 * k, 40 * k, 0}, head, tail, filter), kTraceClosed);
  EXPECT_NEAR(Area(), 11000 * k * k, 11000 * k * k * 1e-4);
  EXPECT_FALSE(GaugeOn());
  FreeOutline();
}

}  // namespace
}  // namespace kv
