// Catalogue items and item lists over small fixture tables: loading, records, ids, categories,
// jamb relations and the edit cycle with a fake editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "catalogue/items/btl_item.h"
#include "catalogue/items/item_editors.h"
#include "catalogue/items/catalogue_errors.h"
#include "catalogue/items/default_wall_symbol.h"
#include "catalogue/lists/btl_items.h"
#include "catalogue/lists/catalogue_links.h"
#include "catalogue/ports/seams.h"
#include "catalogue/dm/data_module.h"
#include "catalogue/lists/catalogue_database_port.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/catalogue.h"
#include "shell/tool_windows/status_window_state.h"
#include "database/drawing/database_links.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "foundation/testing/source_dir.h"
#include "platform/text/codepages.h"
#include "platform/system/dynamic_library.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"
#include "symbols/library/symbol_files.h"
#include "walls/parametric/window_module_bindings.h"
#include "walls/ports/catalogue.h"

namespace kv {
namespace catalogue_items_test {

namespace fs = std::filesystem;
using platform::dbase::TDbfField;
using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;

// Makes a text field. The length is stored in one byte, so 255 is the widest; the 254 of HINT
// below fits.
TDbfField C(const char* name, int length) { return {name, 'C', static_cast<std::uint8_t>(length), 0, 0}; }
TDbfField N(const char* name, int length, int decimals) {
  return {name, 'N', static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(decimals), 0};
}

// Creates a table and fills it by field position; a row shorter than the field list leaves the
// rest unwritten. The table is closed on return, so the code under test can open it. A failed
// assertion here leaves just this helper, and the calling test goes on.
void MakeTable(const std::string& path, const std::vector<TDbfField>& fields,
               const std::vector<std::vector<std::string>>& rows) {
  ASSERT_EQ(TDbfTable::Create(path, fields), TDbfResult::kOk) << path;
  std::unique_ptr<TDbfTable> t;
  ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
  for (const auto& row : rows) {
    std::uint32_t recNo = 0;
    ASSERT_EQ(t->Append(recNo), TDbfResult::kOk);
    for (std::size_t i = 0; i < row.size(); ++i) ASSERT_EQ(t->WriteField(recNo, static_cast<int>(i), row[i]), TDbfResult::kOk);
  }
}

// Returns the records that are not deleted, as text in file order, so an index in the result is
// not a record number. It uses EXPECT because ASSERT cannot be used in a function that returns a
// value; if opening fails, the null check ends the loop and no rows come back.
std::vector<std::vector<std::string>> Rows(const std::string& path) {
  std::unique_ptr<TDbfTable> t;
  EXPECT_EQ(TDbfTable::Open(path, true, t), TDbfResult::kOk);
  std::vector<std::vector<std::string>> rows;
  for (std::uint32_t r = 1; t && r <= t->RecordCount(); ++r) {
    bool deleted = false;
    t->IsDeleted(r, deleted);
    if (deleted) continue;
    rows.emplace_back();
    for (int f = 0; f < static_cast<int>(t->Fields().size()); ++f) {
      std::string text;
      t->ReadField(r, f, text);
      rows.back().push_back(text);
    }
  }
  return rows;
}

// What python3-dbfread reads: the output of a script given the table's path as t.
std::string DbfreadSees(const std::string& path, const std::string& script) {
  // The script is wrapped in single quotes for the shell, so it must not contain one itself. Error
  // output is merged in, which lets the caller recognise a missing module by its text.
  std::string out;
  FILE* pipe = popen(("/usr/bin/python3 -W ignore -c 'import dbfread\nt = dbfread.DBF(\"" + path + "\", load=True)\n" +
                      script + "' 2>&1")
                         .c_str(),
                     "r");
  if (pipe == nullptr) return out;
  char buffer[1024];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string FileBytes(const std::string& path) {
  std::string bytes;
  platform::ReadWholeFile(path, bytes);
  return bytes;
}

// The editor of the tests: answers with `answer` and writes the working copies named in `writes`.
class FakeEditor final : public testing::TPortFake<TCatalogueEditorPort> {
 public:
  int EditWindowDoor3DSymbol(int kind, const std::string& folder) override { return Run(kind, folder); }
  // Adding 10 tells the two entry points apart in calls: 1 is the 3D symbol editor with kind 1,
  // and 12 is the component editor with kind 2.
  int RunComponentEditor(int kind, const std::string& folder) override { return Run(10 + kind, folder); }
  // Lists the folder before writing anything, so seenFiles shows what the item prepared and not
  // what the editor added. The names are sorted because directory order is unspecified. afterRun
  // comes last, when the copies are written but the item has not yet taken them back.
  int Run(int kind, const std::string& folder) {
    calls.push_back(kind);
    seenFiles.clear();
    for (const auto& e : fs::directory_iterator(folder)) seenFiles.push_back(e.path().filename().string());
    std::sort(seenFiles.begin(), seenFiles.end());
    for (const auto& [name, bytes] : writes) platform::WriteWholeFile(folder + name, bytes);
    if (afterRun) afterRun();
    return answer;
  }
  std::vector<int> calls;
  std::vector<std::string> seenFiles;
  std::map<std::string, std::string> writes;
  std::function<void()> afterRun;
  int answer = 1;
};

// Rows are written and checked by position, so the order matters: PRIZNAK is 2, SIRKA 4, HINT 10
// and CATEGORY 11. A field inserted in the middle would shift the expectations below.
const std::vector<TDbfField> kOpeningFields = {C("ELEMENT", 16), C("NAZEV", 40), C("PRIZNAK", 4), C("X", 1),
                                               N("SIRKA", 8, 3), N("VYSKA", 8, 3), C("SYM3D", 60), C("SYMLOCH", 60),
                                               C("SYM2D", 60), C("SYMREZ", 60), C("HINT", 254), N("CATEGORY", 6, 0)};
const std::vector<TDbfField> kWallFields = {C("ELEMENT", 16), C("NAZEV", 40), C("PRIZNAK", 4), C("TYP", 4),
                                            C("DIN", 10),     N("TLOUSTKA", 8, 3), C("X", 1), C("SYM2D", 60),
                                            C("Y", 1),        C("SRAFA", 20), N("SRAFFAKT", 8, 3), C("HINT", 254),
                                            N("CATEGORY", 6, 0)};
const std::vector<TDbfField> kJambFields = {C("ELEMENT", 16), C("NAZEV", 40), N("HLOUBKA", 8, 3), N("DRUHA", 8, 3),
                                            C("X", 1),        C("SYM2D", 60), C("HINT", 254), N("CATEGORY", 6, 0)};

// Gives each test a drawing linked to small tables in temporary folders. Window, door, wall and
// window jamb are linked; the door jamb is left without a link so that its failure can be tested.
class Catalogue : public ::testing::Test {
 protected:
  Catalogue() {
    Hooks().messageText = [](int n) -> std::string {
      static const std::map<int, std::string> texts = {
          {2155, "DB@"},          {2396, "ROH_WALL"},      {2737, "ROH_WIND"},       {2738, "ROH_DOOR"},
          {2748, "ROH_BWIN"},     {2749, "ROH_BDOR"},      {6248, "DETAILY"},        {6485, "ELEMENT"},
          {6823, "SYM\\TRV\\OKNA\\"}, {6824, "SYM\\TRV\\DVERE\\"}, {6825, "SYM\\TRV\\OKNA\\LOCH\\"},
          {6826, "SYM\\TRV\\DVERE\\LOCH\\"}, {2274, "ARTIKL  |Artikl"}};
      const auto found = texts.find(n);
      // A number not listed comes back in braces, such as {2217}, so a test can see which message
      // was asked for.
      return found != texts.end() ? found->second : "{" + std::to_string(n) + "}";
    };
    // Slot 18 leads to the tables, 11 to the working folders and 2 to the symbols.
    paths.slots[18] = db.Dir() + "/";
    paths.slots[11] = temp.Dir() + "/";
    paths.slots[2] = sym.Dir() + "/";
    MakeTable(db.Path("DETAILY.dbf"),
              {C("NAZEV", 20), C("A1", 1), C("A2", 1), C("A3", 1), C("WALL", 20), C("A5", 1), C("A6", 1),
               C("WIN2D", 20), C("WINJAMB", 20), C("WINCUT", 20), C("A10", 1), C("DOOR2D", 20), C("DOORJAMB", 20),
               C("DOORCUT", 20)},
              {{"Hrubá", "", "", "", "STENY\\1\\", "", "", "OKNA\\1\\", "OSTENI\\1\\", "REZY\\1\\", "", "DVERE\\1\\",
                "OSTENID\\1\\", "REZYD\\1\\"},
               {"Jemná", "", "", "", "STENY\\2\\", "", "", "OKNA\\2\\", "OSTENI\\2\\", "REZY\\2\\", "", "DVERE\\2\\",
                "OSTENID\\2\\", "REZYD\\2\\"}});
    // The second row, with dashes around its name, is a heading that must not be selectable.
    MakeTable(db.Path("OKNA.dbf"), kOpeningFields,
              {{"OK1", "Okno 120", "F", "", "1.2", "1.5", "SYM\\TRV\\OKNA\\ok1", "", "ok1", "", "", "1"},
               {"SEP", "----- Střešní -----", "", "", "0", "0", "", "", "", "", "", ""}});
    MakeTable(db.Path("DVERE.dbf"), kOpeningFields,
              {{"DV1", "Dveře", "fd", "", "0.9", "2", "", "", "", "", "", ""}});
    // The first id holds both kinds of quote, so a lookup that pasted it into a query text would
    // break. The type codes at, IN and X cover lower case, upper case and an unknown code.
    MakeTable(db.Path("STENY.dbf"), kWallFields,
              {{"ST\"1'", "Cihla", "F", "at", "300", "0.3", "", "STENA30", "", "ANSI31", "1.5", "", ""},
               {"ST2", "Příčka", "", "IN", "", "0.1", "", "", "", "", "0", "", ""},
               {"ST3", "Jiná", "", "X", "", "0.2", "", "", "", "", "0", "", ""}});
    MakeTable(db.Path("OSTOKNA.dbf"), kJambFields, {{"B1", "Ostění", "0.1", "0.05", "", "", "", ""}});
    Link(kCatalogueWindow, "OKNA", "OK1");
    Link(kCatalogueDoor, "DVERE", "DV1");
    Link(kCatalogueWall, "STENY", "ST\"1'");
    Link(kCatalogueWindowJamb, "OSTOKNA", "B1");
  }

  // The link decides which table a list of the kind loads and which item is current. Tests call it
  // again to point a kind at another table.
  void Link(int kind, const std::string& table, const std::string& key) {
    TDbLink link;
    link.table = TShortString(table);
    link.extension = TShortString("dbf");
    link.key = TShortString(key);
    ASSERT_TRUE(WriteDrawingDbLink(CatalogueKindName(kind), link, false));
  }

  testing::TDrawingFixture drawing;
  kv::testing::TTempFolder db, temp, sym;
  testing::FakePaths paths;
  FakeEditor editor;
};

TEST_F(Catalogue, EveryKindLoadsAndAKindWithoutItsLinkCannot) {
  auto windows = TCommonBtlItems::Create<TWindowItems>();
  ASSERT_EQ(windows->Count(), 2);
  auto* ok = static_cast<TWindowItem*>(windows->Items(0));
  EXPECT_EQ(ok->Name, "Okno 120");
  EXPECT_FLOAT_EQ(ok->Width, 1.2F);
  EXPECT_TRUE(ok->FixMeasure);
  EXPECT_EQ(ok->Category, 1);
  EXPECT_EQ(ok->KindLetter, 'F');
  EXPECT_TRUE(ok->IsSelectable());
  EXPECT_FALSE(windows->Items(1)->IsSelectable());
  EXPECT_EQ(windows->Details->Count(), 2);
  EXPECT_EQ((*windows->Details)[1].CutFolder, "REZY\\2\\");
  // The working folder lies under the temp slot and exists as long as its list does.
  EXPECT_TRUE(fs::is_directory(temp.Path("VIDeda0")));

  auto walls = TCommonBtlItems::Create<TWallItems>();
  std::vector<int> types;
  for (int i = 0; i < walls->Count(); ++i) types.push_back(static_cast<TWallItem*>(walls->Items(i))->WallType);
  // The code at is read as type 1 despite its case, IN as 3, and the unknown X as 0.
  EXPECT_EQ(types, (std::vector<int>{1, 3, 0}));
  EXPECT_EQ(TCommonBtlItems::Create<TDoorItems>()->Count(), 1);
  EXPECT_EQ(TCommonBtlItems::Create<TJambWinItems>()->Count(), 1);
  try {
    // No link was written for door jambs, so the table name is empty and the load raises before a
    // table is opened.
    TCommonBtlItems::Create<TJambDoorItems>();
    FAIL();
  } catch (const EBtlItems& e) {
    EXPECT_EQ(std::string(e.what()), "Nebylo zjištěno jméno databáze.");
  }
  // By name the walls run Cihla, Jiná, Příčka, so the last two change places from their order in
  // the table.
  walls->SetSortOrder(3);
  EXPECT_EQ(walls->Items(0)->Name, "Cihla");
  EXPECT_EQ(walls->Items(2)->Name, "Příčka");
  walls.reset();
  // Releasing the windows list runs its destructor, which must take the folder away.
  windows.reset();
  EXPECT_FALSE(fs::exists(temp.Path("VIDeda0")));
}

// The fixture stores the flags as fd. Both must be recognised in lower case and written back as
// FD, while the copy with its fixed measure switched off keeps just D.
TEST_F(Catalogue, DoorFlagsRoundTripThroughUpdateAndAppend) {
  auto doors = TCommonBtlItems::Create<TDoorItems>();
  auto* door = static_cast<TDoorItem*>(doors->Items(0));
  EXPECT_TRUE(door->FixMeasure);
  EXPECT_TRUE(door->DoubleDoor);
  door->SetWidth(1.0F);
  door->UpdateRecord();
  EXPECT_FALSE(door->Modified);
  auto copy = CreateBlankBtlItem<TDoorItem>();
  copy->Assign(*door);
  // Assign brings over the source's id too, so the copy needs its own before it is appended.
  copy->ID = "DV2";
  copy->SetFixMeasure(false);
  copy->AppendRecord();
  copy.reset();
  // The list holds its table open, so it is released before the file is read back.
  doors.reset();
  const auto rows = Rows(db.Path("DVERE.dbf"));
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0][2], "FD");
  EXPECT_EQ(rows[0][4], "1.000");
  EXPECT_EQ(rows[1][0], "DV2");
  EXPECT_EQ(rows[1][2], "D");
}

TEST_F(Catalogue, MeasuresAndNewIds) {
  try {
    TCommonBtlItem::ParseMeasure("abc");
    FAIL();
  } catch (const EBtlItem& e) {
    EXPECT_EQ(std::string(e.what()), "Při konverzi hodnot \"abc\" se vyskytla chyba.");
  }
  // Day 1 is 1 January 2000, which makes the clock's day 2 below the second of January.
  EXPECT_EQ(CatalogueDayNumber(2000, 1, 1), 1);
  auto windows = TCommonBtlItems::Create<TWindowItems>();
  TCommonBtlItem* item = windows->Items(0);
  int ticks = 0;
  // The first reading gives 1000 and later ones 2000, so a second attempt at an id can be told
  // from the first.
  SetCatalogueClock([&] { return TCatalogueClockTime{2, 1000 + 1000 * (ticks++ > 0 ? 1 : 0)}; });
  EXPECT_EQ(item->GenerateNewId(), "2_1000");
  // An id a record holds is made again.
  item->ID = "2_1000";
  item->UpdateRecord();
  // Record 1 is given the id directly as well, so the clash does not depend on what UpdateRecord
  // wrote.
  windows->Table->SetRecNo(1);
  windows->Table->SetField(0, "2_1000");
  // Starting over makes 2_1000 the first proposal again. It is taken, so the clock is read once
  // more and 2_2000 is free; the count of 2 shows there was no further attempt.
  ticks = 0;
  EXPECT_EQ(item->GenerateNewId(), "2_2000");
  EXPECT_EQ(ticks, 2);
}

TEST_F(Catalogue, CategoriesTakeTheirIdsFromTheFile) {
  TCategories categories;
  const std::string file = db.Path("OKNA_C.dbf");
  try {
    // Loading a file that does not exist must raise rather than give an empty tree.
    categories.LoadFromFile(file);
    FAIL();
  } catch (const ECategories&) {
  }
  // With the file name set, the first AddCategory creates the file, which the block below then
  // opens.
  categories.FileName = file;
  TCategoryItem* first = categories.AddCategory("Okna", 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ID, 1);
  // Another writer stored id 7 meanwhile: the next one gets 8 whatever the list proposes.
  {
    std::unique_ptr<TDbfTable> t;
    ASSERT_EQ(TDbfTable::Open(file, false, t), TDbfResult::kOk);
    std::uint32_t recNo = 0;
    ASSERT_EQ(t->Append(recNo), TDbfResult::kOk);
    ASSERT_EQ(t->WriteField(recNo, 0, "7"), TDbfResult::kOk);
    ASSERT_EQ(t->WriteField(recNo, 1, "0"), TDbfResult::kOk);
    ASSERT_EQ(t->WriteField(recNo, 2, "cizí"), TDbfResult::kOk);
  }
  // A 32 by 32 picture filled with the second palette colour; it must come back reduced to 16 by
  // 16.
  platform::TBmpImage big;
  big.width = big.height = 32;
  big.palette = {{1, 2, 3}, {200, 0, 0}};
  big.pixels.assign(32 * 32, 1);
  TCategoryItem* second = categories.AddCategory("Dveře", 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ID, 8);
  categories.SetImage(second, &big);
  categories.SaveNow();
  TCategories again;
  again.LoadFromFile(file);
  // The two categories added here and the one written from outside; saving must not drop the
  // foreign record.
  ASSERT_EQ(again.Count(), 3);
  TCategoryItem* loaded = again.FindById(8);
  ASSERT_NE(loaded, nullptr);
  ASSERT_GT(loaded->ImageIndex, 2);
  EXPECT_EQ(again.Images[static_cast<std::size_t>(loaded->ImageIndex)].image.width, 16);
  EXPECT_EQ(again.Images[static_cast<std::size_t>(loaded->ImageIndex)].image.height, 16);
  // Sorting ignores case: cizí comes before Dveře, although a plain byte comparison would put the
  // capital D first.
  again.SetSortOrder(3);
  EXPECT_EQ(again.Items(0)->Name, "cizí");
  EXPECT_EQ(again.Items(1)->Name, "Dveře");
}

TEST_F(Catalogue, JambRelationsAndLookupsCompareValues) {
  auto jambs = TCommonBtlItems::Create<TJambWinItems>();
  // Loading the jamb list is enough to create the missing relation table.
  EXPECT_TRUE(fs::exists(db.Path("Z_WJambWin.dbf")));
  auto* jamb = static_cast<TJambItem*>(jambs->Items(0));
  EXPECT_FALSE(jamb->FitsWall);
  jambs->SaveRelation(jamb);
  // Saving the same pair again must leave FindRelation at 1, the one value that RelationExists
  // accepts.
  jambs->SaveRelation(jamb);
  EXPECT_TRUE(jamb->FitsWall);
  EXPECT_EQ(FindRelation("Z_WJambWin", "ST\"1'", "B1"), 1);
  // The wall's id holds a quote and a double quote: it is found as it stands.
  EXPECT_TRUE(JambRelationExists("B1", "ST\"1'", 3));
  // The same id without its last apostrophe must not match, so ids are compared whole.
  EXPECT_FALSE(JambRelationExists("B1", "ST\"1", 3));
  // These numbers are opening kinds, not catalogue kinds: 3 asks for window jambs and 1 for door
  // jambs. Door jambs have no link here and 5 is no opening kind, so both answer with an empty
  // text.
  EXPECT_EQ(GetWallJambId(3), "B1");
  EXPECT_EQ(GetWallJambId(1), "");
  EXPECT_EQ(GetWallJambId(5), "");
  EXPECT_EQ(GetCatalogueFieldByKey("ST\"1'", kCatalogueWall), "Cihla");
  // The symbol comes from the SYM2D field of the current wall's record, not from the jamb.
  EXPECT_EQ(jamb->WallSymbolOfJamb(), "STENA30");
  // No table holds B9; the active id is stored as given, without a lookup.
  SetActiveJambId("B9", 3);
  EXPECT_EQ(GetActiveJambId(3), "B9");
  jambs->RemoveRelation(jamb);
  EXPECT_FALSE(jamb->FitsWall);
  EXPECT_EQ(FindRelation("Z_WJambWin", "ST\"1'", "B1"), 0);
  // A key two records hold answers none.
  MakeTable(db.Path("DVOJ.dbf"), kWallFields, {{"K", "a"}, {"K", "b"}});
  Link(kCatalogueWall, "DVOJ", "K");
  EXPECT_EQ(QueryCatalogueRecord("K", kCatalogueWall), nullptr);
}

TEST_F(Catalogue, TablesLackingCategoryAndHintGetThem) {
  MakeTable(db.Path("STARE.dbf"), {C("ELEMENT", 16), C("NAZEV", 40)}, {{"A", "a"}});
  // The table check goes by the drawing's links, so the old table must be linked before it can be
  // found.
  Link(kCatalogueWall, "STARE", "A");
  EXPECT_TRUE(CheckCatalogueTables());
  std::unique_ptr<TDbfTable> t;
  ASSERT_EQ(TDbfTable::Open(db.Path("STARE.dbf"), true, t), TDbfResult::kOk);
  EXPECT_GE(t->FieldIndex("CATEGORY"), 0);
  EXPECT_GE(t->FieldIndex("HINT"), 0);
  // Closed before another process reads the file.
  t.reset();
  // An independent reader confirms that the new fields follow the old ones with the right types
  // and that the record kept its values.
  const std::string seen = DbfreadSees(db.Path("STARE.dbf"), "print([(f.name, f.type, f.length) for f in t.fields], list(t.records[0].values())[:2])");
  if (seen.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-dbfread is not installed";
  EXPECT_EQ(seen, "[(\'ELEMENT\', \'C\', 16), (\'NAZEV\', \'C\', 40), (\'CATEGORY\', \'N\', 6), (\'HINT\', \'C\', 254)] [\'A\', \'a\']\n");
}

// The catalogue the home is seeded with, linked as the prototype drawing links it.
TEST_F(Catalogue, TheShippedCatalogueLoadsEveryKind) {
  // The fixture has already made tables with some of these names, so the copy must overwrite them.
  fs::copy(testing::SourceDir() + "/data/DBF", db.Dir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Link(kCatalogueWall, "STENY", "ST-30");
  Link(kCatalogueWindow, "OKNA", "OK-0912");
  Link(kCatalogueDoor, "DVERE", "DV-0820");
  Link(kCatalogueWindowJamb, "OSTOKNA", "OS-W12");
  // Unlike in the fixture, all five kinds are linked here, so the door jambs load too.
  Link(kCatalogueDoorJamb, "OSTDVERE", "OS-D10");
  EXPECT_TRUE(CheckCatalogueTables());
  EXPECT_EQ(TCommonBtlItems::Create<TWallItems>()->Count(), 4);
  auto windows = TCommonBtlItems::Create<TWindowItems>();
  EXPECT_EQ(windows->Count(), 4);
  EXPECT_EQ(windows->Categories->Count(), 2);
  EXPECT_GT(windows->Categories->Items(0)->ImageIndex, 2);
  EXPECT_EQ(windows->Details->Count(), 2);
  windows.reset();
  auto doors = TCommonBtlItems::Create<TDoorItems>();
  EXPECT_TRUE(static_cast<TDoorItem*>(doors->FindById("DV-1620"))->DoubleDoor);
  doors.reset();
  auto jambs = TCommonBtlItems::Create<TJambWinItems>();
  // Wall ST-30 is the current one; OS-W12 has a relation to it and OS-W06 does not, so the flags
  // must differ.
  EXPECT_TRUE(static_cast<TJambItem*>(jambs->FindById("OS-W12"))->FitsWall);
  EXPECT_FALSE(static_cast<TJambItem*>(jambs->FindById("OS-W06"))->FitsWall);
  jambs.reset();
  EXPECT_EQ(TCommonBtlItems::Create<TJambDoorItems>()->Count(), 1);
  EXPECT_EQ(GetWallJambId(1), "OS-D10");
  // The shipped tables hold text in the OEM code page, so the expected name is converted from the
  // source's UTF-8.
  EXPECT_EQ(GetCatalogueFieldByKey("ST-10", kCatalogueWall), platform::Utf8ToOem("Příčka 10"));
}

// Follows a whole edit: the level's symbol is copied to the working folder as g_0.SM6, the editor
// replaces it, and the result goes back under its own name while the record takes the new values.
TEST_F(Catalogue, AnEditUpdatesTheRecordAndCopiesTheSymbolsBack) {
  fs::create_directories(sym.Path("TRV/OKNA/1"));
  platform::WriteWholeFile(sym.Path("TRV/OKNA/1/ok1.SM6"), "old");
  platform::WriteWholeFile(sym.Path("TRV/OKNA/ok1.PAR"), "[Old]\r\nX=1\r\n");
  auto windows = TCommonBtlItems::Create<TWindowItems>();
  auto* window = static_cast<TWindowItem*>(windows->Items(0));
  window->Hint = "první\r\ndruhý";
  // Width and hint are set directly rather than through setters, and the edit must still store
  // them.
  window->Width = 0.24F;
  editor.writes = {{"g_0.SM6", "new"}};
  ASSERT_TRUE(window->Edit());
  EXPECT_EQ(editor.calls, std::vector<int>{1});
  EXPECT_EQ(FileBytes(sym.Path("TRV/OKNA/1/ok1.SM6")), "new");
  // After a successful edit the working copies are removed but the folder stays for the list's
  // next edit.
  EXPECT_TRUE(fs::is_empty(temp.Path("VIDeda0")));
  windows.reset();
  const auto rows = Rows(db.Path("OKNA.dbf"));
  EXPECT_EQ(rows[0][4], "0.240");
  EXPECT_EQ(rows[0][10], "první\r\ndruhý");
  EXPECT_TRUE(std::find(editor.seenFiles.begin(), editor.seenFiles.end(), "g_0.SM6") != editor.seenFiles.end());
  // Without "mb-Params" the parameter file of the catalogue is not touched.
  EXPECT_EQ(FileBytes(sym.Path("TRV/OKNA/ok1.PAR")), "[Old]\r\nX=1\r\n");
}

// The program's editors: a window item's edit runs the parametric symbol cycle (here against the
// scripted window modules, whose dialog accepts) and the new 3D and hole symbols come back.
TEST_F(Catalogue, AWindowItemsEditMakesItsSymbolInTheParametricEditor) {
  std::int32_t error = 0;
  const platform::TModuleHandle scripted = platform::LoadModule("ovtest", error);
  ASSERT_NE(scripted, nullptr);
  // The reset comes first, so the script holds nothing but the one accepting answer given next.
  reinterpret_cast<void (*)()>(platform::ModuleEntry(scripted, "OvTestReset"))();
  const std::int32_t accept[] = {1};
  reinterpret_cast<void (*)(const std::int32_t*, std::int32_t)>(platform::ModuleEntry(scripted, "OvTestDialogResults"))(
      accept, 1);
  // The symbol files carry the shipped identification; the catalogue's own texts stay.
  const auto catalogueTexts = Hooks().messageText;
  Hooks().messageText = [catalogueTexts, shipped = testing::ShippedMessageTexts()](int n) {
    // These numbers keep the fixture's texts because its table links and paths depend on them;
    // other numbers take the shipped text where there is one.
    static const std::set<int> own = {2155, 2274, 2396, 2737, 2738, 2748, 2749, 6248, 6485, 6823, 6824, 6825, 6826};
    const auto it = shipped.find(n);
    return own.count(n) == 0 && it != shipped.end() ? it->second : catalogueTexts(n);
  };
  testing::FakeMessageBoxes boxes;
  SetWindowModuleNames("ovtest", "ovtest");
  InstallCatalogueItemEditors();
  fs::create_directories(sym.Path("TRV/OKNA"));
  auto windows = TCommonBtlItems::Create<TWindowItems>();
  auto* window = static_cast<TWindowItem*>(windows->Items(0));
  // The result is kept and checked only after the ports, module names and scripted module are put
  // back. An assertion here would leave the test early and pass the changed state on to later
  // tests.
  const bool edited = window->Edit();
  // Puts the fixture's fake back in place of the program's editors.
  InstallCatalogueEditorPort(&editor);
  InstallComponentEditorPort(nullptr);
  SetWindowModuleNames(kWindowDialogModuleName, kWindowConstructionModuleName);
  platform::FreeModule(scripted);
  ASSERT_TRUE(edited);
  // A readable version shows that a valid symbol file was written, since none existed before the
  // edit.
  EXPECT_EQ(ReadSymbolFileVersion(sym.Path("TRV/OKNA/ok1")), 1);
}

TEST_F(Catalogue, TheParameterFileRoundTripsAndWritesCentimetres) {
  auto window = CreateBlankBtlItem<TWindowItem>();
  window->Hint = "a\r\nb";
  window->Width = 0.24F;
  const std::string file = temp.Path("SYM_3D.PAR");
  window->WritePar(file);
  platform::TIniFile ini;
  ASSERT_TRUE(ini.Load(file));
  // The nearest float to 0.24 lies slightly below it. Multiplied by 100 as a double and printed
  // with 15 digits, it gives this value and not 24.
  EXPECT_EQ(ini.ReadString("Measures", "Width", ""), "23.9999994635582");
  // Carriage return and line feed each become one bar, so a line end is stored as two.
  EXPECT_EQ(ini.ReadString("Basics", "Text", ""), "a||b");
  auto back = CreateBlankBtlItem<TWindowItem>();
  back->ReadPar(file);
  EXPECT_EQ(back->Hint, "a\r\nb");
  EXPECT_FLOAT_EQ(back->Width, 0.24F);
  // Values read from the file count as a change, so the item knows it has to be stored.
  EXPECT_TRUE(back->Modified);
}

// A line end in any text of an item (typed into a form or taken from a table) comes back as it
// was: the file's lines are not broken by it and no value is lost.
TEST_F(Catalogue, EveryTextOfTheParameterFileKeepsItsLineEnds) {
  using TText = std::string TWindowItem::*;
  // Pointers to members let one loop cover seven texts with six values each, 42 round trips in
  // all.
  const TText fields[] = {&TWindowItem::ID,       &TWindowItem::Name,      &TWindowItem::Hint,
                          &TWindowItem::Symbol3D, &TWindowItem::Symbol2D, &TWindowItem::CutSymbol,
                          &TWindowItem::HoleSymbol};
  // Covers lone and paired line ends at the start, middle and end, and texts that already hold the
  // byte 0x10, which must come back unchanged too.
  const std::string values[] = {"a\rb", "\r", "a\r\nb\rc\n", "a\x10r\r", "\x10", "end\r"};
  const std::string file = temp.Path("SYM_3D.PAR");
  for (const TText field : fields) {
    for (const std::string& value : values) {
      // Each round starts with a section the item does not own, so WritePar has to merge into the
      // file rather than replace it.
      platform::WriteWholeFile(file, "[mb-Params]\r\nA=1\r\n");
      auto window = CreateBlankBtlItem<TWindowItem>();
      (*window).*field = value;
      window->WritePar(file);
      // Every line of the file is whole: the outside editor's section is still there.
      platform::TIniFile ini;
      ASSERT_TRUE(ini.Load(file));
      EXPECT_EQ(ini.ReadString("mb-Params", "A", ""), "1");
      auto back = CreateBlankBtlItem<TWindowItem>();
      back->ReadPar(file);
      EXPECT_EQ((*back).*field, value);
    }
  }
}

TEST_F(Catalogue, ANewItemGetsFileBaseNamesAndLeavesTheSourceAlone) {
  fs::create_directories(sym.Path("TRV/OKNA/1"));
  platform::WriteWholeFile(sym.Path("TRV/OKNA/1/ok1.SM6"), "source");
  auto windows = TCommonBtlItems::Create<TWindowItems>();
  auto item = CreateBlankBtlItem<TWindowItem>();
  item->Assign(*windows->Items(0));
  // A fixed clock makes the new id predictable: day 2 and time 1000 give 2_1000.
  SetCatalogueClock([] { return TCatalogueClockTime{2, 1000}; });
  // The parameter file written here holds the section mb-Params, which is why it is copied to the
  // catalogue below; the edit test above, without that section, expects the old file to stay.
  editor.writes = {{"g_0.SM6", "edited"}, {"SYM_3D.PAR", "[mb-Params]\r\nA=1\r\n"}};
  ASSERT_TRUE(item->New());
  EXPECT_EQ(item->ID, "2_1000");
  // The symbol's base name is the letter F followed by the new id. The cut and hole symbols stay
  // empty because the source item had none.
  EXPECT_EQ(item->Symbol2D, "F2_1000");
  EXPECT_EQ(item->CutSymbol, "");
  EXPECT_EQ(item->HoleSymbol, "");
  // The item was assigned from OK1 and began with its symbol name; writing back under that name
  // would have changed the source's drawing.
  EXPECT_EQ(FileBytes(sym.Path("TRV/OKNA/1/ok1.SM6")), "source");
  EXPECT_EQ(FileBytes(sym.Path("TRV/OKNA/1/F2_1000.SM6")), "edited");
  EXPECT_TRUE(fs::exists(sym.Path("TRV/OKNA/F2_1000.PAR")));
  item.reset();
  windows.reset();
  const auto rows = Rows(db.Path("OKNA.dbf"));
  // The two fixture records and the new one, appended at the end.
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[2][0], "2_1000");
}

TEST_F(Catalogue, AJambLevelWithoutAWallSymbolGetsTheBuiltInOne) {
  auto jambs = TCommonBtlItems::Create<TJambWinItems>();
  // The editor is cancelled, so Edit returns false. The built-in wall symbol is made while the
  // working folder is prepared and therefore stays in the catalogue.
  editor.answer = 0;
  EXPECT_FALSE(jambs->Items(0)->Edit());
  EXPECT_EQ(editor.calls, std::vector<int>{12});
  EXPECT_EQ(FileBytes(sym.Path("TRV/STENY/1/DefWall.SM6")), std::string(DefaultWallSymbolBytes()));
  EXPECT_EQ(DefaultWallSymbolBytes().size(), 4096U);
  // The second level, index 1, must also have a wall symbol ready before the editor starts.
  EXPECT_TRUE(std::find(editor.seenFiles.begin(), editor.seenFiles.end(), "w_1.SM6") != editor.seenFiles.end());
  platform::TIniFile cfg;
}

// The component editor of a jamb is told the detail levels, the current wall with its thickness in
// metres and the tables of the kinds; the jamb's depth goes over in centimetres.
TEST_F(Catalogue, TheJambEditorIsToldTheWallAndTheLevels) {
  auto jambs = TCommonBtlItems::Create<TJambWinItems>();
  platform::TIniFile cfg, par;
  // The files are read during the run, because the working folder may be cleared once the edit
  // ends.
  editor.afterRun = [&] {
    cfg.Load(temp.Path("VIDeda0/VIDeda.cfg"));
    par.Load(temp.Path("VIDeda0/SYM_3D.PAR"));
  };
  editor.answer = 0;
  EXPECT_FALSE(jambs->Items(0)->Edit());
  const std::vector<std::pair<std::string, std::string>> details = {{"Count", "2"}, {"0", "Hrubá"}, {"1", "Jemná"}};
  // The whole section is compared, so an extra, missing or reordered entry fails as well.
  EXPECT_EQ(cfg.SectionValues("DETAILS"), details);
  const std::vector<std::pair<std::string, std::string>> e2dgen = {
      {"Openingtype", "3"},     {"WalldBase", "STENY"},     {"WallArticle", "ST\"1'"},
      {"JambSymbol", "B1"},     {"JambdBase", "OSTOKNA"},   {"OpeningdBase", "OKNA"},
      {"WallThickness", "0.300000011920929"}};
  EXPECT_EQ(cfg.SectionValues("E2DGEN"), e2dgen);
  EXPECT_EQ(par.ReadString("Measures", "Depth", ""), "10.0000001490116");
  // The current wall's code at is type 1, and the editor receives the name of that type.
  EXPECT_EQ(par.ReadString("Basics", "TypeName", ""), WallTypeName(1));
}

TEST_F(Catalogue, AFailedCopyBackKeepsTheWorkingCopiesAndTheOldSymbol) {
  fs::create_directories(sym.Path("TRV/OKNA/1"));
  platform::WriteWholeFile(sym.Path("TRV/OKNA/1/ok1.SM6"), "old");
  auto windows = TCommonBtlItems::Create<TWindowItems>();
  editor.writes = {{"g_0.SM6", "new"}};
  const std::string target = sym.Path("TRV/OKNA/1/ok1.SM6");
  bool raised = false;
  {
    // The disk fills once the editor has written its copy.
    editor.afterRun = [] { platform::SetWriteLimitForTests(0); };
    try {
      windows->Items(0)->Edit();
    } catch (const EBtlItem&) {
      raised = true;
    }
    // Lifted before the checks, so that later writes in this and other tests can succeed.
    platform::SetWriteLimitForTests(-1);
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(FileBytes(target), "old");
  // The user's work must survive a failed copy. This is checked while the list is alive, because
  // its destructor empties the folder.
  EXPECT_EQ(FileBytes(temp.Path("VIDeda0/g_0.SM6")), "new");
}

TEST_F(Catalogue, KindNamesAndWallTypes) {
  const struct {
    const char* name;
    int kind;
  } kinds[] = {{"ROH_WALL", 1}, {"roh_wind", 2}, {"ROH_BDOR", 5}, {"ROH_BDORX", 0}, {"ROH_", 0}, {"", 0}};
  for (const auto& k : kinds) EXPECT_EQ(CatalogueKindFromName(k.name), k.kind) << k.name;
  EXPECT_EQ(KindAttributeName(4), "DB@ROH_BWIN");
  EXPECT_EQ(KindAttributeName(0), "");
  EXPECT_EQ(WallTypeCode(2), "IT");
  EXPECT_EQ(WallTypeName(4), platform::Utf8ToOem("Základy"));
  EXPECT_EQ(WallTypeFromCode("f"), 4);
  // Only a full line end is encoded, so the lone line feed before c stays.
  EXPECT_EQ(EncodeLineBreaks("a\r\nb\nc", '|'), "a||b\nc");
  // Bars are taken in pairs from the left: the first two become a line end and the third stays as
  // text.
  EXPECT_EQ(DecodeLineBreaks("a|||b", '|'), "a\r\n|b");
}

// The info line names the current link's kind and item; the status window's component line shows
// the name of the catalogue item the quantity key names, and the assignment switch.
TEST_F(Catalogue, TheComponentLineNamesTheCurrentItem) {
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  // The status window's state must exist before the port is called, since the component line is
  // written to it.
  TState window{TStatusMetrics{}};
  TViewState& view = ViewState();
  view.SetCurrentLinkName("ROH_WALL");
  view.SetString(view_at::kCurrentLinkAlias, kLinkNameMax, "Stena");
  view.SetString(view_at::kCurrentLinkKey, kCurrentLinkTextMax, "ST2");
  // The quantity key names another wall than the current link does, so the test can tell which
  // source feeds which display: ST2 goes to the info line and Cihla to the window.
  view.SetQuantityKey("ST\"1'");
  view.SetLinkNewEntities(true);
  CatalogueDatabasePort().ShowCurrentComponentInfo();
  EXPECT_EQ(status.calls, std::vector<std::string>{"info {2217}Stena{2257}ST2{2258}"});
  EXPECT_EQ(window.AttribName(), "Cihla");
  EXPECT_TRUE(window.AttribSwitch());
  // Without a current link the default kind of message 2274 is shown, with no item.
  view.SetCurrentLinkName("");
  status.calls.clear();
  CatalogueDatabasePort().ShowCurrentComponentInfo();
  // The alias Artikl comes from behind the bar in the message, and the old key ST2 must be gone.
  EXPECT_EQ(status.calls, std::vector<std::string>{"info {2217}Artikl{2257}{2258}"});
}

}  // namespace catalogue_items_test
}  // namespace kv
