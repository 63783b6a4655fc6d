#include "walls/measure/opening_measure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/entity_access.h"
#include "database/records/entity_init.h"
#include "database/testing/fake_ports.h"
#include "database/testing/symbol_fixture.h"
#include "foundation/core/system_variables.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace opening_measure_test {

using testing::TSymbolFixture;
using testing::TWallFixture;

constexpr std::int32_t kDoorKey = 11;

std::string MessageText(int n) {
  static const auto texts = testing::ShippedMessageTexts();
  const auto it = texts.find(n);
  return it != texts.end() ? it->second : std::string();
}

// A drawing whose catalogue names a door's profile hole "HOLE" (defined by the test).
class OpeningMeasure : public ::testing::Test {
 protected:
  OpeningMeasure() {
    Hooks().messageText = MessageText;
    catalogue.namedInts[MessageText(2738)] = kDoorKey;
    catalogue.symbols[kDoorKey].profileHole = "HOLE";
    wall = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
  }

  // The hole symbol: an arched outline in a 100 x 100 frame.
  static void DefineArchedHole() {
    const TEntityAddress def = TSymbolFixture::Define("HOLE");
    TEntityRecord polygon;
    InitEntityRecord(polygon, TEntityType::polygon);
    const TVec3 points[] = {{0, 0, 0}, {100, 0, 0}, {100, 80, 0}, {50, 100, 0}, {0, 80, 0}};
    polygon.npnts = 5;
    for (int i = 0; i < 5; ++i) polygon.poly[i] = points[i];
    TSymbolFixture::AddMember(def, polygon);
    TSymbolDefRecord record = TSymbolFixture::Def(def);
    record.min = {0, 0, 0};
    record.max = {100, 100, 0};
    WriteSymbolDef(record);
  }

  TEntityRecord Door() {
    TEntityRecord door = TWallFixture::Opening(wall, 1, 100, 90);
    door.Bound.base = 0;
    door.Bound.hite = 210;
    return d.AddItem(wall, door);
  }

  TWallFixture d;
  testing::FakeCatalogue catalogue;
  TEntityRecord wall;
};

// With a profile the door is its arched outline scaled into 90 x 210: 9000 x 0.9 x 2.1; without
// one it is the rectangle, and the outline says it was not used.
TEST_F(OpeningMeasure, ADoorIsMeasuredByItsProfileWhenItHasOne) {
  const TEntityRecord door = Door();
  TOpeningMeasure m;
  ASSERT_TRUE(MeasureOpening(door, false, m));
  EXPECT_EQ(m.Kind, kMeasureRectangle);
  EXPECT_FLOAT_EQ(m.Area, 90 * 210);
  EXPECT_EQ(m.Outline.user0, -1);
  EXPECT_EQ(m.Outline.type, TEntityType::polygon);
  EXPECT_EQ(m.Outline.npnts, 0);

  DefineArchedHole();
  ASSERT_TRUE(MeasureOpening(door, false, m));
  EXPECT_EQ(m.Kind, kMeasureOutline);
  EXPECT_NEAR(m.Area, 9000 * 0.9 * 2.1, 0.5);
  EXPECT_FLOAT_EQ(m.Width, 90);
  EXPECT_FLOAT_EQ(m.Height, 210);
  EXPECT_EQ(m.Outline.user0, 0);
  EXPECT_EQ(m.Outline.npnts, 5);
}

// Recesses are rectangles even where a profile is named; a record that is no opening measures
// nothing and leaves the measure reset.
TEST_F(OpeningMeasure, RecessesAreRectanglesAndOtherRecordsNothing) {
  DefineArchedHole();
  for (std::int16_t kind : {4, 5, 6}) {
    TEntityRecord recess = TWallFixture::Opening(wall, kind, 300, 40);
    recess.Bound.base = 50;
    recess.Bound.hite = 80;
    TOpeningMeasure m;
    ASSERT_TRUE(MeasureOpening(d.AddItem(wall, recess), false, m)) << kind;
    EXPECT_EQ(m.Kind, kMeasureRectangle) << kind;
    EXPECT_FLOAT_EQ(m.Area, 40 * 30) << kind;
  }
  TOpeningMeasure m;
  m.Area = 5;
  m.Kind = kMeasureOutline;
  EXPECT_FALSE(MeasureOpening(wall, false, m));
  EXPECT_EQ(m.Kind, kMeasureNone);
  EXPECT_EQ(m.Area, 0);
  EXPECT_EQ(m.Outline.user0, -1);
}

// On an arc wall of radius 1000 an opening 500 long along the arc has the chord 2000 sin(0.25).
TEST_F(OpeningMeasure, TheChordFlagTakesACurvedOpeningsChord) {
  TEntityRecord arc = d.AddWall(TWallFixture::Arc(1000, 0, 1.5f, 20));
  TEntityRecord opening = TWallFixture::Opening(arc, 4, 100, 500);
  opening = d.AddItem(arc, opening);
  TOpeningMeasure m;
  ASSERT_TRUE(MeasureOpening(opening, false, m));
  EXPECT_NEAR(m.Width, 500, 1e-3);
  ASSERT_TRUE(MeasureOpening(opening, true, m));
  EXPECT_NEAR(m.Width, 2000 * std::sin(0.25), 1e-2);
  EXPECT_NEAR(m.Area, m.Width * 250, 1);
}

// A wall is named by its layer and number; an opening (which has no layer) by its wall's layer
// and its own number.
TEST_F(OpeningMeasure, ElementsAreNamedByLayerAndNumber) {
  const TEntityRecord door = Door();
  const std::string wallText = ElementRefText(testing::Fresh(wall));
  const TEntityRecord stored = testing::Fresh(wall);
  EXPECT_NE(stored.index, 0) << "a wall without a number gets one";
  EXPECT_EQ(wallText, "L0:" + std::to_string(stored.index));
  EXPECT_EQ(ElementRefText(door), "L0:" + std::to_string(door.index));
  EXPECT_NE(door.index, stored.index);
}

}  // namespace opening_measure_test
}  // namespace kv
