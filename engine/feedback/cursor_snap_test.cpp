// The cursor snap: grid, slope lock and ortho from the current layer or the fixed ortho, with
// stored direction counts and grid angles that would index outside the direction table.
#include "engine/feedback/cursor_snap.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"
#include "engine/ports/display.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

// Checks the snap by writing a layer's grid and the system record's switches, running
// PrepareCursorSnap to derive the frame, steps and direction table, then feeding a raw point to
// SnapCursorPoint and reading the result back from the record. That order matters: layer,
// fixed-ortho and ortho settings reach the snap only through the set-up, while slope, side-area
// and tablet switches are read at the snap itself. The display is replaced by this fake port,
// which returns a fixed view and records the grid origins it receives.
class TCursorViewFake final : public TCursorViewPort {
 public:
  // Visible from -1000 to 100000 on both axes, with the side panel's edge at x 75000. A pixel is 2
  // drawing units, so a 15-pixel arm measures 30.
  TCursorView view{-1000, -1000, 100000, 100000, 75000, 2};
  std::vector<TVec3> gridOrigins;
  TCursorView CursorView() override { return view; }
  void SetProjectedGridOrigin(const TVec3& origin) override { gridOrigins.push_back(origin); }
};

constexpr float kDegree = 0.017453292f;
// With 32 units to the inch, a millimetre is about 1.26 units.
constexpr float kMillimetre = 32 / 25.4f;

class CursorSnap : public ::testing::Test {
 protected:
  // The set-up and the snap both ask the port for the view, so the fake must be in place before
  // either runs.
  void SetUp() override { InstallCursorViewPort(&view); }

  // The change stays in the layer until the next PrepareCursorSnap reads it. A step of 0 also
  // clears the layer's snap flag.
  void SetLayerGrid(float angle, int count, float step, TVec3 origin = {}) {
    TLayerRecord layer = drawing.Layer(drawing.layers[0]);
    layer.gridRotation = angle;
    layer.angleSteps = static_cast<std::int16_t>(count);
    layer.snapgrid = step != 0;
    layer.snapdivs = {step, step, 0};
    layer.gridorg = origin;
    ASSERT_TRUE(WriteLayer(layer));
  }

  static void Snap(float x, float y) {
    Sys().rawPoint[0] = x;
    Sys().rawPoint[1] = y;
    SnapCursorPoint();
  }

  testing::TDrawingFixture drawing{1};
  TCursorViewFake view;
};

// The defaults describe a plain layer with ortho on, which takes the simple ortho path. Designated
// initializers must follow the declaration order, so a new field also fixes where cases may name
// it.
struct TSnapCase {
  const char* name;
  float angle = 0;      // the layer's grid angle
  int count = 4;        // the layer's direction count
  float step = 0;       // the layer's snap step; 0 no snap
  TVec3 origin{};       // the layer's grid origin
  bool ortho = true;
  // Replaces the layer's angle and count; the snap step and origin still come from the layer.
  bool fixed = false;
  float fixedAngle = 0;
  int fixedCount = 0;
  bool slope = false;
  // The ratio of dx to dy along the locked line: with k = 2, raw (10, 8) keeps x and gets y = 10 /
  // 2 = 5.
  float k = 0;
  bool gridOff = false;
  bool sideArea = false;
  bool rawEcho = false;
  TVec3 raw{};
  TVec3 expected{};
  bool snapOff = false;  // the run's grid-snap switch
};

// Expected points assume a base point at the origin. Eight directions with step 32: raw (100, 90)
// first snaps to the node (96, 96), the nearest direction is 45 degrees, the projected length
// 135.8 rounds to 128, and each coordinate becomes 90.51. Slope lock with k = 2 at (10, 3): moving
// y would need the larger test value, 5 against 3, so x moves to 3 * 2 = 6.
TEST_F(CursorSnap, SnapsByGridSlopeAndOrthoFromTheBasePoint) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The angle of 100 radians exercises the negative modulo: (0.29 - 100) / (pi / 2) rounds to -63,
  // whose remainder by 4 is -3, raised to index 1. For counts above 72, the raw point lies at 7
  // degrees and must land on the 5 degree direction.
  const TSnapCase cases[] = {
      {.name = "simple ortho keeps the longer axis", .raw = {10, 3}, .expected = {10, 0}},
      {.name = "simple ortho, the other axis", .raw = {3, 10}, .expected = {0, 10}},
      {.name = "simple ortho, a diagonal goes to x", .raw = {5, 5}, .expected = {5, 0}},
      {.name = "a 30 degree layer without directions has four",
       .angle = 0.5236f,
       .count = 0,
       .raw = {7.0710678f, 7.0710678f},
       .expected = {8.365163f, 4.829629f}},
      {.name = "directions round the length to the grid step",
       .count = 8,
       .step = 32,
       .raw = {100, 90},
       .expected = {90.509668f, 90.509668f}},
      {.name = "simple ortho keeps the free axis on the grid", .step = 32, .raw = {100, 20}, .expected = {96, 0}},
      {.name = "out of view the raw point stays",
       .count = 8,
       .step = 32,
       .raw = {150000, 37},
       .expected = {150000, 37}},
      {.name = "beyond the side panel's edge the raw point stays",
       .step = 32,
       .sideArea = true,
       .raw = {80000.4f, 3},
       .expected = {80000.4f, 3}},
      {.name = "without the grid the raw point stays", .step = 32, .gridOff = true, .raw = {10, 3}, .expected = {10, 3}},
      {.name = "the grid-snap switch off keeps the raw point",
       .step = 32,
       .ortho = false,
       .raw = {10, 3},
       .expected = {10, 3},
       .snapOff = true},
      {.name = "fixed ortho overrides the layer",
       .fixed = true,
       .fixedAngle = 45 * kDegree,
       .fixedCount = 4,
       .raw = {10, 3},
       .expected = {6.5f, 6.5f}},
      {.name = "a turned grid snaps in its own frame",
       .angle = 30 * kDegree,
       .step = 10,
       .origin = {5, 3, 0},
       .ortho = false,
       .raw = {17, 22},
       .expected = {17.320508f, 21.660254f}},
      {.name = "slope lock moves y", .ortho = false, .slope = true, .k = 2, .raw = {10, 8}, .expected = {10, 5}},
      {.name = "slope lock moves x", .ortho = false, .slope = true, .k = 2, .raw = {10, 3}, .expected = {6, 3}},
      {.name = "slope factor 0 is the vertical", .ortho = false, .slope = true, .k = 0, .raw = {10, 3}, .expected = {0, 3}},
      {.name = "a slope factor that is no number locks nothing",
       .ortho = false,
       .slope = true,
       .k = nan,
       .raw = {10, 3},
       .expected = {10, 3}},
      {.name = "slope lock holds out of view",
       .ortho = false,
       .slope = true,
       .k = 2,
       .raw = {150000, 140000},
       .expected = {150000, 75000}},
      {.name = "the raw echo shows the raw point", .rawEcho = true, .raw = {10, 3}, .expected = {10, 0}},
      {.name = "count -1 reads as 4", .count = -1, .raw = {10, 3}, .expected = {10, 0}},
      {.name = "count 73 reads as 72",
       .count = 73,
       .raw = {9.925462f, 1.218693f},
       .expected = {9.955878f, 0.871026f}},
      {.name = "count 1000 reads as 72",
       .count = 1000,
       .raw = {9.925462f, 1.218693f},
       .expected = {9.955878f, 0.871026f}},
      {.name = "a fixed count 0 reads as 4",
       .fixed = true,
       .fixedCount = 0,
       .raw = {10, 3},
       .expected = {10, 0}},
      {.name = "a grid angle of 100 turns the directions", .angle = 100, .raw = {10, 3}, .expected = {3.874008f, 6.597268f}},
      {.name = "a grid angle that is no number is 0", .angle = nan, .raw = {10, 3}, .expected = {10, 0}},
      {.name = "a 1 mm grid snaps 50 m from its origin",
       .step = kMillimetre,
       .ortho = false,
       .raw = {62992.504f, 0.3f},
       .expected = {62992.126f, 0}},
  };
  // The system record and the layer carry over from one case to the next, so each pass writes
  // every setting a case can vary.
  for (const TSnapCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetLayerGrid(c.angle, c.count, c.step, c.origin);
    Sys().gridOn = c.gridOff ? 0 : 1;
    Sys().lineFromBase = 1;
    Sys().fixedOrtho = c.fixed;
    Sys().fixedOrthoAngle = c.fixedAngle;
    Sys().fixedOrthoCount = static_cast<std::int16_t>(c.fixedCount);
    Sys().slopeLock = c.slope;
    Sys().slopeFactor = c.k;
    Sys().sideAreaSwitch = c.sideArea;
    PrepareCursorSnap({.orthoSwitch = c.ortho, .rawEcho = c.rawEcho, .snapSwitch = !c.snapOff});
    Snap(c.raw.x, c.raw.y);
    EXPECT_NEAR(Sys().cursorPoint[0], c.expected.x, 2e-3);
    EXPECT_NEAR(Sys().cursorPoint[1], c.expected.y, 2e-3);
    // A raw echo changes only the echo point; cursorPoint must still be snapped.
    const TVec3 echo = c.rawEcho ? c.raw : c.expected;
    EXPECT_NEAR(Sys().echoPoint[0], echo.x, 2e-3);
    EXPECT_NEAR(Sys().echoPoint[1], echo.y, 2e-3);
    // The count bounds the index into the direction table, so even a stored 1000 must end within
    // its slots.
    EXPECT_LE(Sys().directionCount, kOrthoDirectionSlots);
  }
}

// The first set-up turns simple ortho on. Were it still on after the second, (10, 3) would give
// (10, 0); projected on 45 degrees, the length is 13 * 0.7071 = 9.19 and both coordinates are 6.5.
TEST_F(CursorSnap, FixedOrthoAfterAPlainLayerUsesItsOwnDirections) {
  Sys().gridOn = 1;
  Sys().lineFromBase = 1;
  SetLayerGrid(0, 4, 0);
  PrepareCursorSnap({.orthoSwitch = true});
  Sys().fixedOrtho = 1;
  Sys().fixedOrthoAngle = 45 * kDegree;
  Sys().fixedOrthoCount = 4;
  PrepareCursorSnap({.orthoSwitch = true});
  Snap(10, 3);
  EXPECT_NEAR(Sys().cursorPoint[0], 6.5, 1e-4);
  EXPECT_NEAR(Sys().cursorPoint[1], 6.5, 1e-4);
}

TEST_F(CursorSnap, OrthoAppliesOnlyWhileARubberLineOrADirectionEchoRuns) {
  Sys().gridOn = 1;
  SetLayerGrid(0, 4, 0);
  const struct {
    std::uint8_t lineFromBase;
    std::int16_t echoKind;
    bool orthoOn;
  } cases[] = {{0, 0, false}, {1, 0, true}, {0, 7, true}, {0, -3, true}, {0, 5, false}};
  for (const auto& c : cases) {
    Sys().lineFromBase = c.lineFromBase;
    Sys().echoKind = c.echoKind;
    PrepareCursorSnap({.orthoSwitch = true});
    EXPECT_EQ(Sys().orthoOn != 0, c.orthoOn) << int(c.lineFromBase) << " " << c.echoKind;
  }
  // The rubber line alone would enable ortho here, so the result depends on the switch.
  Sys().lineFromBase = 1;
  PrepareCursorSnap({.orthoSwitch = false});
  EXPECT_EQ(Sys().orthoOn, 0);
}

TEST_F(CursorSnap, TabletPointsAreAlwaysInView) {
  Sys().gridOn = 1;
  Sys().lineFromBase = 1;
  Sys().sideAreaSwitch = 1;
  SetLayerGrid(0, 4, 0);
  PrepareCursorSnap({.orthoSwitch = true});
  // Works after the set-up because SnapCursorPoint reads the flag itself. The point lies past both
  // the view and the panel edge, yet y going from 3 to 0 shows that ortho still ran.
  Sys().tabletMode = 1;
  Snap(150000, 3);
  EXPECT_EQ(Sys().cursorInView, 1);
  EXPECT_EQ(Sys().cursorBeyond, 0);
  EXPECT_EQ(Sys().cursorPoint[1], 0);
}

// At 30 degrees the 30-unit arm has a y part of 15.
TEST_F(CursorSnap, TheCrosshairFollowsTheGridAngleInPixels) {
  Sys().gridOn = 1;
  SetLayerGrid(30 * kDegree, 4, 0);
  PrepareCursorSnap({.crosshairPixels = 15});
  EXPECT_NEAR(Sys().crosshairVector[0], 30 * std::cos(30 * kDegree), 1e-4);
  EXPECT_NEAR(Sys().crosshairVector[1], 15, 1e-4);
  // The full-screen length replaces the 15 pixels: 10000 * 2 * sin 30 gives 10000.
  PrepareCursorSnap({.fullScreenCrosshair = true, .crosshairPixels = 15});
  EXPECT_NEAR(Sys().crosshairVector[1], 10000, 1e-1);
  // Without the grid the layer's angle is not read, so the arm lies along x.
  Sys().gridOn = 0;
  PrepareCursorSnap({.crosshairPixels = 15});
  EXPECT_NEAR(Sys().crosshairVector[0], 30, 1e-4);
  EXPECT_EQ(Sys().crosshairVector[1], 0);
}

TEST_F(CursorSnap, AProjectedViewHandsTheGridOriginToTheDisplay) {
  Sys().gridOn = 1;
  SetLayerGrid(0, 4, 0, {5, 6, 7});
  PrepareCursorSnap({});
  EXPECT_TRUE(view.gridOrigins.empty());
  // The origin is passed on only for a projected view, once for each set-up, with its z kept.
  ViewState().SetViewKind(1);
  PrepareCursorSnap({});
  ASSERT_EQ(view.gridOrigins.size(), 1u);
  EXPECT_EQ(view.gridOrigins[0], (TVec3{5, 6, 7}));
}

}  // namespace
}  // namespace kv
