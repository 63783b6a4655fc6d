#include "building/info/entity_heights.h"

#include <gtest/gtest.h>

#include "building/building_services.h"
#include "database/ports/building.h"
#include "database/testing/drawing_fixture.h"
#include "display/display_services.h"
#include "foundation/core/context.h"

namespace kv {
namespace {

TEntityRecord Of(TEntityType type) {
  TEntityRecord r;
  r.type = type;
  return r;
}

// Each type answers its heights from its own fields and shows the values of its row.
TEST(EntityHeights, HeightsAndShownValuesByType) {
  testing::TDrawingFixture d;
  struct Case {
    TEntityType type;
    int count;
    bool width, factor, overshoot;
  };
  const Case cases[] = {
      {TEntityType::line, 2, true, true, true},        {TEntityType::circle, 2, true, true, false},
      {TEntityType::arc, 2, true, true, false},        {TEntityType::bezier, 2, false, false, false},
      {TEntityType::pt, 1, false, false, false},       {TEntityType::ellipse, 2, false, false, false},
      {TEntityType::chars, 1, false, false, false},    {TEntityType::line3, 2, true, true, false},
      {TEntityType::disTxt, 1, true, true, true},      {TEntityType::symbol, 3, false, false, false},
      {TEntityType::polyline, 2, true, true, true},    {TEntityType::auxline, 3, true, true, true},
      {TEntityType::wall, 2, true, true, true},        {TEntityType::wallOpen, 2, true, true, true},
      {TEntityType::walljunc, 2, true, true, true},    {TEntityType::skewbox, 3, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const TEntityZValues v = GetEntityZValues(Of(c.type));
    EXPECT_EQ(v.count, c.count);
    EXPECT_EQ(v.showsWidth, c.width);
    EXPECT_EQ(v.showsFactor, c.factor);
    EXPECT_EQ(v.showsOvershoot, c.overshoot);
  }
}

TEST(EntityHeights, FieldsWrittenByType) {
  testing::TDrawingFixture d;
  // A point has one z: either height moves it, and both read it back.
  TEntityRecord point = Of(TEntityType::pt);
  point.mrkpnt = {1, 2, 3};
  EXPECT_EQ(GetEntityBaseZ(point), 3.0f);
  EXPECT_EQ(GetEntityTopZ(point), 3.0f);
  SetEntityTopZ(point, 7);
  EXPECT_EQ(point.mrkpnt.z, 7.0f);
  SetEntityBaseZ(point, -2);
  EXPECT_EQ(GetEntityTopZ(point), -2.0f);

  // A text keeps both fields although it shows one value.
  TEntityRecord text = Of(TEntityType::chars);
  SetEntityBaseZ(text, 5);
  SetEntityTopZ(text, 9);
  EXPECT_EQ(text.base, 5.0f);
  EXPECT_EQ(text.hite, 9.0f);
  EXPECT_EQ(GetEntityZValues(text).count, 1);

  // An auxiliary line keeps its heights in its ends, like a line.
  TEntityRecord aux = Of(TEntityType::auxline);
  SetEntityBaseZ(aux, 1);
  SetEntityTopZ(aux, 4);
  EXPECT_EQ(aux.pt1.z, 1.0f);
  EXPECT_EQ(aux.pt2.z, 4.0f);

  // An opening answers the heights of its wall's axis.
  TEntityRecord opening = Of(TEntityType::wallOpen);
  opening.Bound.base = 100;
  opening.Bound.hite = 350;
  const TEntityZValues v = GetEntityZValues(opening);
  EXPECT_EQ(v.base, 100.0f);
  EXPECT_EQ(v.top, 350.0f);

  // A skew box answers its extents (as the display draws it) and takes no value.
  InstallDisplayServices();
  TEntityRecord box = Of(TEntityType::skewbox);
  box.spnt1 = {0, 0, 10};
  box.spnt2 = {5, 0, 0};
  box.spnt3 = {0, 5, 0};
  box.spnt4 = {0, 0, 40};
  const float base = GetEntityBaseZ(box), top = GetEntityTopZ(box);
  EXPECT_LT(base, top);
  const TEntityRecord before = box;
  SetEntityBaseZ(box, -100);
  SetEntityTopZ(box, 900);
  EXPECT_EQ(GetEntityBaseZ(box), base);
  EXPECT_EQ(GetEntityTopZ(box), top);
  EXPECT_EQ(box.spnt1.z, before.spnt1.z);
  ResetContext();
}

// The transforms reach the table through their port once the door is open.
TEST(EntityHeights, TheDoorInstallsTheTable) {
  EXPECT_TRUE(PortOnDefault<TEntityHeightsPort>());
  InstallBuildingServices();
  EXPECT_FALSE(PortOnDefault<TEntityHeightsPort>());
  TEntityRecord point = Of(TEntityType::pt);
  EntityHeightsPort().SetEntityTopZ(point, 12);
  EXPECT_EQ(point.mrkpnt.z, 12.0f);
  ResetContext();
  EXPECT_TRUE(PortOnDefault<TEntityHeightsPort>());
}

}  // namespace
}  // namespace kv
