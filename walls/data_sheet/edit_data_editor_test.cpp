// The element data editor's model with its scripted window: the change and criteria edits, what
// counts as a change, the criteria following a confirmed change, the keys the window posts and the
// row labels.
#include "walls/data_sheet/edit_data_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/selection/selection_sets.h"
#include "engine/selection/element_search.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/text_builders.h"
#include "walls/data_sheet/sheet_rules.h"
#include "walls/testing/sheet_lengths.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace edit_data_editor_test {

using testing::Fresh;
using testing::TWallFixture;

std::string Len(double x) { return testing::SheetLength(x); }

class EditDataEditor : public ::testing::Test {
 protected:
  EditDataEditor() {
    editor.SetView(&view);
    editor.SetSelection({[this](int) { return static_cast<int>(members.size()); },
                         [this](int, TEntityRecord& first) {
                           if (members.empty()) return false;
                           first = Fresh(members.front());
                           return true;
                         }});
    editor.postKey = [this](std::int16_t key) { posted.push_back(key); };
  }
  const TDataSheetItem& Entity(int n) { return editor.EntitySheet().Items[static_cast<std::size_t>(n - 1)]; }
  const TDataSheetItem& Criteria(int n) { return editor.CriteriaSheet().Items[static_cast<std::size_t>(n - 1)]; }

  TWallFixture d;
  TElementDataEditor editor;
  TScriptedEditDataView view;
  std::vector<TEntityRecord> members;
  std::vector<std::int16_t> posted;
};

// Two walls, only the thickness typed: the form starts empty and only that item is a change.
TEST_F(EditDataEditor, AGroupChangeMarksOnlyTheTypedItem) {
  members = {d.AddWall(TWallFixture::AlongX(0, 1000, 20)), d.AddWall(TWallFixture::AlongX(0, 500, 30))};
  view.script.push_back({{{26, Len(40)}}, true});
  EXPECT_TRUE(editor.Run(12, kEditorChange));
  EXPECT_EQ(view.modalRuns, 1);
  for (int n = 1; n <= kDataSheetItems; ++n) {
    if (n == 26) continue;
    EXPECT_EQ(Entity(n).Changed, 0) << n;
    EXPECT_EQ(Entity(n).Value, "") << n;
  }
  EXPECT_EQ(Entity(26).Changed, 1);
  EXPECT_EQ(Entity(26).Value, Len(40));
  EXPECT_EQ(editor.EntitySheet().Title, "") << "a group has no title";
}

// One wall: blanks around the loaded value are no change; a cancel reports false and a cancelled
// criteria edit reverts the criteria.
TEST_F(EditDataEditor, BlanksAroundTheLoadedValueAreNoChange) {
  members = {d.AddWall(TWallFixture::AlongX(0, 1000, 20))};
  editor.Refresh(12, true);
  const std::string height = Entity(12).Value;
  ASSERT_FALSE(height.empty());
  view.script.push_back({{{12, " " + height + " "}, {10, Len(5)}}, true});
  EXPECT_TRUE(editor.Run(12, kEditorChange));
  EXPECT_EQ(Entity(12).Changed, 0);
  EXPECT_EQ(Entity(10).Changed, 1);

  view.script.push_back({{{25, "="}}, false});
  EXPECT_FALSE(editor.Run(12, kEditorCriteria));
  EXPECT_FALSE(editor.CriteriaValid());
  EXPECT_EQ(Criteria(25).Value, "");
  view.script.push_back({{}, false});
  EXPECT_FALSE(editor.Run(12, kEditorChange));
  members.clear();
  EXPECT_FALSE(editor.Run(12, kEditorChange)) << "nothing selected";
  EXPECT_EQ(view.modalRuns, 3);
}

// Criteria confirmed, then a change confirmed: the changed item joins the criteria, the other
// criteria stay; the window then shows the criteria.
TEST_F(EditDataEditor, ACriteriaSheetFollowsAConfirmedChange) {
  members = {d.AddWall(TWallFixture::AlongX(0, 1000, 20))};
  view.script.push_back({{{25, "="}, {11, "="}}, true});
  ASSERT_TRUE(editor.Run(12, kEditorCriteria));
  EXPECT_TRUE(editor.CriteriaValid());
  EXPECT_EQ(Criteria(25).Value, "=");
  const std::string thickness = Criteria(26).Value;
  view.script.push_back({{{12, Len(300)}}, true});
  ASSERT_TRUE(editor.Run(12, kEditorChange));
  EXPECT_EQ(Criteria(12).Value, Len(300));
  EXPECT_EQ(Criteria(26).Value, thickness);
  EXPECT_EQ(Criteria(25).Value, "=");
  EXPECT_EQ(view.labels.size(), 16U);
  EXPECT_FALSE(view.edit);
  EXPECT_TRUE(view.IsShown());
}

// Leaving the thickness runs its rule: the ExCenter follows it before the change is confirmed.
TEST_F(EditDataEditor, LeavingTheThicknessMovesTheExCenter) {
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
  wall.ExCenter = 10;
  UpdateEntity(wall);
  members = {wall};
  view.script.push_back({{{26, Len(30)}}, true});
  ASSERT_TRUE(editor.Run(12, kEditorChange));
  EXPECT_EQ(Entity(8).Value, Len(15));
  EXPECT_EQ(Entity(8).Changed, 1);
}

// Outside a modal edit Backspace and Tab post the change and select keys; Esc and F10 pass;
// closing posts the back key. Inside a modal edit every key passes to the control.
TEST_F(EditDataEditor, TheWindowPostsItsKeysOnlyOutsideAModalEdit) {
  EXPECT_TRUE(editor.FormKey(kVkBack));
  EXPECT_TRUE(editor.FormKey(kVkTab));
  EXPECT_FALSE(editor.FormKey(kVkEscape));
  EXPECT_FALSE(editor.FormKey(kVkF10));
  editor.CloseQuery();
  editor.ChangeClicked();
  editor.SelectClicked();
  EXPECT_EQ(posted, (std::vector<std::int16_t>{kEditorChangeKey, kEditorSelectKey, kEditorCloseKey,
                                               kEditorChangeKey, kEditorSelectKey}));
}

// A link's item: Delete clears it (the placeholder in the entity sheet), F1 too; other keys pass.
TEST_F(EditDataEditor, ALinksKeysClearItInTheActiveSheet) {
  members = {d.AddWall(TWallFixture::AlongX(0, 1000, 20))};
  editor.Refresh(12, true);
  TDataSheet& sheet = editor.CriteriaSheet();
  sheet.Items[1].Rule = kRuleLink;
  sheet.Items[1].Value = "X";
  EXPECT_TRUE(editor.EditFieldKey(2, kVkDelete));
  EXPECT_EQ(sheet.Items[1].Value, "") << "the criteria sheet shows no placeholder";
  EXPECT_EQ(sheet.Links[0].Modified, 1);
  EXPECT_FALSE(editor.EditFieldKey(2, 'A'));
  EXPECT_FALSE(editor.EditFieldKey(8, kVkF1)) << "no rule";
}

// The macros' entries on the program's editor: the set each kind answers for, the update bracket
// holding a refresh back, the criteria's operators by row and the confirmed change given to a set.
TEST_F(EditDataEditor, TheMacroEntriesWorkOnTheEditorsSet) {
  TElementDataEditor& program = ElementDataEditor();
  program.SetView(&view);
  TEntityRecord a = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
  TEntityRecord b = d.AddWall(TWallFixture::AlongX(0, 500, 30));
  ASSERT_TRUE(AddToSelectionSet(5, a));
  ASSERT_TRUE(AddToSelectionSet(5, b));
  struct Case {
    int kind, set, answer;
  } const cases[] = {{kEditDataSelect, 5, 1}, {kEditDataCount, 0, 2}, {kEditDataUsable, 0, 1},
                     {7, 5, 0},              {kEditDataSelect, 16, 0}, {kEditDataCount, 5, 0},
                     {kEditDataUsable, 5, 0}, {kEditDataSelect, -1, 0}, {kEditDataSelect, 15, 1},
                     {kEditDataCount, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(EditDataSelectSet(c.kind, c.set), c.answer) << c.kind << " " << c.set;

  EditDataBeginUpdate();
  EditDataBeginUpdate();
  program.Refresh(5, false);
  EditDataEndUpdate();
  EXPECT_FALSE(view.IsShown()) << "held back while a bracket is open";
  EditDataEndUpdate();
  EXPECT_TRUE(view.IsShown());
  EditDataEndUpdate();  // one too many changes nothing

  TDataSheet& criteria = program.CriteriaSheet();
  criteria.Items[0].Value = "=";
  criteria.Items[3].Value = ">=";
  criteria.Items[30].Value = "<>";
  TDataSheetValues values;
  ReadDataSheetValues(values, 13);
  EXPECT_EQ(values, (TDataSheetValues{0, kCompareEqual, kCompareGreaterEqual, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      kCompareNotEqual, 0, 0}));
  ReadDataSheetValues(values, 1);
  EXPECT_EQ(values, (TDataSheetValues{0, kCompareEqual}));

  // Only the height typed: both walls take it, nothing else of theirs changes.
  TDataSheet& entity = program.EntitySheet();
  for (TDataSheetItem& item : entity.Items) item.Initial = item.Value = "", item.Changed = 0;
  entity.Items[11].Value = Len(300);
  entity.Items[11].Changed = 1;
  EXPECT_EQ(ApplyDataSheetToSet(16), 0);
  EXPECT_EQ(ApplyDataSheetToSet(5), 2);
  for (const TEntityRecord* wall : {&a, &b}) {
    const TEntityRecord now = Fresh(*wall);
    EXPECT_FLOAT_EQ(now.Bound.hite - now.Bound.base, 300);
    EXPECT_FLOAT_EQ(now.Bound.width, wall->Bound.width);
  }
  program.SetView(nullptr);
}

// Characters 6 to 18 of the label message, cut before a bar; message 0 none.
TEST(EditDataLabels, ALabelIsTheMessagesNamePart) {
  Hooks().messageText = [](int n) -> std::string {
    if (n == 1) return "12345Excentricita wall";
    return std::string("12345Druh") + static_cast<char>(179) + "rest";
  };
  EXPECT_EQ(EditDataLabelText(1), "Excentricita ");
  EXPECT_EQ(EditDataLabelText(2), "Druh");
  EXPECT_EQ(EditDataLabelText(0), "");
  Hooks().messageText = nullptr;
  EXPECT_EQ(EditDataOperators(kFieldCompare).size(), 7U);
  EXPECT_EQ(EditDataOperators(kFieldEqual), (std::vector<std::string>{"", "="}));
  EXPECT_EQ(EditDataControlOf(21), TEditDataControl::none);
  EXPECT_EQ(EditDataComboIndex(31), 13);
}

}  // namespace edit_data_editor_test
}  // namespace kv
