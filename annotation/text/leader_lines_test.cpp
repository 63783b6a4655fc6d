// Leader lines and text alignment through the engine: the three end marks and where the last line
// ends, their undo steps, the grid snap off while leaders are drawn, and texts slid onto a line by
// the drawing's alignment.
#include "annotation/text/leader_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "annotation/testing/annotation_harness.h"
#include "annotation/text/leader_settings.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/view_window.h"
#include "engine/feedback/cursor_snap.h"
#include "engine/input/key_conversion.h"
#include "foundation/modes/function_keys.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace leader_lines_test {

constexpr float kHeight = 10;

class LeaderLinesTest : public ::testing::Test {
 protected:
  LeaderLinesTest() {
    InitUndoJournals();
    ClearUndoJournals();
    DrawingSettings().SetReal(settings_at::kTextHeight, kHeight);
    // A base other than 0 lets a test tell that line ends take the default base and not the z of
    // the given points.
    DrawingSettings().SetDefaultBase(3);
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
    selection = testing::TSelectionStandIn{};
    testing::RegisterSelectionStandIn(selection);
  }
  ~LeaderLinesTest() override {
    testing::SelectionStandIn() = nullptr;
    CloseUndoJournals();
  }
  // Returns the entities of one type in the order of the layer's chain. The tests count on that
  // order: the leader's line first, then the sides of its mark.
  std::vector<TEntityRecord> Entities(TEntityType type) {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h.Chain(h.layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == type) out.push_back(r);
    }
    return out;
  }
  // Counts a message whether it was logged by number as an engine call or shown as text, so a test
  // need not know which way it took.
  int Infos(std::int16_t message) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, message);
    int n = 0;
    for (const std::string& c : h.engine.calls) n += c == "info " + std::to_string(message);
    for (const std::string& shown : h.InfoTexts()) n += shown == text.View();
    return n;
  }
  // A leader from (0, 0) to (100, 0), finished with Shift+F10.
  void Leader() {
    h.Point(0, 0);
    h.Point(100, 0);
    h.Key(kBackKey);
    h.Run(kLeaderLineMode);
  }
  // Adds a text straight to the layer, outside any undo step, and returns its address so that a
  // test can read it again after the move.
  TEntityAddress AddText(float x, float y, float angle) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::chars);
    r.txt = TShortString("ALIGN");
    r.start = MakeVec(x, y, 0);
    r.ang = angle;
    r.txtsiz = kHeight;
    r.aspect = 1;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
    return r.addr;
  }

  testing::TAnnotationHarness h;
  testing::TSelectionStandIn selection;
};

TEST_F(LeaderLinesTest, TheEndMarkDecidesWhereTheLastLineEnds) {
  // With height 10 the expected ends are 77.5 for the closed arrow (three times 7.5 back), 90 for
  // factor 0 (once 10 back) and 85 for the circle (one radius back). An open arrow counts the
  // leader and two sides, a closed one also its base; the circle is an arc and adds no line.
  struct Case {
    const char* name;
    std::int16_t kind;
    float factor;
    float size;
    float lineEnd;  // x of the leader's end
    int lines;      // every line, the leader's included
  } cases[] = {
      {"open arrow", kLeaderOpenArrow, 3, 1.5f, 100, 3},
      {"closed arrow", kLeaderClosedArrow, 3, 1.5f, 100 - 3 * 1.5f * kHeight / 2, 4},
      {"closed arrow, factor 0 as 1", kLeaderClosedArrow, 0, 2, 100 - 2 * kHeight / 2, 4},
      {"circle", kLeaderCircle, 3, 1.5f, 100 - 1.5f * kHeight, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases draw in the same layer, so the entities of the case before are removed or they
    // would be counted again.
    for (TEntityAddress a : h.Chain(h.layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a)) DeleteEntity(r);
    }
    ASSERT_TRUE(SetLeaderSettings({c.kind, c.factor, c.size}));
    Leader();
    const std::vector<TEntityRecord> lines = Entities(TEntityType::line);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.lines));
    EXPECT_NEAR(lines[0].pt1.x, 0, 1e-4);
    EXPECT_NEAR(lines[0].pt2.x, c.lineEnd, 1e-4);
    EXPECT_NEAR(lines[0].pt2.y, 0, 1e-4);
    EXPECT_FLOAT_EQ(lines[0].pt1.z, 3);
    if (c.kind != kLeaderCircle) {
      // The arrow's sides from the end point to its base, half a mark wide on either side.
      const float half = c.size * kHeight / 2, base = 100 - (c.factor == 0 ? 1 : c.factor) * half;
      for (int i : {1, 2}) {
        EXPECT_NEAR(lines[i].pt1.x, 100, 1e-4);
        EXPECT_NEAR(lines[i].pt2.x, base, 1e-4);
        EXPECT_NEAR(std::fabs(lines[i].pt2.y), half, 1e-4);
      }
      EXPECT_TRUE(Entities(TEntityType::arc).empty());
      continue;
    }
    const std::vector<TEntityRecord> arcs = Entities(TEntityType::arc);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(arcs[0].Center.x, 100, 1e-4);
    EXPECT_NEAR(arcs[0].Radius, c.size * kHeight, 1e-4);
    EXPECT_EQ(arcs[0].attr, 6);
  }
}

TEST_F(LeaderLinesTest, SegmentAndMarkAreStepsOfTheirOwnAndOnePointMakesNoMark) {
  ASSERT_TRUE(SetLeaderSettings({kLeaderClosedArrow, 3, 1.5f}));
  h.Point(0, 0);
  h.Key(kBackKey);  // one point: no mark
  h.Run(kLeaderLineMode);
  EXPECT_TRUE(Entities(TEntityType::line).empty());
  // Back at the first-point prompt, a second exit key leaves the mode, and only frame 0 remains.
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  Leader();
  EXPECT_EQ(Entities(TEntityType::line).size(), 4u);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3338)));
  // Takes back the mark alone. The shortening belongs to the same step, so the line's end returns
  // from 77.5 to 100.
  Undo();
  const std::vector<TEntityRecord> lines = Entities(TEntityType::line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].pt2.x, 100, 1e-4);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3338)));
  // The segment was a step of its own and goes with the second undo.
  Undo();
  EXPECT_TRUE(Entities(TEntityType::line).empty());
}

TEST_F(LeaderLinesTest, TheGridSnapIsOffWhileLeadersAreDrawnAndBackHoweverTheyEnd) {
  for (std::int16_t end : {kBackKey, kKeyCtrlC}) {
    // Checked in each round, so the second one also proves that the first left the snap switched
    // on.
    ASSERT_TRUE(CursorPreferences().snapSwitch);
    h.Point(0, 0);
    h.Run(kLeaderLineMode);
    EXPECT_FALSE(CursorPreferences().snapSwitch);
    if (end == kBackKey) h.Key(kBackKey);  // the chain ends; the next Shift+F10 leaves
    // Ctrl+C ends the mode in the middle of a chain, by way of LeaderCancel, while the exit key
    // takes the ordinary way through LeaderAsk.
    h.Key(end);
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_TRUE(CursorPreferences().snapSwitch);
  }
}

// The line stands upright at x = 100 and the text is level at y = 50, so the crossing is (100, 50)
// and only x may change.
TEST_F(LeaderLinesTest, TextsSlideAlongTheirBaseLinesOntoTheLine) {
  struct Case {
    const char* name;
    std::int16_t alignment;
    double share;  // of the width before the line
  } cases[] = {{"left", 0, 0}, {"centred", 1, 0.5}, {"right", 2, 1}, {"unknown as left", 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingSettings().SetShort(settings_at::kTextAlignment, c.alignment);
    const TEntityAddress text = AddText(10, 50, 0);
    selection.picks = {text};
    h.Point(100, 0);
    h.Point(100, 10);
    h.Point(0, 0);  // the selection
    // At the selection prompt one exit key is enough to leave the mode.
    h.Key(kBackKey);
    h.Run(kAlignTextsMode);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, text));
    const float w = TextWidthOf(r.txt, r.fontNum, r.txtsiz, r.aspect);
    ASSERT_GT(w, 0);
    // Start plus the share of the width must land on the line: a centred text has half its width
    // before x = 100.
    EXPECT_NEAR(r.start.x + w * c.share, 100, 1e-4);
    EXPECT_NEAR(r.start.y, 50, 1e-4);
    // Alignment 5 is out of range; AlignText treats it as left and writes 0 back to the drawing.
    EXPECT_EQ(DrawingSettings().Short(settings_at::kTextAlignment), c.alignment == 5 ? 0 : c.alignment);
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3572)));
    DeleteEntity(r);
  }
}

TEST_F(LeaderLinesTest, ATextParallelToTheLineStaysAndIsReportedWhenLast) {
  DrawingSettings().SetShort(settings_at::kTextAlignment, 1);
  const TEntityAddress crossing = AddText(10, 50, 0);
  // Turned by a quarter turn, this text's base line runs upright at x = 50 and never meets the
  // line at x = 100.
  const TEntityAddress parallel = AddText(50, 0, static_cast<float>(std::numbers::pi / 2));
  selection.picks = {crossing, parallel};
  h.Point(100, 0);
  h.Point(100, 10);
  h.Point(0, 0);
  // No exit key is queued, so the mode stays at the selection prompt and the second half goes on
  // with the same line.
  h.Run(kAlignTextsMode);
  TEntityRecord r;
  ASSERT_TRUE(ReadEntity(r, parallel));
  EXPECT_NEAR(r.start.x, 50, 1e-6);
  EXPECT_NEAR(r.start.y, 0, 1e-6);
  ASSERT_TRUE(ReadEntity(r, crossing));
  EXPECT_NEAR(r.start.x + TextWidthOf(r.txt, r.fontNum, r.txtsiz, r.aspect) / 2, 100, 1e-4);
  // The parallel one alone: it is the last visited.
  h.ClearShown();
  // What the first selection reported is dropped, so the count below covers the second one only.
  h.engine.calls.clear();
  selection.picks = {parallel};
  h.Point(0, 0);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(Infos(Msg(1259)), 1);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace leader_lines_test
}  // namespace
}  // namespace kv
