#include "database/access/picking.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/screen_world.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_io.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/fake_ports.h"
#include "database/testing/symbol_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// A drawing whose view shows one drawing unit as one pixel, with a pick aperture of 10 pixels.
class PickingTest : public ::testing::Test {
 protected:
  PickingTest() {
    DrawingSettings().SetShort(kPickApertureAt, 10);
    ZoomTable().SetCurrentFactor(1);
  }

  TEntityAddress Add(TEntityRecord r, TEntityAddress layer) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
    return r.addr;
  }
  TEntityAddress AddLine(TEntityAddress layer, TVec3 a, TVec3 b, std::int16_t user0 = 0) {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = a;
    r.pt2 = b;
    const TEntityAddress at = Add(r, layer);
    if (user0 != 0) {
      ReadEntity(r, at);
      r.user0 = user0;
      EXPECT_TRUE(StoreEntity(r, false, false, false));
    }
    return at;
  }
  static TEntityFilter OnLayer(TEntityAddress layer) {
    TEntityFilter f;
    InitEntityFilter(f);
    SetFilterLayer(f, layer);
    return f;
  }
  // The picked entity's address ("none" when the pick failed) and the messages shown.
  std::string Pick(TVec3 point, const TEntityFilter& filter, TEntityAddress previous = {}) {
    engine.calls.clear();
    TEntityRecord r;
    const bool found = PickNearestEntityIn(r, point, filter, true, previous);
    std::string text = found ? Name(r.addr) : "none";
    for (const std::string& call : engine.calls) text += ", " + call;
    return text;
  }
  std::string Name(TEntityAddress a) const {
    for (const auto& [name, at] : names) {
      if (SameAddress(at, a)) return name;
    }
    return "?";
  }

  testing::TSymbolFixture d;
  testing::FakeEngine engine;
  std::vector<std::pair<std::string, TEntityAddress>> names;
};

TEST_F(PickingTest, NearestWithinTheAperture) {
  const TEntityAddress layer = d.layers[0];
  names.push_back({"line", AddLine(layer, {0, 0, 0}, {10, 0, 0})});
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Center = {100, 0, 0};
  circle.Radius = 10;
  names.push_back({"circle", Add(circle, layer)});
  TEntityRecord arc;
  arc.type = TEntityType::arc;
  arc.Center = {200, 0, 0};
  arc.Radius = 10;
  arc.Startang = ThreeHalfPi;
  arc.Endang = HalfPi;
  names.push_back({"arc", Add(arc, layer)});
  // An insert of a definition holding a line from (0, 0) to (2, 0), moved to (300, 0).
  const TEntityAddress door = d.Define("door");
  d.AddMember(door, testing::TDrawingFixture::Line(0, 0));
  TEntityRecord insert = testing::TSymbolFixture::Insert("door");
  insert.modmat = MakeTranslation(300, 0, 0);
  names.push_back({"insert", Add(insert, layer)});
  TEntityRecord text;
  text.type = TEntityType::chars;
  text.txt = TShortString("AB");
  text.start = {400, 0, 0};
  text.txtsiz = 20;
  text.aspect = 1;
  names.push_back({"text", Add(text, layer)});
  testing::FakeVectorFonts fonts;
  fonts.widths[0] = 10;
  fonts.cellHeight = 20;  // the text is 20 wide

  struct Case {
    TVec3 point;
    std::int16_t aperture;
    std::string expected;
  };
  const Case cases[] = {
      {{5, 1, 0}, 10, "line"},
      {{5, 30, 0}, 10, "none, info 101"},  // the nearest lies outside the aperture
      {{5, 30, 0}, 0, "line"},             // no aperture: the nearest at any distance
      {{111, 0, 0}, 10, "circle"},
      {{100, -9, 0}, 10, "circle"},
      {{211, 0, 0}, 10, "arc"},
      {{190, 0, 0}, 10, "none, info 101"},  // left of the centre the arc has only its ends
      {{301, 0.5f, 0}, 10, "insert"},
      {{410, 21, 0}, 10, "text"},  // the middle of its top edge
  };
  for (const Case& c : cases) {
    DrawingSettings().SetShort(kPickApertureAt, c.aperture);
    EXPECT_EQ(Pick(c.point, OnLayer(layer)), c.expected) << c.point.x << " " << c.point.y;
  }

  // The aperture is in pixels: zoomed in twice, 6 units are 12 pixels.
  DrawingSettings().SetShort(kPickApertureAt, 10);
  EXPECT_EQ(Pick({5, 6, 0}, OnLayer(layer)), "line");
  ZoomTable().SetCurrentFactor(2);
  EXPECT_EQ(Pick({5, 6, 0}, OnLayer(layer)), "none, info 101");
  ZoomTable().SetCurrentFactor(1);
  // Under the pixel-image switch the distance is measured in image pixels.
  testing::FakeRasterImages images;
  images.pickSwitch = true;
  Dev().pofPixelWorldSize = 4;
  EXPECT_EQ(Pick({5, 15, 0}, OnLayer(layer)), "line");

  // Nothing to pick: reported only when asked.
  EXPECT_EQ(Pick({5, 1, 0}, OnLayer(d.NewLayer("EMPTY"))), "none, info 1057");
  TEntityRecord r;
  engine.calls.clear();
  EXPECT_FALSE(PickNearestEntity(r, {5, 30, 0}, OnLayer(d.NewLayer("EMPTY2")), false));
  EXPECT_TRUE(engine.calls.empty());
}

TEST_F(PickingTest, RepeatedPicksCycleThroughCoincidentLines) {
  const TEntityAddress layer = d.layers[0];
  names.push_back({"first", AddLine(layer, {0, 0, 0}, {10, 0, 0})});
  names.push_back({"far", AddLine(layer, {0, 3, 0}, {10, 3, 0})});
  names.push_back({"second", AddLine(layer, {10, 0, 0}, {0, 0, 0})});
  names.push_back({"third", AddLine(layer, {0, 0, 0}, {10, 0, 0})});
  const TEntityFilter f = OnLayer(layer);
  EXPECT_EQ(Pick({5, 1, 0}, f), "first");
  EXPECT_EQ(Pick({5, 1, 0}, f, names[0].second), "second");
  EXPECT_EQ(Pick({5, 1, 0}, f, names[2].second), "third");
  EXPECT_EQ(Pick({5, 1, 0}, f, names[3].second), "first");
  // After a previous pick that is not among them, the next of them in walk order.
  EXPECT_EQ(Pick({5, 1, 0}, f, names[1].second), "second");
}

TEST_F(PickingTest, CandidatesFromTheDisplayList) {
  const TEntityAddress layer = d.layers[0];
  names.push_back({"first", AddLine(layer, {0, 0, 0}, {10, 0, 0})});
  names.push_back({"second", AddLine(layer, {0, 0, 0}, {10, 0, 0})});
  names.push_back({"other layer", AddLine(d.NewLayer("OTHER"), {0, 0, 0}, {10, 0, 0})});
  testing::FakeDisplayList list;
  // An address that names no entity, one on a layer the filter does not take, then the two in
  // the list's order.
  list.hits = {TEntityAddress{3, 64}, names[2].second, names[1].second, names[0].second};
  EXPECT_EQ(Pick({5, 1, 0}, OnLayer(layer)), "second, info 6567");
  EXPECT_EQ(list.calls, (std::vector<std::string>{"stop", "window -5 -9 15 11"}));
  // Cycling follows the list's order.
  EXPECT_EQ(Pick({5, 1, 0}, OnLayer(layer), names[1].second), "first, info 6567, info 6567");
  // Nothing readable: the list's fault is shown rather than "nothing found".
  list.hits = {TEntityAddress{3, 64}};
  EXPECT_EQ(Pick({5, 1, 0}, OnLayer(layer)), "none, info 6567, info 6567");
  // All layers are walked, not asked of the list; nor is a list in another state.
  TEntityFilter all;
  InitEntityFilter(all);
  SetFilterScope(all, kFilterScopeAllLayers);
  EXPECT_FALSE(CanPickThroughDisplayList(all));
  EXPECT_EQ(Pick({5, 1, 0}, all), "first");
  list.state = 1;
  EXPECT_EQ(Pick({5, 1, 0}, OnLayer(layer)), "first");
  // A list that names nothing there may not hold the point's surroundings: the drawing is asked.
  list.state = kDisplayListActive;
  list.hits.clear();
  EXPECT_EQ(Pick({5, 1, 0}, OnLayer(layer)), "first");
}

TEST_F(PickingTest, DistanceInThePlanAndInOtherViews) {
  testing::FakeVectoriser vectoriser;
  TDisplayContext plan;
  vectoriser.InitDisplayContext(plan, TDisplayContextKind::pick);
  TEntityRecord line = testing::TDrawingFixture::Line(0, 0);
  // Another view draws the line elsewhere: its distance comes from what is drawn.
  vectoriser.segments[1] = {{{0, 100, 0}, {10, 100, 0}}};
  EXPECT_FLOAT_EQ(EntityDistanceSq(plan, line, {0.5f, 0.5f, 0}), 0);
  TDisplayContext view = plan;
  view.projKind = 1;
  EXPECT_FLOAT_EQ(EntityDistanceSq(view, line, {0.5f, 0.5f, 0}), 99.5f * 99.5f);
  view = plan;
  view.secondProjection = true;
  EXPECT_FLOAT_EQ(EntityDistanceSq(view, line, {0.5f, 0.5f, 0}), 99.5f * 99.5f);

  TEntityRecord property;
  property.type = TEntityType::property;
  EXPECT_FLOAT_EQ(EntityDistanceSq(plan, property, {0, 0, 0}), 1e10f);
  TEntityRecord dimension;
  dimension.type = TEntityType::disTxt;
  dimension.dmpt1 = {0, 0, 0};
  dimension.dmpt2 = {10, 0, 0};
  dimension.dmpt3 = {0, 8, 0};
  EXPECT_FLOAT_EQ(EntityDistanceSq(plan, dimension, {5, 9, 0}), 1);  // the middle of the dimension line
  TEntityRecord curve;
  curve.type = TEntityType::bSpline;
  curve.num = 2;
  curve.control[0] = {0, 0, 0};
  curve.control[1] = {10, 0, 0};
  curve.control[2] = {5, 0, 0};
  EXPECT_FLOAT_EQ(EntityDistanceSq(plan, curve, {5, 0, 0}), 25);  // only its control points count
}

TEST_F(PickingTest, WallLinesCrossedByALine) {
  // Two wall lines of one group at y = 10 and y = 20, and a plain line at y = 19.
  const TEntityAddress layer = d.layers[0];
  names.push_back({"near", AddLine(layer, {0, 10, 0}, {20, 10, 0}, 100)});
  names.push_back({"far", AddLine(layer, {0, 20, 0}, {20, 20, 0}, 100)});
  names.push_back({"plain", AddLine(layer, {0, 19, 0}, {20, 19, 0})});
  SetGroupEnd(DrawingStore(), names[1].second, true);
  DrawingSettings().SetShort(kPickApertureAt, 2);
  TEntityRecord nearest, inside;
  bool foundInside = false;
  const TVec3 from{10, 0, 0};
  // Walking, only lines near the pick point are tried.
  ASSERT_TRUE(PickWallLineCrossing(nearest, inside, foundInside, OnLayer(layer), from, {10, 19, 0}));
  EXPECT_EQ(Name(nearest.addr), "far");
  ASSERT_TRUE(foundInside);
  EXPECT_EQ(Name(inside.addr), "far");
  // Through the display list the whole group of a hit is tried: the nearer line crosses first.
  testing::FakeDisplayList list;
  list.hits = {names[2].second, names[1].second};
  ASSERT_TRUE(PickWallLineCrossing(nearest, inside, foundInside, OnLayer(layer), from, {10, 19, 0}));
  EXPECT_EQ(Name(nearest.addr), "near");
  ASSERT_TRUE(foundInside);
  EXPECT_EQ(Name(inside.addr), "far");
  // A line along the walls crosses none of them.
  list.state = 0;
  EXPECT_FALSE(PickWallLineCrossing(nearest, inside, foundInside, OnLayer(layer), {0, 20, 0}, {10, 20, 0}));
  EXPECT_FALSE(foundInside);
}

TEST_F(PickingTest, ScreenAndWorld) {
  ZoomTable().SetOrigin(100, 200);
  ZoomTable().SetCurrentFactor(2);
  Dev().aspect = 1.5f;
  float x = 0, y = 0;
  ScreenToWorld(x, y, 10, 20);
  EXPECT_FLOAT_EQ(x, 105);
  EXPECT_FLOAT_EQ(y, 210);
  WorldToScreen(x, y, 105, 210);
  EXPECT_FLOAT_EQ(x, 10);
  EXPECT_FLOAT_EQ(y, 30);
  // An aspect never set is square pixels, as on the display.
  Dev().aspect = 0;
  WorldToScreen(x, y, 105, 210);
  EXPECT_FLOAT_EQ(y, 20);
  Dev().aspect = 1.5f;
  ScreenToWorldLength(x, 8);
  EXPECT_FLOAT_EQ(x, 4);
  // A zoom factor of 0 becomes 0.1 for positions and stays so; 1 for lengths.
  ZoomTable().SetCurrentFactor(0);
  ScreenToWorld(x, y, 1, 2);
  EXPECT_FLOAT_EQ(x, 110);
  EXPECT_FLOAT_EQ(y, 220);
  EXPECT_FLOAT_EQ(ZoomTable().CurrentFactor(), 0.1f);
  ZoomTable().SetCurrentFactor(-3);
  ScreenToWorld(x, y, 1, 2);
  EXPECT_FLOAT_EQ(ZoomTable().CurrentFactor(), 0.1f);
  ZoomTable().SetCurrentFactor(0);
  ScreenToWorldLength(x, 8);
  EXPECT_FLOAT_EQ(x, 8);
  EXPECT_FLOAT_EQ(ZoomTable().CurrentFactor(), 1);
  EXPECT_FLOAT_EQ(AngleOfVector(-1, 0), Pi);
}

}  // namespace
}  // namespace kv
