// The identify commands' small modes through the engine harness: the choice among an element's
// named sets (1126) and the selection by the data sheet's criteria (1133).
#include "building/identify/element_data_modes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "building/building_modes.h"
#include "building/identify/identify_modes.h"
#include "building/rooms/room_label_settings.h"
#include "annotation/fields/text_slots.h"
#include "database/records/path_chains.h"
#include "database/drawing/drawing_lengths.h"
#include "foundation/text/length_parse.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "engine/feedback/highlight.h"
#include "database/selection/selection_sets.h"
#include "engine/ports/selection.h"
#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/text/text_builders.h"
#include "database/records/wall_items.h"
#include "database/undo/undo_journal.h"
#include "walls/data_sheet/edit_data_editor.h"

namespace kv {
namespace {
namespace element_data_modes_test {

class FakeSheet final : public testing::TPortFake<TElementSheetPort> {
 public:
  void DataSheetItemValue(int item, TShortString& text) override {
    text = TShortString(items.count(item) ? items[item] : std::string());
  }
  bool DataSheetBlock(int, TElementAttributeBlock&) override { return false; }
  std::map<int, std::string> items;
};

class ElementDataModes : public ::testing::Test {
 protected:
  ElementDataModes() {
    RegisterBuildingModes();
    h.Run();
  }
  TEntityRecord AddWall(float y, float width) {
    TEntityRecord wall;
    InitEntityRecord(wall, TEntityType::wall);
    wall.Bound = testing::TDrawingFixture::StraightAxis(0, 1000);
    wall.Bound.dis = y;
    wall.Bound.width = width;
    wall.Bound.base = 0;
    wall.Bound.hite = 2500;
    EXPECT_TRUE(AddEntity(wall, CurrentEntityStyle(), h.layers[0]));
    return wall;
  }
  std::string KeyLabel(int n) {
    const TBtnState* key = GetKey(n);
    return key == nullptr ? std::string() : std::string(TrimRightSpaces(key->label.View()));
  }
  testing::TEngineHarness h;
};

// The keys carry the element's sets in ascending order; a key makes its set current with the join
// bit kept; a point does nothing; Shift+F10 leaves.
TEST_F(ElementDataModes, ChooseSetKeysTheElementsNamedSets) {
  char name[kSelectionSetNameLength] = {'D', 'V', 'E', 'R', 'E', ' ', ' ', ' '};
  DrawingSettings().SetSelectionSetName(5, name);
  TEntityRecord element;
  element.ss = (1u << 1) | (1u << 5) | (1u << kHighlightSelectionSet);
  DrawingSettings().SetAutoSelection(0x8001);
  h.Run(kChooseSelectionSetMode, &element);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kChooseSelectionSetMode, 3}));
  EXPECT_EQ(KeyLabel(2), "DVERE");
  EXPECT_EQ(KeyLabel(3), "");

  const struct {
    std::int16_t key;
    std::uint16_t word;
  } steps[] = {{FunctionKeyCode(2), 0x8020}, {FunctionKeyCode(3), 0x8020}, {FunctionKeyCode(1), 0x8002}};
  for (const auto& step : steps) {
    h.Key(step.key);
    h.Run();
    EXPECT_EQ(DrawingSettings().AutoSelection(), step.word) << step.key;
  }
  h.Point(10, 10);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kChooseSelectionSetMode, 3}));
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// "=" on the thickness row selects the walls as thick as the identified one, and only those.
TEST_F(ElementDataModes, SelectByDataTakesTheWallsOfEqualThickness) {
  FakeSheet sheet;
  sheet.items[25] = "=";
  TEntityRecord a = AddWall(0, 300);
  const TEntityRecord b = AddWall(2000, 300);
  const TEntityRecord c = AddWall(4000, 200);
  // The reference's thickness as a length field holds it.
  sheet.items[26] = FormatLengthForInput(CurrentLengthUnitSystem(), 300).Str();
  constexpr int kSet = 12;
  ClearSelectionSet(kSet);
  TMode1133Request block;
  block.pointer = &a;
  block.word = kSet;
  h.Run(kSelectByDataMode, &block);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  TEntityRecord r;
  for (const auto& [wall, in] : {std::pair{a, true}, {b, true}, {c, false}}) {
    ASSERT_TRUE(ReadEntity(r, wall.addr));
    EXPECT_EQ(IsInSelectionSet(kSet, r), in) << wall.Bound.dis;
  }
}

// ---- Mode 1127 and the change and selection keys of 1122 -------------------------------------

class ElementUpdates : public ElementDataModes {
 protected:
  ElementUpdates() {
    InitUndoJournals();
    ClearUndoJournals();
    NewFieldFormatTable(formats);
    NewDataSheet(sheet, formats.get(), 1);
  }
  ~ElementUpdates() override { CloseUndoJournals(); }
  TEntityRecord AddOpening(TEntityRecord& wall, float back, float width) {
    TEntityRecord o;
    InitEntityRecord(o, TEntityType::wallOpen);
    o.Kind = 4;
    o.Bound = wall.Bound;
    o.Bound.back = back;
    o.Bound.front = back + width;
    EXPECT_TRUE(AddWallItem(o, wall));
    EXPECT_TRUE(StoreEntity(wall, false, false, true));
    return o;
  }
  TEntityRecord Fresh(const TEntityRecord& r) {
    TEntityRecord f;
    EXPECT_TRUE(ReadEntity(f, r.addr));
    return f;
  }
  void Type(int n, const std::string& text) {
    TDataSheetItem& item = sheet->Items[static_cast<std::size_t>(n - 1)];
    item.Value = text;
    item.Changed = 1;
  }
  static std::string Len(double x) { return FormatLengthForInput(CurrentLengthUnitSystem(), x).Str(); }
  std::unique_ptr<TFieldFormatTable> formats;
  std::unique_ptr<TDataSheet> sheet;
};

// A line is skipped, a wall written at once, an opening whose width changes asks for its point:
// Shift+F10 leaves it as it was, a point resizes it there.
TEST_F(ElementUpdates, UpdateWritesEachMemberAndAsksAnOpeningsPoint) {
  constexpr int kSet = 12;
  TEntityRecord wall = AddWall(0, 300);
  const TEntityRecord opening = AddOpening(wall, 100, 300);
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line);
  line.pt2 = {100, 100, 0};
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), h.layers[0]));
  Type(12, Len(3000));
  Type(18, Len(400));
  for (bool skip : {true, false}) {
    ClearSelectionSet(kSet);
    for (TEntityRecord r : {Fresh(line), Fresh(wall), Fresh(opening)}) AddToSelectionSet(kSet, r);
    TMode1127Request block;
    block.pointer = sheet.get();
    block.word = kSet;
    h.Run(kUpdateElementsMode, &block);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kUpdateElementsMode, 3})) << skip;
    EXPECT_FLOAT_EQ(Fresh(wall).Bound.hite - Fresh(wall).Bound.base, 3000);
    if (skip) {
      h.Key(kBackKey);
    } else {
      h.Point(0, 600);  // beyond its end: the end stays
    }
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    const TEntityRecord o = Fresh(opening);
    EXPECT_NEAR(o.Bound.front - o.Bound.back, skip ? 300 : 400, 1e-2) << skip;
    EXPECT_NEAR(o.Bound.front, 400, 1e-2) << skip;
  }
}

// 1122: Shift+F5 runs the change edit, whose OK writes the typed height through 1127; Shift+F6
// runs the criteria edit, whose OK selects the walls of equal thickness (1133).
TEST_F(ElementUpdates, IdentifyChangesAndSelectsThroughTheEditor) {
  InstallEditorCriteriaSheet();
  TScriptedEditDataView view;
  ElementDataEditor().SetView(&view);
  TEntityRecord a = AddWall(0, 300);
  const TEntityRecord b = AddWall(2000, 300);
  const TEntityRecord c = AddWall(4000, 200);
  TPointRequest caller;
  TMode1122Request block;
  block.pointer = &a;
  block.pointer2 = &caller;
  h.Run(kElementSheetMode, &block);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementSheetMode, 3}));
  EXPECT_TRUE(view.IsShown());
  double shown = 0;
  EXPECT_TRUE(ParseLength(view.Items()[25].text, shown));
  EXPECT_NEAR(shown, 300, 1e-3) << "the editor shows the wall's sheet";

  view.script.push_back({{{12, Len(2800)}}, true});
  h.Key(344);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementSheetMode, 3}));
  EXPECT_FLOAT_EQ(Fresh(a).Bound.hite - Fresh(a).Bound.base, 2800);
  EXPECT_FLOAT_EQ(Fresh(b).Bound.hite - Fresh(b).Bound.base, 2500);

  view.script.push_back({{{25, "="}}, true});
  h.Key(345);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementSheetMode, 3}));
  TEntityRecord r;
  for (const auto& [wall, in] : {std::pair{a, true}, {b, true}, {c, false}}) {
    ASSERT_TRUE(ReadEntity(r, wall.addr));
    EXPECT_EQ(IsInSelectionSet(kElementSheetSet, r), in) << wall.Bound.dis;
  }
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  ElementDataEditor().SetView(nullptr);
}

// A room without a label asks where its new label goes, showing the label's box: F7 and F8 draw
// the lines closer or wider by the labels' spacing step (never below none), Shift+F10 leaves the
// room as it was; a point takes the box's lower left corner, so the name line stands on it. A
// room that has its label is rewritten without a question.
TEST_F(ElementUpdates, ARoomsNewLabelAsksForItsPointAndItsSpacing) {
  constexpr int kSet = 12;
  TEntityRecord room;
  InitEntityRecord(room, TEntityType::polyline);
  room.Typ = 1;
  ASSERT_TRUE(AddEntity(room, CurrentEntityStyle(), h.layers[0]));
  for (const TVec3& p : {TVec3{0, 0, 0}, TVec3{4000, 0, 0}, TVec3{4000, 3000, 0}, TVec3{0, 3000, 0}}) {
    TPathCursor c;
    InitPathCursor(c);
    c.pnt = p;
    ASSERT_TRUE(AppendPathVertex(c, room.firstVertex, room.lastVertex));
  }
  room.pclos = true;
  ASSERT_TRUE(UpdateEntity(room));
  Type(2, "Kuchyne");
  TMode1127Request block;
  block.pointer = sheet.get();
  block.word = kSet;
  auto start = [&] {
    ClearSelectionSet(kSet);
    TEntityRecord member = Fresh(room);
    AddToSelectionSet(kSet, member);
    h.Run(kUpdateElementsMode, &block);
  };
  auto spacing = [] {
    RoomLabelSettings settings;
    ReadRoomLabelSettings(settings);
    return settings.extraSpacing;
  };
  RoomLabelSettings defaults;
  ReadRoomLabelSettings(defaults);
  const float step = defaults.spacingStep;
  ASSERT_GT(step, 0);

  start();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kUpdateElementsMode, 3}));
  EXPECT_NE(KeyLabel(7), "");
  EXPECT_NE(KeyLabel(8), "");
  const struct {
    int key;
    float extra;
  } keys[] = {{7, 0}, {8, step}, {8, 2 * step}, {7, step}};
  for (const auto& k : keys) {
    h.Key(FunctionKeyCode(k.key));
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kUpdateElementsMode, 3}));
    EXPECT_FLOAT_EQ(spacing(), k.extra) << "F" << k.key;
  }
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  TAttributeRecord slot;
  EXPECT_FALSE(GetComputedTextAttribute(Fresh(room), 1, slot)) << "Shift+F10 leaves the room unlabelled";

  start();
  h.Point(1000, 1500);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  ASSERT_TRUE(GetComputedTextAttribute(Fresh(room), 1, slot));
  EXPECT_EQ(slot.str.Str(), "Kuchyne");
  EXPECT_NEAR(slot.positn.x, 1000, 1e-2);
  EXPECT_NEAR(slot.positn.y, 1500, 1e-2);
  EXPECT_FLOAT_EQ(slot.txtsize, defaults.name.height + step) << "the name line with the spacing added";

  Type(2, "Obyvak");
  start();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << "no question";
  ASSERT_TRUE(GetComputedTextAttribute(Fresh(room), 1, slot));
  EXPECT_EQ(slot.str.Str(), "Obyvak");
  EXPECT_NEAR(slot.positn.y, 1500, 1e-2);
}

// Identified with 1120, a room goes to 1122; its change edit names it, the update asks where the
// new label goes and a point places it. Leaving both modes then finds the room's highlight gone
// with the update: no broken selection chain is reported and the room is no longer marked.
TEST_F(ElementUpdates, LeavingTheIdentifyAfterARoomsLabelPointKeepsTheSelectionSound) {
  InstallEditorCriteriaSheet();
  TScriptedEditDataView view;
  ElementDataEditor().SetView(&view);
  TEntityRecord room;
  InitEntityRecord(room, TEntityType::polyline);
  room.Typ = 1;
  ASSERT_TRUE(AddEntity(room, CurrentEntityStyle(), h.layers[0]));
  for (const TVec3& p : {TVec3{0, 0, 0}, TVec3{4000, 0, 0}, TVec3{4000, 3000, 0}, TVec3{0, 3000, 0}}) {
    TPathCursor c;
    InitPathCursor(c);
    c.pnt = p;
    ASSERT_TRUE(AppendPathVertex(c, room.firstVertex, room.lastVertex));
  }
  room.pclos = true;
  ASSERT_TRUE(UpdateEntity(room));
  h.Point(2000, 0);
  h.Run(kElementDataMode);
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementDataMode, kElementSheetMode, 3}));
  view.script.push_back({{{2, "Kuchyne"}}, true});
  h.Key(344);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementDataMode, kElementSheetMode, kUpdateElementsMode, 3}));
  h.Point(1000, 1500);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementDataMode, kElementSheetMode, 3}));
  for (int i = 0; i < 3 && h.Frames().size() > 1; ++i) {
    h.Key(kBackKey);
    h.Run();
  }
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  for (const std::string& text : h.InfoTexts()) EXPECT_EQ(text.find("6576"), std::string::npos) << text;
  EXPECT_EQ(Fresh(room).ss & (1u << kHighlightSelectionSet), 0u);
  TAttributeRecord slot;
  ASSERT_TRUE(GetComputedTextAttribute(Fresh(room), 1, slot));
  EXPECT_EQ(slot.str.Str(), "Kuchyne");
  ElementDataEditor().SetView(nullptr);
}

}  // namespace element_data_modes_test
}  // namespace
}  // namespace kv
