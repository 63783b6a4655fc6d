#include "engine/selection/selection_modes.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }

using Addresses = std::vector<std::pair<int, int>>;

Addresses Sorted(Addresses a) {
  std::sort(a.begin(), a.end());
  return a;
}
std::pair<int, int> Key(TEntityAddress a) { return {a.block, a.offset}; }

// What the filter walks, sorted.
Addresses Walk(TEntityFilter filter) {
  Addresses out;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter))
    out.push_back(Key(a));
  return Sorted(out);
}

Addresses SetMembers(int n) {
  Addresses out;
  TSelectionCursor cursor;
  for (TEntityAddress a = FirstSelectionMember(n, cursor); !IsNilAddress(a); a = NextSelectionMember(cursor))
    out.push_back(Key(a));
  return Sorted(out);
}

// The polygon the filter holds, as whole-unit points in sorted order (the filter reorders them).
std::vector<std::pair<int, int>> PolygonPoints(const TEntityFilter& f) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < f.polygonCount; ++i)
    out.push_back({int(std::lround(f.polygonPoints[i].x)), int(std::lround(f.polygonPoints[i].y))});
  std::sort(out.begin(), out.end());
  return out;
}

// A drawing with three groups on the current layer: lines a and b (one group) at (0,0) and (20,0),
// line c at (40,0), and a point p at (60,0); one pixel per drawing unit, an aperture of 3 pixels.
// Mode 1137 is a stand-in that notes its start and ends with the back key.
class SelectionModesTest : public ::testing::Test {
 protected:
  SelectionModesTest() {
    RegisterSelectionModes();
    if (FindMode(kCriteriaEditorMode) == nullptr) {
      RegisterMode(kCriteriaEditorMode, DefineMode<std::uint8_t, TSelectionRequest>(
                                            [this](std::uint8_t&, TSelectionRequest& io) {
                                              ++editorRuns;
                                              io.resultKind = kSelectionKeyEnded;
                                              io.resultKey = kBackKey;
                                              return kModeLeave;
                                            },
                                            [](std::uint8_t&, TSelectionRequest&) { return kModeLeave; }));
    }
    DrawingSettings().SetShort(kPickApertureAt, 3);
    ZoomTable().SetCurrentFactor(1);
    GeometryState().WorldPixelSize = 1;
    const TEntityAddress layer = h.layers[0];
    a = h.AddLine(layer, 0);
    b = h.AddLine(layer, 20);
    CloseLayerGroup(layer);
    c = h.AddLine(layer, 40);
    CloseLayerGroup(layer);
    TEntityRecord point;
    InitEntityRecord(point, TEntityType::pt);
    point.mrkpnt = {60, 0, 0};
    EXPECT_TRUE(AddEntity(point, CurrentEntityStyle(), layer));
    p = point.addr;
    CloseLayerGroup(layer);
    SetWindowShape(kWindowShapeRectangle);
    DrawingSettings().SetSelectionKind(1);
    block.prompt = TShortString(" k posunutí");
    block.filter = &filter;
    block.polygon = &buffer;
  }

  void Pick() { h.Run(kPickSelectionMode, &block); }
  bool Done() const { return h.Frames() == std::vector<std::int16_t>{0}; }
  // How often message n reached the info line, directly or through the engine port.
  int Shown(int n) {
    const std::vector<std::string> info = h.InfoTexts();
    return int(std::count(info.begin(), info.end(), "{" + std::to_string(n) + "}")) +
           int(std::count(h.engine.calls.begin(), h.engine.calls.end(), "info " + std::to_string(n)));
  }
  void ClearShown() {
    h.ClearShown();
    h.engine.calls.clear();
  }
  // A selection that could not be kept whole: it ended with the back key, set 8 empty, told once.
  void ExpectNothingHandedOn() {
    EXPECT_TRUE(Done());
    EXPECT_EQ(block.resultKind, kSelectionKeyEnded);
    EXPECT_EQ(block.resultKey, kBackKey);
    EXPECT_EQ(SelectionSetCount(kSelectionResultSet), 0);
    EXPECT_EQ(Shown(5041), 1);
  }

  testing::TEngineHarness h;
  TEntityFilter filter;
  TSelectionPolygon buffer{};
  TSelectionRequest block;
  TEntityAddress a, b, c, p;
  int editorRuns = 0;
};

TEST_F(SelectionModesTest, PickTakesTheEntityOrItsGroupAndEmptiesSetEight) {
  struct Case {
    std::int16_t key;
    Addresses walked;
  };
  const Case cases[] = {{F(1), {Key(b)}}, {F(2), {Key(a), Key(b)}}};
  for (const Case& k : cases) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, c));
    ASSERT_TRUE(AddToSelectionSet(kSelectionResultSet, r));
    h.Key(k.key);
    h.Point(70, 70);  // nothing near: asked again
    h.Point(20.5f, 0.5f);
    Pick();
    EXPECT_TRUE(Done());
    EXPECT_EQ(block.resultKind, kSelectionMade);
    EXPECT_EQ(Walk(filter), Sorted(k.walked)) << k.key;
    EXPECT_EQ(SelectionSetCount(kSelectionResultSet), 0);
    EXPECT_FLOAT_EQ(block.pickedPoint.x, 20.5f);
  }
}

TEST_F(SelectionModesTest, WindowsWithCrossingAndEqualCorners) {
  struct Case {
    const char* name;
    bool crossingKey;
    float x1, y1, x2, y2;
    Addresses walked;
  };
  const Case cases[] = {
      {"inside", false, -5, -5, 25, 5, Sorted({Key(a), Key(b)})},
      {"crossing", true, 10, -5, 20.5f, 5, {Key(b)}},
      {"not crossing", false, 10, -5, 20.5f, 5, {}},
      {"equal corners", false, 30, 30, 30, 30, {}},
  };
  for (const Case& k : cases) {
    DrawingSettings().SetCrossingSelection(true);  // cleared by the first corner
    h.Keys({F(3)});
    h.Point(k.x1, k.y1);
    if (k.crossingKey) h.Key(F(1));
    h.Point(k.x2, k.y2);
    Pick();
    ASSERT_TRUE(Done()) << k.name;
    EXPECT_TRUE(filter.windowFlag) << k.name;
    EXPECT_EQ(filter.crossing, k.crossingKey) << k.name;
    EXPECT_FLOAT_EQ(filter.windowMin.x, std::min(k.x1, k.x2)) << k.name;
    EXPECT_FLOAT_EQ(filter.windowMax.y, std::max(k.y1, k.y2)) << k.name;
    EXPECT_EQ(Walk(filter), k.walked) << k.name;
    EXPECT_EQ(SelectionSetCount(kSelectionResultSet), 0) << k.name;
  }
  EXPECT_EQ(GetWindowShape(), kWindowShapeRectangle);
}

TEST_F(SelectionModesTest, PolygonClosedOnItsFirstVertexOrByTheLimit) {
  SetWindowShape(kWindowShapePolygon);
  h.Key(F(3));
  h.Point(-5, -5);
  h.Point(30, -5);
  h.Point(30, 10);
  h.Point(-5, 10);
  h.Point(-4, -4);  // within the aperture of the first vertex: closes
  Pick();
  ASSERT_TRUE(Done());
  EXPECT_TRUE(filter.polygonFlag);
  EXPECT_EQ(filter.polygonPoints, &buffer[0]);
  EXPECT_EQ(PolygonPoints(filter), (std::vector<std::pair<int, int>>{{-5, -5}, {-5, 10}, {30, -5}, {30, 10}}));
  EXPECT_EQ(Walk(filter), Sorted({Key(a), Key(b)}));
  EXPECT_EQ(GetWindowShape(), kWindowShapePolygon);

  // The 36th vertex closes the polygon itself.
  for (int i = 0; i < kMaxFilterPolygonPoints; ++i) {
    const double t = 2 * 3.14159265 * i / kMaxFilterPolygonPoints;
    h.Point(float(std::lround(100 * std::cos(t))), float(std::lround(100 * std::sin(t))));
  }
  Pick();
  ASSERT_TRUE(Done());
  EXPECT_EQ(filter.polygonCount, kMaxFilterPolygonPoints);
  EXPECT_EQ(Shown(5043), 1);
  EXPECT_EQ(Walk(filter), Sorted({Key(a), Key(b), Key(c), Key(p)}));
}

TEST_F(SelectionModesTest, PolygonKeysWithTwoVertices) {
  SetWindowShape(kWindowShapePolygon);
  DrawingSettings().SetSelectionKind(2);
  struct Case {
    std::int16_t key;
    std::vector<std::pair<int, int>> polygon;
  };
  // Vertices (0,50) and (10,50), the key, then (20,60) and (30,50) and Shift+F10.
  const Case cases[] = {
      {ShiftF(7), {{0, 50}, {20, 60}, {30, 50}}},            // the last vertex goes
      {ShiftF(8), {{0, 50}, {10, 50}, {20, 60}, {30, 50}}},  // needs three: nothing happens
      {kBackKey, {}},                                        // discarded: back to picking
  };
  for (const Case& k : cases) {
    h.Point(0, 50);
    h.Point(10, 50);
    h.Key(k.key);
    h.Point(20, 60);
    h.Point(30, 50);
    h.Key(kBackKey);
    Pick();
    if (k.polygon.empty()) {
      // Picking began anew at (20,60): (30,50) was its second vertex, and Shift+F10 discarded both.
      EXPECT_FALSE(Done());
      h.Point(20, 60);
      h.Point(30, 50);
      h.Point(40, 70);
      h.Key(kBackKey);
      h.Run();
      ASSERT_TRUE(Done());
      EXPECT_EQ(PolygonPoints(filter), (std::vector<std::pair<int, int>>{{20, 60}, {30, 50}, {40, 70}}));
      continue;
    }
    ASSERT_TRUE(Done()) << k.key;
    EXPECT_EQ(PolygonPoints(filter), k.polygon) << k.key;
  }
}

TEST_F(SelectionModesTest, EverythingWithF8NotesItOnlyFromTheWindow) {
  DrawingSettings().SetSelectionKind(2);
  h.Point(0, 0);
  h.Key(F(8));
  Pick();
  ASSERT_TRUE(Done());
  EXPECT_TRUE(SelectAllUsed());
  EXPECT_FALSE(filter.windowFlag || filter.polygonFlag);
  EXPECT_EQ(Walk(filter), Sorted({Key(a), Key(b), Key(c), Key(p)}));

  SetWindowShape(kWindowShapePolygon);
  h.Point(0, 0);
  h.Point(5, 5);
  h.Key(F(8));
  Pick();
  ASSERT_TRUE(Done());
  EXPECT_FALSE(SelectAllUsed());
  EXPECT_EQ(Walk(filter).size(), 4u);
}

TEST_F(SelectionModesTest, RotatedOrthoWindowIsFourVertices) {
  DrawingSettings().SetSelectionKind(2);
  Sys().fixedOrtho = 1;
  Sys().orthoDirection[0] = Sys().orthoDirection[1] = float(std::sqrt(0.5));
  for (bool crossing : {false, true}) {
    h.Point(-2, 0);
    if (crossing) h.Key(F(1));
    h.Point(40, 0);
    Pick();
    ASSERT_TRUE(Done());
    EXPECT_FALSE(filter.windowFlag);
    EXPECT_TRUE(filter.polygonFlag);
    EXPECT_EQ(filter.crossing, crossing);
    EXPECT_EQ(PolygonPoints(filter), (std::vector<std::pair<int, int>>{{-2, 0}, {19, -21}, {19, 21}, {40, 0}}));
    // Lines a and b lie inside; c starts on the corner (40,0) and leaves the rectangle.
    EXPECT_EQ(Walk(filter), crossing ? Sorted({Key(a), Key(b), Key(c)}) : Sorted({Key(a), Key(b)}));
  }
}

TEST_F(SelectionModesTest, WallSwitchesFillSetEightThroughTheWalls) {
  testing::FakeWallSelection walls;
  walls.extra = {p};
  block.openings = 1;
  h.Key(F(1));
  h.Point(40.5f, 0.5f);
  Pick();
  ASSERT_TRUE(Done());
  EXPECT_EQ(walls.calls, (std::vector<std::string>{"8 0 1 40,0"}));
  EXPECT_EQ(FilterScope(filter), kFilterScopeSelectionSet);
  EXPECT_EQ(Walk(filter), Sorted({Key(c), Key(p)}));
  EXPECT_EQ(SetMembers(kSelectionResultSet), Sorted({Key(c), Key(p)}));

  // No room for the second member: nothing is handed on.
  walls.room = 1;
  ClearShown();
  h.Point(40.5f, 0.5f);
  Pick();
  ExpectNothingHandedOn();
}

TEST_F(SelectionModesTest, KeysEndingThePicking) {
  // A command's own key ends it; a key that is no function key runs as a global command first.
  h.Key(F(7));
  Pick();
  EXPECT_EQ(block.resultKind, kSelectionKeyEnded);
  EXPECT_EQ(block.resultKey, F(7));
  block.passThrough = 1;
  h.Key('+');
  Pick();
  ASSERT_TRUE(Done());
  EXPECT_EQ(block.resultKey, '+');
  EXPECT_EQ(h.GlobalCommands(), (std::vector<std::int16_t>{'+'}));
}

// ---- Modes 502 and 503 ---------------------------------------------------------------------

class CriteriaSelectionTest : public SelectionModesTest {
 protected:
  // The requests aim the parameter pointer at the block, where the waiting root would have its
  // event read: the harness hands the block over itself.
  void Select(bool passThrough = true) {
    void* const waiting = ModeParameterPointer();
    std::int16_t result = 0;
    if (passThrough) {
      RequestMode502(" k posunutí", &filter, &buffer, block, result);
    } else {
      RequestMode502Alt(" k posunutí", &filter, &buffer, block, result);
    }
    ModeParameterPointer() = waiting;
    h.Run(result, &block);
  }
  std::int16_t RequestByMessage(TSelectionMessageRequest& message) {
    void* const waiting = ModeParameterPointer();
    std::int16_t result = 0;
    RequestSelection(Msg(124), &filter, &buffer, message, result);
    ModeParameterPointer() = waiting;
    return result;
  }
  // Criteria that let lines alone pass, active or not.
  static void LinesOnly(bool active) {
    TSelectionCriteria criteria;
    LoadSelectionCriteria(criteria);
    criteria.typeOn = true;
    for (int t = 1; t <= kCriteriaTypeCount; ++t) criteria.SetTypeAllowed(t, t == 1);
    criteria.active = active;
    SaveSelectionCriteria(criteria);
  }
};

TEST_F(CriteriaSelectionTest, CriteriaFillSetEightAndTheWindowStays) {
  LinesOnly(true);
  DrawingSettings().SetSelectionKind(2);
  h.Point(30, -5);
  h.Point(70, 5);
  Select();
  ASSERT_TRUE(Done());
  EXPECT_EQ(block.resultKind, kSelectionMade);
  EXPECT_EQ(SetMembers(kSelectionResultSet), (Addresses{Key(c)}));
  EXPECT_EQ(FilterScope(filter), kFilterScopeSelectionSet);
  EXPECT_EQ(filter.setNumber, kSelectionResultSet);
  EXPECT_EQ(Walk(filter), (Addresses{Key(c)}));
  EXPECT_FLOAT_EQ(filter.windowMin.x, 30);
  EXPECT_FLOAT_EQ(filter.windowMax.x, 70);
  EXPECT_FLOAT_EQ(block.pickedPoint.x, 70);

  // The polygon too: its vertices stay in the buffer the filter points to.
  SetWindowShape(kWindowShapePolygon);
  h.Point(30, -5);
  h.Point(70, -5);
  h.Point(70, 5);
  h.Point(30, 5);
  h.Key(kBackKey);
  Select();
  ASSERT_TRUE(Done());
  EXPECT_EQ(filter.polygonCount, 4);
  EXPECT_EQ(filter.polygonPoints, &buffer[0]);
  EXPECT_EQ(Walk(filter), (Addresses{Key(c)}));

  // Criteria switched off with F4: every entity of the window, and the switch stays off.
  h.Key(F(4));
  h.Point(30, -5);
  h.Point(70, -5);
  h.Point(70, 5);
  h.Point(30, 5);
  h.Key(kBackKey);
  Select();
  ASSERT_TRUE(Done());
  EXPECT_FALSE(IsCriteriaActive());
  EXPECT_EQ(SetMembers(kSelectionResultSet), Sorted({Key(c), Key(p)}));
  EXPECT_EQ(editorRuns, 0);
  // F4 with the criteria off runs the editor, which here ends with the back key: picking goes on.
  h.Key(F(4));
  Select();
  EXPECT_EQ(editorRuns, 1);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kSelectionMode, kPickSelectionMode, 3}));
}

TEST_F(CriteriaSelectionTest, NamedSetWithF5) {
  LinesOnly(true);
  for (TEntityAddress e : {a, p}) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, e));
    ASSERT_TRUE(AddToSelectionSet(2, r));
  }
  // No set named: message 1380, and the picking goes on.
  DrawingSettings().SetAutoSelection(0);
  h.Key(F(5));
  Select();
  EXPECT_EQ(Shown(1380), 1);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kSelectionMode, kPickSelectionMode, 3}));
  EXPECT_FALSE(SelectionFromSet());

  DrawingSettings().SetAutoSelection(1u << 2);
  h.Key(F(5));
  h.Run();
  ASSERT_TRUE(Done());
  EXPECT_TRUE(SelectionFromSet());
  EXPECT_EQ(block.resultKind, kSelectionMade);
  EXPECT_EQ(SetMembers(kSelectionResultSet), (Addresses{Key(a)}));
  EXPECT_EQ(Walk(filter), (Addresses{Key(a)}));
  EXPECT_EQ(SelectionSetCount(2), 2);
}

TEST_F(CriteriaSelectionTest, KeysEndingOrPassingThrough) {
  // A command's key ends the selection with it: the shifted ones and F7 to F10.
  for (const std::int16_t key : {ShiftF(3), F(8), F(10)}) {
    h.Key(key);
    Select();
    ASSERT_TRUE(Done()) << key;
    EXPECT_EQ(block.resultKind, kSelectionKeyEnded);
    EXPECT_EQ(block.resultKey, key);
  }

  // With pass-through a key that is no function key reaches the global commands, and the
  // selection goes on; without, it ends the selection.
  h.Key('+');
  Select(true);
  EXPECT_EQ(h.GlobalCommands(), (std::vector<std::int16_t>{'+'}));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kSelectionMode, kPickSelectionMode, 3}));
  h.Key(F(1));
  h.Point(40.5f, 0.5f);
  h.Run();
  ASSERT_TRUE(Done());
  EXPECT_EQ(block.resultKind, kSelectionMade);
  EXPECT_EQ(SetMembers(kSelectionResultSet), (Addresses{Key(c)}));

  h.Key('+');
  Select(false);
  ASSERT_TRUE(Done());
  EXPECT_EQ(block.resultKind, kSelectionKeyEnded);
  EXPECT_EQ(block.resultKey, '+');
}

TEST_F(CriteriaSelectionTest, MessageSelectionHandsBackKindKeyAndPoint) {
  TSelectionMessageRequest message;
  std::int16_t result = RequestByMessage(message);
  h.Key(F(1));
  h.Point(40.5f, 0.5f);
  h.Run(result, &message);
  ASSERT_TRUE(Done());
  EXPECT_EQ(message.resultKind, kSelectionMade);
  EXPECT_FLOAT_EQ(message.pickedPoint.x, 40.5f);
  EXPECT_EQ(Walk(filter), (Addresses{Key(c)}));

  result = RequestByMessage(message);
  h.Key(ShiftF(2));
  h.Run(result, &message);
  ASSERT_TRUE(Done());
  EXPECT_EQ(message.resultKind, kSelectionKeyEnded);
  EXPECT_EQ(message.resultKey, ShiftF(2));
}

TEST_F(CriteriaSelectionTest, NoRoomInSetEightEndsWithTheBackKey) {
  LinesOnly(false);
  DrawingSettings().SetSelectionKind(2);
  h.Point(-5, -5);
  h.Point(70, 5);
  ClearShown();
  {
    ASSERT_TRUE(testing::FillStore(DrawingStore()));
    testing::TDiskFull full;
    Select();
  }
  ExpectNothingHandedOn();
}

TEST(SelectionModeSizes, SizeQueriesAnswerTheStatedSizes) {
  testing::TEngineHarness h;
  RegisterSelectionModes();
  EXPECT_EQ(FindMode(kPickSelectionMode)->stateSize, kPickSelectionStateSize);
  EXPECT_EQ(FindMode(kSelectionMode)->stateSize, kSelectionStateSize);
  EXPECT_GE(FindMode(kSelectionByMessageMode)->stateSize, kSelectionByMessageStateSize);
}

}  // namespace
}  // namespace kv
