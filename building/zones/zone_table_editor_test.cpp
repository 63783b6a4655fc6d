// The zone table editor on its model: the rows as the change command fills them, the sorting and
// the total, in-place edits with the neighbour following and the restore, insert and delete, the
// printout, and the editor run by the program's keys behind the change command's port.
#include "building/zones/zone_table_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "building/testing/zone_editor_fixture.h"
#include "commands2d/ports/building.h"
#include "engine/input/key_conversion.h"
#include "engine/input/key_buffer.h"
#include "foundation/modes/function_keys.h"
#include "platform/dialogs/message_box.h"

namespace kv {
namespace {
namespace zone_table_editor_test {

// Gives the tests a fresh editor and helpers to read a column and to type. The zones from
// FillThree, used in most tests, are DG from 5.20 to 8.00 with a ceiling of 0.25, OG from 2.50 to
// 5.20 and EG from 0.00 to 2.50; sorted, they are rows 1, 2 and 3, and the total is row 4.
class ZoneTableEditorTest : public ::testing::Test, public testing::TZoneEditorFixture {
 protected:
  static std::vector<std::string> Column(const TFZoneEdit& e, int col) {
    std::vector<std::string> texts;
    // Starts behind the header row and runs to the end, so the total row's text comes last in the
    // list.
    for (int r = 1; r < e.RowCount(); ++r) texts.push_back(e.Cell(col, r));
    return texts;
  }
  // Types the text into the cell as the grid's editor does, one character at a time.
  static void Type(TFZoneEdit& e, int col, int row, const std::string& text) {
    ASSERT_TRUE(e.SelectCell(col, row));
    // "2.70" arrives as "2", "2.", "2.7" and "2.70". The half-typed texts must not be judged,
    // which is why the checks wait for Tab or Enter.
    for (std::size_t n = 1; n <= text.size(); ++n) e.SetEditText(col, row, text.substr(0, n));
  }
  TFZoneEdit editor;
};

// The total is 8.00 - 0.00 plus the top zone's ceiling of 0.25, giving 8.25.
TEST_F(ZoneTableEditorTest, RowsAreSortedHighestBaseFirstAndTheTotalAddsTheTopCeiling) {
  FillThree(editor);
  EXPECT_EQ(Column(editor, kZoneColName), (std::vector<std::string>{"DG", "OG", "EG", "Celkem:"}));
  EXPECT_EQ(Column(editor, kZoneColBase), (std::vector<std::string>{"5.20 m", "2.50 m", "0.00 m", ""}));
  EXPECT_EQ(Column(editor, kZoneColHeight), (std::vector<std::string>{"2.80 m", "2.70 m", "2.50 m", "8.25 m"}));
  EXPECT_EQ(Column(editor, kZoneColCeiling), (std::vector<std::string>{"0.25 m", "žádný", "žádný", ""}));
  // ZoneRowCount includes the total row, so it is 4 where the status text counts 3 zones.
  EXPECT_EQ(editor.ZoneRowCount(), 4);
  EXPECT_EQ(editor.StatusText(1), "3 datových položek");
  std::string name;
  float top = 0, base = 0;
  ASSERT_TRUE(editor.GetZoneRow(2, name, top, base));
  EXPECT_EQ(name, "OG");
  EXPECT_NEAR(base, M(2.5), 0.01);
  EXPECT_NEAR(top, M(5.2), 0.01);
  // Row 5 lies one past the total row, the last that ZoneRowCount covers.
  EXPECT_FALSE(editor.GetZoneRow(5, name, top, base));
  EXPECT_TRUE(editor.DeleteEnabled());
}

TEST_F(ZoneTableEditorTest, ATotalOfZonesAboveTheGroundIsTheirSpan) {
  // The arguments run ceiling, top, base: this zone reaches from -2.80 up to -0.20. Swapping the
  // last two would put its top under its base.
  editor.FillZoneRow("K", 0, M(-0.2), M(-2.8));
  editor.FillZoneRow("EG", 0, M(2.5), M(-0.2));
  // Each FillZoneRow leaves an empty row behind for the next one; the last must go before sorting,
  // or it would be taken for a zone.
  editor.RemoveLastRow();
  editor.SortAndAddTotal();
  EXPECT_EQ(editor.Cell(kZoneColBase, 2), "-2.80 m");
  // From -2.80 to 2.50 is 5.30, with no ceiling to add.
  EXPECT_EQ(editor.Cell(kZoneColHeight, 3), "5.30 m");
}

TEST_F(ZoneTableEditorTest, RaisingABaseRaisesTheTopOfTheZoneBelowWithTheOptionOn) {
  // Both settings start from a fresh editor, so the second pass does not see the first one's
  // edits.
  for (bool option : {true, false}) {
    SCOPED_TRACE(option);
    TFZoneEdit e;
    FillThree(e);
    e.SetAdjustNeighbours(option);
    Type(e, kZoneColBase, 2, "2.70");
    e.KeyDown(TZoneGridKey::tab);
    EXPECT_FALSE(e.EditPending());
    // The edited zone keeps its top: 5.20 - 2.70 = 2.50, whatever the option says.
    EXPECT_EQ(e.Cell(kZoneColHeight, 2), "2.50 m");
    EXPECT_EQ(e.Cell(kZoneColTop, 3), option ? "2.70 m" : "2.50 m");
    EXPECT_EQ(e.Cell(kZoneColHeight, 3), option ? "2.70 m" : "2.50 m");
    // With the option off a gap of 0.20 opens between the zones and the heights with the ceiling
    // add up to 8.05 only. The total still reads 8.25, as it measures from the lowest base to the
    // highest top.
    EXPECT_EQ(e.Cell(kZoneColHeight, 4), "8.25 m");
    // Tab went on to the top.
    EXPECT_EQ(e.Col(), kZoneColTop);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ZoneTableEditorTest, RaisingATopOrAHeightMovesTheBaseOfTheZoneAbove) {
  FillThree(editor);
  // A comma is read as the decimal point.
  Type(editor, kZoneColTop, 3, "2,70");
  editor.KeyDown(TZoneGridKey::enter);
  // The neighbour option is on in a new editor, so the base above follows without being set here.
  EXPECT_EQ(editor.Cell(kZoneColBase, 2), "2.70 m");
  EXPECT_EQ(editor.Cell(kZoneColHeight, 2), "2.50 m");
  // The second edit builds on the first: base 2.70 plus height 3.00 gives the top 5.70, the zone
  // above starts there, and its height shrinks to 8.00 - 5.70 = 2.30.
  Type(editor, kZoneColHeight, 2, "3.00");
  editor.KeyDown(TZoneGridKey::tab);
  EXPECT_EQ(editor.Cell(kZoneColTop, 2), "5.70 m");
  EXPECT_EQ(editor.Cell(kZoneColBase, 1), "5.70 m");
  EXPECT_EQ(editor.Cell(kZoneColHeight, 1), "2.30 m");
  // From the height Tab skips the ceiling for the next row's base.
  EXPECT_EQ(editor.Col(), kZoneColBase);
  EXPECT_EQ(editor.Row(), 3);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ZoneTableEditorTest, AnEditThatCannotStandIsRefusedAndTheRowShowsItsOldTexts) {
  // The first two edits clash with the row's own other height, the next two only with a neighbour,
  // and the last two are wrong as heights in themselves. Rows 1 and 2 here are DG and OG, row 3 is
  // EG.
  const struct {
    int col, row;
    const char* typed;
    const char* message;
  } cases[] = {
      {kZoneColTop, 2, "2.00", zone_editor_texts::kTopBelowBase.data()},
      {kZoneColBase, 2, "5.30", zone_editor_texts::kTopBelowBase.data()},
      // The zone below would end below its own base.
      {kZoneColBase, 1, "2.40", zone_editor_texts::kBelowPassesTop.data()},
      // The zone above would start above its own top.
      {kZoneColTop, 2, "8.10", zone_editor_texts::kAbovePassesBase.data()},
      {kZoneColHeight, 3, "-1", zone_editor_texts::kNegativeHeight.data()},
      {kZoneColHeight, 3, "2.5a", new_zone_texts::kInvalidInput.data()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The recorded messages belong to the fixture and outlast the loop's editor; without clearing,
    // the comparison below would also see those of earlier cases.
    boxes.boxes.clear();
    TFZoneEdit e;
    FillThree(e);
    // Every row is kept, not just the edited one, to prove that a refused edit leaves neighbours
    // and total untouched too.
    std::vector<TFZoneEdit::TRow> before;
    for (int r = 0; r < e.RowCount(); ++r) before.push_back(e.RowTexts(r));
    Type(e, c.col, c.row, c.typed);
    e.KeyDown(TZoneGridKey::tab);
    // Comparing the whole list also demands that the message appears just once.
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
    EXPECT_FALSE(e.EditPending());
    for (int r = 0; r < e.RowCount(); ++r) EXPECT_EQ(e.RowTexts(r), before[static_cast<std::size_t>(r)]) << r;
  }
}

TEST_F(ZoneTableEditorTest, EscRestoresTheEditedRow) {
  FillThree(editor);
  Type(editor, kZoneColTop, 1, "9");
  EXPECT_TRUE(editor.EditPending());
  editor.KeyDown(TZoneGridKey::escape);
  EXPECT_FALSE(editor.EditPending());
  // The old text comes back complete with its unit, although typing had replaced it by a bare "9".
  EXPECT_EQ(editor.Cell(kZoneColTop, 1), "8.00 m");
}

TEST_F(ZoneTableEditorTest, TheTotalRowAndTheCeilingColumnAreNotSelected) {
  FillThree(editor);
  EXPECT_FALSE(editor.SelectCell(kZoneColBase, 4));
  // A refused move leaves the selection where it was, on the first row.
  EXPECT_EQ(editor.Row(), 1);
  ASSERT_TRUE(editor.SelectCell(kZoneColBase, 2));
  ASSERT_TRUE(editor.SelectCell(kZoneColCeiling, 2));
  // Coming from the base column, the move is turned to the height of the same row and still counts
  // as accepted.
  EXPECT_EQ(editor.Col(), kZoneColHeight);
  EXPECT_EQ(editor.Row(), 2);
  ASSERT_TRUE(editor.SelectCell(kZoneColCeiling, 3));
  EXPECT_EQ(editor.Col(), kZoneColBase);
  // Coming from the height column, the move goes on to the next zone's base; after row 3 only the
  // total follows, so it wraps to row 1.
  EXPECT_EQ(editor.Row(), 1);
  // A zone-height edit pending keeps the selection out of the ceiling.
  Type(editor, kZoneColHeight, 1, "3");
  EXPECT_FALSE(editor.SelectCell(kZoneColCeiling, 1));
}

TEST_F(ZoneTableEditorTest, InsertTakesTheDialogsZoneOrRefusesAnExistingName) {
  editor.FillZoneRow("EG", 0, M(2.5), 0);
  editor.RemoveLastRow();
  editor.SortAndAddTotal();
  editor.PrepareShow();
  EXPECT_FALSE(editor.DeleteEnabled());
  // Plays the user who presses OK without changing the dialog's starting texts, so the default
  // name "EG" meets the zone already there.
  answerDialog = [](TFrmNeueZone& f) { return f.BtnOKClicked(); };
  editor.Insert();
  // One zone: no delete, so the dialog starts from the defaults in new-zone mode.
  ASSERT_EQ(dialogStarts.size(), 1U);
  EXPECT_EQ(dialogStarts[0], (std::vector<std::string>{"EG", "0.00", "2.50", "new"}));
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(zone_editor_texts::kZoneExists)});
  EXPECT_EQ(editor.ZoneRowCount(), 2);
  // The counter goes up with this refused insert as well; after the three inserts of this test,
  // only one of which adds a row, it stands at 3.
  EXPECT_EQ(editor.CreatedCount(), 1);
  answerDialog = [](TFrmNeueZone& f) {
    f.SetName("og");
    f.SetBase("2.50");
    f.SetTop("5.00");
    return f.BtnOKClicked();
  };
  editor.Insert();
  // The new zone is sorted in by its base, above EG, and keeps its name as typed.
  EXPECT_EQ(Column(editor, kZoneColName), (std::vector<std::string>{"og", "EG", "Celkem:"}));
  EXPECT_EQ(Column(editor, kZoneColHeight), (std::vector<std::string>{"2.50 m", "2.50 m", "5.00 m"}));
  EXPECT_EQ(editor.Cell(kZoneColCeiling, 1), "žádný");
  EXPECT_TRUE(editor.DeleteEnabled());
  EXPECT_EQ(editor.StatusText(1), "2 datových položek");
  // With delete enabled the current zone is the model, and a name in other letters is the same.
  ASSERT_TRUE(editor.SelectCell(kZoneColBase, 2));
  answerDialog = [](TFrmNeueZone& f) {
    f.SetName("OG");
    return f.BtnOKClicked();
  };
  editor.Insert();
  // The heights come from the selected row with their unit, unlike the bare defaults at the first
  // insert.
  EXPECT_EQ(dialogStarts.back(), (std::vector<std::string>{"EG", "0.00 m", "2.50 m", "rename"}));
  EXPECT_EQ(Boxes().back(), zone_editor_texts::kZoneExists);
  EXPECT_EQ(editor.ZoneRowCount(), 3);
  EXPECT_EQ(editor.CreatedCount(), 3);
}

TEST_F(ZoneTableEditorTest, DeleteAsksAndIsEnabledWhileTwoZonesRemain) {
  FillThree(editor);
  ASSERT_TRUE(editor.SelectCell(kZoneColBase, 2));
  // The answer is set before Delete, as the question is answered during the call.
  boxes.answer = platform::kIdNo;
  editor.Delete();
  EXPECT_EQ(editor.ZoneRowCount(), 4);
  ASSERT_EQ(Boxes(), std::vector<std::string>{"Má být datová položka \"OG\" skutečně vymazána?"});
  EXPECT_EQ(boxes.boxes[0].style, platform::kMbYesNo | platform::kMbIconQuestion);
  boxes.answer = platform::kIdYes;
  editor.Delete();
  EXPECT_EQ(Column(editor, kZoneColName), (std::vector<std::string>{"DG", "EG", "Celkem:"}));
  // Removing the middle zone does not change the total: the lowest base and the highest top
  // remain.
  EXPECT_EQ(editor.Cell(kZoneColHeight, 3), "8.25 m");
  EXPECT_TRUE(editor.DeleteEnabled());
  // The selection stays on row 2, where EG has moved up, so the Delete below takes EG.
  EXPECT_EQ(editor.Cell(kZoneColName, editor.Row()), "EG");
  editor.Delete();
  EXPECT_FALSE(editor.DeleteEnabled());
  // Three calls, but the one answered with No is not counted.
  EXPECT_EQ(editor.DeletedCount(), 2);
  EXPECT_EQ(editor.StatusText(1), "1 datových položek");
}

TEST_F(ZoneTableEditorTest, ThePrintoutLinesUpUnderTheHeaders) {
  FillThree(editor);
  // Columns are as wide as their headers, counted in letters and not in UTF-8 bytes: "Zóna" gives
  // 4, so "DG" gets two blanks plus the separator. The total ends at character 30, where the
  // heights above it end.
  EXPECT_EQ(editor.PrintLines(), (std::vector<std::string>{
                                     "Zóna Z-báze Z-výška Výška zóny Strop ",
                                     "------------------------------------",
                                     "DG   5.20 m  8.00 m     2.80 m 0.25 m",
                                     "OG   2.50 m  5.20 m     2.70 m žádný",
                                     "EG   0.00 m  2.50 m     2.50 m žádný",
                                     "====================================",
                                     "Celkem:                 8.25 m",
                                 }));
}

// The editor behind the change command's port, run by keys as in an unattended program.
TEST_F(ZoneTableEditorTest, ThePortRunsTheEditorByKeys) {
  InstallZoneTableEditor();
  TZoneTableEditorPort& port = ZoneTableEditorPort();
  // Follows the order of the change command: open, add rows, drop the empty last one, sort, show.
  // The keys must be in the buffer before ShowZoneEditor, because an empty buffer counts as
  // Storno.
  const auto run = [&](const std::vector<std::int16_t>& keys, std::int32_t& deleted, std::int32_t& added) {
    EXPECT_TRUE(port.OpenZoneEditor());
    port.AddZoneRow("EG", 0, M(2.5), 0);
    port.AddZoneRow("OG", 0, M(5), M(2.5));
    port.DropLastZoneRow();
    port.SortZoneRows();
    FlushKeys();
    for (std::int16_t k : keys) PushKey(k);
    return port.ShowZoneEditor(deleted, added);
  };
  std::int32_t deleted = 0, added = 0;
  // Down to EG, its top raised and OK.
  ASSERT_TRUE(run({kKeyDown, kKeyRight, '2', '.', '7', kKeyEnter, kKeyF10}, deleted, added));
  // The two zones and the total row; the rows can still be read after OK, until CloseZoneEditor
  // empties the table.
  EXPECT_EQ(port.ZoneRowCount(), 3);
  TShortString name;
  float top = 0, base = 0;
  ASSERT_TRUE(port.GetZoneRow(2, name, top, base));
  EXPECT_EQ(name.View(), "EG");
  EXPECT_NEAR(top, M(2.7), 0.01);
  // Raising EG's top to 2.70 has pulled up the base of OG, so the neighbour's change reaches the
  // port too.
  ASSERT_TRUE(port.GetZoneRow(1, name, top, base));
  EXPECT_NEAR(base, M(2.7), 0.01);
  port.CloseZoneEditor();
  EXPECT_EQ(port.ZoneRowCount(), 0);
  // F4 deletes after the question; keys used up are Storno.
  boxes.answer = platform::kIdYes;
  EXPECT_TRUE(run({FunctionKeyCode(4), kKeyF10}, deleted, added));
  // The selection starts on the first row, and a single confirmed F4 gives a count of 1.
  EXPECT_EQ(deleted, 1);
  EXPECT_FALSE(run({kKeyDown}, deleted, added));
  // With no edit pending Esc leaves the editor; during an edit it would only restore the row.
  EXPECT_FALSE(run({kKeyEscape}, deleted, added));
  port.CloseZoneEditor();
}

}  // namespace zone_table_editor_test
}  // namespace
}  // namespace kv
