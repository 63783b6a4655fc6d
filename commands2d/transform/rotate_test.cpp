// Rotating through the engine: a typed angle or the dragging way. The selection mode is a
// stand-in that takes the entities the test names when a point is given and ends with any key;
// the wall editing mode only records that it was called.
#include "commands2d/transform/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/transform/enlarge.h"
#include "commands2d/transform/mirror.h"
#include "commands2d/transform/move_copy.h"
#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/testing/store_fixture.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/highlight.h"
#include "engine/selection/selection_modes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

using testing::DumpDifferences;
using testing::DumpDrawing;

constexpr std::int16_t RotateKey(int n) { return FunctionKeyCode(n); }
constexpr float kRotatePi = 3.14159265f;

std::vector<std::int16_t>* rotateWallSets = nullptr;

struct TRotateNothing {
  std::uint8_t unused;
};

class RotateTest : public testing::TConstructionFixture {
 protected:
  RotateTest() { Fresh(); }
  ~RotateTest() override {
    walls_.reset();
    rotateWallSets = nullptr;
  }

  void Fresh() {
    walls_.reset();
    TConstructionFixture::Fresh();
    calls = testing::TSelectionStandIn{};
    wallSets.clear();
    rotateWallSets = &wallSets;
    RegisterRotateMode();
    testing::RegisterSelectionStandIn(calls);
    RegisterMode(kWallEditMode, DefineMode<TRotateNothing, TMode1117Request>(
                                    [](TRotateNothing&, TMode1117Request& b) {
                                      rotateWallSets->push_back(b.word);
                                      return kModeLeave;
                                    },
                                    [](TRotateNothing&, TMode1117Request&) { return kModeLeave; }));
    walls_.emplace();
    CloseAllLayerGroups();
  }

  TEntityAddress Line(float x1, float y1, float x2, float y2) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = MakeVec(x1, y1, 0);
    r.pt2 = MakeVec(x2, y2, 0);
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
    EnsureEntityNumber(r);
    CloseAllLayerGroups();
    return r.addr;
  }
  TEntityAddress Wall() {
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    MakeLineAxis(w.Bound, {10, 0, 0}, {100, 0, 0});
    SetAxisWidth(w.Bound, 20);
    SetAxisTop(w.Bound, 300);
    EXPECT_TRUE(AddEntity(w, CurrentEntityStyle(), h().layers[0]));
    EnsureEntityNumber(w);
    CloseAllLayerGroups();
    return w.addr;
  }
  TEntityRecord Read(TEntityAddress a) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, a));
    return r;
  }
  bool Shows(std::int16_t message) {
    const std::string tag = "{" + std::to_string(message) + "}";
    for (const std::string& t : h().InfoTexts())
      if (t.find(tag) != std::string::npos) return true;
    return false;
  }
  int Lines() {
    int n = 0;
    for (const TEntityRecord& r : Entities()) n += r.type == TEntityType::line;
    return n;
  }
  // The command started with several picks on, one pick after another.
  void SeveralPicks(std::initializer_list<TEntityAddress> picks) {
    h().Point(0, 0);
    h().Key(RotateKey(15));
    h().Run(kRotateMode);
    for (TEntityAddress p : picks) {
      calls.picks = {p};
      h().Point(5, 5);
      h().Run();
    }
  }
  // Leaves the command from its selection step.
  void Leave() {
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  }

  testing::TSelectionStandIn calls;
  std::vector<std::int16_t> wallSets;
  std::optional<testing::FakeWallServices> walls_;
};

void ExpectNear(const TVec3& p, float x, float y, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-4) << what;
  EXPECT_NEAR(p.y, y, 1e-4) << what;
}

// A typed angle about the origin, clockwise under the relative switch, and a turned copy that
// joins the auto-selection set; one undo step each way.
TEST_F(RotateTest, TypedAngle) {
  struct TCase {
    const char* name;
    bool relative, copy;
    float y;  // the turned line runs from (0, y) to (0, 2y)
  };
  const TCase cases[] = {
      {"counter-clockwise", false, false, 1},
      {"relative: clockwise", true, false, -1},
      {"a copy", false, true, 1},
  };
  for (const TCase& c : cases) {
    Fresh();
    SetRelativeRotationAngle(c.relative);
    SetRotateCopy(c.copy);
    calls.picks = {Line(1, 0, 2, 0)};
    DrawingSettings().SetAutoSelection(0x8000 | 0x04);  // set 2
    const std::string before = DumpDrawing();
    h().Point(0, 0);  // the centre
    h().Key(RotateKey(8));
    h().Text("90");
    h().Point(5, 5);  // the selection
    h().Run(kRotateMode);
    EXPECT_NEAR(RotationAngle(), kRotatePi / 2, 1e-5) << c.name;
    // The plot's layout rotation lives at 780 and 782: the command's own pair stays clear of it.
    EXPECT_FALSE(DrawingSettings().LayoutRotated()) << c.name;
    EXPECT_EQ(DrawingSettings().LayoutRotation(), 0.0f) << c.name;
    ExpectNear(LastRotationCentre(), 0, 0, c.name);
    const std::vector<TEntityRecord> all = Entities();
    ASSERT_EQ(all.size(), c.copy ? 2u : 1u) << c.name;
    const TEntityRecord& turned = all.back();
    ExpectNear(turned.pt1, 0, c.y, c.name);
    ExpectNear(turned.pt2, 0, 2 * c.y, c.name);
    if (c.copy) {
      ExpectNear(all.front().pt1, 1, 0, c.name);
      EXPECT_EQ(SelectionSetCount(2), 1) << c.name;
      EXPECT_TRUE(IsInSelectionSet(2, turned)) << c.name;
      EXPECT_EQ(DrawingSettings().AutoSelection(), 0x8004) << c.name;
    }
    EXPECT_TRUE(Shows(Msg(328))) << c.name;
    const std::string after = DumpDrawing();
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "") << c.name;
    Redo();
    EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "") << c.name;
    Leave();
  }
}

// F9 negates the kept angle, twice restores it; F1 in the centre step takes the last centre.
TEST_F(RotateTest, AngleKeysAndLastCentre) {
  for (const int presses : {1, 2}) {
    Fresh();
    SetRotationAngle(kRotatePi / 2);
    SetLastRotationCentre(MakeVec(1, 0, 0));
    calls.picks = {Line(2, 0, 3, 0)};
    h().Key(RotateKey(1));
    for (int i = 0; i < presses; ++i) h().Key(RotateKey(9));
    h().Point(5, 5);
    h().Run(kRotateMode);
    const float sign = presses == 1 ? -1.0f : 1.0f;
    EXPECT_NEAR(RotationAngle(), sign * kRotatePi / 2, 1e-6) << presses;
    ExpectNear(Read(calls.picks[0]).pt1, 1, sign, "F9");
    Leave();
  }
}

// Shift+F10 leaves the centre step, also when F10 went back to it from the selection.
TEST_F(RotateTest, ShiftF10InTheCentreStepLeaves) {
  for (const bool viaF10 : {false, true}) {
    Fresh();
    if (viaF10) {
      h().Point(0, 0);
      h().Key(RotateKey(10));
    }
    h().Key(kBackKey);
    h().Run(kRotateMode);
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0})) << viaF10;
  }
}

// With the real selection: a typed angle, then the line picked where it lies, turns it at once.
TEST_F(RotateTest, TypedAngleWithThePickedLine) {
  UnregisterMode(503);
  UnregisterMode(502);
  RegisterSelectionModes();
  DrawingSettings().SetShort(126, 1);  // single entities
  Line(100, 0, 200, 0);
  h().Point(0, 0);  // the centre
  h().Key(RotateKey(8));
  h().Text("90");
  h().Point(150, 0);  // the line
  h().Key(kBackKey);
  h().Run(kRotateMode);
  for (auto t : h().InfoTexts()) std::printf("INFO %s\n", t.c_str());
  const std::vector<TEntityRecord> all = Entities();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_NEAR(all[0].pt1.x, 0, 1e-3);
  EXPECT_NEAR(all[0].pt1.y, 100, 1e-3);
  EXPECT_NEAR(all[0].pt2.y, 200, 1e-3);
}

// Dragging: the rubber band turns the picks (or their box past the threshold), the typed relative
// switch does not count, and the pointed angle turns them.
TEST_F(RotateTest, Dragging) {
  struct TCase {
    std::uint16_t threshold;
    std::int16_t echo;
  };
  for (const TCase& c : {TCase{5, -103}, TCase{0, 109}}) {
    Fresh();
    SetRotateByDragging(true);
    SetRelativeRotationAngle(true);
    SetEchoEntityLimit(c.threshold);
    calls.picks = {Line(1, 0, 2, 0)};
    const std::string before = DumpDrawing();
    h().Point(0, 0);    // the centre
    h().Point(5, 5);    // the pick
    h().Point(10, 10);  // the reference direction, 45 degrees
    h().Run(kRotateMode);
    EXPECT_EQ(Sys().echoKind, c.echo) << c.threshold;
    EXPECT_EQ(SelectionSetCount(kRotatePickSet), 1);
    h().Point(-10, 10);  // the new direction, 135 degrees
    h().Run();
    ExpectNear(Read(calls.picks[0]).pt1, 0, 1, "dragged");
    EXPECT_EQ(SelectionSetCount(kRotatePickSet), 0);
    EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "") << c.threshold;
    Leave();
  }
}

// Several picks gather in set 13 with both counts shown; Shift+F8 goes on to the reference point.
// Picks of a run left unfinished never turn with the next run's.
TEST_F(RotateTest, SeveralPicks) {
  SetRotateByDragging(true);
  const TEntityAddress a = Line(1, 0, 2, 0), b = Line(3, 0, 4, 0);
  SeveralPicks({a});
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(SelectionSetCount(kRotatePickSet), 0);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);

  SeveralPicks({b, a});
  EXPECT_EQ(SelectionSetCount(kRotatePickSet), 2);
  EXPECT_TRUE(Shows(Msg(1608)));
  h().Key(RotateKey(18));
  h().Point(1, 0);
  h().Point(0, 1);
  h().Run();
  ExpectNear(Read(a).pt1, 0, 1, "first pick");
  ExpectNear(Read(b).pt2, 0, 4, "second pick");
  Leave();

  SeveralPicks({b});
  h().Key(kBackKey);
  h().Run();
  SeveralPicks({a});
  h().Key(RotateKey(18));
  h().Point(1, 0);
  h().Point(0, 1);
  h().Run();
  ExpectNear(Read(a).pt1, -1, 0, "picked again");
  ExpectNear(Read(b).pt1, 0, 3, "abandoned pick");
  Leave();
}

// Walls turned in place wait in set 12 for Shift+F7; turned copies are joined at once.
TEST_F(RotateTest, WallsAndTheirJunctions) {
  for (const bool copy : {false, true}) {
    Fresh();
    SetRotateCopy(copy);
    SetRotationAngle(kRotatePi / 2);
    calls.picks = {Wall()};
    h().Point(0, 0);
    h().Point(5, 5);
    h().Key(RotateKey(17));
    h().Run(kRotateMode);
    const bool joined = std::find(walls_->calls.begin(), walls_->calls.end(), "junctions 12") != walls_->calls.end();
    EXPECT_EQ(joined, copy);
    EXPECT_EQ(wallSets, (std::vector<std::int16_t>{kMoveCopyWallSet})) << copy;
    Leave();
    EXPECT_EQ(SelectionSetCount(kMoveCopyWallSet), 0);
  }
}

// A copy the store refuses leaves its original as it was and is reported once; a break keeps
// what was turned before it in the one step.
TEST_F(RotateTest, RefusedCopiesAndABreak) {
  SetRotateCopy(true);
  for (TEntityAddress a : {Line(1, 0, 2, 0), Line(3, 0, 4, 0)}) {
    TEntityRecord r = Read(a);
    AddToSelectionSet(kSelectionResultSet, r);
  }
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kSelectionResultSet);
  {
    ASSERT_TRUE(testing::FillStore(DrawingStore()));
    testing::TDiskFull full;
    EXPECT_EQ(RotateSelection(filter, kRotatePi / 2, MakeVec(0, 0, 0), false), 0);
  }
  const std::vector<TEntityRecord> all = Entities();
  ASSERT_EQ(all.size(), 2u);
  ExpectNear(all[0].pt1, 1, 0, "first original");
  ExpectNear(all[1].pt1, 3, 0, "second original");
  EXPECT_EQ(std::count(h().engine.calls.begin(), h().engine.calls.end(), "info 5041"), 1);

  Fresh();
  SetRotationAngle(kRotatePi / 2);
  for (int i = 0; i < 5; ++i) calls.picks.push_back(Line(float(i + 1), 0, float(i + 2), 0));
  const std::string start = DumpDrawing();
  testing::FakeBreak keys;
  keys.breaks = {kBreakNone, kBreakNone, kBreakStop};
  h().Point(0, 0);
  h().Point(5, 5);
  h().Run(kRotateMode);
  int turned = 0;
  for (TEntityAddress a : calls.picks) turned += std::fabs(Read(a).pt1.x) < 1e-4f;
  EXPECT_EQ(turned, 2);
  Undo();
  EXPECT_EQ(DumpDifferences(start, DumpDrawing()), "");
  Leave();
}

// A copy of a wall is measured by none of the original's dimensions: every transform's copy drops
// the dimension links, also when the dimension cannot be looked up; the original keeps its link.
TEST_F(RotateTest, CopiedWallsKeepNoDimensionLinks) {
  struct TCase {
    const char* name;
    void (*copy)(const TEntityFilter&);
  };
  const TCase cases[] = {
      {"rotate", [](const TEntityFilter& f) { RotateSelection(f, kRotatePi / 2, MakeVec(0, 0, 0), false); }},
      {"enlarge", [](const TEntityFilter& f) { ScaleSelection(f, MakeVec(0, 0, 0), false); }},
      {"mirror",
       [](const TEntityFilter& f) {
         TMirrorAxis axis;
         BuildMirrorMatrix(axis, MakeVec(0, 0, 0), MakeVec(0, 10, 0));
         MirrorSelection(f, axis);
       }},
      {"move copy",
       [](const TEntityFilter& f) {
         std::int32_t count = 0;
         std::int16_t breakCode = 0;
         std::uint8_t openingMet = 0;
         MoveCopyEntities(f, MakeVec(0, 50, 0), TEntityAddress{}, count, breakCode, openingMet, -1, true);
       }},
  };
  auto links = [](const TEntityRecord& wall) {
    int n = 0;
    ForEachWallItem(wall, [&n](const TEntityRecord& item) {
      n += item.type == TEntityType::wallDimLink;
      return true;
    });
    return n;
  };
  for (const TCase& c : cases) {
    Fresh();
    walls_.reset();  // no dimension is found: the links must go by themselves
    SetRotateCopy(true);
    SetCopyOnEnlarge(true);
    SetCopyOnMirror(true);
    TEntityRecord wall = Read(Wall());
    TEntityRecord link;
    InitEntityRecord(link, TEntityType::wallDimLink);
    std::memcpy(link.LyrNm, "DIM     ", kLayerNameLength);
    link.Index = 7;
    ASSERT_TRUE(AddWallItem(link, wall));
    UpdateEntity(wall);
    AddToSelectionSet(kSelectionResultSet, wall);
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, kSelectionResultSet);
    BeginUndoStep();
    c.copy(filter);
    EndUndoStep(Msg(3269));
    const std::vector<TEntityRecord> all = Entities();
    ASSERT_EQ(all.size(), 2u) << c.name;
    EXPECT_EQ(links(all[0]), 1) << c.name;
    EXPECT_EQ(links(all[1]), 0) << c.name;
  }
}

}  // namespace
}  // namespace kv
