// A window put into a wall while new entities are linked takes its width and height from the
// fields of the record the drawing's window kind links to, through the catalogue's answers; a link
// whose table name would leave the database folder changes nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "annotation/ports/catalogue.h"
#include "catalogue/lists/catalogue_database_port.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/undo/undo_journal.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "walls/openings/opening_insertion.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace linked_openings_test {

class FakeWindowTable final : public testing::TPortFake<TTableLookupPort> {
 public:
  int ReadTableField(std::string_view table, std::string_view, std::int32_t, std::string_view keyValue,
                     std::string_view field, std::string& value) override {
    // The table name is noted before it is checked, so a rejected request leaves a trace too and
    // an empty list proves that no lookup was made.
    asked.push_back(std::string(table));
    // The name must arrive as the folder of path slot 18 joined to the link's table, "/db/" +
    // "OKNA". Another table or key answers 4 and an unknown field 3; only 0 means that value was
    // set.
    if (table != "/db/OKNA" || keyValue != "OK1") return 4;
    const std::map<std::string, std::string> record = {{"PRIZNAK", "ROZM"}, {"SIRKA", "1.2"}, {"VYSKA", "1.5"}};
    const auto found = record.find(std::string(field));
    if (found == record.end()) return 3;
    value = found->second;
    return 0;
  }
  std::vector<std::string> asked;
};

// Message 2397 is the length factor, so a linked 1.2 becomes 1200 drawing units. A number missing
// from the map gives a visible "{n}" instead of an empty text.
std::string LinkedOpeningTexts(int n) {
  static const std::map<int, std::string> texts = {{2155, "DB@"},     {2397, "1000"},  {2737, "ROH_WIND"},
                                                   {5907, "PRIZNAK"}, {5908, "ROZM"},  {5910, "SIRKA"},
                                                   {5911, "VYSKA"}};
  const auto found = texts.find(n);
  return found != texts.end() ? found->second : "{" + std::to_string(n) + "}";
}

class LinkedOpenings : public ::testing::Test {
 protected:
  LinkedOpenings() {
    Hooks().messageText = LinkedOpeningTexts;
    DefaultDrawingSettings(DrawingSettings());
    paths.slots[18] = "/db/";
    InstallCatalogueDatabasePort();
    ViewState().SetLinkNewEntities(true);
    TWallAxis axis = testing::TWallFixture::AlongX(0, 4000, 200);
    axis.hite = 3000;
    wall = d.AddWall(axis);
    params.kind = kOpeningWindow;
    // Sill and head start 1200 apart, which differs from the linked height of 1500, so a height
    // taken from the link shows.
    params.windowSill = 900;
    params.windowHead = 2100;
    params.windowDepth = 70;
  }
  // The port and the message hook are set outside the fixture object and would otherwise stay in
  // force for the next test.
  ~LinkedOpenings() override {
    InstallCataloguePort(nullptr);
    Hooks().messageText = nullptr;
  }
  void LinkWindows(const char* table) {
    const TDbLink link{TShortString(table), TShortString("DBF"), 1, TShortString("OK1")};
    ASSERT_TRUE(WriteDrawingDbLink("ROH_WIND", link, false));
  }
  // The two points lie 100 apart along the wall, the width a window gets without a link. When the
  // wall holds no opening a blank record comes back, whose bounds then fail the width checks.
  TEntityRecord InsertWindow() {
    TOpeningInsertion run;
    run.wall = testing::Fresh(wall);
    run.first = {1000, 100, 0};
    run.second = {1100, 100, 0};
    run.side = {2000, -300, 0};
    run.params = &params;
    BeginUndoStep();
    EXPECT_EQ(InsertOpenings(run), 1);
    EndUndoStep(kOpeningsLabel);
    const std::vector<TEntityRecord> openings = WallItemsOf(testing::Fresh(wall), TEntityType::wallOpen);
    return openings.empty() ? TEntityRecord{} : openings.back();
  }

  testing::TWallFixture d;
  testing::FakePaths paths;
  FakeWindowTable table;
  TEntityRecord wall;
  TOpeningParameters params;
};

TEST_F(LinkedOpenings, AWindowTakesTheLinkedWidthAndHeight) {
  LinkWindows("OKNA");
  const TEntityRecord window = InsertWindow();
  // 1.2 times the factor 1000 is 1200, in place of the 100 between the picked points.
  EXPECT_NEAR(window.Bound.front - window.Bound.back, 1200, 1e-2);
  // The linked height reaches the caller's parameters as well: 1.5 times 1000 is 1500 between sill
  // and head.
  EXPECT_NEAR(params.windowHead - params.windowSill, 1500, 1e-2);
}

TEST_F(LinkedOpenings, ALinkLeavingTheDatabaseFolderChangesNothing) {
  LinkWindows("../x");
  const TEntityRecord window = InsertWindow();
  EXPECT_NEAR(window.Bound.front - window.Bound.back, 100, 1e-2);
  EXPECT_FLOAT_EQ(params.windowSill, 900);
  EXPECT_FLOAT_EQ(params.windowHead, 2100);
  // The name is refused before the table port is reached, not merely answered with an error.
  EXPECT_TRUE(table.asked.empty());
}

}  // namespace linked_openings_test
}  // namespace kv
