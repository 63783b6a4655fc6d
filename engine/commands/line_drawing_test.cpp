#include "engine/commands/line_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/selection/selection_sets.h"
#include "database/undo/undo_journal.h"
#include "engine/prompts/point_input.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_requests.h"

namespace kv {
namespace {

constexpr std::int16_t kShiftF10 = kBackKey;

// A line as "x1,y1-x2,y2" with its ends in order, rounded to hundredths, and its attribute.
std::string SegmentText(const TVec3& a, const TVec3& b) {
  const auto r = [](float v) { return std::round(v * 100) / 100 + 0.0; };
  double x1 = r(a.x), y1 = r(a.y), x2 = r(b.x), y2 = r(b.y);
  if (std::make_pair(x2, y2) < std::make_pair(x1, y1)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  char text[96];
  std::snprintf(text, sizeof text, "%g,%g-%g,%g", x1, y1, x2, y2);
  return text;
}

// Each case runs on a new drawing of its own (Fresh), with double lines of width 10 about their
// axis and a pick aperture of 5 pixels of one drawing unit.
class LineDrawingTest : public ::testing::Test {
 protected:
  LineDrawingTest() { Fresh(); }
  ~LineDrawingTest() override { Drop(); }

  void Fresh(int aperture = 5) {
    Drop();
    harness_.emplace();
    InitUndoJournals();
    ClearUndoJournals();
    DrawingSettings().SetShort(kPickApertureAt, aperture);
    ZoomTable().SetCurrentFactor(1);  // one pixel per drawing unit, as the harness shows points
    DrawingSettings().SetDoubleLineSpacing(10);
    DrawingSettings().SetDoubleLineCentred(true);
    DrawingSettings().SetWallJoinMode2D(kJoinNone);
    block = TKeyOrPointRequest{1, 0};
    started_ = false;
  }
  testing::TEngineHarness& h() { return *harness_; }
  const testing::TEngineHarness& h() const { return *harness_; }

  void DoubleLines(bool on) { DrawingSettings().SetDoubleLineMode(on ? 1 : 0); }

  // Starts the menu base input the first time; later runs go on where it waits.
  void Run() {
    if (!started_) {
      started_ = true;
      h().Run(kMenuBaseInputMode, &block);
    } else {
      h().Run();
    }
  }
  void Points(std::initializer_list<TVec3> points) {
    for (const TVec3& p : points) h().Point(p.x, p.y);
  }

  std::vector<TEntityRecord> Lines() const {
    std::vector<TEntityRecord> lines;
    for (TEntityAddress a : h().Chain(h().layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == TEntityType::line) lines.push_back(r);
    }
    return lines;
  }
  std::set<std::string> Segments() const {
    std::set<std::string> out;
    for (const TEntityRecord& r : Lines()) out.insert(SegmentText(r.pt1, r.pt2));
    return out;
  }
  // Every line of the drawing is unmarked and set 9 is empty.
  void ExpectNoChainMarkers(const std::string& name = "") const {
    for (const TEntityRecord& r : Lines()) {
      EXPECT_TRUE(r.attr == kDoubleLineAttribute || r.attr == kEmphasisAttribute || r.attr == 0)
          << name << " " << SegmentText(r.pt1, r.pt2) << " keeps attribute " << r.attr;
      EXPECT_EQ(r.ss & (1u << kChainMarkerSet), 0u) << name << " " << SegmentText(r.pt1, r.pt2);
    }
    EXPECT_EQ(SelectionSetCount(kChainMarkerSet), 0) << name;
  }
  bool ShownInfo(const std::string& text) const {
    const std::vector<std::string> infos = h().InfoTexts();
    return std::find(infos.begin(), infos.end(), text) != infos.end();
  }

  TKeyOrPointRequest block{1, 0};

 private:
  void Drop() {
    if (!harness_) return;
    CloseUndoJournals();
    harness_.reset();
  }
  std::optional<testing::TEngineHarness> harness_;
  bool started_ = false;
};

// The double-line square 0..100 of width 10, mitred at every corner.
const std::set<std::string> kSquare = {
    "5,5-95,5",    "95,5-95,95",     "5,95-95,95",     "5,5-5,95",  // inside
    "-5,-5-105,-5", "105,-5-105,105", "-5,105-105,105", "-5,-5--5,105",
};

TEST_F(LineDrawingTest, SingleLinesAreOneUndoStepEachAndARepeatedPointEndsTheChain) {
  Points({{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {100, 50, 0}});
  Run();
  EXPECT_EQ(Segments(), (std::set<std::string>{"0,0-100,0", "100,0-100,50"}));
  EXPECT_EQ(LineChainIdle(), 1) << "the repeated point ended the chain";
  Points({{200, 0, 0}, {200, 30, 0}});
  h().Key(kKeyF1 + 2);
  Run();
  EXPECT_EQ(block.key, kKeyF1 + 2);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(Lines().size(), 3u);
  for (std::size_t left : {2u, 1u, 0u}) {
    Undo();
    EXPECT_EQ(Lines().size(), left);
  }
}

TEST_F(LineDrawingTest, KeysEndTheChainLeaveOrRunAsGlobalCommands) {
  constexpr std::int16_t kDelKey = 339;
  Points({{0, 0, 0}, {50, 0, 0}});
  h().Key(kShiftF10);  // ends the chain only
  h().Key(kDelKey);    // a global command of the first step
  Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, 11, 3}));
  EXPECT_EQ(h().GlobalCommands(), (std::vector<std::int16_t>{kDelKey}));
  EXPECT_EQ(LineChainIdle(), 1);
  // Outside the plan no line is drawn.
  ViewState().SetViewKind(2);
  Points({{70, 0, 0}});
  Run();
  ViewState().SetViewKind(0);
  EXPECT_TRUE(ShownInfo("{1549}"));
  h().Key(kMenuRedisplayKey);
  Run();
  EXPECT_EQ(block.key, kMenuRedisplayKey);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(Lines().size(), 1u);
}

// With the pick keys disabled a typed key is not taken: no global command, no leaving; enabled
// again, the next key answers as before.
TEST_F(LineDrawingTest, DisabledPickKeysAreNotTakenUntilEnabledAgain) {
  constexpr std::int16_t kDelKey = 339;
  PickKeysEnabled() = false;
  h().Key(kDelKey);
  h().Key(kKeyF1 + 2);
  Run();
  EXPECT_TRUE(h().GlobalCommands().empty());
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, 11, 3}));
  PickKeysEnabled() = true;
  h().Key(kDelKey);
  h().Key(kKeyF1 + 2);
  Run();
  EXPECT_EQ(h().GlobalCommands(), (std::vector<std::int16_t>{kDelKey}));
  EXPECT_EQ(block.key, kKeyF1 + 2);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(LineDrawingTest, ADoubleLineSquareClosedNearItsStartIsMitredAtEveryCorner) {
  DoubleLines(true);
  Points({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 2, 0}});
  Run();
  EXPECT_EQ(Segments(), kSquare);
  EXPECT_EQ(LineChainIdle(), 1) << "closing ended the chain";
  ExpectNoChainMarkers();
  for (int i = 0; i < 4; ++i) Undo();
  EXPECT_TRUE(Lines().empty());
}

TEST_F(LineDrawingTest, AStraightContinuationAtTheCloseMergesTheLines) {
  DoubleLines(true);
  Points({{50, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 0}, {52, 0, 0}});
  Run();
  EXPECT_EQ(Segments(), kSquare);
  ExpectNoChainMarkers();
}

// A 2D line's z values are its base and its height, so a line is judged by its plan length.
TEST_F(LineDrawingTest, ALineMitredToNoPlanLengthGoesThoughItsHeightsDiffer) {
  DoubleLines(true);
  DrawingSettings().SetDefaultHeight(3072);
  Points({{0, 0, 0}, {100, 0, 0}, {100, 5, 0}});
  h().Key(kShiftF10);
  Run();
  EXPECT_EQ(Segments(), (std::set<std::string>{"0,5-95,5", "0,-5-105,-5", "105,-5-105,5"}));
  for (const TEntityRecord& r : Lines()) {
    EXPECT_EQ(r.pt1.z, 0);
    EXPECT_EQ(r.pt2.z, 3072);
  }
  ExpectNoChainMarkers();
}

TEST_F(LineDrawingTest, TheLayoutOfAPairByRuleSideAndEmphasis) {
  struct TCase {
    std::string name;
    bool centred, emphasis, emphasisOnAxis;
    TVec3 sidePoint;  // asked when not centred, or with emphasis
    std::set<std::string> plain, emphasised;
  };
  const std::vector<TCase> cases = {
      {"symmetric", true, false, false, {}, {"0,5-100,5", "0,-5-100,-5"}, {}},
      {"symmetric, emphasis left", true, true, false, {50, 20, 0}, {"0,-5-100,-5"}, {"0,5-100,5"}},
      {"symmetric, emphasis right", true, true, false, {50, -20, 0}, {"0,5-100,5"}, {"0,-5-100,-5"}},
      {"third point left", false, false, false, {50, 20, 0}, {"0,10-100,10", "0,0-100,0"}, {}},
      {"third point right, offset emphasised", false, true, false, {50, -20, 0}, {"0,0-100,0"}, {"0,-10-100,-10"}},
      {"third point right, axis emphasised", false, true, true, {50, -20, 0}, {"0,-10-100,-10"}, {"0,0-100,0"}},
  };
  for (const TCase& c : cases) {
    Fresh();
    DoubleLines(true);
    DrawingSettings().SetDoubleLineCentred(c.centred);
    DrawingSettings().SetDoubleLineEmphasis(c.emphasis);
    DrawingSettings().SetEmphasisOnConstructed(c.emphasisOnAxis);
    DrawingSettings().SetEmphasisColour(4);
    Points({{0, 0, 0}, {100, 0, 0}});
    if (!c.centred || c.emphasis) Points({c.sidePoint});
    h().Key(kShiftF10);
    Run();
    std::set<std::string> plain, emphasised;
    for (const TEntityRecord& r : Lines()) {
      (r.attr == kEmphasisAttribute ? emphasised : plain).insert(SegmentText(r.pt1, r.pt2));
      if (r.attr == kEmphasisAttribute) {
        EXPECT_EQ(r.color, 4) << c.name;
      }
    }
    EXPECT_EQ(plain, c.plain) << c.name;
    EXPECT_EQ(emphasised, c.emphasised) << c.name;
    ExpectNoChainMarkers(c.name);
  }
}

TEST_F(LineDrawingTest, EndingAChainTakesEveryMarkerOffEvenWhenSetNineWasEmptiedMeanwhile) {
  DoubleLines(true);
  DrawingSettings().SetDoubleLineEmphasis(true);
  Points({{0, 0, 0}, {100, 0, 0}, {50, 20, 0}, {100, 100, 0}, {0, 100, 0}});
  Run();
  std::multiset<std::int16_t> marked;
  for (const TEntityRecord& r : Lines()) marked.insert(r.attr);
  EXPECT_EQ(marked, (std::multiset<std::int16_t>{100, 6, 100, 5, 102, 8})) << "first pair +0 +1, last pair +2 +3";
  ClearSelectionSet(kChainMarkerSet);  // as the hover highlight's end once did
  h().Key(kShiftF10);
  Run();
  EXPECT_EQ(Lines().size(), 6u);
  ExpectNoChainMarkers();
  // The journal keeps the lines it brings back without markers.
  Undo();
  EXPECT_EQ(Lines().size(), 4u);
  ExpectNoChainMarkers("after undo");
}

// The global commands that set the double lines change the drawing's settings, and the chain
// drawn next follows them: the switch, the width asked by 528, the side rule and the end joins.
TEST_F(LineDrawingTest, GlobalCommandsSetTheDoubleLinesOfTheNextChain) {
  constexpr const char* kTenUnits = "0.0079375";  // metres
  struct TCase {
    std::string name;
    std::vector<std::int16_t> commands;  // before the width, when one is typed
    bool typeWidth;
    std::vector<TVec3> points;           // then Shift+F10
    std::set<std::string> expected;  // with the line across at x 150
  };
  const std::vector<TCase> cases = {
      {"single lines", {}, false, {{0, 0, 0}, {100, 0, 0}}, {"0,0-100,0", "150,-50-150,50"}},
      {"185 on, 187 centred", {185, 187}, false, {{0, 0, 0}, {100, 0, 0}}, {"0,20-100,20", "0,-20-100,-20", "150,-50-150,50"}},
      {"528 on with its width", {187, 528}, true, {{0, 0, 0}, {100, 0, 0}}, {"0,5-100,5", "0,-5-100,-5", "150,-50-150,50"}},
      {"185 then 186 off", {185, 186}, false, {{0, 0, 0}, {100, 0, 0}}, {"0,0-100,0", "150,-50-150,50"}},
      {"188 by a third point", {185, 188}, false, {{0, 0, 0}, {100, 0, 0}, {50, -30, 0}},
       {"0,0-100,0", "0,-40-100,-40", "150,-50-150,50"}},
      {"536 caps both ends", {185, 187, 536}, false, {{0, 0, 0}, {100, 0, 0}},
       {"0,20-100,20", "0,-20-100,-20", "0,-20-0,20", "100,-20-100,20", "150,-50-150,50"}},
      {"536 twice caps nothing", {185, 187, 536, 536}, false, {{0, 0, 0}, {100, 0, 0}},
       {"0,20-100,20", "0,-20-100,-20", "150,-50-150,50"}},
      {"524 after 536 joins to the line across", {185, 187, 536, 524}, false, {{0, 0, 0}, {150, 0, 0}},
       {"0,20-150,20", "0,-20-150,-20", "150,-50-150,-20", "150,20-150,50"}},
  };
  for (const TCase& c : cases) {
    Fresh(8);
    DrawingSettings().SetLengthUnitSystem(3);
    DrawingSettings().SetDoubleLineSpacing(40);
    DrawingSettings().SetDoubleLineCentred(false);
    TEntityRecord across;  // the line a join meets
    across.type = TEntityType::line;
    across.pt1 = {150, -50, 0};
    across.pt2 = {150, 50, 0};
    ASSERT_TRUE(AddEntity(across, CurrentEntityStyle(), h().layers[0]));
    for (std::int16_t command : c.commands) h().Key(command);
    if (c.typeWidth) h().Text(kTenUnits);
    for (const TVec3& p : c.points) h().Point(p.x, p.y);
    h().Key(kShiftF10);
    Run();
    EXPECT_EQ(Segments(), c.expected) << c.name;
    EXPECT_EQ(h().GlobalCommands(), c.commands) << c.name;
    ExpectNoChainMarkers(c.name);
  }
}

// Ctrl+Insert steps the relative input kind, at the point or inside a typed value; Space then asks
// that kind's values, and the chain starts exactly at the typed point. Ctrl+Insert inside a typed
// value goes back to pointing, so Enter there would take the cursor: Space asks again.
TEST_F(LineDrawingTest, EachInputKindReachedByCtrlInsertStartsTheChainAtTheTypedPoint) {
  constexpr std::int16_t kCtrlIns = 402;
  constexpr std::int16_t kSpace = 32;
  struct TCase {
    std::string name;
    std::vector<std::int16_t> keys;  // from kind 0, before the values
    std::vector<std::string> typed;  // metres and degrees
    std::string expected;            // the first line, to the click at 300,300
  };
  const std::vector<TCase> cases = {
      {"polar from the last point", {kSpace}, {"0.079375", "90"}, "20,110-300,300"},
      {"polar from the origin", {kCtrlIns, kSpace}, {"0.079375", "180"}, "-100,0-300,300"},
      {"dx, dy from the last point", {kCtrlIns, kCtrlIns, kSpace}, {"0.079375", "0.0396875"}, "120,60-300,300"},
      {"x, y from the origin", {kCtrlIns, kCtrlIns, kCtrlIns, kSpace}, {"0.079375", "0.0396875"}, "100,50-300,300"},
      {"x, y from the origin, switched in the typed distance",
       {kSpace, kCtrlIns, kCtrlIns, kCtrlIns, kSpace}, {"0.079375", "0.0396875"}, "100,50-300,300"},
      {"x, y from the origin, switched in the typed dx", {kCtrlIns, kCtrlIns, kSpace, kCtrlIns, kSpace},
       {"0", "0"}, "0,0-300,300"},
  };
  for (const TCase& c : cases) {
    Fresh();
    DrawingSettings().SetLengthUnitSystem(3);
    PointInputPreferences().relativeKind = kRelativePolarFromLast;
    Sys().currentPoint[0] = 20;  // the last point the relative kinds count from
    Sys().currentPoint[1] = 10;
    Sys().cursorPoint[0] = 250;  // Enter would give this
    Sys().cursorPoint[1] = 250;
    for (std::int16_t key : c.keys) h().Key(key);
    for (const std::string& t : c.typed) h().Text(t);
    h().Point(300, 300);
    h().Key(kShiftF10);
    Run();
    EXPECT_EQ(Segments(), (std::set<std::string>{c.expected})) << c.name;
  }
}

TEST_F(LineDrawingTest, TheJoinKindsOfTheStartAndOfTheEndAddCaps) {
  struct TCase {
    std::int16_t atStart, atEnd;
    std::set<std::string> caps;
  };
  const std::vector<TCase> cases = {
      {kJoinNone, kJoinCap, {"100,-5-100,5"}},
      {kJoinCap, kJoinNone, {"0,-5-0,5"}},
      {kJoinCap, kJoinCap, {"0,-5-0,5", "100,-5-100,5"}},
  };
  for (const TCase& c : cases) {
    Fresh();
    DoubleLines(true);
    DrawingSettings().SetWallJoinMode2D(c.atStart);
    Points({{0, 0, 0}, {100, 0, 0}});
    Run();
    DrawingSettings().SetWallJoinMode2D(c.atEnd);
    h().Key(kShiftF10);
    Run();
    std::set<std::string> expected = {"0,5-100,5", "0,-5-100,-5"};
    expected.insert(c.caps.begin(), c.caps.end());
    EXPECT_EQ(Segments(), expected) << c.atStart << " " << c.atEnd;
    ExpectNoChainMarkers();
  }
}

TEST_F(LineDrawingTest, JoiningToALineCutsItBetweenTheNewLinesOrChangesNothing) {
  struct TCase {
    std::string name;
    TVec3 from, to;  // the existing line
    float chainEnd;
    std::set<std::string> expected;
    std::set<std::string> afterUndo;  // of the last step
  };
  const std::vector<TCase> cases = {
      {"across the line", {150, -50, 0}, {150, 50, 0}, 150,
       {"0,5-150,5", "0,-5-150,-5", "150,-50-150,-5", "150,5-150,50"},
       {"0,5-150,5", "0,-5-150,-5", "150,-50-150,50"}},
      // No join: the last step is the segment's.
      {"the line beyond the aperture", {150, -50, 0}, {150, 50, 0}, 140,
       {"0,5-140,5", "0,-5-140,-5", "150,-50-150,50"}, {"150,-50-150,50"}},
      {"both crossings miss the line", {150, 6, 0}, {150, 50, 0}, 150,
       {"0,5-150,5", "0,-5-150,-5", "150,6-150,50"}, {"150,6-150,50"}},
  };
  for (const TCase& c : cases) {
    Fresh(8);
    DoubleLines(true);
    DrawingSettings().SetWallJoinMode2D(kJoinToLines);
    TEntityRecord existing;
    existing.type = TEntityType::line;
    existing.pt1 = c.from;
    existing.pt2 = c.to;
    ASSERT_TRUE(AddEntity(existing, CurrentEntityStyle(), h().layers[0]));
    Points({{0, 0, 0}, {c.chainEnd, 0, 0}});
    h().Key(kShiftF10);
    Run();
    EXPECT_EQ(Segments(), c.expected) << c.name;
    EXPECT_TRUE(ShownInfo("{578}")) << c.name;
    ExpectNoChainMarkers(c.name);
    Undo();
    EXPECT_EQ(Segments(), c.afterUndo) << c.name;
  }
}

// A pair A (left, x = -5) and B (right, x = 5) runs up from y 0 to y 101 and joins lines of
// double-line groups at its end.
TEST_F(LineDrawingTest, GroupedJoinsCutTeesAndFormCorners) {
  struct TCase {
    std::string name;
    std::vector<std::pair<TVec3, TVec3>> existing;
    std::set<std::string> expected;
  };
  const std::vector<TCase> cases = {
      {"tee into a wall's near side",
       {{{-100, 100, 0}, {100, 100, 0}}, {{-100, 110, 0}, {100, 110, 0}}},
       {"-5,0--5,100", "5,0-5,100", "-100,100--5,100", "5,100-100,100", "-100,110-100,110"}},
      {"corner of two different lines",
       {{{-50, 100, 0}, {0, 100, 0}}, {{0, 102, 0}, {50, 102, 0}}},
       {"-5,0--5,100", "5,0-5,102", "-50,100--5,100", "5,102-50,102"}},
      // B's crossing with the same line lies outside its square: the tee is cut all the same.
      {"slanted tee, one end inside",
       {{{-50, 55, 0}, {50, 155, 0}}},
       {"-5,0--5,100", "5,0-5,110", "-50,55--5,100", "5,110-50,155"}},
      {"nothing near the end", {{{-100, 300, 0}, {100, 300, 0}}}, {"-5,0--5,101", "5,0-5,101", "-100,300-100,300"}},
  };
  for (const TCase& c : cases) {
    Fresh();
    SetGroupedDoubleLines(true);
    for (const auto& [from, to] : c.existing) {
      ASSERT_FALSE(IsNilAddress(CreateLine(from, to, CurrentEntityStyle(), true, 2, 2)));
      CloseLayerGroup(h().layers[0]);
    }
    TEntityStyle style = CurrentEntityStyle();
    style.attr = kDoubleLineAttribute;
    const TLinePair pair{CreateLine({-5, 0, 0}, {-5, 101, 0}, style, true, -1, 2),
                         CreateLine({5, 0, 0}, {5, 101, 0}, style, true, 2, 2)};
    BeginUndoStep();
    JoinChainEnd(pair, false, kJoinToLines);
    EndUndoStep(kLineDrawingLabel);
    EXPECT_EQ(Segments(), c.expected) << c.name;
    if (c.name.rfind("tee", 0) != 0) continue;
    // The piece cut off belongs to the wall's group with the group's next sub-index.
    bool found = false;
    for (const TEntityRecord& r : Lines()) {
      if (SegmentText(r.pt1, r.pt2) != "5,100-100,100") continue;
      found = true;
      EXPECT_EQ(r.user0, 100);
      EXPECT_EQ(r.WallIndex, 3);
      EXPECT_EQ(r.lastWallIndex, 3);
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace kv
