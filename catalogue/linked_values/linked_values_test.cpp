// Linked values: the kind list and the current kind, the kind attributes' linked fields through the
// value cache (its ring, whole keys, emptying on a table switch), the length readers and the kind
// names of elements; tables answered by a fake lookup, the table switch by the data module.
#include "catalogue/linked_values/linked_values.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "annotation/ports/catalogue.h"
#include "catalogue/dm/data_module.h"
#include "catalogue/lists/catalogue_database_port.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/catalogue.h"
#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace linked_values_test {

// Records keyed "table|key|field".
class FakeLinkedTables final : public testing::TPortFake<TTableLookupPort> {
 public:
  int ReadTableField(std::string_view table, std::string_view, std::int32_t, std::string_view keyValue,
                     std::string_view field, std::string& value) override {
    // Counts failed lookups as well, so an unchanged count proves that a value came from the cache
    // or was refused earlier.
    ++lookups;
    // The table arrives with its folder in front; only the part after the last slash is the name
    // used in the keys. Without a slash the search yields npos, and adding 1 wraps to 0, which
    // keeps the whole text.
    const std::string name(table.substr(table.find_last_of('/') + 1));
    const auto found = values.find(name + "|" + std::string(keyValue) + "|" + std::string(field));
    if (found == values.end()) return 4;
    value = found->second;
    return 0;
  }
  std::map<std::string, std::string> values;
  int lookups = 0;
};

// Some fields share a name on purpose: 5910 and 6033 are both SIRKA, 2398 and 5958 both TLOUSTKA.
// Message 2397 is absent because the fixture answers it from factorText.
std::string LinkedTestMessage(int n) {
  static const std::map<int, std::string> texts = {
      {899, "DBALIAS.TXT"}, {2155, "DB@"},       {2273, "Parametry"}, {2274, "ARTIKL  |Artikl"},
      {2396, "ROH_WALL"},   {2398, "TLOUSTKA"},  {2737, "ROH_WIND"},  {2738, "ROH_DOOR"},
      {2739, "DB@OTVORY"},  {2740, "DB@NIKY"},   {2796, "MISTNOST"},  {5907, "PRIZNAK"},
      {5908, "ROZM"},       {5910, "SIRKA"},     {5911, "VYSKA"},     {5925, "DB@STROPY"},
      {6018, "DB@PLOCHY"},  {5993, ".TXT"},      {5958, "TLOUSTKA"},  {6033, "SIRKA"},
      {6041, "HLOUBKA"}};
  const auto found = texts.find(n);
  return found != texts.end() ? found->second : std::string();
}

class LinkedValues : public ::testing::Test {
 protected:
  LinkedValues() {
    // The lambda reads factorText on each call, so a test can change the length factor halfway
    // through.
    Hooks().messageText = [this](int n) { return n == 2397 ? factorText : LinkedTestMessage(n); };
    paths.slots[6] = home.Dir() + "/";
    paths.slots[18] = db.Dir() + "/";
    // The cache belongs to the context and not to this fixture, so it is emptied before a test
    // fills its own tables.
    EmptyLinkedValueCache();
    KindList({"ROH_WALL|Stena   |Steny", "ROH_WIND|Okno    |Okna", "WALL    |Zed     |"});
  }
  ~LinkedValues() override { Hooks().messageText = nullptr; }

  void KindList(const std::vector<std::string>& lines) {
    std::string text;
    // The lines end in a carriage return and line feed, and the exact codes expected later show
    // that neither ends up in a kind.
    for (const std::string& line : lines) text += line + "\r\n";
    home.Write("DBALIAS.TXT", text);
  }
  // Type 1 is a table link, which is looked up in the database folder of slot 18 and so reaches
  // the fake.
  void LinkKind(const std::string& code, const std::string& table, const std::string& key, std::uint8_t type = 1) {
    TDbLink link;
    link.table = TShortString(table);
    link.extension = TShortString("DBF");
    link.type = type;
    link.key = TShortString(key);
    ASSERT_TRUE(WriteDrawingDbLink(code, link, false));
  }
  TEntityAddress KindAttribute(const std::string& code) {
    return GetNamedAttributeInt(DrawingSettings().AttributeHead(), DrawingStore(), code);
  }

  // The same factor as the built-in fallback, about 1259.84 units.
  std::string factorText = "1259.842519685";
  testing::TDrawingFixture drawing;
  kv::testing::TTempFolder home, db;
  testing::FakePaths paths;
  FakeLinkedTables tables;
};

TEST_F(LinkedValues, TheKindListHoldsAtMostTwentyFiveKindsAndCodesArePadded) {
  std::vector<std::string> lines;
  // The padding brings the code to 8 characters: "K1" gets 6 blanks and "K10" gets 5. The
  // separator then falls into column 9, where the parser skips it.
  for (int i = 1; i <= 30; ++i) lines.push_back("K" + std::to_string(i) + std::string(i < 10 ? 6 : 5, ' ') + "|N" + std::to_string(i));
  KindList(lines);
  const std::vector<TComponentKind> kinds = LoadComponentKinds();
  ASSERT_EQ(kinds.size(), 25U);
  EXPECT_EQ(kinds[0].code, "ARTIKL  ");
  EXPECT_EQ(kinds[0].shortName, "Artikl");
  EXPECT_EQ(kinds[24].code, "K24     ");
  EXPECT_EQ(kinds[24].shortName, "N24");
  EXPECT_TRUE(SelectComponentKind("K24     "));
  EXPECT_FALSE(SelectComponentKind("K25     "));

  KindList({"WALL    |Zed     |Zdi"});
  // A code shorter than 8 characters matches nothing, even if the list holds it padded.
  EXPECT_FALSE(SelectComponentKind("WALL"));
  EXPECT_TRUE(SelectComponentKind("WALL    "));
  // The current kind is stored without its padding.
  EXPECT_EQ(GetCurrentComponentKind(), "WALL");
  EXPECT_EQ(ViewState().String(view_at::kCurrentLinkAlias, kLinkNameMax).Str(), "Zed");
  // No attribute of the kind: the item shows message 2273 and no link.
  EXPECT_EQ(ViewState().String(view_at::kCurrentLinkKey, kCurrentLinkTextMax).Str(), "Parametry");
  EXPECT_EQ(ViewState().String(view_at::kCurrentLinkTable, kCurrentLinkTextMax).Str(), "");

  std::filesystem::remove(home.Path("DBALIAS.TXT"));
  EXPECT_TRUE(LoadComponentKinds().empty());
  EXPECT_FALSE(SelectComponentKind("ARTIKL  "));
  // A failed selection leaves the earlier current kind in place.
  EXPECT_EQ(GetCurrentComponentKind(), "WALL");
}

TEST_F(LinkedValues, TheWallKindTakesTheThicknessOfAFixedSizeRecord) {
  LinkKind("ROH_WALL", "STENY", "ST30");
  // The leading blanks check that the number is still read: 0.300 times 1259.84 is 377.95.
  tables.values = {{"STENY|ST30|PRIZNAK", "ROZM"}, {"STENY|ST30|TLOUSTKA", "  0.300"}};
  // A start value far from the expected one shows whether the selection wrote the spacing at all.
  DrawingSettings().SetDoubleLineSpacing(10);
  ASSERT_TRUE(SelectComponentKind("ROH_WALL"));
  EXPECT_NEAR(DrawingSettings().DoubleLineSpacing(), 377.95, 0.01);
  EXPECT_EQ(ViewState().String(view_at::kCurrentLinkKey, kCurrentLinkTextMax).Str(), "ST30");
  EXPECT_EQ(ViewState().String(view_at::kCurrentLinkTable, kCurrentLinkTextMax).Str(), "STENY.DBF");

  // A record without the mark leaves the thickness alone.
  EmptyLinkedValueCache();
  // The first selection cached ROZM for this field. Without the emptying just before, the second
  // selection would still see the old flag.
  tables.values["STENY|ST30|PRIZNAK"] = "F";
  DrawingSettings().SetDoubleLineSpacing(10);
  ASSERT_TRUE(SelectComponentKind("ROH_WALL"));
  EXPECT_FLOAT_EQ(DrawingSettings().DoubleLineSpacing(), 10);
}

TEST_F(LinkedValues, LengthReadersAndTheLengthFactor) {
  LinkKind("ROH_WIND", "OKNA", "OK1");
  tables.values = {{"OKNA|OK1|SIRKA", "0.30"}, {"OKNA|OK1|VYSKA", "abc"}};
  const TEntityAddress link = KindAttribute("ROH_WIND");
  ASSERT_FALSE(IsNilAddress(link));
  float width = 0;
  // A text that is no number makes the factor fall back to about 1259.84, so 0.30 becomes 377.95.
  factorText = "none";
  EXPECT_NEAR(GetDefaultLengthSetting(), 1259.84, 0.01);
  ASSERT_TRUE(GetLinkedWidth(link, width));
  EXPECT_NEAR(width, 377.95, 0.01);
  // The 7 must survive, since "abc" cannot be parsed and a failed reader does not write its
  // output.
  float height = 7;
  EXPECT_FALSE(GetLinkedHeight(link, height));
  EXPECT_FLOAT_EQ(height, 7);
  // The width is cached as the text "0.30" and multiplied on each read, so the new factor works
  // without emptying the cache: 0.30 times 100 is 30.
  factorText = "100";
  ASSERT_TRUE(GetLinkedWidth(link, width));
  EXPECT_FLOAT_EQ(width, 30);
  float thickness = 0;
  // The record has no TLOUSTKA yet, so the thickness cannot be had.
  EXPECT_FALSE(GetComponentThickness(link, thickness));
  // The component readers name their fields by messages 5958, 6033 and 6041.
  tables.values["OKNA|OK1|HLOUBKA"] = "0.05";
  tables.values["OKNA|OK1|TLOUSTKA"] = "0.2";
  EmptyLinkedValueCache();
  EXPECT_TRUE(GetComponentThickness(link, thickness));
  EXPECT_FLOAT_EQ(thickness, 20);
  EXPECT_TRUE(Width(link, thickness));
  // Width reads SIRKA, the same field as GetLinkedWidth, and so gives 30 again.
  EXPECT_FLOAT_EQ(thickness, 30);
  EXPECT_TRUE(Depth(link, thickness));
  // 0.05 times 100 is 5.
  EXPECT_FLOAT_EQ(thickness, 5);

  // Through the port, as the walls and openings ask.
  float viaPort = 0;
  InstallCatalogueDatabasePort();
  EXPECT_TRUE(CataloguePort().GetLinkedLength("ROH_WIND", "SIRKA", viaPort));
  EXPECT_FLOAT_EQ(viaPort, 30);
  // The drawing holds no link for this kind, so the port has nothing to read.
  EXPECT_FALSE(CataloguePort().GetLinkedLength("ROH_DOOR", "SIRKA", viaPort));
  InstallCataloguePort(nullptr);
  EXPECT_TRUE(IsNilAddress(KindAttribute("")));
  EXPECT_TRUE(IsNilAddress(KindAttribute("ROH_DOOR")));
}

TEST_F(LinkedValues, ALinkWhoseTableIsNoPlainFileNameReadsNothing) {
  TAttributeRecord link;
  InitAttribute(link, kAttrDatabaseLink);
  link.db_type = 1;
  link.art_name = TShortString("K");
  // The fake drops folders, so "../x" and "a/x" would find this record if their names were let
  // through. The value can stay empty only because the name is refused first.
  tables.values = {{"x|K|SIRKA", "1"}};
  for (const char* table : {"../x", "a/x", "a\\x"}) {
    link.db_name = TShortString(table);
    std::string value = "old";
    EXPECT_FALSE(GetLinkedRecordField(link, "SIRKA", 80, value)) << table;
    // The old text is gone even though the read failed: the value is emptied before anything is
    // tried.
    EXPECT_EQ(value, "");
  }
  // No lookup was made for any of the three names.
  EXPECT_EQ(tables.lookups, 0);
}

TEST_F(LinkedValues, TheCacheIsARingOfAHundredThatComparesWholeKeys) {
  TAttributeRecord link;
  InitAttribute(link, kAttrDatabaseLink);
  link.db_name = TShortString("T");
  link.db_type = 1;
  // One record more than the cache has entries, so that the last request has to overwrite one.
  for (int i = 1; i <= 101; ++i) tables.values["T|K" + std::to_string(i) + "|F"] = "v" + std::to_string(i);
  std::string value;
  for (int i = 1; i <= 100; ++i) {
    link.art_name = TShortString("K" + std::to_string(i));
    ASSERT_TRUE(GetLinkedRecordField(link, "F", 80, value));
  }
  // Request 100 lands in entry 100 only when the ring begins at entry 1. Emptying the cache does
  // not rewind it, so the test relies on starting with a ring that has not moved.
  EXPECT_EQ(LinkCacheEntry(100).value, "v100");
  EXPECT_EQ(tables.lookups, 100);
  link.art_name = TShortString("K50");
  ASSERT_TRUE(GetLinkedRecordField(link, "F", 80, value));
  EXPECT_EQ(value, "v50");
  // K50 was answered from the cache: the count of lookups did not grow.
  EXPECT_EQ(tables.lookups, 100);
  // The 101st distinct request starts the ring again.
  link.art_name = TShortString("K101");
  ASSERT_TRUE(GetLinkedRecordField(link, "F", 80, value));
  // K101 has taken the place of K1, the entry at the start of the ring.
  EXPECT_EQ(LinkCacheEntry(1).key, "K101");
  EXPECT_EQ(LinkCacheEntry(1).value, "v101");
  EXPECT_EQ(LinkCacheLastWritten(), 1);

  // Keys that agree in their first 16 characters name two records.
  EmptyLinkedValueCache();
  // Exactly 16 characters, the length a cache entry keeps of a key. With "-1" and "-2" behind it
  // both records have the same cut key.
  const std::string common = "0123456789ABCDEF";
  tables.values[std::string("T|") + common + "-1|F"] = "first";
  tables.values[std::string("T|") + common + "-2|F"] = "second";
  // The first round resolves both records and the second finds them in the cache. A comparison of
  // the cut keys would return "first" for both.
  for (int round = 0; round < 2; ++round) {
    link.art_name = TShortString(common + "-1");
    ASSERT_TRUE(GetLinkedRecordField(link, "F", 80, value));
    EXPECT_EQ(value, "first");
    link.art_name = TShortString(common + "-2");
    ASSERT_TRUE(GetLinkedRecordField(link, "F", 80, value));
    EXPECT_EQ(value, "second");
  }
  // A value that cannot be had leaves the cache as it was.
  const int last = LinkCacheLastWritten();
  link.art_name = TShortString("NONE");
  EXPECT_FALSE(GetLinkedRecordField(link, "F", 80, value));
  // The ring moves only after a value was resolved, so the failed request used up no entry.
  EXPECT_EQ(LinkCacheLastWritten(), last);
}

TEST_F(LinkedValues, ATableSwitchInTheDataModuleEmptiesTheCache) {
  TAttributeRecord link;
  InitAttribute(link, kAttrDatabaseLink);
  link.db_name = TShortString("T");
  link.db_type = 1;
  link.art_name = TShortString("K");
  tables.values = {{"T|K|F", "v"}};
  std::string value;
  // Fills entry 1, which the folder changes below either keep or clear.
  ASSERT_TRUE(GetLinkedRecordField(link, "F", 80, value));
  ASSERT_EQ(LinkCacheEntry(1).value, "v");
  TDM& dm = CreateDataModule();
  dm.ChangeDirectory(db.Dir());
  ASSERT_EQ(LinkCacheEntry(1).value, "v") << "the same folder is no switch";
  kv::testing::TTempFolder other;
  dm.ChangeDirectory(other.Dir());
  // Entries do not hold their folder, so after a switch an old value could pass for one of the new
  // folder's table of the same name.
  EXPECT_EQ(LinkCacheEntry(1).value, "");
  EXPECT_EQ(LinkCacheEntry(1).table, "");
}

TEST_F(LinkedValues, ThePortAnswersKindsTextsAndSymbolNamesFromTheLinks) {
  LinkKind("ROH_WALL", "STENY", "ST30");
  tables.values = {{"STENY|ST30|PRIZNAK", "ROZM"}, {"STENY|ST30|SYM2D", "STENA30  "}, {"STENY|ST30|SRAFA", "ANSI31"},
                   {"STENY|ST30|SRAFFAKT", "1.5"}};
  // Replaces the fixture's hook to add the symbol and hatch field names; other numbers still go to
  // LinkedTestMessage.
  Hooks().messageText = [](int n) -> std::string {
    switch (n) {
      case 5912: return "SYM2D";
      case 6298: return "SRAFA";
      case 6297: return "SRAFFAKT";
      case 5913: return "SYM3D";
      default: return LinkedTestMessage(n);
    }
  };
  InstallCatalogueDatabasePort();
  TCataloguePort& port = CataloguePort();
  std::string text;
  EXPECT_TRUE(port.GetDrawingAttributeText("ROH_WALL", text));
  EXPECT_EQ(text, "ROZM");
  EXPECT_TRUE(port.GetDrawingAttributeText("DB@ROH_WALL", text)) << "the attribute's whole name";
  EXPECT_FALSE(port.GetDrawingAttributeText("ROH_WIND", text));

  // Through the port an attribute is a plain integer, with 0 for none, where the module itself
  // returns an address.
  const std::int32_t key = port.GetNamedAttributeInt(DrawingSettings().AttributeHead(), DrawingStore(), "ROH_WALL");
  ASSERT_NE(key, 0);
  EXPECT_EQ(port.GetNamedAttributeInt(DrawingSettings().AttributeHead(), DrawingStore(), "ROH_WIND"), 0);
  TCatalogueSymbolNames names;
  ASSERT_TRUE(port.GetCatalogueSymbolNames(key, DrawingStore(), names));
  // The table holds "STENA30  " with trailing blanks, and the name must come back without them.
  EXPECT_EQ(names.plan, "STENA30");
  // The record has no SYM3D field. A missing name stays empty and does not make the whole call
  // fail.
  EXPECT_EQ(names.elevation, "");
  EXPECT_EQ(names.hatchPattern, "ANSI31");
  EXPECT_FLOAT_EQ(names.hatchSpacing, 1.5F);
  EXPECT_FALSE(port.GetCatalogueSymbolNames(0, DrawingStore(), names));

  TEntityRecord wall;
  wall.type = TEntityType::wall;
  EXPECT_TRUE(port.ElementKindText(wall, text));
  EXPECT_EQ(text, "ROH_WALL");

  // A kind restored after a command: selected when the list holds it, else its code comes back.
  ASSERT_TRUE(port.SelectComponentKind("ROH_WIND"));
  port.RestoreComponentKind("ROH_WALL");
  EXPECT_EQ(GetCurrentComponentKind(), "ROH_WALL");
  // Restoring a listed kind selects it fully, link key included, and not just its code.
  EXPECT_EQ(ViewState().String(view_at::kCurrentLinkKey, kCurrentLinkTextMax).Str(), "ST30");
  port.RestoreComponentKind("GONE");
  // GONE is not in the list, so selection fails, yet the code itself still becomes current.
  EXPECT_EQ(GetCurrentComponentKind(), "GONE");
  InstallCataloguePort(nullptr);
}

// Needs no drawing or tables, so it runs without the fixture and has to set and reset the message
// hook itself.
TEST(LinkedValueKinds, ElementKindTexts) {
  Hooks().messageText = LinkedTestMessage;
  struct Case {
    TEntityType type;
    std::int16_t kind;
    const char* text;
  };
  // Openings 0 and 7, polyline 4 and the plain line fall outside the mapped numbers and must give
  // an empty text, not that of a neighbouring kind.
  for (const Case& c : std::vector<Case>{{TEntityType::wall, 0, "ROH_WALL"},
                                         {TEntityType::wallOpen, 0, ""},
                                         {TEntityType::wallOpen, 1, "ROH_DOOR"},
                                         {TEntityType::wallOpen, 2, "ROH_DOOR"},
                                         {TEntityType::wallOpen, 3, "ROH_WIND"},
                                         {TEntityType::wallOpen, 4, "DB@OTVORY"},
                                         {TEntityType::wallOpen, 5, "DB@NIKY"},
                                         {TEntityType::wallOpen, 6, "DB@NIKY"},
                                         {TEntityType::wallOpen, 7, ""},
                                         {TEntityType::polyline, 1, "MISTNOST"},
                                         {TEntityType::polyline, 2, "DB@STROPY"},
                                         {TEntityType::polyline, 3, "DB@PLOCHY"},
                                         {TEntityType::polyline, 4, ""},
                                         {TEntityType::line, 1, ""}}) {
    TEntityRecord e;
    e.type = c.type;
    // Both fields get the number because openings are read by Kind and polylines by Typ; the type
    // decides which one counts.
    e.Kind = c.kind;
    e.Typ = c.kind;
    EXPECT_EQ(GetElementKindText(e), c.text) << static_cast<int>(c.type) << " " << c.kind;
  }
  Hooks().messageText = nullptr;
}

}  // namespace linked_values_test
}  // namespace kv
