// The digitizer manager over a fake tablet: the puck's button map, where its events go, and the
// mapping of tablet coordinates to the drawing window's pixels.
#include "engine/input/digitizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"
#include "engine/testing/fake_digitizer.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/desktop/event_source.h"
#include "platform/files/ini_file.h"

namespace kv {
namespace {

namespace pf = platform;

// Every call of the manager as a line: "down 0/4@10,20", "up ...", "move 0@10,20", "text X".
class RecordingSink final : public TDigitizerSink {
 public:
  void MouseDown(int b, unsigned s, int x, int y) override { Add("down", b, s, x, y); }
  void MouseUp(int b, unsigned s, int x, int y) override { Add("up", b, s, x, y); }
  void MouseMove(unsigned s, int x, int y) override {
    calls.push_back("move " + std::to_string(s) + "@" + std::to_string(x) + "," + std::to_string(y));
  }
  void PostMacroText(std::string_view text) override { calls.push_back("text " + std::string(text)); }
  std::vector<std::string> calls;

 private:
  // The button stands before the slash and the shift set after it, so a left press with Ctrl reads
  // "down 0/4@10,780".
  void Add(const char* what, int b, unsigned s, int x, int y) {
    calls.push_back(std::string(what) + " " + std::to_string(b) + "/" + std::to_string(s) + "@" + std::to_string(x) +
                    "," + std::to_string(y));
  }
};

class Digitizer : public ::testing::Test {
 protected:
  Digitizer() {
    // A screen of 1000 by 800 pixels over a tablet of 1000 by 800 counts: one count a pixel.
    Sys().screenAreas[0] = {0, 0, 1000, 800};
    tablet.extentY = 800;
    pd.SetClientHeight(800);
  }

  // Loads the INI text after Start, so the test runs with that map whatever Start set up, and
  // clears the sink so that only later events are compared. A failing ASSERT leaves just this
  // helper; the test body goes on.
  void StartWith(const char* ini) {
    ASSERT_TRUE(pd.Start());
    pd.LoadButtonMap(pf::TIniFile::FromBytes(ini));
    sink.calls.clear();
  }

  // Members are built top to bottom and destroyed in reverse: the fresh context exists before the
  // constructor writes to Sys(), and pd goes first, while the sink and tablet it works with are
  // still alive.
  testing::FreshContext context;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  testing::TFakeTablet tablet;
  RecordingSink sink;
  TKavrelPD pd{sink, testing::OpenFakeTablet(tablet)};
};

// Without any assignment T1, T2 and T4 are left, right and middle. A section holding only T1=None
// keeps the defaults of T2 and T4, while a real assignment such as T1=Left leaves them empty. A
// value outside the known words becomes a command (F3), an empty value no entry.
TEST_F(Digitizer, TheButtonMapFollowsTheDigitizerSection) {
  using E = TButtonEntry;
  const auto mouse = [](int b, int s) { return E{kEntryMouse, std::uint8_t(b), std::uint8_t(s), {}}; };
  const E none{};
  const struct {
    const char* ini;
    std::vector<std::pair<int, E>> entries;  // T-number and its entry
  } cases[] = {
      {"", {{1, mouse(pf::kButtonLeft, 0)}, {2, mouse(pf::kButtonRight, 0)}, {3, none}, {4, mouse(pf::kButtonMiddle, 0)},
            {5, none}, {25, none}}},
      {"[Digitizer]\nT1=None\n", {{1, none}, {2, mouse(pf::kButtonRight, 0)}, {4, mouse(pf::kButtonMiddle, 0)}}},
      {"[Digitizer]\nT1=Left\n", {{1, mouse(pf::kButtonLeft, 0)}, {2, none}, {4, none}}},
      {"[Digitizer]\nT1=Right\nT3=Strg+Left\nT5=Shift+Left\nT6=Middle\nT7=F3\nT8=\n",
       {{1, mouse(pf::kButtonRight, 0)},
        {3, mouse(pf::kButtonLeft, pf::kShiftSetCtrl)},
        {5, mouse(pf::kButtonLeft, pf::kShiftSetShift)},
        {6, mouse(pf::kButtonMiddle, 0)},
        {7, E{kEntryCommand, 0, 0, "F3"}},
        {8, none}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    // One manager loads the cases in turn, so a load has to replace the earlier map: T2 is right
    // in the second case and must be empty in the third.
    pd.LoadButtonMap(pf::TIniFile::FromBytes(c.ini));
    for (const auto& [n, want] : c.entries) {
      SCOPED_TRACE(n);
      const TButtonEntry& got = pd.Entry(n - 1);
      EXPECT_EQ(got.kind, want.kind);
      EXPECT_EQ(got.button, want.button);
      EXPECT_EQ(got.shift, want.shift);
      EXPECT_EQ(got.command, want.command);
    }
  }
}

TEST_F(Digitizer, StartOpensTheTabletInItsOwnContextAndStopClosesIt) {
  pd.SetSettingLines({"device=/dev/input/event7"});
  ASSERT_TRUE(pd.Start());
  EXPECT_TRUE(pd.Active());
  EXPECT_FALSE(pd.Start());
  // Start selects context 0, so the two toggles go to 2 and back to 0, the last context before
  // deinit.
  pd.ToggleContext();
  pd.ToggleContext();
  pd.Stop();
  EXPECT_FALSE(pd.Active());
  EXPECT_FALSE(pd.DigitizerPresent());
  EXPECT_EQ(tablet.calls, (std::vector<std::string>{"write device=/dev/input/event7", "init", "context 0", "context 2",
                                                     "context 0", "deinit"}));
  tablet.opens = false;
  EXPECT_FALSE(pd.Start());
  EXPECT_EQ(pd.HandleEvent(kDigitizerMessage, 0), 1);
}

// The fake counts buttons from 0, so 2 is T3 and 4 is T5. Tablet y runs upward and the sink's
// downward: 200 becomes 800 - 200 = 600. Nine events give eight calls, because pressing T5 yields
// nothing and its command text comes with the release.
TEST_F(Digitizer, PuckEventsBecomePointerEventsOrCommandsAtRelease) {
  StartWith("[Digitizer]\nT1=Left\nT2=Right\nT3=Strg+Left\nT5=PRIKAZ\n");
  tablet.Move(100, 200);
  tablet.Press(100, 200, 0);
  tablet.Release(100, 200, 0);
  tablet.Press(10, 20, 2);
  tablet.Release(10, 20, 2);
  tablet.Press(10, 20, 4);
  tablet.Release(10, 20, 4);
  tablet.Press(30, 40, 3);  // T4: nothing, a move only
  tablet.Press(50, 60, 29);  // beyond T25: a move only
  EXPECT_EQ(testing::DrainTablet(pd), 9);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"move 0@100,600", "down 0/0@100,600", "up 0/0@100,600",
                                                   "down 0/4@10,780", "up 0/4@10,780", "text PRIKAZ", "move 0@30,760",
                                                   "move 0@50,740"}));
}

TEST_F(Digitizer, AStrgLeftButtonReachesTheGateAsButtonCode9) {
  CreateSharedEventQueue();
  TEventGate gate;
  TGateDigitizerSink toGate(gate);
  TKavrelPD gated(toGate, testing::OpenFakeTablet(tablet));
  ASSERT_TRUE(gated.Start());
  gated.LoadButtonMap(pf::TIniFile::FromBytes("[Digitizer]\nT3=Strg+Left\n"));
  tablet.Press(1, 2, 2);
  testing::DrainTablet(gated);
  // No wait has run, so the gate's masks are 0 and nothing is queued, yet the pointer registers
  // are set: left is 1, and Ctrl adds 8.
  EXPECT_EQ(gate.PointerButton(), 9);
  gated.Stop();
}

TEST_F(Digitizer, ExtentsAreOrderedAndNoExtentCountsAThousand) {
  // An extent of 0 counts as 1000, and -500 gives the range -500 to 0. The point 500,-250 below is
  // the middle of both, hence the middle of the screen: 500,400.
  pd.SetTabletExtents(0, -500);
  EXPECT_EQ(pd.XMin(), 0);
  EXPECT_EQ(pd.XMax(), 1000);
  EXPECT_EQ(pd.YMin(), -500);
  EXPECT_EQ(pd.YMax(), 0);
  int sx = 0, sy = 0;
  ASSERT_TRUE(pd.MapTabletPoint(500, -250, -1, sx, sy));
  EXPECT_EQ(sx, 500);
  EXPECT_EQ(sy, 400);
}

TEST_F(Digitizer, ACalibrationCapturesTheLeftPressInItsReference) {
  StartWith("");
  Sys().calibrationRunning = 1;
  tablet.Move(5, 6);
  tablet.Press(7, 8, 1);  // the right button captures nothing
  testing::DrainTablet(pd);
  EXPECT_EQ(Sys().tabletPointCaptured, 0);
  tablet.Click(70, 80);
  testing::DrainTablet(pd);
  EXPECT_EQ(Sys().tabletPointCaptured, 1);
  EXPECT_EQ(Sys().tabletReference[0], 70);
  EXPECT_EQ(Sys().tabletReference[1], 80);
  // The value of calibrationRunning picks the reference: 1 stores into the first, 2 into the
  // second, and the first must keep its 70.
  Sys().calibrationRunning = 2;
  tablet.Click(700, 90);
  testing::DrainTablet(pd);
  EXPECT_EQ(Sys().tabletReference2[0], 700);
  EXPECT_EQ(Sys().tabletReference2[1], 90);
  EXPECT_EQ(Sys().tabletReference[0], 70);
}

// Equal tablet references carry no scale: in tablet mode no pixel is given (rather than a
// division by zero) and a press asks for a calibration.
TEST_F(Digitizer, TabletModeWithEqualReferencesMapsNothing) {
  StartWith("");
  TSystemVariables& sys = Sys();
  sys.tabletMode = 1;
  sys.tabletDrawingPoint[0] = 0;
  sys.tabletDrawingPoint2[0] = 100;
  sys.tabletReference[0] = sys.tabletReference2[0] = 40;
  sys.tabletReference[1] = sys.tabletReference2[1] = 50;
  tablet.Click(100, 100);
  // One Click makes three events, and each counts as handled though no pixel comes out, so the
  // drain does not stop early.
  EXPECT_EQ(testing::DrainTablet(pd), 3);
  EXPECT_TRUE(sink.calls.empty());
  // The info line asks for a calibration (the texts are not loaded here).
  EXPECT_EQ(status.calls, std::vector<std::string>{"info "});
}

}  // namespace
}  // namespace kv
