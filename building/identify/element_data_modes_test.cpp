// The identify commands' small modes through the engine harness: the choice among an element's
// named sets (1126) and the selection by the data sheet's criteria (1133).
#include "building/identify/element_data_modes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "building/building_modes.h"
#include "building/identify/identify_modes.h"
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

}  // namespace element_data_modes_test
}  // namespace
}  // namespace kv
