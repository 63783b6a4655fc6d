/*
 * Writes six small dBase tables into a temporary folder, points the fake path slots and the
 * message hook at them, and stores one link per component kind in the current drawing. The work is
 * done in the TBrowserCatalogue constructor, which hands field lists and rows to MakeBrowserTable
 * and then calls Link for each kind. Rows match fields by position alone, so a field added or
 * moved means changing each row of that table too. The folders and paths are members, so the
 * catalogue lasts as long as the object.
 */
#pragma once
// A small catalogue over the five component kinds, linked from a new drawing, for the tests of the
// browsers and of the catalogue selection.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/lists/catalogue_links.h"
#include "database/drawing/database_links.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "platform/text/codepages.h"
#include "platform/dbase/dbf_table.h"
#include "platform/testing/temp_folder.h"

namespace kv::testing {

// A window id longer than the state's 16 characters.
inline constexpr char kLongWindowId[] = "ABCDEFGHIJKLMNOPQRST";

// The length is narrowed to one byte, so it must not exceed 255; the longest text field here is
// HINT with 254.
inline platform::dbase::TDbfField BrowserC(const char* name, int length) {
  return {name, 'C', static_cast<std::uint8_t>(length), 0, 0};
}
inline platform::dbase::TDbfField BrowserN(const char* name, int length, int decimals) {
  return {name, 'N', static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(decimals), 0};
}

// A failed ASSERT returns from this function only, so the constructor would go on with the next
// table. The assertions sit in a void helper because they cannot be used in a constructor.
inline void MakeBrowserTable(const std::string& path, const std::vector<platform::dbase::TDbfField>& fields,
                             const std::vector<std::vector<std::string>>& rows) {
  using platform::dbase::TDbfResult;
  using platform::dbase::TDbfTable;
  ASSERT_EQ(TDbfTable::Create(path, fields), TDbfResult::kOk) << path;
  // Owns the open table and destroys it on return, also when a failed assertion returns early.
  std::unique_ptr<TDbfTable> t;
  ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
  for (const auto& row : rows) {
    std::uint32_t recNo = 0;
    ASSERT_EQ(t->Append(recNo), TDbfResult::kOk);
    // The index in the row is the field number from 0, and numbers are passed as text, such as
    // "1.2". A row must not be longer than the field list.
    for (std::size_t i = 0; i < row.size(); ++i) {
      // The catalogue's texts are OEM.
      ASSERT_EQ(t->WriteField(recNo, static_cast<int>(i), platform::Utf8ToOem(row[i])), TDbfResult::kOk);
    }
  }
}

// The tables and links; the drawing comes from the test's own fixture, made before this one.
class TBrowserCatalogue {
 public:
  TBrowserCatalogue() {
    // The lambda captures nothing, so it does not depend on this object's lifetime. A number that
    // is not in the map comes back in braces, 5909 as "{5909}", which tells an unlisted message
    // from an empty text.
    Hooks().messageText = [](int n) -> std::string {
      static const std::map<int, std::string> texts = {
          {2155, "DB@"},       {2396, "ROH_WALL"},  {2737, "ROH_WIND"}, {2738, "ROH_DOOR"},
          {2748, "ROH_BWIN"},  {2749, "ROH_BDOR"},  {6248, "DETAILY"},  {6485, "ELEMENT"},
          {6823, "SYM\\TRV\\OKNA\\"}, {6824, "SYM\\TRV\\DVERE\\"}, {2397, "1259.842519685"},
          {5907, "PRIZNAK"},   {5908, "ROZM"},      {5910, "SIRKA"},    {5911, "VYSKA"}};
      const auto found = texts.find(n);
      return found != texts.end() ? found->second : "{" + std::to_string(n) + "}";
    };
    // Each slot gets its folder with a closing slash. Slot 18 is the folder in which the tables
    // below are created.
    paths.slots[18] = db.Dir() + "/";
    paths.slots[11] = temp.Dir() + "/";
    paths.slots[2] = sym.Dir() + "/";
    // The empty texts keep the row in step with the fields: WALL is at index 4, WIN2D at 7 and
    // DOOR2D at 11.
    MakeBrowserTable(db.Path("DETAILY.dbf"),
                     {BrowserC("NAZEV", 20), BrowserC("A1", 1), BrowserC("A2", 1), BrowserC("A3", 1),
                      BrowserC("WALL", 20), BrowserC("A5", 1), BrowserC("A6", 1), BrowserC("WIN2D", 20),
                      BrowserC("WINJAMB", 20), BrowserC("WINCUT", 20), BrowserC("A10", 1), BrowserC("DOOR2D", 20),
                      BrowserC("DOORJAMB", 20), BrowserC("DOORCUT", 20)},
                     {{"Hrubá", "", "", "", "STENY\\1\\", "", "", "OKNA\\1\\", "OSTENI\\1\\", "REZY\\1\\", "",
                       "DVERE\\1\\", "OSTENID\\1\\", "REZYD\\1\\"}});
    // Shared by the window and door tables. ELEMENT has 20 characters, exactly the length of
    // kLongWindowId, so that id is stored whole; the wall and jamb tables allow 16.
    const std::vector<platform::dbase::TDbfField> opening = {
        BrowserC("ELEMENT", 20), BrowserC("NAZEV", 40),  BrowserC("PRIZNAK", 4), BrowserC("X", 1),
        BrowserN("SIRKA", 8, 3), BrowserN("VYSKA", 8, 3), BrowserC("SYM3D", 60), BrowserC("SYMLOCH", 60),
        BrowserC("SYM2D", 60),   BrowserC("SYMREZ", 60),  BrowserC("HINT", 254), BrowserN("CATEGORY", 6, 0)};
    // The rows differ on purpose of coverage: OK1 has a flag, symbols and a hint, OK2 leaves most
    // of them empty, and SEP is a dashed heading with zero sizes.
    MakeBrowserTable(db.Path("OKNA.dbf"), opening,
                     {{"OK1", "Okno 120", "ROZM", "", "1.2", "1.5", "SYM\\TRV\\OKNA\\ok1", "", "ok1", "", "Popis", ""},
                      {"OK2", "Okno 90", "", "", "0.9", "1.2", "", "", "ok2", "", "", ""},
                      {"SEP", "----- Střešní -----", "", "", "0", "0", "", "", "", "", "", ""},
                      {kLongWindowId, "Dlouhé", "", "", "1", "1", "", "", "", "", "", ""}});
    MakeBrowserTable(db.Path("DVERE.dbf"), opening, {{"DV1", "Dveře", "fd", "", "0.9", "2", "", "", "", "", "", ""}});
    MakeBrowserTable(db.Path("STENY.dbf"),
                     {BrowserC("ELEMENT", 16), BrowserC("NAZEV", 40), BrowserC("PRIZNAK", 4), BrowserC("TYP", 4),
                      BrowserC("DIN", 10), BrowserN("TLOUSTKA", 8, 3), BrowserC("X", 1), BrowserC("SYM2D", 60),
                      BrowserC("Y", 1), BrowserC("SRAFA", 20), BrowserN("SRAFFAKT", 8, 3), BrowserC("HINT", 254),
                      BrowserN("CATEGORY", 6, 0)},
                     {{"ST24", "Cihla 24", "F", "AT", "", "0.24", "", "", "", "", "0", "", ""},
                      {"ST10", "Příčka", "", "IN", "", "0.1", "", "", "", "", "0", "", ""}});
    const std::vector<platform::dbase::TDbfField> jamb = {
        BrowserC("ELEMENT", 16), BrowserC("NAZEV", 40), BrowserN("HLOUBKA", 8, 3), BrowserN("DRUHA", 8, 3),
        BrowserC("X", 1),        BrowserC("SYM2D", 60), BrowserC("HINT", 254),     BrowserN("CATEGORY", 6, 0)};
    MakeBrowserTable(db.Path("OSTOKNA.dbf"), jamb, {{"B1", "Ostění", "0.1", "0.05", "", "", "", ""}});
    MakeBrowserTable(db.Path("OSTDVERE.dbf"), jamb, {{"D1", "Ostění dveří", "0.1", "0.05", "", "", "", ""}});
    // The window link names the second row of its table, while the other four name the first row
    // of theirs.
    Link(kCatalogueWindow, "OKNA", "OK2");
    Link(kCatalogueDoor, "DVERE", "DV1");
    Link(kCatalogueWall, "STENY", "ST24");
    Link(kCatalogueWindowJamb, "OSTOKNA", "B1");
    Link(kCatalogueDoorJamb, "OSTDVERE", "D1");
  }

  // The table name is given without its extension, which goes into a field of its own. A failed
  // write ends only this call, and the constructor carries on with the next link.
  static void Link(int kind, const std::string& table, const std::string& key) {
    TDbLink link;
    link.table = TShortString(table);
    link.extension = TShortString("dbf");
    link.key = TShortString(key);
    link.type = 1;  // a dBase table
    ASSERT_TRUE(WriteDrawingDbLink(CatalogueKindName(kind), link, false));
  }

  // The folders are declared before the paths and so outlive them; both exist before the
  // constructor body fills the slots.
  kv::testing::TTempFolder db{"kv_browser_db"}, temp{"kv_browser_tmp"}, sym{"kv_browser_sym"};
  FakePaths paths;
};

}  // namespace kv::testing
