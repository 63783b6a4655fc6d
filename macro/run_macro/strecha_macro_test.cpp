// The shipped roof macro through the run-macro command: a point on a closed outline builds its
// roof, a point on nothing tells so and asks again, Shift+F10 ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/undo/undo_journal.h"
#include "engine/input/key_conversion.h"
#include "engine/input/keyboard_macros.h"
#include "macro/run_macro/run_macro_command.h"
#include "macro/testing/macro_harness.h"
#include "platform/codepages.h"
#include "platform/testing/source_dir.h"

namespace kv {
namespace strecha_test {
namespace {

class StrechaMacroTest : public ::testing::Test, public testing::TMacroHarness {
 protected:
  using TMacroHarness::Run;

  StrechaMacroTest() {
    ready = InitUndoJournals();
    ClearUndoJournals();
    std::ifstream shipped(testing::FindSourceDir() + "/data/MACROS/STRECHA.VXX", std::ios::binary);
    std::ostringstream bytes;
    bytes << shipped.rdbuf();
    testing::TVxxAssembler::Write(macros.Path("STRECHA.VXX"), bytes.str());
  }
  ~StrechaMacroTest() override { CloseUndoJournals(); }

  std::vector<TEntityRecord> OnCurrentLayer() {
    std::vector<TEntityRecord> out;
    TLayerRecord l;
    ReadLayer(DrawingSettings().CurrentLayer(), l);
    for (TEntityAddress at = l.first; !IsNilAddress(at) && out.size() < 1000;) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      out.push_back(r);
      at = r.next;
    }
    return out;
  }
  void ExpectRoof() {
    std::vector<int> corners;
    std::map<int, int> lines;
    for (const TEntityRecord& e : OnCurrentLayer()) {
      if (e.type == TEntityType::slab3d) corners.push_back(e.npnts);
      if (e.type == TEntityType::line3) ++lines[e.user3];
    }
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<int>{3, 3, 4, 4}));
    EXPECT_EQ(lines, (std::map<int, int>{{1, 4}, {2, 1}, {3, 4}}));
    EXPECT_EQ(CheckDrawingStore(), 0);
  }
  bool Shown(const std::string& utf8) const {
    const std::vector<std::string> infos = InfoTexts();
    return std::find(infos.begin(), infos.end(), platform::Utf8ToOem(utf8)) != infos.end();
  }
  void Rectangle() {
    TEntityRecord r;
    EXPECT_TRUE(testing::AddRoofOutline(r, {{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}}, layers[1]));
  }

  bool ready = false;
};

TEST_F(StrechaMacroTest, APointOnTheOutlineBuildsItsRoofAndShiftF10Ends) {
  ASSERT_TRUE(ready);
  Rectangle();
  PushName("STRECHA");
  Point(5000, 0);
  Key(kKeyShiftF10);
  Run(kRunMacroMode);
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(Shown("Střecha: ukažte uzavřený obrys (Shift+F10 konec)"));
  ExpectRoof();
}

TEST_F(StrechaMacroTest, APointOnNothingIsToldAndAskedAgain) {
  ASSERT_TRUE(ready);
  PushName("STRECHA");
  Point(30000, 30000);
  // The outline comes only after the first point, which therefore finds nothing.
  Raw().Call([this] { Rectangle(); }).Then();
  Point(10000, 4000);
  Key(kKeyShiftF10);
  Run(kRunMacroMode);
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(Shown("Nic nenalezeno"));
  ExpectRoof();
}

}  // namespace
}  // namespace strecha_test
}  // namespace kv

