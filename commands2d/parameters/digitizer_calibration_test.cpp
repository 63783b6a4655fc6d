// The digitizer's calibrations, run in the engine harness with a fake tablet whose puck reaches the
// harness's gate: what a calibration stores, what it refuses, and that the stored mapping carries
// the touched references onto their typed points.
#include "commands2d/parameters/digitizer_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/parameters_fixture.h"
#include "database/drawing/zoom_table.h"
#include "engine/input/digitizer.h"
#include "engine/ports/seams.h"
#include "engine/testing/fake_digitizer.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {

constexpr double kUnitsPerMm = 1259.8425 / 1000;

// Where the digitizer's input puts a tablet point by the calibration record.
void MapByCalibration(double x, double y, double& X, double& Y) {
  const TSystemVariables& s = Sys();
  const double dx = x - s.tabletReference[0], dy = y - s.tabletReference[1];
  X = s.tabletDrawingPoint[0] + s.tabletMatrix[0] * dx + s.tabletMatrix[1] * dy;
  Y = s.tabletDrawingPoint[1] + s.tabletMatrix[2] * dx + s.tabletMatrix[3] * dy;
}

class CalibrationTest : public testing::TParametersFixture {
 protected:
  class RunningState final : public testing::TPortFake<TDigitizerStatePort> {
   public:
    explicit RunningState(TKavrelPD& pd) : pd_(pd) {}
    bool DigitizerActive() override { return pd_.Active(); }

   private:
    TKavrelPD& pd_;
  };

  CalibrationTest() { Start(); }

  void Start() {
    RegisterDigitizerCalibrationModes();
    sink_.emplace(h().Gate());
    pd_.emplace(*sink_, testing::OpenFakeTablet(tablet));
    ASSERT_TRUE(pd_->Start());
    state_.emplace(*pd_);
  }
  void FreshDrawing() {
    state_.reset();
    pd_.reset();
    sink_.reset();
    Fresh();
    Start();
  }

  // A click of the puck's first button at the tablet point, as one turn of the message loop.
  void Touch(std::int32_t x, std::int32_t y) {
    h().Raw()
        .Call([this, x, y] {
          tablet.Click(x, y);
          testing::DrainTablet(*pd_);
        })
        .Then();
    h().Run();
  }
  void TouchAndType(std::int32_t x, std::int32_t y, const char* X, const char* Y) {
    Touch(x, y);
    h().Text(X);
    h().Text(Y);
    h().Run();
  }

  void SetPreviousCalibration() {
    TSystemVariables& s = Sys();
    const float m[4] = {3, 0, 0, 3};
    std::copy(m, m + 4, s.tabletMatrix);
    s.tabletDrawingPoint[0] = 7;
    s.tabletDrawingPoint[1] = 8;
    s.tabletReference[0] = 11;
    s.tabletReference[1] = 12;
    s.tabletReference2[0] = 21;
    s.tabletReference2[1] = 22;
    s.tabletCalibrated = 1;
  }
  void ExpectPreviousCalibration() {
    const TSystemVariables& s = Sys();
    EXPECT_EQ(s.tabletMatrix[0], 3);
    EXPECT_EQ(s.tabletMatrix[1], 0);
    EXPECT_EQ(s.tabletDrawingPoint[0], 7);
    EXPECT_EQ(s.tabletDrawingPoint[1], 8);
    EXPECT_EQ(s.tabletReference[0], 11);
    EXPECT_EQ(s.tabletReference[1], 12);
    EXPECT_EQ(s.tabletReference2[0], 21);
    EXPECT_EQ(s.tabletReference2[1], 22);
    EXPECT_EQ(s.calibrationRunning, 0);
  }

  testing::TFakeTablet tablet;
  std::optional<TGateDigitizerSink> sink_;
  std::optional<TKavrelPD> pd_;
  std::optional<RunningState> state_;
};

TEST_F(CalibrationTest, TwoTouchesStoreTheSimilarityAnchoredAtTheFirstPair) {
  h().Run(kTwoPointCalibrationMode);
  EXPECT_EQ(Sys().calibrationRunning, 1);
  TouchAndType(100, 100, "1000", "2000");
  EXPECT_EQ(Sys().calibrationRunning, 2);
  TouchAndType(100, 300, "1000", "2400");
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  const TSystemVariables& s = Sys();
  EXPECT_EQ(s.tabletCalibrated, 1);
  EXPECT_EQ(s.calibrationRunning, 0);
  // The tablet's y turns onto the drawing's y at twice its length.
  double X = 0, Y = 0;
  MapByCalibration(100, 200, X, Y);
  EXPECT_NEAR(X, 1000 * kUnitsPerMm, 0.01);
  EXPECT_NEAR(Y, 2200 * kUnitsPerMm, 0.01);
  MapByCalibration(150, 100, X, Y);
  EXPECT_NEAR(X, 1100 * kUnitsPerMm, 0.01);
  EXPECT_NEAR(Y, 2000 * kUnitsPerMm, 0.01);
}

TEST_F(CalibrationTest, IdenticalTouchesAreRefusedAndTheCalibrationStays) {
  SetPreviousCalibration();
  h().Run(kTwoPointCalibrationMode);
  TouchAndType(100, 100, "1000", "2000");
  TouchAndType(100, 100, "3000", "2000");
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  EXPECT_EQ(LastInfo(), Shown(591));
  ExpectPreviousCalibration();
}

TEST_F(CalibrationTest, BackAtTheSecondTouchRestartsAndAtTheFirstLeavesAllAsItWas) {
  SetPreviousCalibration();
  h().Run(kTwoPointCalibrationMode);
  TouchAndType(100, 100, "1000", "2000");
  Back();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kTwoPointCalibrationMode, 3}));
  EXPECT_EQ(Sys().calibrationRunning, 1);
  Back();
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  ExpectPreviousCalibration();
}

// After a two-point calibration, in tablet mode, two touches of the puck at the root draw a line
// whose ends lie on the points the calibration maps them to, within a millimetre.
TEST_F(CalibrationTest, InTabletModeTouchesDrawAtTheirCalibratedPoints) {
  h().Run(kTwoPointCalibrationMode);
  TouchAndType(100, 100, "1000", "2000");
  TouchAndType(500, 100, "5000", "2000");
  ASSERT_EQ(Sys().tabletCalibrated, 1);
  // A view that shows the references apart, as the puck's cursor is placed by them.
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(0.1f);
  Sys().tabletMode = 1;
  // The root menu's base input draws a line between two points.
  h().UseRealRootMenu();
  Touch(300, 100);
  Touch(300, 400);
  std::vector<TEntityRecord> lines;
  for (const TEntityRecord& r : Entities())
    if (r.type == TEntityType::line) lines.push_back(r);
  ASSERT_EQ(lines.size(), 1u);
  const double mm = kUnitsPerMm;
  EXPECT_NEAR(lines[0].pt1.x, 3000 * mm, mm);
  EXPECT_NEAR(lines[0].pt1.y, 2000 * mm, mm);
  EXPECT_NEAR(lines[0].pt2.x, 3000 * mm, mm);
  EXPECT_NEAR(lines[0].pt2.y, 5000 * mm, mm);
  Sys().tabletMode = 0;
}

TEST(FitSimilarity, StatusAndParametersOfSmallCases) {
  const float scaled[3][2] = {{10, 20}, {30, 20}, {10, 60}};
  const float tablet[3][2] = {{0, 0}, {10, 0}, {0, 20}};
  TSimilarity p;
  float image[3][2], residual[3];
  ASSERT_EQ(FitSimilarity(scaled, tablet, 3, p, image, residual), kFitDone);
  EXPECT_NEAR(p.a, 2, 1e-5);
  EXPECT_NEAR(p.b, 0, 1e-5);
  EXPECT_NEAR(p.tx, 10, 1e-4);
  EXPECT_NEAR(p.ty, 20, 1e-4);
  for (float r : residual) EXPECT_NEAR(r, 0, 1e-4);
  EXPECT_EQ(FitSimilarity(scaled, tablet, 1, p, nullptr, nullptr), kFitBadCount);
  EXPECT_EQ(FitSimilarity(scaled, tablet, 16, p, nullptr, nullptr), kFitBadCount);
  const float origin[3][2] = {};
  EXPECT_EQ(FitSimilarity(scaled, origin, 3, p, nullptr, nullptr), kFitDegenerate);
}

TEST_F(CalibrationTest, LeastSquaresTellsWhyItCannotFit) {
  h().Run(kLeastSquaresCalibrationMode);
  TouchAndType(100, 100, "1000", "2000");
  Press({S(9)});
  EXPECT_EQ(LastInfo(), Shown(2772));
  TouchAndType(0, 0, "1000", "3000");
  FreshDrawing();
  h().Run(kLeastSquaresCalibrationMode);
  TouchAndType(0, 0, "1000", "2000");
  TouchAndType(0, 0, "2000", "2000");
  Press({S(9)});
  EXPECT_EQ(LastInfo(), Shown(2773));
  EXPECT_EQ(Sys().tabletCalibrated, 0);
}

// Exact pairs of a turn of 30 degrees, a scale of 2 and a shift: after the fit the digitizer's
// input carries each touch onto its typed point; a 16th point is refused; a wrong point switched
// off leaves the fit exact.
TEST_F(CalibrationTest, AFitOfExactPairsMapsEveryTouchOntoItsTypedPoint) {
  const double turn = M_PI / 6, k = 2, shiftX = 500, shiftY = 300;
  const int touches[4][2] = {{100, 50}, {400, 120}, {250, 380}, {40, 300}};
  double typed[4][2];
  h().Run(kLeastSquaresCalibrationMode);
  for (int i = 0; i < 4; ++i) {
    const double x = touches[i][0], y = touches[i][1];
    typed[i][0] = k * (std::cos(turn) * x - std::sin(turn) * y) + shiftX;
    typed[i][1] = k * (std::sin(turn) * x + std::cos(turn) * y) + shiftY;
    // Typed to four places, within the length input's ten characters.
    char X[16], Y[16];
    std::snprintf(X, sizeof X, "%.4f", typed[i][0]);
    std::snprintf(Y, sizeof Y, "%.4f", typed[i][1]);
    typed[i][0] = std::atof(X);
    typed[i][1] = std::atof(Y);
    TouchAndType(touches[i][0], touches[i][1], X, Y);
  }
  // A fifth point typed far off its place, then switched off again.
  TouchAndType(200, 200, "9000", "9000");
  Press({F(5), S(9)});
  EXPECT_EQ(LastInfo(), Shown(2771));
  EXPECT_FALSE(KeyOn(5));
  EXPECT_TRUE(KeyOn(1));
  EXPECT_TRUE(GetKey(1)->hintSet);
  EXPECT_NEAR(std::atof(std::string(GetKey(1)->hint.View()).c_str()), 0, 1e-6);  // metres
  EXPECT_FALSE(GetKey(5)->hintSet);
  EXPECT_EQ(Sys().tabletCalibrated, 1);
  for (int i = 0; i < 4; ++i) {
    double X = 0, Y = 0;
    MapByCalibration(touches[i][0], touches[i][1], X, Y);
    EXPECT_NEAR(X, typed[i][0] * kUnitsPerMm, 0.001) << i;
    EXPECT_NEAR(Y, typed[i][1] * kUnitsPerMm, 0.001) << i;
  }
  for (int i = 5; i < kCalibrationPointsMax; ++i) TouchAndType(10 * i, 5 * i, "1", "1");
  Touch(600, 600);
  EXPECT_EQ(LastInfo(), Shown(2774));
  // Leaving puts back the references of the fit, which belong to its matrix.
  const std::int32_t second[2] = {Sys().tabletReference2[0], Sys().tabletReference2[1]};
  Back();
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  EXPECT_EQ(Sys().tabletReference[0], 0);
  EXPECT_EQ(Sys().tabletReference[1], 0);
  EXPECT_EQ(Sys().tabletReference2[0], second[0]);
  EXPECT_EQ(Sys().calibrationRunning, 0);
}

}  // namespace
}  // namespace kv
