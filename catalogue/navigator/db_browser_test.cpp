// The database navigator on a small table: keys found without case, records positioned by number,
// typed prefixes searched within a timer period, relation tables without the open button, a key
// posted twice refused on the edit page, the pen kind's colour shown through palette entry 226, and
// what the entry points hand back (nothing for a table that will not open, the key alone for a
// record past 16 bits).
#include "catalogue/navigator/db_browser.h"

#include <gtest/gtest.h>

#include <map>

#include "catalogue/dm/data_module.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/string_table.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;

// Keeps palette entries in a map, so the pen kind can be checked without a graphics device. The
// navigator holds a reference to it, so a test declares it before the browser.
class FakePalette final : public TBrowserPalette {
 public:
  // Indexing the map inserts a value-initialised colour for an entry not set before, so a query
  // cannot fail.
  TRgb Query(int index) override { return entries[index]; }
  void Set(int index, TRgb rgb) override {
    entries[index] = rgb;
    sets.push_back(index);
  }
  std::map<int, TRgb> entries;
  std::vector<int> sets;
};

std::string NavigatorResource(int id) { return platform::AnsiToUtf8(platform::ResourceString(id)); }
// Fills the first "%s" of a resource text. The text is converted to UTF-8 before the insertion, so
// name must already be UTF-8. A text without the placeholder makes replace throw
// std::out_of_range, which fails the test.
std::string NavigatorText(int id, const std::string& name) {
  std::string text = NavigatorResource(id);
  text.replace(text.find("%s"), 2, name);
  return text;
}

// Gives each test its own context, folder and tables, with fakes in place of the ports.
class Navigator : public ::testing::Test {
 protected:
  void SetUp() override {
    paths.slots[18] = dir.Dir() + "/";
    paths.home = dir.Dir() + "/";
    // The append order fixes the record numbers: B2 is 1, A1 is 2, ABX is 3 and AC is 4, while the
    // sorted grid shows A1, ABX, AC, B2. Tests rely on both orders, so new rows belong at the end.
    Make("prvky.dbf", {{"KLIC", 'C', 8, 0, 0}, {"NAZEV", 'C', 20, 0, 0}},
         {{"B2", "dvere"}, {"A1", "okno"}, {"ABX", "abeceda"}, {"AC", "acko"}});
    // Sorting by NAZEV reverses these two rows, and record 2 carries pure red in R, G and B; the
    // sorting and pen tests depend on this.
    Make("pera.dbf",
         {{"PERO", 'N', 3, 0, 0}, {"NAZEV", 'C', 20, 0, 0}, {"SIRKA", 'N', 5, 2, 0}, {"R", 'N', 3, 0, 0},
          {"G", 'N', 3, 0, 0}, {"B", 'N', 3, 0, 0}},
         {{"1", "tenke", "0.13", "0", "0", "0"}, {"2", "cervene", "0.25", "255", "0", "0"}});
    dm = &CreateDataModule();
  }
  void Make(const std::string& name, const std::vector<platform::dbase::TDbfField>& fields,
            const std::vector<std::vector<std::string>>& rows) {
    // A failed ASSERT leaves only this helper: the test is marked failed, but the caller goes on.
    ASSERT_EQ(TDbfTable::Create(dir.Path(name), fields), TDbfResult::kOk);
    std::unique_ptr<TDbfTable> t;
    ASSERT_EQ(TDbfTable::Open(dir.Path(name), false, t), TDbfResult::kOk);
    for (const auto& row : rows) {
      std::uint32_t rec = 0;
      ASSERT_EQ(t->Append(rec), TDbfResult::kOk);
      for (std::size_t i = 0; i < row.size(); ++i) ASSERT_EQ(t->WriteField(rec, static_cast<int>(i), row[i]), TDbfResult::kOk);
    }
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    // Texts pile up over the whole test, so comparing the full list also proves that no other box
    // appeared.
    for (const auto& b : boxes.boxes) texts.push_back(platform::AnsiToUtf8(b.text));
    return texts;
  }
  // The navigator shown by a script.
  void Script(std::vector<TScriptedBrowserView::TStep> steps) {
    // The steps are captured by value and each showing gets a new twin, so one installed script
    // can be played repeatedly.
    InstallDBBrowserForm([steps] { return std::make_unique<TScriptedBrowserView>(steps); });
  }

  // Declared first, so it is constructed before the fakes and destroyed after them.
  testing::FreshContext context;
  kv::testing::TTempFolder dir;
  testing::FakePaths paths;
  testing::FakeMessageBoxes boxes;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;  // above the status fake, which records
  TDM* dm = nullptr;
};

TEST_F(Navigator, KeysAreFoundWithoutCaseAndRecordsByNumber) {
  TFDBBrowser b(*dm);
  ASSERT_TRUE(b.OpenTable("prvky"));
  EXPECT_EQ(b.CellText(0, 0), "A1");  // sorted by the first column
  EXPECT_TRUE(b.LocateKey("b2"));
  EXPECT_EQ(b.CurrentKey(), "B2");
  EXPECT_FALSE(b.LocateKey("zz"));
  // A failed search leaves the current record where it was.
  EXPECT_EQ(b.CurrentKey(), "B2");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{NavigatorText(3005, "zz")});
  EXPECT_EQ(platform::AnsiToUtf8(b.Panels()[2]), "4 datových položek");
  EXPECT_EQ(platform::AnsiToUtf8(b.Panels()[1]), "Zobrazení");

  // Through the entry point: a record number positions, 0 locates the key.
  std::string table = dir.Path("prvky") + "   ";
  // In the first case the record number wins over the key: 3 with "A1" gives back ABX. In the
  // second, 0 makes the key count, and "ac" gives back AC as record 4.
  for (const auto& [recIn, keyIn, keyOut, recOut] :
       {std::tuple<std::uint16_t, std::string, std::string, std::uint16_t>{3, "A1", "ABX", 3}, {0, "ac", "AC", 4}}) {
    Script({[](TFDBBrowser& b) { b.OkClicked(); }});
    std::uint16_t recNo = recIn;
    std::string key = keyIn;
    // Neither start value is a valid answer, so the checks below prove that both were written.
    std::int16_t cancel = -1, keyCode = -1;
    EXPECT_EQ(NavigateTable(table, 255, recNo, key, 255, cancel, keyCode), 0);
    // The padding blanks are gone from the name handed back.
    EXPECT_EQ(table, dir.Path("prvky"));
    EXPECT_EQ(key, keyOut);
    EXPECT_EQ(recNo, recOut);
    EXPECT_EQ(keyCode, 13);
    EXPECT_EQ(cancel, 0);
  }
}

TEST_F(Navigator, TypedPrefixesWithinATimerPeriod) {
  TFDBBrowser b(*dm);
  ASSERT_TRUE(b.OpenTable("prvky"));
  b.KeyPress('a');
  b.TimerTick();  // a key was typed in this period: the text stays
  b.KeyPress('b');
  EXPECT_EQ(b.SearchText(), "ab");
  EXPECT_EQ(b.CurrentKey(), "ABX");
  b.TimerTick();
  b.TimerTick();  // a full period without a key
  b.KeyPress('b');
  // The second idle tick dropped "ab"; had it survived, this key would have made it "abb".
  EXPECT_EQ(b.SearchText(), "b");
  EXPECT_EQ(b.CurrentKey(), "B2");
}

TEST_F(Navigator, RelationTablesHideOpen) {
  Make("Z_vazby.dbf", {{"KLIC", 'C', 8, 0, 0}}, {{"X"}});
  TFDBBrowser b(*dm);
  ASSERT_TRUE(b.OpenTable("prvky"));
  EXPECT_TRUE(b.OpenVisible());
  // The same browser opens both tables, so the button's visibility must be decided anew at each
  // opening.
  ASSERT_TRUE(b.OpenTable("Z_vazby"));
  EXPECT_FALSE(b.OpenVisible());
}

TEST_F(Navigator, OpenChoosesAnotherTableAndDeleteAsksFirst) {
  TFDBBrowser b(*dm);
  ASSERT_TRUE(b.OpenTable("prvky"));
  platform::THeadlessFileDialog files;
  // The dialog is a local object, so the previous one is put back right after the click, before an
  // assertion can leave the test with a dangling pointer installed.
  platform::TFileDialog* before = platform::InstallFileDialog(&files);
  files.Choose(dir.Path("pera.dbf"));
  b.OpenClicked();
  platform::InstallFileDialog(before);
  ASSERT_EQ(files.shown.size(), 1u);
  EXPECT_EQ(files.shown[0].filter, "DBase (*.dbf)|*.dbf");
  EXPECT_EQ(files.shown[0].fileName, "PRVKY");
  EXPECT_EQ(b.ColumnTitle(0), "PERO");
  EXPECT_EQ(b.ModalResult(), kBrowserNone);

  // A column title sorts by that column.
  b.ColumnTitleClicked(1);
  EXPECT_EQ(b.CellText(0, 1), "cervene");
  EXPECT_EQ(NavigatorText(3008, "NAZEV"), platform::AnsiToUtf8(b.Panels()[0]));

  // The grid is now sorted by NAZEV, yet the key is still looked up in the first column, PERO.
  ASSERT_TRUE(b.LocateKey("2"));
  boxes.answer = platform::kIdNo;
  b.DeleteClicked();
  EXPECT_EQ(b.RowCount(), 2);
  boxes.answer = platform::kIdYes;
  b.DeleteClicked();
  EXPECT_EQ(b.RowCount(), 1);
  EXPECT_EQ(BoxTexts().back(), NavigatorText(3002, "2"));
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes.back().caption), "Potvrzení");
}

TEST_F(Navigator, ADuplicateKeyKeepsTheEditPage) {
  TFDBBrowser b(*dm);
  ASSERT_TRUE(b.OpenTable("prvky"));
  b.InsertClicked();
  ASSERT_EQ(b.Page(), TBrowserPage::Edit);
  ASSERT_EQ(b.State(), kDsInsert);
  EXPECT_EQ(b.EditFields()[1].text, "dvere");  // a copy of the current record, the first one
  // Differs from the existing key A1 only in case, which is enough to count as a duplicate.
  b.EditFields()[0].text = "a1";
  // Moves the focus off the key field, so that its return to field 0 after the refusal can be
  // seen.
  b.KeyDown(kVkDown, {});
  EXPECT_EQ(b.FocusedEdit(), 1);
  b.OkClicked();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{NavigatorText(3014, "a1")});
  EXPECT_EQ(b.Page(), TBrowserPage::Edit);
  EXPECT_EQ(b.FocusedEdit(), 0);
  EXPECT_EQ(b.RowCount(), 4);
  b.EditFields()[0].text = "D4";
  // Taken after the refused attempt, so the difference counts only the successful post, which
  // clears the cache exactly once.
  const std::uint64_t clears = DbLinkCacheClears();
  b.OkClicked();
  EXPECT_EQ(b.Page(), TBrowserPage::Browse);
  EXPECT_EQ(b.RowCount(), 5);
  EXPECT_EQ(b.CurrentKey(), "D4");
  EXPECT_EQ(DbLinkCacheClears(), clears + 1);
  // Esc on the edit page goes back to the grid, on the grid it closes.
  b.EditClicked();
  b.KeyDown(kVkEscape, {});
  EXPECT_EQ(b.Page(), TBrowserPage::Browse);
  EXPECT_EQ(b.ModalResult(), kBrowserNone);
  b.KeyDown(kVkEscape, {});
  EXPECT_EQ(b.ModalResult(), kBrowserAborted);
}

TEST_F(Navigator, PenKindShowsTheRecordsColourThroughEntry226) {
  FakePalette palette;
  palette.entries[3] = {0, 0, 255};
  TFDBBrowser b(*dm, palette);
  // 300 lies above the highest pen, so it is reduced to 225.
  b.SetMode(kBrowserPenKind, {}, 1, 300);
  EXPECT_EQ(b.PenNumber(), kBrowserMaxPen);
  b.SetMode(kBrowserPenKind, {}, 1, 3);
  ASSERT_TRUE(b.OpenTable("pera"));
  ASSERT_TRUE(b.LocateKey("2"));
  EXPECT_EQ(palette.entries[226], (TRgb{255, 0, 0}));
  EXPECT_TRUE(b.Shape2().visible);
  EXPECT_EQ(b.Shape2().entry, 226);
  EXPECT_EQ(b.Shape2().rgb, (TRgb{255, 0, 0}));
  EXPECT_EQ(b.Shape1().entry, 3);
  // The first patch keeps showing pen 3 in blue; moving to a record recolours only entry 226.
  EXPECT_EQ(b.Shape1().rgb, (TRgb{0, 0, 255}));
  EXPECT_EQ(b.ColumnName(), "cervene");
}

TEST_F(Navigator, AnUnopenableTableAnswersNothingChosen) {
  Script({[](TFDBBrowser& b) { b.OkClicked(); }});
  std::string table = dir.Path("chybi");
  std::uint16_t recNo = 0;
  std::string key = "A1";
  // Both start values differ from the expected ones, so 27 and 1 must come from the call, although
  // the script would press OK.
  std::int16_t cancel = 0, keyCode = 0;
  NavigateTable(table, 255, recNo, key, 255, cancel, keyCode);
  EXPECT_EQ(keyCode, 27);
  EXPECT_EQ(cancel, 1);
  EXPECT_EQ(key, "A1");
  ASSERT_FALSE(status.calls.empty());
  EXPECT_EQ(status.calls.back(), "info " + platform::AnsiToOem(platform::ResourceString(3013)));
}

TEST_F(Navigator, ARecordPast16BitsGoesBackByItsKey) {
  const std::string path = dir.Path("velka.dbf");
  ASSERT_EQ(TDbfTable::Create(path, {{"KLIC", 'C', 6, 0, 0}}), TDbfResult::kOk);
  std::string bytes = testing::ReadFileBytes(path);
  // The end mark must go before records are added, or it would stand in front of the first one; it
  // is put back after the last.
  if (!bytes.empty() && bytes.back() == '\x1a') bytes.pop_back();
  // Cut to 16 bits, 70000 would become 4464, the number of another existing record; hence the 0
  // handed back.
  constexpr std::uint32_t kCount = 70000;
  for (std::uint32_t r = 1; r <= kCount; ++r) {
    std::string key = "K" + std::to_string(r);
    key.resize(6, ' ');
    // A record is a blank, meaning not deleted, followed by the key padded to the field's six
    // characters.
    bytes += ' ' + key;
  }
  bytes += '\x1a';
  // The header holds the record count in bytes 4 to 7, lowest byte first: 70000 is stored as 70 11
  // 01 00 in hexadecimal.
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((kCount >> (8 * i)) & 0xFF);
  testing::WriteFileBytes(path, bytes);

  Script({[](TFDBBrowser& b) { b.OkClicked(); }});
  std::string table = dir.Path("velka");
  std::uint16_t recNo = 0;
  std::string key = "k70000";
  std::int16_t cancel = 1, keyCode = 0;
  NavigateTable(table, 255, recNo, key, 255, cancel, keyCode);
  EXPECT_EQ(keyCode, 13);
  EXPECT_EQ(recNo, 0);
  EXPECT_EQ(key, "K70000");
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(NavigatorKeys, HelpKeysAreSkippedUpToTheFirstOther) {
  testing::FreshContext context;
  testing::FakeBreak keys;
  keys.keys = {315, 315, 13, 315};
  SkipHelpKeys();
  // Both leading 315 codes and the 13 that ends the loop are consumed; the last 315 stays queued.
  EXPECT_EQ(keys.keys.size(), 1u);
}

}  // namespace
}  // namespace kv
