// Named selection sets through the engine (the selection a stand-in that takes the entities the
// test names): choosing a set, adding and removing members, renaming, clearing, the switch that
// makes new entities members and the highlight option the drawing keeps.
#include "commands2d/groups/named_sets.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/drawing_header.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "platform/testing/temp_folder.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/highlight.h"
#include "engine/testing/global_command_fakes.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"

namespace kv {
namespace {

constexpr std::int16_t kShiftF(int n) { return FunctionKeyCode(10 + n); }
constexpr std::int16_t kF(int n) { return FunctionKeyCode(n); }

class NamedSetsTest : public testing::TConstructionFixture {
 protected:
  NamedSetsTest() {
    Fresh();
    RegisterNamedSetsMode();
    testing::RegisterSelectionStandIn(selection);
    shell.emplace();
    for (int i = 0; i < 8; ++i) Name(i, "SET" + std::to_string(i));
  }
  ~NamedSetsTest() override { testing::SelectionStandIn() = nullptr; }

  static void Name(int n, std::string text) {
    text.resize(8, ' ');
    char name[8];
    std::memcpy(name, text.data(), 8);
    DrawingSettings().SetSelectionSetName(n, name);
  }
  static std::string NameOf(int n) {
    char name[8];
    DrawingSettings().SelectionSetName(n, name);
    return std::string(name, 8);
  }
  void Select(std::initializer_list<TEntityRecord> entities) {
    selection.picks.clear();
    for (const TEntityRecord& e : entities) selection.picks.push_back(e.addr);
    h().Point(0, 0);
    h().Run();
  }
  void Press(std::int16_t key) {
    h().Key(key);
    h().Run();
  }
  std::string LastInfo() { return h().InfoTexts().empty() ? "" : h().InfoTexts().back(); }
  bool InMode() { return h().Frames().size() > 1 && h().Frames()[1] == kNamedSetsMode; }

  testing::TSelectionStandIn selection;
  std::optional<testing::FakeGlobalShell> shell;
};

TEST_F(NamedSetsTest, AChosenSetTakesSelectionsAndGivesThemBack) {
  const TEntityRecord a = Line({1, 0, 0}, {1, 1, 0});
  const TEntityRecord b = Line({2, 0, 0}, {2, 1, 0});
  h().Run(kNamedSetsMode);
  // No set yet: the command waits for one.
  EXPECT_EQ(h().InputLines().back(), "{1377}");
  Press(kShiftF(4));
  EXPECT_EQ(CurrentSetIndex(), 3);
  EXPECT_EQ(DrawingSettings().AutoSelection(), 1u << 3);
  EXPECT_EQ(LastInfo(), "0{133}{4664} SET3   ");
  EXPECT_EQ(shell->calls, std::vector<std::string>{"selection set"});
  const std::string before = testing::DumpDrawing();
  Select({a});
  EXPECT_EQ(LastInfo(), "1{132}{134}   1{132}{1608}");
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kSetAddLabel));
  Select({a, b});  // a is a member already: only b counts
  EXPECT_EQ(LastInfo(), "1{132}{134}   2{133}{1608}");
  EXPECT_EQ(SelectionSetCount(3), 2);
  Undo();
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  Redo();
  Redo();

  // The remove page: F8 enters it removing; a selection leaves the set.
  Press(kF(8));
  EXPECT_EQ(selection.prompts.back(), Msg(1375));
  Select({b});
  EXPECT_EQ(SelectionSetCount(3), 1);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kSetRemoveLabel));
  // F10 clears the set after a yes (F5), in one step.
  Press(kF(10));
  EXPECT_EQ(h().InputLines().back(), "{1390}");
  Press(kF(5));
  EXPECT_EQ(SelectionSetCount(3), 0);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kSetClearLabel));
  // An empty set is not cleared.
  Press(kF(10));
  EXPECT_EQ(LastInfo(), "{4663}");
  Press(kBackKey);
  Press(kBackKey);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  Undo();
  EXPECT_EQ(SelectionSetCount(3), 1);
}

TEST_F(NamedSetsTest, ARenameToAnotherSetsNameIsRefusedAndTheOldNameStays) {
  Name(1, "KUCHYNE1");
  h().Run(kNamedSetsMode);
  Press(kShiftF(2));
  // An 8-character name shows as a blank and its first seven.
  EXPECT_EQ(GetKey(12)->label.View(), " KUCHYNE");
  EXPECT_EQ(LastInfo(), "0{133}{4664} KUCHYNE");
  Press(kF(9));
  // The editor starts on the old name: take it away and type another set's name.
  for (int i = 0; i < 8; ++i) h().Key(8);
  h().Text("SET5");
  h().Run();
  EXPECT_EQ(Shown(Msg(1382)), 1);
  EXPECT_EQ(NameOf(1), "KUCHYNE1");
  for (int i = 0; i < 8; ++i) h().Key(8);
  h().Text("OBYVAK");
  h().Run();
  EXPECT_EQ(NameOf(1), "OBYVAK  ");
  EXPECT_TRUE(InMode());
}

TEST_F(NamedSetsTest, NewEntitiesJoinTheCurrentSetWhileTheSwitchIsOn) {
  h().Run(kNamedSetsMode);
  Press(kShiftF(1));
  Press(kShiftF(9));
  EXPECT_EQ(Shown(Msg(1378)), 1);
  EXPECT_EQ(DrawingSettings().AutoSelection(), kNewEntitiesJoinSet | 1u);
  const TEntityRecord a = Line({1, 0, 0}, {1, 1, 0});
  EXPECT_TRUE(IsInSelectionSet(0, Reread(a)));
  Press(kShiftF(9));
  EXPECT_EQ(Shown(Msg(1379)), 1);
  Line({2, 0, 0}, {2, 1, 0});
  EXPECT_EQ(SelectionSetCount(0), 1);
  Press(kShiftF(9));
  // Choosing the current set again leaves none, and the switch goes off with it.
  Press(kShiftF(1));
  EXPECT_EQ(DrawingSettings().AutoSelection(), 0u);
  EXPECT_EQ(h().InputLines().back(), "{1377}");
  // The word changed behind the command's back: no set, so the switch stays off.
  Press(kShiftF(2));
  DrawingSettings().SetAutoSelection(0);
  Press(kShiftF(9));
  EXPECT_EQ(Shown(Msg(1380)), 1);
  EXPECT_EQ(DrawingSettings().AutoSelection(), 0u);
  EXPECT_TRUE(InMode());
}

// With the switch on, a line the root menu draws joins the current set.
TEST_F(NamedSetsTest, ALineDrawnByTheRootMenuJoinsTheCurrentSet) {
  h().Run(kNamedSetsMode);
  Press(kShiftF(2));
  Press(kShiftF(9));
  Press(kBackKey);
  h().UseRealRootMenu();
  h().Point(0, 0);
  h().Point(10, 0);
  Press(kBackKey);
  const std::vector<TEntityRecord> drawn = Entities();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].type, TEntityType::line);
  EXPECT_TRUE(IsInSelectionSet(1, drawn[0]));
}

TEST_F(NamedSetsTest, TheHighlightOptionIsKeptByTheDrawingAndShowsTheCurrentSet) {
  const TEntityRecord a = Line({1, 0, 0}, {1, 1, 0});
  const TEntityRecord b = Line({2, 0, 0}, {2, 1, 0});
  DrawingSettings().SetAutoSelection(1u << 2);
  TEntityRecord r = Reread(a);
  AddToSelectionSet(2, r);
  r = Reread(b);
  DrawEntityHighlight(true, r, true, false);  // highlighted by someone else
  h().Run(kNamedSetsMode);
  Press(kF(7));
  EXPECT_EQ(Shown(Msg(4655)), 1);
  std::int16_t option = 0;
  ASSERT_TRUE(ReadIdBlob12(option));
  EXPECT_EQ(option, 255);
  EXPECT_TRUE(IsInSelectionSet(kHighlightSelectionSet, Reread(a)));
  EXPECT_FALSE(IsInSelectionSet(kHighlightSelectionSet, Reread(b)));
  Press(kF(7));
  ASSERT_TRUE(ReadIdBlob12(option));
  EXPECT_EQ(option, 0);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);
  Press(kF(7));
  Press(kBackKey);
  // Read again when the command starts.
  h().Run(kNamedSetsMode);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 1);
  Press(kBackKey);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);

  // Saved and opened again, the drawing keeps the option.
  ASSERT_TRUE(WriteDrawingHeader());
  ASSERT_TRUE(FlushRecordStores());
  testing::TTempFolder saved{"kv_sets_save"};
  std::filesystem::copy_file(std::string(GetStoreFileName(DrawingStore()).View()), saved.Path("saved.vx6"));
  Close();
  testing::TStoreFixture stores(kDefaultCachePages, false);
  ASSERT_EQ(OpenRecordStore(saved.Path("saved.vx6"), DrawingStore()), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  option = 0;
  EXPECT_TRUE(ReadIdBlob12(option));
  EXPECT_EQ(option, 255);
  CloseRecordStore(DrawingStore(), false);
}

}  // namespace
}  // namespace kv
