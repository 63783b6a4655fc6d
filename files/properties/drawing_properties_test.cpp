/*
 * Checks the project fields, time texts, list rows and symbol purge against a real drawing store
 * opened by the undo fixture. Values go in through the setters, the settings words or the entity
 * and layer calls, and are read back as the texts the form would show. The layer and folder walks
 * keep their place between calls, so a test starts them before it reads rows. The purge tests
 * build definitions and inserts first, then compare the remaining names, the journals and the info
 * line.
 */
#include "files/properties/drawing_properties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/drawing/message_attributes.h"
#include "database/store/record_store.h"
#include "database/testing/symbol_fixture.h"
#include "database/testing/undo_fixture.h"
#include "foundation/core/date_time.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "platform/text/codepages.h"
#include "shell/dialogs/file_name_modes.h"
#include "shell/dialogs/info_dialog_state.h"

namespace kv {
namespace {

using testing::TSymbolFixture;

class DrawingPropertiesTest : public ::testing::Test {
 protected:
  // Two layers, which are the whole layer list of the drawing: the row test below expects exactly
  // two rows.
  testing::TUndoFixture u{2};
};

// Values are stored unclamped through the setters, and only the reading is checked: 150 reads as
// 99 and -3 as 0, while 99 and 0 themselves pass unchanged.
TEST_F(DrawingPropertiesTest, TheFourNumbersReadClampedAndTheTextsKeepTheirWidths) {
  const struct {
    int stored;
    int shown;
  } cases[] = {{150, 99}, {99, 99}, {7, 7}, {0, 0}, {-3, 0}};
  for (const auto& c : cases) {
    SetHourRate(c.stored);
    SetDepartment(c.stored);
    SetWorkPhase(c.stored);
    SetServiceType(c.stored);
    EXPECT_EQ(GetHourRate(), c.shown) << c.stored;
    EXPECT_EQ(GetDepartment(), c.shown) << c.stored;
    EXPECT_EQ(GetWorkPhase(), c.shown) << c.stored;
    EXPECT_EQ(GetServiceType(), c.shown) << c.stored;
  }
  // Each number has its own word: none overwrites another or the second counters beside them.
  DrawingSettings().SetHiddenLineTime(1234);
  DrawingSettings().SetDesignerTime(5678);
  // Four different values, so that two fields sharing one word would show as a wrong number here.
  SetHourRate(11);
  SetDepartment(22);
  SetWorkPhase(33);
  SetServiceType(44);
  EXPECT_EQ(std::vector<int>({GetHourRate(), GetDepartment(), GetWorkPhase(), GetServiceType()}),
            std::vector<int>({11, 22, 33, 44}));
  EXPECT_EQ(DrawingSettings().HiddenLineTime(), 1234);
  EXPECT_EQ(DrawingSettings().DesignerTime(), 5678);

  // Eleven characters go in and the first eight come back: the text is cut, not refused.
  SetProjectNumber("P-2024-0815");
  EXPECT_EQ(GetProjectNumber(), "P-2024-0");
  // The designer is written with seven characters at most; Czech letters go through the OEM store.
  SetDesigner("\xC8""ern\xFD""Petr");  // "ČernýPetr" in CP1250
  EXPECT_EQ(GetDesigner(), "\xC8""ern\xFD""Pe");
}

TEST_F(DrawingPropertiesTest, TimeTextsPadHoursToThreeAndTheRestToTwo) {
  EXPECT_EQ(SecondsText(3900), "  1:05:00");
  EXPECT_EQ(SecondsText(0), "  0:00:00");
  // 3600 * 123 + 61 seconds leave 61 after the hours, which is one minute and one second. Three
  // digits fill the hour field, so no blank is put before them.
  EXPECT_EQ(SecondsText(3600 * 123 + 61), "123:01:01");
  EXPECT_EQ(TimeText(1, 5, 0), "  1:05:00");
  DrawingSettings().SetTotalPlotTime(3900);
  DrawingSettings().SetHiddenLineTime(59);
  DrawingSettings().SetDesignerTime(7325);
  EXPECT_EQ(PlotTimeText(), "  1:05:00");
  EXPECT_EQ(HiddenLineTimeText(), "  0:00:59");
  EXPECT_EQ(DesignerTimeText(), "  2:02:05");
  // The minutes of the counters and of this session.
  DrawingSettings().SetLong(settings_at::kEditMinutes, 100);
  DrawingSettings().SetLong(settings_at::kEditMinutesTotal, 200);
  // An opening stamp of 0 gives a session of no minutes, so the two totals are the bare counters:
  // 100 minutes are 1:40 and 200 are 3:20.
  Sys().drawingOpenedTime = 0;
  EXPECT_EQ(SessionTimeText(), "  0:00:00");
  EXPECT_EQ(TotalTimeText(), "  1:40:00");
  EXPECT_EQ(SecondTotalTimeText(), "  3:20:00");
  std::uint32_t now = 0;
  GetNowPacked(now);
  // The opening is put 65 minutes back, so the session reads 1:05 and the total 100 + 65 = 165
  // minutes, or 2:45. One minute more is accepted for each.
  Sys().drawingOpenedTime = AddMinutesToStamp(now, -65);
  // The clock may pass a minute's end meanwhile.
  const std::string session = SessionTimeText();
  EXPECT_TRUE(session == "  1:05:00" || session == "  1:06:00") << session;
  const std::string total = TotalTimeText();
  EXPECT_TRUE(total == "  2:45:00" || total == "  2:46:00") << total;
}

TEST_F(DrawingPropertiesTest, TheSizeIsTheOpenStoresAndTheDrawingStaysWritable) {
  const std::string size = DrawingSizeText();
  ASSERT_FALSE(size.empty());
  // Each block counts as 4 kilobytes, so a store of 10 blocks gives "40 k".
  EXPECT_EQ(size, std::to_string(DrawingStore().BlockCount * 4) + " k");
  EXPECT_TRUE(DrawingStore().FileOpen);
  // A write reaches the file after the size was taken.
  TEntityRecord line = u.Line(1, 2);
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), u.layers[0]));
  EXPECT_TRUE(FlushRecordStores());
  // Reopening the drawing makes the read below come from the file and not from records still held
  // in memory.
  EXPECT_EQ(u.Reopen(), 0);
  TEntityRecord back;
  EXPECT_TRUE(ReadEntity(back, line.addr));
}

TEST_F(DrawingPropertiesTest, FreeSpaceOfAFolderOrAQuestionMark) {
  const std::string text = FreeSpaceText(u.Folder().Path(""));
  // The shortest good answer is one digit and " k". The test must stop here on a shorter text,
  // because the substr below would start before its beginning.
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.substr(text.size() - 2), " k");
  EXPECT_NE(text[0], '?');
  // A name no file system can hold cannot be asked.
  EXPECT_EQ(FreeSpaceText(std::string(5000, 'x')), "?");
}

TEST_F(DrawingPropertiesTest, LayerRowsShowLongNamesAndMoveOldNotes) {
  // Layer 0: a shortened name with its long name. Layer 1: no "~", but a long-name attribute left
  // by an older version, which is its note.
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(u.layers[0], layer));
  // The name is a field of fixed width without a terminator, so exactly kLayerNameSize bytes are
  // copied. The "~" is what marks the long name set below as a real long name and not as an old
  // note.
  std::memcpy(layer.name, "PUDORY~1", kLayerNameSize);
  ASSERT_TRUE(WriteLayer(layer));
  SetLayerLongName(u.layers[0], platform::Utf8ToOem("Půdorys přízemí"));
  SetLayerLongName(u.layers[1], platform::Utf8ToOem("stará poznámka"));
  TEntityRecord line = u.Line(1, 2);
  // One entity on the second layer, so that its element count differs from that of the first.
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), u.layers[1]));

  StartLayerRows();
  std::vector<TLayerRow> rows;
  for (TLayerRow row; NextLayerRow(row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, platform::Utf8ToAnsi("Půdorys přízemí"));
  EXPECT_EQ(rows[0].note, "");
  EXPECT_EQ(rows[0].state, "ZAP");
  EXPECT_EQ(rows[0].elements, "0");
  EXPECT_EQ(rows[1].name, "L1");
  EXPECT_EQ(rows[1].note, platform::Utf8ToAnsi("stará poznámka"));
  EXPECT_EQ(rows[1].elements, "1");
  // Converted once for good: the layer now has the note and no long name.
  TShortString text;
  // Either outcome counts as converted: the long-name attribute is gone, or it is there but empty.
  EXPECT_FALSE(GetLayerLongName(u.layers[1], text) && !text.Empty());
  ASSERT_TRUE(GetLayerNote(u.layers[1], text));
  EXPECT_EQ(text.Str(), platform::Utf8ToOem("stará poznámka"));
  // The conversion rewrites attributes and the layer record during a walk that looks like mere
  // reading, so the store's soundness is checked afterwards.
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  // The walk starts afresh.
  StartLayerRows();
  TLayerRow again;
  ASSERT_TRUE(NextLayerRow(again));
  EXPECT_EQ(again.name, rows[0].name);
}

TEST_F(DrawingPropertiesTest, ThirtyThreeFolderRowsThenTheWalkStartsAgain) {
  SetPath(11, "C:\\TEMP\\");
  // The hook answers for slot 0 alone. Row 4 must then show its folder, and an empty answer leaves
  // a slot's own path in the row.
  FileNameHooks().officeFolder = [](int slot) { return slot == 0 ? std::string("/office/drw/") : std::string(); };
  StartFolderRows();
  std::vector<std::pair<std::string, std::string>> rows;
  for (std::string role, path; NextFolderRow(role, path);) rows.emplace_back(role, path);
  // The hook is global, so it is taken out before the first assertion that could end the test;
  // otherwise it would stay for later tests.
  FileNameHooks().officeFolder = nullptr;
  ASSERT_EQ(rows.size(), 33u);
  EXPECT_EQ(rows[0].first, "{2021}");
  EXPECT_EQ(rows[4], (std::pair<std::string, std::string>{"{1663}", "/office/drw/"}));
  // The three swap-folder keys all show slot 11.
  for (int at : {14, 15, 20}) EXPECT_EQ(rows[at].second, rows[14].second) << at;
  EXPECT_EQ(rows[14].first, "{1674}");
  EXPECT_EQ(rows[32].first, "{2915}");
  std::string role, path;
  // No StartFolderRows before this call: the false that ended the loop must itself have put the
  // walk back to the first row.
  EXPECT_TRUE(NextFolderRow(role, path));
  EXPECT_EQ(role, "{2021}");
}

class DrawingPurgeTest : public ::testing::Test {
 protected:
  testing::TUndoFixture u{1};
  // Puts an insert of the named definition on the only layer and gives its address, or the nil
  // address when the entity could not be added.
  TEntityAddress Place(std::string_view name) {
    TEntityRecord r = TSymbolFixture::Insert(name);
    return AddEntity(r, CurrentEntityStyle(), u.layers[0]) ? r.addr : TSymbolFixture::Nil();
  }
  // The names in list order without the blanks that pad them to 50, so that they compare with
  // plain literals.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const TSymbolRow& row : SymbolRows()) names.push_back(std::string(TrimRightSpaces(row.name)));
    return names;
  }
};

// Of two inserts of DOOR one is deleted in an undo step. The other still uses the definition, so
// nothing may be purged and the journal must keep the step, since its undo remains valid.
TEST_F(DrawingPurgeTest, APurgeWithNoneUnusedChangesNothingAndSaysNothing) {
  TSymbolFixture::Define("DOOR");
  const TEntityAddress placed = Place("DOOR");
  Place("DOOR");
  BeginUndoStep();
  TEntityRecord r;
  ASSERT_TRUE(ReadEntity(r, placed));
  // The journal entry is written while the record still exists, inside the step opened above.
  JournalEntityDeleted(r);
  ASSERT_TRUE(DeleteEntity(r));
  EndUndoStep(Msg(3279));
  const std::size_t infos = u.Infos().size();
  EXPECT_EQ(PurgeUnusedSymbols(), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"DOOR"});
  EXPECT_EQ(u.Infos().size(), infos);
  EXPECT_NE(LastJournalKind(TJournalSide::append), 0);
}

TEST_F(DrawingPurgeTest, APurgeOfTwoKeepsTheUsedClearsTheJournalsAndLeavesASoundDrawing) {
  const TEntityAddress outer = TSymbolFixture::Define("OUTER");
  TSymbolFixture::Define("INNER");
  TSymbolFixture::Define("SPARE1");
  TSymbolFixture::Define("SPARE2");
  // INNER is inserted only inside the definition of OUTER, never in the drawing itself. It must
  // still count as used, because the placed OUTER needs it.
  TSymbolFixture::AddMember(outer, TSymbolFixture::Insert("INNER"));
  Place("OUTER");
  // An insert deleted in an undo step: its undo would bring back an insert of SPARE1.
  const TEntityAddress doomed = Place("SPARE1");
  BeginUndoStep();
  TEntityRecord r;
  ASSERT_TRUE(ReadEntity(r, doomed));
  JournalEntityDeleted(r);
  ASSERT_TRUE(DeleteEntity(r));
  EndUndoStep(Msg(3279));
  ASSERT_NE(LastJournalKind(TJournalSide::append), 0);

  const std::vector<TSymbolRow> before = SymbolRows();
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(before[0].number, "  1.");
  EXPECT_EQ(before[0].name.size(), 50u);

  // SPARE1 lost its only insert above and SPARE2 never had one, which makes two.
  EXPECT_EQ(PurgeUnusedSymbols(), 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"OUTER", "INNER"}));
  EXPECT_EQ(LastJournalKind(TJournalSide::append), 0);
  // The count comes first, then message 431 and then message 437, with the numbers standing in
  // braces for the message texts.
  EXPECT_EQ(u.LastInfo(), "2{431}{437}");
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  // Nothing is left to bring the insert back.
  Undo();
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  EXPECT_EQ(Names(), (std::vector<std::string>{"OUTER", "INNER"}));
}

}  // namespace
}  // namespace kv
