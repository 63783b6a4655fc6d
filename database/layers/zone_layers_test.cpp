/*
 * Runs the zone layer functions against a small in-memory drawing whose ports to the screen, shell
 * and message boxes are fakes. A layer is made or looked up by zone and kind, edited as a copy,
 * written back, then read again by name or address to see what the drawing holds. The fakes record
 * the calls they get, so the tests can also check which redraws, status lines and boxes a step
 * caused. Those records grow through a test and are cleared where only the next step's calls
 * matter.
 */
#include "database/layers/zone_layers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/layers/layer_list.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "database/testing/invariants.h"
#include "foundation/testing/fake_ports.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

// Layer names are padded with blanks to a fixed size. For an all-blank name the search gives npos,
// and npos + 1 wraps to 0, so the result is empty.
std::string NameOf(const TLayerRecord& layer) {
  std::string name(layer.name, kLayerNameSize);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

std::string NameAt(TEntityAddress address) {
  TLayerRecord layer;
  return ReadLayer(address, layer) ? NameOf(layer) : "?";
}

class ZoneLayersTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the drawing already exists when its defaults are
  // set. Layers made without a workspace of their own are expected to show these values, as
  // "0..3072".
  ZoneLayersTest() {
    DrawingSettings().SetDefaultBase(0);
    DrawingSettings().SetDefaultHeight(3072);
  }

  // Zone z's layer of the kind, made.
  TLayerRecord Zone(const char* zone, const char* kind) {
    TLayerRecord layer;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(FindZoneLayer(layer, zone, kind, true));
    return layer;
  }

  // Gives the workspace as text, so one comparison covers base, top and the case of none;
  // fractions are cut off.
  std::string Workspace(const TLayerRecord& layer) {
    float base = -1, top = -1;
    if (!GetLayerWorkspace(layer, base, top)) return "none";
    return std::to_string(int(base)) + ".." + std::to_string(int(top));
  }

  TDrawingFixture d{2};
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  testing::FakeLayerDisplay display;
  testing::FakeLayerShell shell;
  testing::FakeLayerStatus layerStatus;
  testing::FakeMessageBoxes boxes;
};

TEST_F(ZoneLayersTest, FindingAndMakingZoneLayers) {
  TLayerRecord layer;
  EXPECT_FALSE(FindZoneLayer(layer, "1", "CON", false));
  EXPECT_EQ(NameOf(layer), "L1") << "the last layer read";

  TLayerRecord current;
  ASSERT_TRUE(ReadCurrentLayer(current));
  current.color = 5;
  current.snapgrid = true;
  // The record is a copy, so the new layer can take over these properties only once they are
  // stored.
  ASSERT_TRUE(WriteLayer(current));
  const TLayerRecord con = Zone("1", "con");
  EXPECT_EQ(NameOf(con), "1CON");
  EXPECT_EQ(con.color, 5) << "the current layer's properties";
  EXPECT_TRUE(con.snapgrid);
  EXPECT_EQ(Workspace(con), "0..3072") << "the drawing's working base and top";
  TShortString z, k, s;
  ASSERT_TRUE(GetLayerZone(con, z, 8, k, 3, s, 80));
  EXPECT_EQ(z.Str() + "|" + k.Str() + "|" + s.Str(), "1|CON|CON");
  // The fixture's two layers and 1CON; the failed lookup above made none.
  EXPECT_EQ(DrawingState().layerCount, 3);

  // Another kind of the zone takes the workspace of a layer of the zone.
  TLayerRecord found;
  ASSERT_TRUE(FindZoneLayer(found, "1", "CON", false));
  SetLayerWorkspace(found, 100, 2000);
  ASSERT_TRUE(WriteLayer(found));
  EXPECT_EQ(Workspace(Zone("1", "ROM")), "100..2000");
  EXPECT_EQ(Workspace(Zone("2", "ROM")), "0..3072");
  EXPECT_EQ(DrawingState().layerCount, 5);
  ASSERT_TRUE(FindZoneLayer(found, "1", "rom", false));
  EXPECT_EQ(NameOf(found), "1ROM");

  EXPECT_TRUE(ZoneExists("1"));
  EXPECT_FALSE(ZoneExists("3"));
  EXPECT_EQ(testing::TInvariantChecker().Check(), "");
}

TEST_F(ZoneLayersTest, ActivatingAndSwitchingZones) {
  EXPECT_FALSE(ActivateCurrentZoneLayer("ROM")) << "the current layer has no zone";
  EXPECT_FALSE(ActivateZoneConstructionLayer("")) << "no zone";

  TLayerRecord con = Zone("1", "CON");
  // Differs from the defaults 0 and 3072, so the checks below show that activating the layer
  // carries its workspace into the settings.
  SetLayerWorkspace(con, 320, 3392);
  con.Visible = false;
  ASSERT_TRUE(WriteLayer(con));
  ASSERT_TRUE(ActivateZoneConstructionLayer("1"));
  EXPECT_EQ(NameAt(DrawingSettings().CurrentLayer()), "1CON");
  EXPECT_TRUE(IsLayerVisible(con.addr));
  EXPECT_EQ(DrawingSettings().DefaultBase(), 320);
  EXPECT_EQ(DrawingSettings().DefaultHeight(), 3392);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"coordinates"}));
  EXPECT_EQ(display.calls, (std::vector<std::string>{"draw 1CON 1"}));

  // The zone comes from the current layer, 1CON. No 1DIM exists yet, so the call has to make it.
  ASSERT_TRUE(ActivateCurrentZoneLayer("DIM"));
  EXPECT_EQ(NameAt(DrawingSettings().CurrentLayer()), "1DIM");
  Zone("2", "CON");
  TLayerRecord hidden = Zone("3", "CON");
  // Switched off beforehand, so that 3CON must be missing from the status lines below.
  SwitchLayer(hidden, false, false, false);
  display.calls.clear();
  status.calls.clear();
  SwitchZoneLayers(true);
  // L0, L1 (no zone) and 2CON go off; 3CON was off already; zone 1 stays.
  for (const char* name : {"L0", "L1", "2CON", "3CON"}) {
    TEntityAddress at;
    ASSERT_TRUE(FindLayerByName(name, at));
    EXPECT_FALSE(IsLayerVisible(at)) << name;
  }
  EXPECT_TRUE(IsLayerVisible(con.addr));
  EXPECT_EQ(status.calls, (std::vector<std::string>{"info L0{299}", "info L1{299}", "info 2CON{299}"}));
  EXPECT_EQ(display.calls, (std::vector<std::string>{"repaint 0", "repaint 1"})) << "no layer is redrawn";
  display.calls.clear();
  SwitchZoneLayers(false);
  EXPECT_TRUE(display.calls.empty()) << "nothing switched off: no repaint";
}

TEST_F(ZoneLayersTest, CreatingAZoneLayerRefusesANameClash) {
  // An ordinary layer whose name differs from 1CON only in case, which is enough for a clash.
  d.NewLayer("1con");
  EXPECT_FALSE(CreateZoneLayer("1", "CON", 0, 100));
  // Fatal, since the next check indexes the first box.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].text),
            "Protože již existuje fólie se jménem 1con\r\nnemoho vytvořit fólii zóny 1CON.\r\n"
            "Zvolte tedy jiné číslo zóny nebo změňte\r\njméno existující konfliktní fólie.");
  EXPECT_EQ(DrawingState().layerCount, 3);

  ASSERT_TRUE(CreateZoneLayer("2", "ROM", 64, 2560));
  TLayerRecord made;
  ASSERT_TRUE(FindZoneLayer(made, "2", "ROM", false));
  EXPECT_EQ(Workspace(made), "64..2560");
}

TEST_F(ZoneLayersTest, TheZoneList) {
  // As text "10" sorts before "2", "b" comes back as "B", and the eight characters of LONGZONE
  // keep it out of the list.
  for (const char* zone : {"2", "10", "1", "b", "LONGZONE"}) Zone(zone, "CON");
  Zone("1", "ROM");
  TZoneList list;
  CollectZoneNames(list);
  std::vector<std::string> names;
  for (int i = 0; i < list.count; ++i) names.emplace_back(list.Name(i));
  EXPECT_EQ(names, (std::vector<std::string>{"1", "10", "2", "B"})) << "sorted, once each, 1 to 4 characters";

  TZoneList full;
  // Numbers of equal width sort alike as text and as values, so entry i is 1000 + i.
  for (int i = 0; i < kZoneListMax; ++i) ASSERT_TRUE(AddZoneName(full, std::to_string(1000 + i)));
  // "0" would sort to the front, so the first name still being "1000" shows that the full list was
  // left as it was.
  EXPECT_FALSE(AddZoneName(full, "0"));
  EXPECT_FALSE(AddZoneName(full, "1050"));
  EXPECT_EQ(full.Name(0), "1000");
  EXPECT_EQ(full.Name(99), "1099");
}

}  // namespace
}  // namespace kv
