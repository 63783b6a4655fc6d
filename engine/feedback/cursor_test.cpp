// The cursor: the pictures of its shapes and the echo of the echo kind, shown and taken away in
// exclusive-or, so that any number of moves leaves one picture on the screen; the choice of shape
// under the pointer; the clip to the screen; the drawers registered by kind.
#include "engine/feedback/cursor.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/testing/drawing_fixture.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/input/event_layer.h"
#include "engine/ports/seams.h"
#include "engine/ports/shell.h"
#include "engine/feedback/rubber_band.h"
#include "engine/testing/echo_draw_fake.h"
#include "engine/testing/event_layer_fakes.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/port_fake.h"
#include "platform/desktop/window_cursor.h"

namespace kv {
namespace {

using TLines = std::vector<testing::FakeEchoDraw::TLine>;

TVec3 P(float x, float y) { return MakeVec(x, y, 0); }

// The fakes are members, so they are constructed before SetUp starts the layer and destroyed after
// TearDown stops it. The layer therefore runs with them in place for its whole life.
class Cursor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartEventLayer(nullptr));
    EventLayer()->wait.cursorOn = 1;
    Sys().crosshairVector[0] = 2;  // arms of 2 units along x
  }
  void TearDown() override { StopEventLayer(); }

  // Clearing the recorded lines first means the result holds the echo of this one call. Without
  // it, a second call at the same point would cancel the first in exclusive-or and the answer
  // would be empty.
  TLines EchoAt(const TVec3& k) {
    screen.xorLines.clear();
    DrawRubberBand(k, true);
    return screen.Shown();
  }

  testing::TDrawingFixture drawing{1};
  testing::FakeLayout layout;  // one pixel is a tenth of a unit
  testing::FakeEchoDraw screen;
};

TEST_F(Cursor, StartingTheLayerMakesTheEngineCursorThePort) {
  EXPECT_EQ(&ScreenCursorPort(), &EngineCursor());
  StopEventLayer();
  EXPECT_TRUE(PortOnDefault<TScreenCursorPort>());
  testing::FakeCursor standIn;
  ASSERT_TRUE(StartEventLayer(nullptr));
  EXPECT_EQ(&ScreenCursorPort(), &standIn) << "a stand-in installed first stays";
}

// With the base point at the origin, (5, 0) gives a rectangle of no height. Its four sides would
// overlap and partly cancel in exclusive-or, so a single line is expected there, while (5, 3) has
// four separate sides.
TEST_F(Cursor, RubberRectangleIsOneLineOnAnAxisAndFourOtherwise) {
  Sys().basePointSet = 1;
  Sys().echoKind = kEchoRubberRectangle;
  EXPECT_EQ(EchoAt(P(5, 0)), (TLines{{0, 0, 5, 0}}));
  EXPECT_EQ(EchoAt(P(5, 3)).size(), 4u);
  Sys().basePointSet = 0;
  EXPECT_TRUE(EchoAt(P(5, 3)).empty()) << "no base point, no rectangle";
}

// The drawing's box size (pixels) puts a square about the reference marker; 0 draws none.
TEST_F(Cursor, ReferenceMarkerBoxFollowsTheDrawingsSize) {
  Sys().fixedOrtho = 0;
  for (const int pixels : {0, 5}) {
    DrawingSettings().SetMarkerBox(static_cast<std::uint8_t>(pixels));
    screen.xorLines.clear();
    DrawReferenceMarker(10, 20);
    const TLines shown = screen.Shown();
    ASSERT_EQ(shown.size(), pixels == 0 ? 2u : 6u) << pixels;
    // The marker alone is two strokes and the box adds four, hence 2 and 6 above. The extent is
    // taken over the horizontal strokes only, and points of no length are skipped.
    if (pixels > 0) {
      // The widest horizontal strokes are the square's: its half-size is the pixels' world length.
      const double half = pixels * EchoPixelSize();
      // The start values lie far outside the drawing, so the first horizontal stroke replaces
      // both. If there were none, the two checks below would fail instead of passing by accident.
      double left = 1e9, right = -1e9;
      for (const auto& [x1, y1, x2, y2] : shown) {
        if (y1 == y2 && x1 != x2) {
          left = std::min({left, x1, x2});
          right = std::max({right, x1, x2});
        }
      }
      EXPECT_NEAR(left, 10 - half, 1e-4);
      EXPECT_NEAR(right, 10 + half, 1e-4);
    }
  }
}

TEST_F(Cursor, NegativeKindDrawsAsPositive) {
  SetRubberBandLine(P(0, 0), P(10, 0), 3, false);
  const TLines positive = EchoAt(P(4, 4));
  Sys().echoKind = -kEchoLine;
  EXPECT_EQ(EchoAt(P(4, 4)), positive);
  // The echo is one line from each of the two given points to the pointer. The count is checked as
  // well because two empty pictures would also compare equal.
  EXPECT_EQ(positive.size(), 2u);
}

// At (100, 50) there is a difference along both axes, so two arrows of three strokes make 6. At
// (100, 0) only the arrow along x is left, which makes 3.
TEST_F(Cursor, ArrowsOfTheCursorsOwnKinds) {
  Sys().basePoint[0] = Sys().basePoint[1] = 0;
  Sys().echoKind = kEchoArrow;
  EXPECT_EQ(EchoAt(P(100, 0)).size(), 3u) << "a shaft and two head strokes";
  Sys().echoKind = kEchoAxisParts;
  EXPECT_EQ(EchoAt(P(100, 50)).size(), 6u);
  EXPECT_EQ(EchoAt(P(100, 0)).size(), 3u) << "no arrow along y without a y difference";
}

// An unregistered kind draws the base line alone; a registered drawer gets the echo point; the
// kinds the engine draws itself cannot be taken over.
void RecordEchoPoint(const TVec3& point) { Sys().arrowTarget[0] = point.x; }

// Kind 5 starts without a drawer, so the picture is the line from the base (0, 0) to (3, 4). Once
// registered, the drawer is called with the echo point and leaves its x, 3, in a system variable,
// since a plain function has no state of its own to record in.
TEST_F(Cursor, LaterSubsystemsRegisterTheirDrawersByKind) {
  Sys().lineFromBase = 1;
  Sys().echoKind = 5;
  EXPECT_EQ(EchoAt(P(3, 4)), (TLines{{0, 0, 3, 4}}));
  ASSERT_TRUE(RegisterEchoDrawer(5, RecordEchoPoint));
  EchoAt(P(3, 4));
  EXPECT_EQ(Sys().arrowTarget[0], 3);
  // -5 is refused even though 5 was accepted just before: the sign is ignored when an echo is
  // drawn, but not when a drawer is registered.
  for (int kind : {0, 3, 51, 104, 117, 256, -5}) EXPECT_FALSE(RegisterEchoDrawer(kind, RecordEchoPoint)) << kind;
}

// Keeps the x of each point together with the showing flag, in call order, so that a test can
// compare the whole sequence of calls at once.
class TRecordingEchoObject final : public TEchoObject {
 public:
  void DrawEcho(const TVec3& point, bool showing) override { calls.push_back({point.x, showing}); }
  std::vector<std::pair<float, bool>> calls;
};

// Setting the object also switches the echo kind, so no separate assignment is needed. The third
// draw comes after the release and must not reach the object, which is why two calls are expected
// and not three. The object is a local, so it has to be released before it goes out of scope.
TEST_F(Cursor, EchoObjectIsToldWhetherItsEchoShows) {
  TRecordingEchoObject object;
  SetEchoObject(&object);
  EXPECT_EQ(Sys().echoKind, kEchoObject);
  DrawRubberBand(P(7, 0), true);
  DrawRubberBand(P(7, 0), false);
  ReleaseEchoObject(&object);
  DrawRubberBand(P(7, 0), true);
  EXPECT_EQ(object.calls, (std::vector<std::pair<float, bool>>{{7, true}, {7, false}}));
}

// Fifty moves through the port with the crosshair and echo 104: one crosshair (two lines) and one
// echo (two lines) are on the screen, and hiding takes them all away.
TEST_F(Cursor, AnyNumberOfMovesLeavesOnePicture) {
  SetRubberBandLine(P(0, 0), P(10, 0), 3, false);
  TScreenCursorPort& cursor = ScreenCursorPort();
  cursor.SetCursorShape(kCursorCrosshair, false);
  cursor.ShowCursor();
  // Each move has to take away the old picture before it draws the new one. One missed or doubled
  // stroke would leave an odd count somewhere, and that line would still be among those shown at
  // the end.
  for (int i = 0; i < 50; ++i) cursor.MoveCursor(100 + 7 * i, 200 + 3 * i);
  const TLines shown = screen.Shown();
  ASSERT_EQ(shown.size(), 4u);
  // The last move has i = 49, which is pixel (443, 347) and world point (44.3, 34.7). The
  // crosshair then runs from 42.3 to 46.3 along x and from 32.7 to 36.7 along y.
  const float x = (100 + 7 * 49) / 10.0f, y = (200 + 3 * 49) / 10.0f;
  EXPECT_EQ(shown, (TLines{{0, 0, x, y}, {10, 0, x, y}, {x - 2, y, x + 2, y}, {x, y - 2, x, y + 2}}));
  cursor.HideCursor();
  EXPECT_TRUE(screen.Shown().empty());
  // Every begin of drawing must have its end, whichever of the show, move and hide paths was
  // taken.
  EXPECT_EQ(screen.begins, screen.ends);
}

// A press that starts the drag echo changes the kind while the picture shows: what was shown is
// what goes.
TEST_F(Cursor, HidingTakesAwayWhatWasShownWhateverTheKindIsNow) {
  SetRubberBandLine(P(0, 0), P(10, 0), 3, false);
  ShowCrosshair();
  Sys().echoKind = kEchoDragBox;
  Sys().basePointSet = 1;
  // Hiding has to repeat the strokes of the old kind. Drawing the echo afresh from the present
  // kind would leave the two old lines on the screen and add those of the drag box.
  HideCrosshair();
  EXPECT_TRUE(screen.Shown().empty());
}

TEST_F(Cursor, SizingShapesSetTheWindowCursorAndDrawNoEcho) {
  SetRubberBandLine(P(0, 0), P(10, 0), 3, false);
  // The headless window cursor is shared beyond this test, so shapes recorded earlier are dropped
  // before the sequence is compared.
  platform::HeadlessWindowCursor().shapes.clear();
  TScreenCursorPort& cursor = ScreenCursorPort();
  for (std::int16_t shape = kCursorFirstSizing; shape <= kCursorLastSizing; ++shape) {
    cursor.SetCursorShape(shape, true);
    cursor.ShowCursor();
    cursor.MoveCursor(50, 60);
    EXPECT_TRUE(screen.Shown().empty()) << shape;
    cursor.HideCursor();
    EXPECT_TRUE(screen.Shown().empty()) << shape;
  }
  cursor.SetCursorShape(kCursorCrosshair, false);
  using platform::TWindowCursorShape;
  // The comparison is exact: one entry for each of the four sizing shapes in loop order, then the
  // normal one on the return to the crosshair. Showing, moving and hiding therefore add no entries
  // of their own.
  EXPECT_EQ(platform::HeadlessWindowCursor().shapes,
            (std::vector<TWindowCursorShape>{TWindowCursorShape::sizeFromTopLeft, TWindowCursorShape::sizeVertical,
                                             TWindowCursorShape::sizeFromTopRight, TWindowCursorShape::sizeHorizontal,
                                             TWindowCursorShape::normal}));
}

// Here the positions reach the device as the pixels given, 12 and 34, without a conversion to
// world units. Each show must be followed by the matching off call.
TEST_F(Cursor, DeviceCursorsAreShownAndRemoved) {
  ShowCursor(kCursorArrow, 12, 34);
  HideCursor(kCursorArrow, 12, 34);
  Sys().crossCursorEcho = 0;
  Sys().echoKind = kEchoLine;
  ShowCursor(kCursorDeviceCross, 12, 34);
  HideCursor(kCursorDeviceCross, 12, 34);
  EXPECT_EQ(screen.calls, (std::vector<std::string>{"arrow c15 m0 12 34", "arrow off", "cross c15 m0 12 34 20 20",
                                                    "cross off"}));
}

// The pixel zoom on at scale 3 over (100, 50) to (199, 149), drawn by the driver or not.
class FakeDriverZoom final : public testing::TPortFake<TPixelZoomPort> {
 public:
  bool PixelZoomExists() override { return true; }
  bool PixelZoomShown() override { return false; }
  void MagnifyPixelZoom(int, int) override {}
  void FollowPixelZoom(int, int) override {}
  void OpenPixelZoom(int, int, int, int) override {}
  void ClosePixelZoom() override {}
  bool PixelZoomOn() override { return on; }
  void SetPixelZoomOn(bool value) override { on = value; }
  std::int16_t PixelZoomScale() override { return 3; }
  void SetPixelZoomScale(std::int16_t) override {}
  bool PixelZoomDrawnByDriver() override { return byDriver; }
  bool on = true, byDriver = true;
};

class FakeZoomLayout final : public testing::TPortFake<TScreenLayoutPort> {
 public:
  TIntRect ScreenAreaRect(int) override { return {0, 0, 640, 480}; }
  bool PixelZoomArea(TIntRect& rect) override {
    // The last two numbers are a width and a height: 100 + 100 - 1 = 199 and 50 + 100 - 1 = 149
    // are the last pixels inside.
    rect = {100, 50, 100, 100};
    return true;
  }
  void PointerToWorld(int, int, float world[3]) override { world[0] = world[1] = world[2] = 0; }
  std::int16_t SelectScreenArea(std::int16_t) override { return 0; }
  void RefreshScreen(std::uint16_t) override {}
};

// The device's cross-hair carries the pixel zoom's window and scale only when the driver draws
// the zoom; otherwise the system draws it, and the scale is 0.
TEST_F(Cursor, TheDeviceCrossHairCarriesTheZoomThatTheDriverDraws) {
  FakeDriverZoom zoom;
  FakeZoomLayout layout;
  Sys().crossCursorEcho = 0;
  const struct {
    bool on, byDriver;
    const char* shown;
  } cases[] = {
      {true, true, "cross c15 m3 12 34 20 20 zoom 100 50 100 100"},
      {true, false, "cross c15 m0 12 34 20 20"},
      {false, true, "cross c15 m0 12 34 20 20"},
  };
  // The third case has the driver flag set but the zoom off, and still expects scale 0, so both
  // conditions are needed. The recorded calls are cleared for each case because the whole list is
  // compared.
  for (const auto& c : cases) {
    zoom.on = c.on;
    zoom.byDriver = c.byDriver;
    screen.calls.clear();
    ShowCursor(kCursorDeviceCross, 12, 34);
    HideCursor(kCursorDeviceCross, 12, 34);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{c.shown, "cross off"}));
  }
}

class TDigitizer final : public testing::TPortFake<TDigitizerStatePort> {
 public:
  bool DigitizerActive() override { return true; }
};

// The screen is 640 by 480, so plain clamping ends at 639 and 479. In tablet mode x = 499 is still
// accepted, while x = 550 is refused and comes back unchanged instead of being clamped.
TEST_F(Cursor, PointsAreClampedToTheScreenOrRefusedOffTheDrawingAreaInTabletMode) {
  const struct {
    int x, y;
    bool tablet;
    bool accepted;
    int clippedX, clippedY;
  } cases[] = {
      {-5, 20, false, true, 0, 20},   {700, 500, false, true, 639, 479}, {320, 240, false, true, 320, 240},
      {320, 240, true, true, 320, 240}, {499, 479, true, true, 499, 479}, {550, 240, true, false, 550, 240},
  };
  TDigitizer digitizer;
  for (const auto& c : cases) {
    Sys().tabletMode = c.tablet ? 1 : 0;
    // ClipCursorPoint changes its arguments in place, so each case works on copies.
    int x = c.x, y = c.y;
    EXPECT_EQ(ClipCursorPoint(x, y), c.accepted) << c.x << "," << c.y;
    EXPECT_EQ(x, c.clippedX);
    EXPECT_EQ(y, c.clippedY);
  }
}

TEST_F(Cursor, RefusedPointDrawsNoCursor) {
  TDigitizer digitizer;
  Sys().tabletMode = 1;
  Sys().echoKind = kEchoLine;
  EventLayer()->wait.pointerX = 600;
  ShowCrosshair();
  EXPECT_TRUE(screen.calls.empty());
  // The state must agree with the screen. A cursor marked visible but never drawn would be painted
  // by the next hide, since exclusive-or erases by drawing again.
  EXPECT_EQ(CursorState().visible, 0);
}

class TBirdsEye final : public testing::TPortFake<TBirdsEyeWindowPort> {
 public:
  bool BirdsEyeArea(TIntRect& rect) override {
    rect = {10, 10, 50, 50};
    return true;
  }
  void BirdsEyePointer(int, int) override {}
};

// The rows fix the order of the decisions. Tablet mode beats the bird's-eye window, whose area
// from 10 to 59 holds (20, 20). A non-zero echo kind decides before the text cursor and the base
// point, and its sign is ignored; the text cursor comes before the base point, which the slope
// lock overrides.
TEST_F(Cursor, ShapeFollowsWhatIsUnderThePointerAndTheEcho) {
  const struct {
    const char* name;
    int x, y;
    std::int16_t kind;
    std::uint8_t base, slope, text, tablet, side;
    std::int16_t shape;
  } cases[] = {
      {"bird's-eye window", 20, 20, 0, 0, 0, 0, 0, 0, kCursorArrow},
      {"tablet mode wins", 20, 20, 0, 0, 0, 0, 1, 0, kCursorCrosshair},
      {"side area with its switch", 550, 20, 0, 0, 0, 0, 0, 1, kCursorArrow},
      {"side area without", 550, 20, 0, 0, 0, 0, 0, 0, kCursorCrosshair},
      {"plot frame", 300, 300, 12, 0, 0, 0, 0, 0, kCursorReference},
      {"direction, negative", 300, 300, -116, 0, 0, 0, 0, 0, kCursorReference},
      {"any other kind", 300, 300, 104, 1, 0, 1, 0, 0, kCursorCrosshair},
      {"text cursor", 300, 300, 0, 1, 0, 1, 0, 0, kCursorText},
      {"base point", 300, 300, 0, 1, 0, 0, 0, 0, kCursorReference},
      {"base point with the slope lock", 300, 300, 0, 1, 1, 0, 0, 0, kCursorCrosshair},
      {"no base point", 300, 300, 0, 0, 0, 0, 0, 0, kCursorCrosshair},
  };
  TBirdsEye birdsEye;
  for (const auto& c : cases) {
    // All six settings are written for each row, so nothing is carried over from the row before.
    TSystemVariables& sys = Sys();
    sys.echoKind = c.kind;
    sys.basePointSet = c.base;
    sys.slopeLock = c.slope;
    sys.textCursor = c.text;
    sys.tabletMode = c.tablet;
    sys.sideAreaSwitch = c.side;
    EXPECT_EQ(ChooseCursorShape(c.x, c.y), c.shape) << c.name;
  }
}

class TReferenceShown final : public testing::TPortFake<TSnapOptionsPort> {
 public:
  bool VirtualIntersections() override { return false; }
  int SnapMarkerSize() override { return 5; }
  bool ShowSnapMarker() override { return false; }
  bool ShowReferencePoint() override { return true; }
};

TEST_F(Cursor, ReferenceSquareMarksTheReferencePoint) {
  TReferenceShown options;
  Sys().referencePoint[0] = 10;
  Sys().referencePoint[1] = 20;
  DrawReferencePoint();
  // The square reaches 3 units to each side of (10, 20), so x runs from 7 to 13 and y from 17 to
  // 23. The order of the lines matters, since the lists are compared element by element.
  EXPECT_EQ(screen.Shown(), (TLines{{7, 17, 7, 23}, {7, 17, 13, 17}, {7, 23, 13, 23}, {13, 17, 13, 23}}));
}

}  // namespace
}  // namespace kv
