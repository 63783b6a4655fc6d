// New groups through the engine (the selection mode a stand-in that takes the entities the test
// names): where the gathered entities go, their group-end flags, the drawing while a gathering is
// open, the keys of the mode and one undo step per group.
#include "commands2d/groups/new_group.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/objects/integrity_check.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_dump.h"
#include "database/drawing/drawing_header.h"
#include "database/testing/store_fixture.h"
#include "database/undo/undo_journal.h"
#include "platform/testing/temp_folder.h"
#include "shell/testing/reopened_drawing.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"
#include "engine/core/mode_engine.h"

namespace kv {
namespace {

using testing::DumpDifferences;
using testing::DumpDrawing;

constexpr std::int16_t kF10 = FunctionKeyCode(10);

class NewGroupTest : public testing::TConstructionFixture {
 protected:
  NewGroupTest() {
    Fresh();
    RegisterNewGroupMode();
    testing::RegisterSelectionStandIn(selection);
    CloseAllLayerGroups();
  }
  ~NewGroupTest() override { testing::SelectionStandIn() = nullptr; }

  // A selection of the entities, in this order.
  void Select(std::initializer_list<TEntityRecord> entities) {
    selection.picks.clear();
    for (const TEntityRecord& e : entities) selection.picks.push_back(e.addr);
    h().Point(0, 0);
    h().Run();
  }
  void Start() { h().Run(kNewGroupMode); }
  bool InMode() { return h().Frames().size() > 1 && h().Frames()[1] == kNewGroupMode; }

  // The first layer's entities in chain order, each as its x and its group-end flag ("1" or "1|").
  std::string Layer0() {
    std::string out;
    for (const TEntityRecord& r : Entities()) {
      out += std::to_string(static_cast<int>(r.pt1.x));
      if (r.last) out += "|";
      out += " ";
    }
    return out;
  }
  std::size_t AllEntities() { return h().Chain(h().layers[0]).size() + h().Chain(h().layers[1]).size(); }

  testing::TSelectionStandIn selection;
};

TEST_F(NewGroupTest, TwoSelectionsMakeOneGroupInSelectionOrderAtTheLayersEnd) {
  const TEntityRecord a = Line({1, 0, 0}, {1, 1, 0});
  const TEntityRecord b = Line({2, 0, 0}, {2, 1, 0});
  const TEntityRecord c = Line({3, 0, 0}, {3, 1, 0});
  const TEntityRecord d = Line({4, 0, 0}, {4, 1, 0}, 1);
  const std::string before = DumpDrawing();
  Start();
  Select({c, a});
  // Every entity lies on a layer of the drawing while the gathering is open, the run a closed
  // group at the end of the current layer.
  EXPECT_EQ(Layer0(), "2| 3 1| ");
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  ASSERT_TRUE(FlushRecordStores());
  Select({d});
  EXPECT_EQ(Layer0(), "2| 3 1 4| ");
  EXPECT_EQ(AllEntities(), 4u);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 3);
  h().Key(kBackKey);
  h().Run();
  EXPECT_TRUE(InMode());  // ready for the next group
  EXPECT_EQ(Layer0(), "2| 3 1 4| ");
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kNewGroupLabel));
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);

  // Shift+F10 with nothing gathered since leaves.
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));

  const std::string after = DumpDrawing();
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  Redo();
  EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
}

// The drawing saved while a gathering is open, as the autosave would, and opened again: every
// entity lies on a layer and the store is sound.
TEST_F(NewGroupTest, ADrawingSavedInTheMiddleOfAGatheringHoldsEveryEntity) {
  const TEntityRecord a = Line({1, 0, 0}, {1, 1, 0}, 1);
  const TEntityRecord b = Line({2, 0, 0}, {2, 1, 0});
  Line({3, 0, 0}, {3, 1, 0});
  Start();
  Select({a, b});
  ASSERT_TRUE(WriteDrawingHeader());
  ASSERT_TRUE(FlushRecordStores());
  testing::TTempFolder saved{"kv_group_save"};
  std::filesystem::copy_file(std::string(GetStoreFileName(DrawingStore()).View()), saved.Path("saved.vx6"));
  Close();
  testing::TStoreFixture stores(kDefaultCachePages, false);
  const testing::TReopenedDrawing drawing = testing::ReopenDrawingFile(saved.Path("saved.vx6"));
  ASSERT_TRUE(drawing.opened);
  EXPECT_EQ(drawing.check, kCheckSound);
  ASSERT_EQ(drawing.entities.size(), 3u);
  EXPECT_FLOAT_EQ(drawing.entities[1].pt1.x, 1);
  EXPECT_FALSE(drawing.entities[1].last);
  EXPECT_TRUE(drawing.entities[2].last);
}

TEST_F(NewGroupTest, WithF10EachEntityIsAGroupOfItsOwn) {
  const TEntityRecord a = Line({1, 0, 0}, {1, 1, 0});
  const TEntityRecord b = Line({2, 0, 0}, {2, 1, 0}, 1);
  Line({3, 0, 0}, {3, 1, 0});
  Start();
  h().Key(kF10);
  h().Run();
  EXPECT_EQ(Shown(Msg(1451)), 1);
  EXPECT_EQ(selection.prompts.back(), Msg(1453));
  Select({b, a});
  EXPECT_EQ(Layer0(), "3| 2 1| ");
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(Layer0(), "3| 2| 1| ");
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kSingleGroupsLabel));
  h().Key(kF10);
  h().Run();
  EXPECT_EQ(Shown(Msg(1452)), 1);
  EXPECT_EQ(selection.prompts.back(), Msg(338));
}

TEST_F(NewGroupTest, AnEntityTakenFromAGroupsEndClosesThatGroupAtItsPredecessor) {
  Line({1, 0, 0}, {1, 1, 0});
  TEntityRecord a = Line({2, 0, 0}, {2, 1, 0});
  TEntityRecord b = Line({3, 0, 0}, {3, 1, 0});
  TEntityRecord c = Line({4, 0, 0}, {4, 1, 0});
  // 2 3 4 one group.
  SetGroupEnd(DrawingStore(), a.addr, false);
  SetGroupEnd(DrawingStore(), b.addr, false);
  Line({5, 0, 0}, {5, 1, 0});
  EXPECT_EQ(Layer0(), "1| 2 3 4| 5| ");
  const std::string before = DumpDrawing();
  Start();
  Select({c});
  EXPECT_EQ(Layer0(), "1| 2 3| 5| 4| ");
  h().Key(kBackKey);
  h().Run();
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
}

TEST_F(NewGroupTest, AProtectedEntityKeepsItsPlace) {
  TEntityRecord a = Line({1, 0, 0}, {1, 1, 0});
  const TEntityRecord b = Line({2, 0, 0}, {2, 1, 0});
  a.user0 = 100;
  ASSERT_TRUE(StoreEntity(a, false, false, false));
  Start();
  Select({a, b});
  EXPECT_EQ(Shown(Msg(2245)), 1);
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(Layer0(), "1| 2| ");
  EXPECT_TRUE(InMode());
}

TEST_F(NewGroupTest, ACancelKeepsWhatWasGatheredAsOneGroup) {
  const TEntityRecord a = Line({1, 0, 0}, {1, 1, 0}, 1);
  const TEntityRecord b = Line({2, 0, 0}, {2, 1, 0});
  Line({3, 0, 0}, {3, 1, 0});
  const std::string before = DumpDrawing();
  Start();
  Select({a, b});
  RequestAbortModes();
  h().Key(' ');
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(Layer0(), "3| 1 2| ");
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
}

TEST_F(NewGroupTest, UndoAndRedoKeysAreRefusedWhileTheModeRuns) {
  Start();
  for (std::int16_t key : {522, 6056}) {
    h().Key(key);
    h().Run();
  }
  for (std::int16_t key : {582, 6057}) {
    h().Key(key);
    h().Run();
  }
  EXPECT_EQ(Shown(Msg(6479)), 2);
  EXPECT_EQ(Shown(Msg(6480)), 2);
  EXPECT_TRUE(InMode());
}

}  // namespace
}  // namespace kv
