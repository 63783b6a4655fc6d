// Areas, perimeters and volumes through the engine, as the user enters contours and picks figures.
#include "commands2d/measure/area_volume.h"

#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "commands2d/parameters/unit_modes.h"
#include "commands2d/testing/measure_fixture.h"
#include "database/drawing/length_text_builders.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/layer_records.h"
#include "database/records/entity_init.h"
#include "database/undo/undo_journal.h"
#include "database/testing/path_builder.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace area_volume_test {

using testing::DumpDrawing;
using testing::FKey;

constexpr double kPi = std::numbers::pi;
// Ten centimetres in drawing units: the unit squares are a decimetre wide.
constexpr float kUnit = 125.984f;

class AreaVolumeTest : public testing::TMeasureFixture {
 protected:
  // A contour entered as points, finished by Shift+F10.
  void Contour(const std::vector<TVec3>& points) {
    for (const TVec3& p : points) h().Point(p.x, p.y);
    h().Key(kBackKey);
  }
  static std::vector<TVec3> SquareAt(float x, float y, float side) {
    return {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
  }
  std::string AreaText(double area) {
    TShortString text;
    FormatCurrentArea(text, static_cast<float>(area));
    return text.Str();
  }
  std::string VolumeText(double volume) {
    TShortString text;
    FormatCurrentVolume(text, static_cast<float>(volume));
    return text.Str();
  }
  std::string PerimeterText(double length) {
    TShortString text;
    AppendLength(text, kShortStringMax, static_cast<float>(length));
    return text.Str();
  }
  // The last result line holds the area and the perimeter.
  void ExpectResults(double area, double perimeter) {
    const std::string line = LastLineOf(480);
    EXPECT_NE(line.find(AreaText(area)), std::string::npos) << line << " / " << AreaText(area);
    EXPECT_TRUE(EndsWith(line, PerimeterText(perimeter))) << line << " / " << PerimeterText(perimeter);
  }
};

TEST_F(AreaVolumeTest, AUnitSquareEitherWayAndAContourOfTwoPoints) {
  for (const bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise);
    Fresh();
    std::vector<TVec3> square = SquareAt(0, 0, kUnit);
    if (clockwise) square = {square[0], square[3], square[2], square[1]};
    const std::int32_t used = DrawingStore().UsedTotal;
    Contour(square);
    h().Run(kAreaVolumeMode);
    ExpectResults(double{kUnit} * kUnit, 4 * kUnit);
    // The entered chain is gone again.
    EXPECT_EQ(DrawingStore().UsedTotal, used);
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kAreaVolumeMode, 16, 3}));
  }
  const std::string shown = LastLineOf(480);
  Contour({{0, 0, 0}, {500, 0, 0}});
  h().Run();
  EXPECT_EQ(LastLineOf(480), shown);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kAreaVolumeMode, 16, 3}));
  // Shift+F10 with no points leaves.
  Back();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(AreaVolumeTest, SignedContoursAddAndSubtractAreas) {
  Contour(SquareAt(0, 0, 2 * kUnit));
  h().Key(FKey(15));
  Contour(SquareAt(1000, 0, 3 * kUnit));
  h().Run(kAreaVolumeMode);
  EXPECT_NE(LastLineOf(480).find(AreaText(13.0 * kUnit * kUnit)), std::string::npos) << LastLineOf(480);
  h().Key(FKey(16));
  Contour(SquareAt(2000, 0, 2 * kUnit));
  h().Run();
  EXPECT_NE(LastLineOf(480).find(AreaText(9.0 * kUnit * kUnit)), std::string::npos) << LastLineOf(480);
}

TEST_F(AreaVolumeTest, APickedPolylineAddsTheOutlineAndItsHolesToThePerimeter) {
  Polyline(Square(0, 0, 1000), true, {Square(200, 200, 100)});
  Contour(SquareAt(2000, 0, 100));
  h().Key(FKey(13));
  h().Key(FKey(9));
  h().Point(500, 0);
  h().Run(kAreaVolumeMode);
  EXPECT_TRUE(EndsWith(LastLineOf(480), PerimeterText(400 + 4000 + 400))) << LastLineOf(480);
}

TEST_F(AreaVolumeTest, APickedCircleGivesAreaPerimeterAndVolume) {
  TEntityRecord circle;
  InitEntityRecord(circle, TEntityType::circle);
  circle.Center = MakeVec(0, 0, 0);
  circle.Radius = 2 * kUnit;
  circle.base = 0;
  circle.hite = 3 * kUnit;
  Add(circle);
  h().Keys({FKey(9)});
  h().Point(2 * kUnit, 0);
  h().Run(kAreaVolumeMode);
  const double r = 2 * kUnit;
  ExpectResults(kPi * r * r, 2 * kPi * r);
  h().Key(FKey(4));
  h().Run();
  EXPECT_TRUE(EndsWith(LastLineOf(1514), VolumeText(kPi * r * r * 3 * kUnit))) << LastLineOf(1514);
}

TEST_F(AreaVolumeTest, TheOutputUnitAndTheAcresSwitch) {
  Contour(SquareAt(0, 0, 384));
  h().Key(FKey(8));
  h().Key(FKey(UnitKeyOfSystem(kUnitsDecimalFeet)));
  h().Run(kAreaVolumeMode);
  DrawingSettings().SetLengthUnitSystem(kUnitsDecimalFeet);
  const std::string feet = AreaText(384.0 * 384);
  DrawingSettings().SetLengthUnitSystem(kUnitsMillimetres);
  EXPECT_NE(LastLineOf(480).find(feet), std::string::npos) << LastLineOf(480);
  // The drawing's own system is metric: the area switch does nothing.
  h().Key(FKey(11));
  h().Run();
  EXPECT_FALSE(DrawingSettings().Flag(settings_at::kAreaInAcres));
  DrawingSettings().SetLengthUnitSystem(kUnitsDecimalFeet);
  h().Key(FKey(11));
  h().Run();
  EXPECT_TRUE(DrawingSettings().Flag(settings_at::kAreaInAcres));
  EXPECT_EQ(Shown(1439), 1);
}

TEST_F(AreaVolumeTest, CentroidVerticesAndTextsAreOneUndoStepEach) {
  // An L of three unit squares: its centroid lies at (5/6, 5/6) units.
  const float u = 100;
  const std::vector<TVec3> l = {{0, 0, 0}, {2 * u, 0, 0}, {2 * u, u, 0}, {u, u, 0}, {u, 2 * u, 0}, {0, 2 * u, 0}};
  h().Key(FKey(12));
  h().Run(kAreaVolumeMode);
  std::string before = DumpDrawing();
  Contour(l);
  h().Run();
  EXPECT_EQ(OfType(TEntityType::pt).size(), 6U);
  ExpectOneUndoStep(before, Msg(3872));
  // The centroid marked, then placed as a point.
  h().Keys({FKey(7), FKey(1)});
  h().Run();
  before = DumpDrawing();
  h().Key(FKey(2));
  h().Run();
  const std::vector<TEntityRecord> points = OfType(TEntityType::pt);
  ASSERT_EQ(points.size(), 7U);
  EXPECT_NEAR(points.back().mrkpnt.x, 5 * u / 6, 1e-2);
  EXPECT_NEAR(points.back().mrkpnt.y, 5 * u / 6, 1e-2);
  ExpectOneUndoStep(before, Msg(3874));
  // The area as a text.
  h().Keys({kBackKey, FKey(6), FKey(1)});
  h().Point(1000, 1000);
  before = DumpDrawing();
  h().Run();
  ASSERT_EQ(Texts().size(), 1U);
  EXPECT_NE(Texts()[0].find(AreaText(3.0 * u * u)), std::string::npos) << Texts()[0];
  ExpectOneUndoStep(before, kPlaceTextLabel);
}

// The vertices of a traced outline marked on a layer that held a line before: the step closes
// the layer's group before and after its points, and its Undo gives the layer's records back
// byte for byte, the line's group end included.
TEST_F(AreaVolumeTest, UndoOfTheMarkedVerticesGivesTheLayerBackByteForByte) {
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line);
  line.pt1 = {500, 0, 0};
  line.pt2 = {500, 100, 0};
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), layer));
  EnsureEntityNumber(line);
  ASSERT_TRUE(UpdateEntity(line));
  const std::string before = testing::LayerRecordBytes(layer);
  h().Key(FKey(12));
  h().Run(kAreaVolumeMode);
  Contour(SquareAt(0, 0, 100));
  h().Run();
  ASSERT_EQ(OfType(TEntityType::pt).size(), 4U);
  Undo();
  EXPECT_TRUE(OfType(TEntityType::pt).empty());
  EXPECT_EQ(testing::LayerRecordBytes(layer), before);
}

TEST_F(AreaVolumeTest, ACancelMidContourLeavesTheStoreAsItWas) {
  const std::int32_t used = DrawingStore().UsedTotal;
  h().Point(0, 0);
  h().Point(100, 0);
  h().Point(100, 100);
  h().Run(kAreaVolumeMode);
  EXPECT_GT(DrawingStore().UsedTotal, used);
  h().Key(3);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(DrawingStore().UsedTotal, used);
}

}  // namespace area_volume_test
}  // namespace
}  // namespace kv
