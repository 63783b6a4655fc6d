// The cursor and the rubber-band echoes on the display's headless raster device: every picture is
// exclusive-or, so drawing it twice gives the image back byte for byte; the rubber rectangle's
// lines; forged setter indexes that draw nothing; and a command reading a point with a rubber line
// while the pointer moves.
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "database/drawing/zoom_table.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/feedback/cursor.h"
#include "engine/input/event_layer.h"
#include "engine/ports/display.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "macro/builtins/core_row_access.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using TImage = std::vector<std::uint8_t>;

// The harness is built with its defaults, so these two have to match the screen it makes: images
// are read back at this size and the macro test saves its picture with it.
constexpr int kEchoScreenWidth = 640;
constexpr int kEchoScreenHeight = 480;

TImage EchoScreenImage() { return testing::DeviceImage(kEchoScreenWidth, kEchoScreenHeight); }

// Counts differing bytes by index over the length of a, so b must be at least as long; images from
// EchoScreenImage share one size.
int ChangedPixels(const TImage& a, const TImage& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

TVec3 W(float x, float y) { return MakeVec(x, y, 0); }

// One pixel a unit, the world origin at pixel (100, 100), and something on the screen already, so
// that the exclusive-or pictures cross drawn pixels.
class EchoOnTheDevice : public ::testing::Test {
 protected:
  // The zoom has to be set and the view window updated before the background lines are drawn. The
  // image is taken last, so that plain holds those lines but no cursor or echo; the tests compare
  // against it.
  void SetUp() override {
    ZoomTable().SetOrigin(-100, -100);
    ZoomTable().SetCurrentFactor(1);
    ScreenLayoutPort().SelectScreenArea(1);
    UpdateViewWindow();
    for (int i = 0; i < 8; ++i) EchoDrawPort().DrawWorldLine(5, 1, -90 + 40 * i, -90, 300 - 30 * i, 350);
    plain = EchoScreenImage();
    Sys().crosshairVector[0] = 10;
  }

  testing::TDisplayHarness h;
  TImage plain;
};

TEST_F(EchoOnTheDevice, EveryEchoAndShapeTwiceGivesTheImageBack) {
  // Static, so that the lambdas in the table can use it without a capture.
  static const TVec3 figure[4] = {W(0, 0), W(40, 0), W(40, 25), W(0, 25)};
  const struct {
    const char* name;
    std::function<void()> set;
  } echoes[] = {
      {"rubber rectangle 0", [] { Sys().basePointSet = 1; Sys().echoKind = kEchoRubberRectangle; }},
      {"drag box 3", [] { Sys().basePointSet = 1; Sys().rubberDragSize[0] = 30; Sys().rubberDragSize[1] = 20;
                          Sys().echoKind = kEchoDragBox; }},
      {"axis parts 9", [] { Sys().echoKind = kEchoAxisParts; }},
      {"arrow 51", [] { Sys().echoKind = kEchoArrow; }},
      {"arrow to target 50", [] { Sys().arrowTarget[0] = 200; Sys().echoKind = kEchoArrowToTarget; }},
      {"entity polyline 53", [] { SetEchoEntityPolyline(figure, 4, 14, 0); }},
      {"axis arrows 54", [] { SetEchoAxisArrows(W(10, 10), 0.4f, false); }},
      {"projection 56", [] { Sys().orthoDirection[0] = 1; SetEchoProjection(W(5, 5)); }},
      {"arc about centre 60", [] { SetEchoArcAboutCentre(W(-20, 0), W(50, 0), W(0, 0), false, true); }},
      {"arc through 61", [] { SetEchoArcThrough(W(-20, 0), W(0, 0), W(90, 0), true); }},
      {"tangent arc 62", [] { SetEchoTangentArc(W(-20, 0), W(0, 0), W(-40, 0), 1.5707964f, true); }},
      {"two lines 63", [] { SetEchoTwoLines(W(0, 0), W(80, 0)); }},
      {"drag 101", [] { TEntityFilter f; InitEntityFilter(f); SetEchoDragEntities(f, W(0, 0)); }},
      {"rubber line 104", [] { SetRubberBandLine(W(0, 0), W(80, 0), 3, false); }},
      {"diameter circle 105", [] { SetRubberBandDiameterCircle(W(0, 0), true, 3, false); }},
      {"circle 106", [] { SetRubberBandCircle(W(0, 0), true, 3, false); }},
      {"circle 3P 107", [] { SetRubberBandCircle3P(W(0, 0), W(90, 0), true, 3, false); }},
      {"outline 108", [] { SetRubberBandOutline(W(0, 0), W(-10, -10), W(30, 20), 3); }},
      {"box 109", [] { SetRubberBandBox(W(20, 20), W(0, 0), W(40, 30), 3, false); }},
      {"band 110", [] { SetRubberBandRectangle(W(0, 0), 10, 10, 5, 5, 3, false); }},
      {"construction line 111", [] { SetEchoConstructionLine(W(0, 0)); }},
      {"parallel line 112", [] { SetEchoParallelLine(W(0, 0), W(30, 10)); }},
      {"arc sector 113", [] { SetEchoArcSector(W(0, 0), W(50, 0), false); }},
      {"arc 3P 114", [] { SetEchoArc3P(W(0, 0), W(90, 0)); }},
      {"direction 116", [] { Sys().echoKind = kEchoDirection; }},
  };
  Sys().lineFromBase = 1;
  // The settings add up from echo to echo: basePointSet, for instance, stays 1 after the first
  // entry, so the order of the table is part of what is tested.
  for (const auto& echo : echoes) {
    echo.set();
    for (std::int16_t shape = 0; shape <= kCursorLastSizing; ++shape) {
      SCOPED_TRACE(std::string(echo.name) + " shape " + std::to_string(shape));
      ShowCursor(shape, 160, 150);
      // Only the crosshair is required to change the screen. For the other shapes it is enough
      // that showing and hiding at the same place restores the image.
      if (shape == kCursorCrosshair) {
        EXPECT_GT(ChangedPixels(EchoScreenImage(), plain), 0);
      }
      HideCursor(shape, 160, 150);
      // An assertion that ends the test, since pixels left behind by one pair would make the
      // following comparisons fail as well.
      ASSERT_EQ(EchoScreenImage(), plain);
    }
  }
}

TEST_F(EchoOnTheDevice, RubberRectangleOnAnAxisIsOneLineElseFour) {
  Sys().basePointSet = 1;
  Sys().echoKind = kEchoRubberRectangle;
  DrawRubberBand(W(5, 0), true);
  // Both ends count: x = 0 to 5 makes six pixels. Exclusive-or changes a pixel whatever lies under
  // it, so the background lines do not disturb the count.
  EXPECT_EQ(ChangedPixels(EchoScreenImage(), plain), 6) << "one line of six pixels";
  DrawRubberBand(W(5, 0), false);
  DrawRubberBand(W(5, 3), true);
  // Four lines round 6 x 4 pixels: their shared corners are drawn twice and stay as they were.
  EXPECT_EQ(ChangedPixels(EchoScreenImage(), plain), 2 * 6 + 2 * 4 - 4 - 4);
  DrawRubberBand(W(5, 3), false);
  EXPECT_EQ(EchoScreenImage(), plain);
}

TEST_F(EchoOnTheDevice, ForgedSetterIndexesDrawNothing) {
  const TVec3 points[3] = {W(0, 0), W(10, 0), W(10, 10)};
  const struct {
    int first, last;
  } forged[] = {{-1, 2}, {2, 1}, {0, 36}, {0, 3}, {-32768, 32767}};
  // The array has indexes 0 to 2. The pairs try a negative start, a last index before the first, a
  // last index just past the end and far past it, and the limits of a 16-bit integer.
  for (const auto& f : forged) {
    SetRubberBandPolyline(points, f.first, f.last, 0, 0, true, 3, false);
    EXPECT_EQ(Sys().echoKind, kEchoFailed);
    SetRubberBandText(points, f.first, f.last, true, W(0, 0), W(0, 0), W(0, 0), true, 0, 3, false);
    EXPECT_EQ(Sys().echoKind, kEchoFailed);
    // There is no HideCursor after this, so a refused echo has to leave the screen plain from the
    // single call.
    ShowCursor(kCursorEchoOnly, 160, 150);
    EXPECT_EQ(EchoScreenImage(), plain);
  }
  // The count claims 21 points where the array has three, so reading them all would run past its
  // end.
  SetEchoEntityPolyline(points, 21, 14, 0);
  EXPECT_EQ(Sys().echoKind, kEchoFailed);
}

// A command that shows a rubber line from two anchors, with the crosshair on, while it reads one
// point.
constexpr std::int16_t kRubberLineCommand = 3015;  // a number of the mode table that nothing registers here

// The state block of the command, registered with this size. The point request lives here and not
// on the callback's stack, because the point input fills it after the entering call has returned.
struct TRubberLineCommand {
  int step;
  TPointRequest point;
};

TEST_F(EchoOnTheDevice, PointerMovesDuringAPointInputLeaveOnePictureAndTheClickNone) {
  std::vector<float> got;
  // On entering, the callback sets the echo, turns the cursor on, hands over the address of its
  // request and returns 3 to have the point read. The next call finds the point filled in, copies
  // x and y out, then turns the cursor off and resets the echo before leaving, so that no picture
  // outlives the command.
  ASSERT_TRUE(RegisterMode(kRubberLineCommand, [&got](TModeAct act, void* state, void*) -> std::int16_t {
    auto& s = *static_cast<TRubberLineCommand*>(state);
    if (act == kModeCancel) return kModeLeave;
    if (act == kModeEnter) {
      s.step = 0;
      SetRubberBandLine(W(10, 10), W(60, 10), 3, false);
      EventLayer()->wait.cursorOn = 1;
      s.point = TPointRequest{};
      ModeParameterPointer() = &s.point;
      return 3;
    }
    got.assign(s.point.point, s.point.point + 2);
    EventLayer()->wait.cursorOn = 0;
    ResetCursorEcho();
    return kModeLeave;
  }, sizeof(TRubberLineCommand)));
  // The pointer goes from (150, 300) to (297, 202) in 50 steps. Moves alone do not finish the
  // input, so the command is still waiting after the run.
  for (int i = 0; i < 50; ++i) h.Raw().Move(0, 150 + 3 * i, 300 - 2 * i).Then();
  h.Run(kRubberLineCommand);
  ASSERT_TRUE(h.Waiting());
  const TImage moved = EchoScreenImage();
  EXPECT_GT(ChangedPixels(moved, plain), 20);
  HideCrosshair();
  EXPECT_EQ(EchoScreenImage(), plain) << "one picture: taking it away once leaves the plain drawing";
  ShowCrosshair();
  EXPECT_EQ(EchoScreenImage(), moved);
  // The click ends the point input and the command leaves, so this time the plain drawing has to
  // come back without a call to HideCrosshair.
  h.Point(30, 40);
  h.Run();
  EXPECT_EQ(got, (std::vector<float>{30, 40}));
  EXPECT_EQ(EchoScreenImage(), plain);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A macro's row A193 sets the circle through its two points and the cursor as the setter does: the
// picture at the cursor is the setter's, and drawing it again takes it away.
TEST_F(EchoOnTheDevice, AMacroSetsTheCircleThroughTwoPointsAndTheCursor) {
  testing::TTempFolder folder;
  RegisterCoreRows();
  const std::string file = folder.Path("ECHO.VXX");
  // The program pushes the addresses of two points, then 1, 0 and 3, and calls row 193. These are
  // the values of the direct setter call further down, though there the 3 comes before the false.
  testing::TVxxAssembler::Write(file, testing::TVxxAssembler().File(
                                          "PUSH4 a\nPUSH4 b\nPUSH1 1\nPUSH1 0\nPUSH2 3\nCALLA 193\nHALT\n"
                                          "a: .real 0, 0, 0\nb: .real 90, 0, 0\n.stack 3000\n"));
  ASSERT_EQ(VmLoadMemory(file), kVmLoadOk);
  // The entry and the first free address can only be read once the program is loaded. Base and top
  // of the stack both start at the first free address, so the stack is empty and begins where the
  // program's memory ends; the state must be running before VmRun.
  std::int32_t entry = 0, stack = 0;
  VmReadInt32(kVmEntryAddressAt, entry);
  VmReadInt32(kVmFirstFreeAt, stack);
  TVmRegisters& vm = Sys().vm;
  vm.ip = entry;
  vm.stackBase = vm.stackTop = stack;
  vm.stackLimit = kVmStackLimit;
  vm.fp = 0;
  vm.state = kVmRunning;
  TVmRun run;
  VmRun(run);
  // Discarded before the assertion, so a failed run drops the memory too. The picture is drawn
  // after this point and so has to come from what the row stored, not from a and b in the program.
  VmDiscardMemory();
  ASSERT_EQ(vm.state, kVmHalted);
  Sys().lineFromBase = 1;
  ShowCursor(kCursorCrosshair, 160, 150);
  const TImage byMacro = EchoScreenImage();
  testing::WriteDeviceShot(byMacro, kEchoScreenWidth, kEchoScreenHeight, "macro_circle_3p");
  HideCursor(kCursorCrosshair, 160, 150);
  // The macro's picture has to be gone before the setter's is drawn, since two equal exclusive-or
  // pictures on top of each other would cancel out.
  ASSERT_EQ(EchoScreenImage(), plain);
  SetRubberBandCircle3P(W(0, 0), W(90, 0), true, 3, false);
  ShowCursor(kCursorCrosshair, 160, 150);
  EXPECT_EQ(EchoScreenImage(), byMacro);
  // Two empty pictures would be equal as well; this makes sure that a circle was really drawn.
  EXPECT_GT(ChangedPixels(byMacro, plain), 100);
  HideCursor(kCursorCrosshair, 160, 150);
}

}  // namespace
}  // namespace kv
