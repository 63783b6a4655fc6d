/*
 * Exercises the table module on real dBase files in temporary folders, with fake paths and message
 * boxes in place of the program's own. The fixture writes a three-record table before each of its
 * tests; most of them then create the module and check result codes, field values, record counts
 * and the number of boxes shown. The tests run in steps, so later checks depend on the records and
 * files that earlier lines left behind. A separate test without the fixture builds a large table
 * and looks up every key through the index.
 */
#include "catalogue/dm/data_module.h"

#include <gtest/gtest.h>

#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/codepages.h"
#include "platform/text/locale.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using platform::dbase::TDbfField;
using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;

// Record numbers matter in the tests: A1 is 1, B2 is 2 and C3 is 3, and KLIC, as the first field,
// is the default key.
class TableModule : public ::testing::Test {
 protected:
  void SetUp() override {
    paths.slots[18] = dir.Dir() + "/";
    paths.home = home.Dir() + "/";
    ASSERT_EQ(TDbfTable::Create(dir.Path("prvky.dbf"), {{"KLIC", 'C', 8, 0, 0}, {"NAZEV", 'C', 20, 0, 0},
                                                        {"POCET", 'N', 5, 0, 0}}),
              TDbfResult::kOk);
    // Local on purpose: the table closes when SetUp ends. Left open, it would make the module's
    // own opening answer -11.
    std::unique_ptr<TDbfTable> t;
    ASSERT_EQ(TDbfTable::Open(dir.Path("prvky.dbf"), false, t), TDbfResult::kOk);
    const char* rows[][3] = {{"A1", "okno", "3"}, {"B2", "dvere", "1"}, {"C3", "schody", "7"}};
    for (const auto& row : rows) ASSERT_TRUE(InsertDbfRecord(t.get(), {"KLIC", "NAZEV", "POCET"}, {row[0], row[1], row[2]}));
  }
  // Given without an extension, so each access also relies on OpenTable adding ".dbf".
  std::string Table() const { return dir.Path("prvky"); }

  // Declared first, so it is built before the folders and fakes and destroyed after them.
  testing::FreshContext context;
  kv::testing::TTempFolder dir, home;
  testing::FakePaths paths;
  testing::FakeMessageBoxes boxes;
};

TEST_F(TableModule, StartUpOnAMissingFolderWarnsOnceAndUsesTheHomesDbfFolder) {
  paths.slots[18] = dir.Path("gone") + "/";
  // With this folder present the fallback is the home's "DBF/"; without it the home itself would
  // be taken.
  std::filesystem::create_directory(home.Path("DBF"));
  // A comma is set first so that the check below proves the module changed it to a point.
  platform::SetDecimalSeparator(',');
  TDM& dm = CreateDataModule();
  EXPECT_EQ(platform::DecimalSeparator(), '.');
  platform::ResetDecimalSeparator();
  EXPECT_EQ(dm.Status, 0);
  EXPECT_EQ(dm.GetDirectory(), home.Path("DBF") + "/");
  // Both sentences, the rejected folder and the one used instead, share one box, joined by the
  // line break checked below.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("gone/\"" ), std::string::npos);
  EXPECT_NE(boxes.boxes[0].text.find("\r\n"), std::string::npos);
}

TEST_F(TableModule, OpenTableAndOperationCodes) {
  TDM& dm = CreateDataModule();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(dm.TableNames, std::vector<std::string>{"prvky.dbf"});
  dm.OpenTable("nic");
  EXPECT_EQ(dm.Status, -12);
  {
    // Holds the file open for writing, so the module's attempt answers -11; the block's end
    // releases it for the later openings.
    std::unique_ptr<TDbfTable> holder;
    ASSERT_EQ(TDbfTable::Open(dir.Path("prvky.dbf"), false, holder), TDbfResult::kOk);
    dm.OpenTable("PRVKY");
    EXPECT_EQ(dm.Status, -11);
  }
  // Too short to hold a dBase header, so the engine reports damage and the default branch gives
  // -1.
  dir.Write("vadna.dbf", "\x03 too short");
  dm.OpenTable("vadna.dbf");
  EXPECT_EQ(dm.Status, -1);
  // One box for each failed opening so far: not found, in use, damaged.
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[2].text), dir.Path("vadna.dbf") + "\r\nSoubor tabulky je poškozen.");
  dm.OpenTable("Prvky");
  ASSERT_EQ(dm.Status, 0);
  EXPECT_EQ(dm.GetRecordCount(), 3);
  EXPECT_TRUE(dblib::dbIndexExists(dm.TblMain(), "KLIC"));  // the first field's tag

  std::string text;
  EXPECT_EQ(dblib::dbReadField(nullptr, 1, "KLIC", text), -1);
  EXPECT_EQ(dblib::dbReadField(dm.TblMain(), 4, "KLIC", text), -2);
  EXPECT_EQ(dblib::dbReadField(dm.TblMain(), 1, "ZADNE", text), -3);
  // The answer is the record number, 2 for B2, and the field names are found in small letters too.
  EXPECT_EQ(dblib::dbReadFieldByKey(dm.TblMain(), "klic", "B2", text, "nazev"), 2);
  EXPECT_EQ(text, "dvere");
  std::string folder = dm.GetDirectory();
  EXPECT_EQ(dblib::dbSetDirectory(folder, dir.Path("gone")), -9);
  // The failed change leaves the table open, so it has to be closed explicitly below.
  dm.ChangeDirectory(dir.Path("gone"));
  EXPECT_EQ(dm.Status, -9);
  std::unique_ptr<TDbfTable> reader;
  dm.CloseTable();
  ASSERT_EQ(TDbfTable::Open(dir.Path("prvky.dbf"), true, reader), TDbfResult::kOk);
  // The record and field are valid, so -5 can only come from the read-only opening.
  EXPECT_EQ(dblib::dbWriteField(reader.get(), 1, "NAZEV", "x"), -5);
  EXPECT_EQ(dblib::dbDeleteRecord(reader.get(), 1), -5);
  EXPECT_EQ(dblib::dbPackTable(reader.get()), -5);
}

TEST_F(TableModule, QueryNamesAFieldAndTheFirstFieldIsReadByKey) {
  CreateDataModule();
  std::string type = "?", value;
  int number = -1;
  EXPECT_EQ(QueryDbfTable(Table(), "nazev", type, number), 0);
  EXPECT_EQ(type, "C");
  EXPECT_EQ(number, 1);
  EXPECT_EQ(QueryDbfTable(Table(), "POCET", type, number), 0);
  EXPECT_EQ(type, "N");
  EXPECT_EQ(number, 2);
  type = "?";
  // The unknown field must leave type as it was, which the "?" set above makes visible.
  EXPECT_EQ(QueryDbfTable(Table(), "BARVA", type, number), 3);
  EXPECT_EQ(type, "?");
  EXPECT_EQ(QueryDbfTable(dir.Path("nic"), "NAZEV", type, number), 1);
  // With an empty key value the record number 3 decides, giving C3.
  EXPECT_EQ(ReadDbfFieldByKey(Table(), "", 3, "", value), 0);
  EXPECT_EQ(value, "C3");
  // The search runs over NAZEV but the answer comes from the first field: "dvere" is in record 2,
  // whose KLIC is B2.
  EXPECT_EQ(ReadDbfFieldByKey(Table(), "NAZEV", 0, "dvere", value), 0);
  EXPECT_EQ(value, "B2");
  EXPECT_EQ(ReadDbfFieldByKey(dir.Path("nic"), "", 1, "", value), 1);
  EXPECT_EQ(DbfFieldKind('M'), 16);
  EXPECT_EQ(DbfTypeLetter('B'), ' ');
}

TEST_F(TableModule, TableAccessReadsWritesAppendsAndDeletes) {
  CreateDataModule();
  std::string value;
  EXPECT_EQ(ReadDbfFieldValue(Table(), "", 2, "", "NAZEV", value), 0);  // by record number
  EXPECT_EQ(value, "dvere");
  EXPECT_EQ(ReadDbfFieldValue(Table(), "", 0, "C3", "POCET", value), 0);  // key in the first field
  EXPECT_EQ(value, "7");
  EXPECT_EQ(ReadDbfFieldValue(Table(), "KLIC", 0, "C3", "", value), 0);  // the key field itself
  EXPECT_EQ(value, "C3");
  EXPECT_EQ(ReadDbfFieldValue(Table(), "KLIC", 0, "C3", "BARVA", value), 3);
  EXPECT_EQ(ReadDbfFieldValue(Table(), "KLIC", 0, "Z9", "NAZEV", value), 4);
  EXPECT_EQ(ReadDbfFieldValue(dir.Path("nic"), "", 1, "", "NAZEV", value), 1);

  std::uint64_t clears = DbLinkCacheClears();
  // D4 does not exist yet, so the write appends a fourth record instead of failing.
  EXPECT_EQ(WriteDbfFieldValue(Table(), "KLIC", 0, "D4", "NAZEV", "zabradli"), 0);
  EXPECT_GT(DbLinkCacheClears(), clears);
  EXPECT_EQ(DataModule()->GetRecordCount(), 4);
  EXPECT_EQ(ReadDbfFieldValue(Table(), "KLIC", 0, "D4", "NAZEV", value), 0);
  EXPECT_EQ(value, "zabradli");
  EXPECT_EQ(WriteDbfFieldValue(Table(), "KLIC", 0, "A1", "POCET", "12"), 0);
  EXPECT_EQ(ReadDbfFieldValue(Table(), "", 1, "", "POCET", value), 0);
  EXPECT_EQ(value, "12");
  // Letters in a numeric field are refused with -6 inside, which comes out as 4.
  EXPECT_EQ(WriteDbfFieldValue(Table(), "KLIC", 0, "A1", "POCET", "dvanact"), 4);

  std::string keyField;
  // Neither a key value nor a valid record number is given, so nothing may be deleted.
  EXPECT_EQ(DeleteDbfRecord(Table(), keyField, "", 0), 4);
  EXPECT_EQ(DataModule()->GetRecordCount(), 4);
  EXPECT_EQ(DeleteDbfRecord(Table(), keyField, "B2", 0), 0);
  EXPECT_EQ(keyField, "KLIC");  // the first field, written back
  EXPECT_EQ(DataModule()->GetRecordCount(), 3);  // the delete packed the table
  // After B2 went, the records are A1, C3 and D4. Deleting number 1 moves C3 to the front, which
  // the read below confirms.
  EXPECT_EQ(DeleteDbfRecord(Table(), keyField, "", 1), 0);
  EXPECT_EQ(DataModule()->GetRecordCount(), 2);
  EXPECT_EQ(ReadDbfFieldValue(Table(), "", 1, "", "KLIC", value), 0);
  EXPECT_EQ(value, "C3");

  char type = 0;
  std::string name;
  int count = 0, size = 0, decimals = 0;
  EXPECT_TRUE(GetDbfFieldInfo(Table(), 2, type, name, count, size, decimals));
  // Packs all outputs into one string: type N, name POCET, 3 fields, size 5 and the fixed 6
  // decimals.
  EXPECT_EQ(std::string(1, type) + name + std::to_string(count) + "/" + std::to_string(size) + "/" +
                std::to_string(decimals),
            "NPOCET3/5/6");
  EXPECT_FALSE(GetDbfFieldInfo(Table(), 3, type, name, count, size, decimals));
  EXPECT_EQ(GetDbfFieldType(Table(), "nazev", type, size), 0);
  EXPECT_EQ(size, 20);
  EXPECT_EQ(GetDbfFieldType(Table(), "barva", type, size), 3);
}

TEST_F(TableModule, AddFieldTakesOnlyPlainNames) {
  TDM& dm = CreateDataModule();
  dm.OpenTable("prvky");
  ASSERT_EQ(dm.Status, 0);
  // Each name breaks a rule: empty, a space, a quote with other signs, 19 characters where 10 are
  // allowed, and a dot.
  for (const char* bad : {"", "A B", "X\"; DROP", "JMENO_PRILIS_DLOUHE", "A.B"})
    EXPECT_EQ(dblib::dbAddField(dm.TblMain(), bad, 'C', 10), -6) << bad;
  EXPECT_EQ(dblib::dbAddField(dm.TblMain(), "BARVA", 'C', 0), -6);
  // Given in small letters and stored in capitals, as the next check shows.
  EXPECT_EQ(dblib::dbAddField(dm.TblMain(), "barva_2", 'C', 12), 0);
  EXPECT_TRUE(dblib::dbFieldExists(dm.TblMain(), "BARVA_2"));
  std::string text;
  // Adding a field must keep the existing records and their numbers.
  EXPECT_EQ(dblib::dbReadField(dm.TblMain(), 3, "NAZEV", text), 3);
  EXPECT_EQ(text, "schody");
}

TEST_F(TableModule, IndexFlagRepairStrayIndexAndADamagedIndex) {
  std::string table = dir.Path("prvky.dbf");
  std::string bytes = dir.Read("prvky.dbf");
  // Sets the index flag in the header although no index file exists.
  bytes[28] = 1;
  dir.Write("prvky.dbf", bytes);
  EXPECT_TRUE(dblib::dbHasMdxFlag(table));
  dblib::dbRepairMdxFlag(table);  // the flag without its file
  EXPECT_FALSE(dblib::dbHasMdxFlag(table));
  dir.Write("prvky.mdx", "stray");
  dblib::dbRemoveStrayMdx(table);  // a file without the flag
  EXPECT_FALSE(std::filesystem::exists(dir.Path("prvky.mdx")));

  TDM& dm = CreateDataModule();
  dm.OpenTable("prvky");  // makes the first field's tag, and with it the index file
  ASSERT_EQ(dm.Status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Path("prvky.mdx")));
  EXPECT_TRUE(dblib::dbHasMdxFlag(table));
  dm.CloseTable();
  std::string index = dir.Read("prvky.mdx");
  // One flipped bit is enough for the engine to reject the index: the first opening drops it and
  // answers -10, the second succeeds.
  index[9] ^= 1;
  dir.Write("prvky.mdx", index);
  dm.OpenTable("prvky");
  EXPECT_EQ(dm.Status, -10);
  dm.OpenTable("prvky");
  EXPECT_EQ(dm.Status, 0);
  dm.CloseTable();
  // The opening above made a new index, so the damaged one is put back to test the same recovery
  // inside a table access.
  dir.Write("prvky.mdx", index);
  std::string value;
  EXPECT_EQ(ReadDbfFieldValue(Table(), "", 0, "B2", "NAZEV", value), 0);  // the access opens once more
  EXPECT_EQ(value, "dvere");
  // A dropped index is handled without telling the user, so no box may have appeared.
  EXPECT_EQ(boxes.boxes.size(), 0u);
}

TEST(KeyIndex, ALargeTableFindsEveryKey) {
  kv::testing::TTempFolder dir;
  std::string path = dir.Path("velka.dbf");
  ASSERT_EQ(TDbfTable::Create(path, {{"KLIC", 'C', 10, 0, 0}, {"HODNOTA", 'N', 8, 0, 0}}), TDbfResult::kOk);
  std::unique_ptr<TDbfTable> t;
  ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
  constexpr int kRecords = 20000;
  for (int i = 0; i < kRecords; ++i) {
    std::uint32_t n = 0;
    ASSERT_EQ(t->Append(n), TDbfResult::kOk);
    t->WriteField(n, 0, "K" + std::to_string(i));
    t->WriteField(n, 1, std::to_string(i));
  }
  // Built after all the records are in, so the tag has to be made from a filled table.
  ASSERT_TRUE(dblib::dbEnsureKeyIndex(t.get(), "KLIC"));
  std::string text;
  for (int i = 0; i < kRecords; ++i) {
    // Records are numbered from 1, so key K0 is in record 1 and K19999 in record 20000.
    ASSERT_EQ(dblib::dbReadFieldByKey(t.get(), "KLIC", "K" + std::to_string(i), text, "HODNOTA"), i + 1);
    ASSERT_EQ(text, std::to_string(i));
  }
}

}  // namespace
}  // namespace kv
