// The links of ceilings and columns under one name for all who write and read them: the columns
// command with linking on, the element's data sheet and its update, the catalogue's lookup the
// hatching goes through and the linked values. Drawings whose columns carry their link under the
// names it once had are still read, also when saved and opened again.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "building/building_modes.h"
#include "building/parts/columns_mode.h"
#include "building/parts/component_data.h"
#include "building/testing/zone_walls.h"
#include "catalogue/catalogue_services.h"
#include "catalogue/linked_values/linked_values.h"
#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "database/access/entity_filter.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/ports/catalogue.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/source_dir.h"
#include "platform/files/ini_file.h"
#include "platform/testing/temp_folder.h"
#include "shell/testing/reopened_drawing.h"
#include "walls/data_sheet/data_sheet.h"
#include "walls/data_sheet/sheet_fill.h"
#include "walls/data_sheet/sheet_updates.h"

namespace kv {
namespace component_link_names_test {

class ComponentLinkNames : public testing::TConstructionFixture {
 protected:
  ComponentLinkNames() {
    Fresh();
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : std::string();
    };
    InstallCatalogueServices();
    RegisterBuildingModes();
    testing::RegisterSelectionStandIn(picks);
    // The kind list the program ships, where the columns command finds its kind.
    paths.emplace();
    paths->slots[6] = testing::SourceDir() + "/data/";
    ViewState().SetLinkNewEntities(true);
  }

  static std::vector<TEntityRecord> Columns() {
    std::vector<TEntityRecord> out;
    for (const TEntityRecord& r : testing::ZoneEntities(LayerKindCON(), static_cast<int>(TEntityType::polyline)))
      if (r.Typ == 3) out.push_back(r);
    return out;
  }
  static TDbLink Record(const char* key) {
    TDbLink link;
    link.table = TShortString("SLOUPY");
    link.extension = TShortString("DBF");
    link.type = 1;
    link.key = TShortString(key);
    return link;
  }
  // The key each reader finds on the column: the data sheet's own link, the catalogue's lookup
  // of the kind the hatching names, the linked values by the element's kind text.
  struct TReadKeys {
    std::string sheet, catalogue, linkedValues;
  };
  static TReadKeys ReadKeys(const TEntityRecord& column) {
    TReadKeys keys;
    std::unique_ptr<TDataSheet> sheet;
    TFieldFormatTable formats{};
    if (NewDataSheet(sheet, &formats, 1)) {
      FillDataSheet(*sheet, column);
      keys.sheet = GetDataSheetBlock(*sheet, 1).KeyValue;
    }
    TAttributeRecord a;
    const std::int32_t found =
        CataloguePort().GetNamedAttributeInt(column.attrHead, DrawingStore(), MessageText(kColumnKindMessage));
    TEntityAddress at;
    at.block = static_cast<std::int16_t>(static_cast<std::uint32_t>(found) >> 16);
    at.offset = static_cast<std::int16_t>(static_cast<std::uint32_t>(found) & 0xFFFF);
    if (found != 0 && ReadAttributeIn(a, DrawingStore(), at)) keys.catalogue = a.art_name.Str();
    const TEntityAddress linked = GetNamedAttributeInt(column.attrHead, DrawingStore(), GetElementKindText(column));
    if (!IsNilAddress(linked) && ReadAttributeIn(a, DrawingStore(), linked)) keys.linkedValues = a.art_name.Str();
    return keys;
  }
  TEntityRecord MakeColumn(float x, float y) {
    WriteColumnSettings({kColumnRectangular, 0, 100, 400, 200, 0, 2000, 0});
    h().Run(kColumnsMode);
    // The command made its kind the current one, found in the kind list by its code.
    EXPECT_EQ(ViewState().CurrentLinkName().Str(), ComponentKindCode(kColumnKindMessage));
    const std::size_t before = Columns().size();
    h().Point(x, y);
    h().Run();
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(Columns().size(), before + 1);
    return Columns().back();
  }

  testing::TSelectionStandIn picks;
  std::optional<testing::FakePaths> paths;  // after the harness, which installs its own
};

TEST_F(ComponentLinkNames, AColumnsLinkFromTheCommandIsReadByTheSheetAndTheCatalogueAndTheSheetsBackByTheCommand) {
  testing::AddZoneWithFourWalls();
  const std::string kind = ComponentKindCode(kColumnKindMessage);
  ASSERT_FALSE(kind.empty());
  ASSERT_TRUE(WriteDrawingDbLink(kind, Record("S-01"), false));
  const TEntityRecord column = MakeColumn(100, 100);
  TDbLink written;
  ASSERT_TRUE(ReadEntityDbLink(column, written, kind));
  EXPECT_EQ(written.key.View(), "S-01");
  const TReadKeys keys = ReadKeys(column);
  EXPECT_EQ(keys.sheet, "S-01");
  EXPECT_EQ(keys.catalogue, "S-01");
  EXPECT_EQ(keys.linkedValues, "S-01");

  // The sheet's update writes a record chosen anew where the command and the others read it.
  std::unique_ptr<TDataSheet> sheet;
  TFieldFormatTable formats{};
  ASSERT_TRUE(NewDataSheet(sheet, &formats, 1));
  FillDataSheet(*sheet, column);
  TDataSheetLink& link = sheet->Links[0];
  link.KeyValue = "S-02";
  TDataSheetItem& item = sheet->Items[1];
  item.Value = "S-02";
  item.Changed = 1;
  TEntityRecord updated = testing::Fresh(column);
  UpdateSectionPolylineFromSheet(updated, *sheet);
  updated = testing::Fresh(column);
  ASSERT_TRUE(ReadEntityDbLink(updated, written, kind));
  EXPECT_EQ(written.key.View(), "S-02");
  const TReadKeys again = ReadKeys(updated);
  EXPECT_EQ(again.sheet, "S-02");
  EXPECT_EQ(again.catalogue, "S-02");
  EXPECT_EQ(again.linkedValues, "S-02");
  int links = 0;
  TAttributeRecord a;
  for (TEntityAddress at = updated.attrHead; !IsNilAddress(at) && ReadAttributeIn(a, DrawingStore(), at); at = a.next)
    links += a.typ == kAttrDatabaseLink && a.art_name.View().starts_with("S-") ? 1 : 0;
  EXPECT_EQ(links, 1) << "the update rewrites the link the command wrote";
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// Columns and ceilings whose links a drawing keeps under the names they had before: every reader
// finds them, before and after the drawing is saved and opened again; an update rewrites such a
// link in place and clearing it takes it away.
TEST_F(ComponentLinkNames, LinksUnderTheirFormerNamesAreStillReadAndRewrittenInPlace) {
  testing::AddZoneWithFourWalls();
  struct Case {
    std::int16_t kindMessage;
    const char* former;  // the link name the attribute was written under
    const char* key;
  } const cases[] = {
      {kColumnKindMessage, "DB@PLOCH", "S-01"},   // "DB@DB@PLOCH"
      {kColumnKindMessage, "PLOCHY", "S-02"},     // "DB@PLOCHY"
      {kCeilingKindMessage, "DB@STROP", "C-01"},  // "DB@DB@STROP"
      {kCeilingKindMessage, "STROPY", "C-02"},    // "DB@STROPY"
  };
  std::vector<TEntityAddress> made;
  for (const Case& c : cases) {
    TEntityRecord column = MakeColumn(50 + 60 * static_cast<float>(made.size()), 100);
    ASSERT_TRUE(WriteEntityDbLink(column, Record(c.key), c.former));
    made.push_back(column.addr);
  }
  const auto readAll = [&](const char* when) {
    for (std::size_t i = 0; i < made.size(); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(std::string(when) + " " + c.former);
      TEntityRecord element;
      ASSERT_TRUE(ReadEntity(element, made[i]));
      TDbLink link;
      EXPECT_TRUE(ReadEntityDbLink(element, link, ComponentKindCode(c.kindMessage)));
      EXPECT_EQ(link.key.View(), c.key);
      if (c.kindMessage != kColumnKindMessage) continue;
      const TReadKeys keys = ReadKeys(element);
      EXPECT_EQ(keys.sheet, c.key);
      EXPECT_EQ(keys.catalogue, c.key);
      EXPECT_EQ(keys.linkedValues, c.key);
    }
  };
  readAll("made");

  ASSERT_TRUE(WriteDrawingHeader());
  ASSERT_TRUE(FlushRecordStores());
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(GetStoreFileNameText(DrawingStore()), bytes));
  testing::TTempFolder saved{"kv_link_names"};
  const std::string file = saved.Path("plan.vx6");
  ASSERT_TRUE(platform::WriteWholeFile(file, bytes));
  CloseRecordStoreEx(DrawingStore(), true, false);
  const testing::TReopenedDrawing again = testing::ReopenDrawingFile(file);
  ASSERT_TRUE(again.opened);
  EXPECT_EQ(again.check, kCheckSound);
  ASSERT_EQ(OpenRecordStore(file, DrawingStore()), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  readAll("reopened");

  // An update choosing another record keeps one link, under the name it had.
  TEntityRecord column;
  ASSERT_TRUE(ReadEntity(column, made[0]));
  std::unique_ptr<TDataSheet> sheet;
  TFieldFormatTable formats{};
  ASSERT_TRUE(NewDataSheet(sheet, &formats, 1));
  FillDataSheet(*sheet, column);
  sheet->Links[0].KeyValue = "S-09";
  sheet->Items[1].Value = "S-09";
  sheet->Items[1].Changed = 1;
  UpdateSectionPolylineFromSheet(column, *sheet);
  ASSERT_TRUE(ReadEntity(column, made[0]));
  std::vector<std::string> names;
  TAttributeRecord a;
  for (TEntityAddress at = column.attrHead; !IsNilAddress(at) && ReadAttributeIn(a, DrawingStore(), at); at = a.next)
    if (a.typ == kAttrDatabaseLink) names.push_back(a.name.Str());
  EXPECT_EQ(names, std::vector<std::string>{"DB@DB@PLOCH"});
  EXPECT_EQ(ReadKeys(column).sheet, "S-09");
  // Clearing it in the sheet takes it away.
  FillDataSheet(*sheet, column);
  sheet->Links[0].Modified = 1;
  UpdateSectionPolylineFromSheet(column, *sheet);
  ASSERT_TRUE(ReadEntity(column, made[0]));
  TDbLink gone;
  EXPECT_FALSE(ReadEntityDbLink(column, gone, ComponentKindCode(kColumnKindMessage)));
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  CloseRecordStoreEx(DrawingStore(), false, false);
}

}  // namespace component_link_names_test
}  // namespace kv
