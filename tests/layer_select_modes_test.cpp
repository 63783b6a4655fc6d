// The layer choice (modes 520 and 521) and the zone command (mode 1134) driven through the headless
// engine harness by scripted keys, texts and points.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/layers/layer_list.h"
#include "database/layers/layer_select_modes.h"
#include "database/layers/zone_layer_mode.h"
#include "database/layers/zone_layers.h"
#include "database/testing/fake_ports.h"
#include "database/testing/invariants.h"
#include "engine/testing/engine_harness.h"
#include "foundation/modes/key_menu.h"

namespace kv {
namespace {

using testing::TEngineHarness;

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

std::string NameAt(TEntityAddress address) {
  TLayerRecord layer;
  if (!ReadLayer(address, layer)) return "?";
  std::string name(layer.name, kLayerNameSize);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// The labels of keys 1 to 20 as "n:label" for the keys that have one.
std::string Labels() {
  std::string labels;
  for (int n = 1; n <= kMenuKeys; ++n) {
    const TBtnState* key = GetKey(n);
    if (!key->set) continue;
    std::string label(key->label.View());
    label.erase(label.find_last_not_of(' ') + 1);
    labels += (labels.empty() ? "" : " ") + std::to_string(n) + ":" + label;
  }
  return labels;
}

class LayerModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterLayerModes());
    for (const char* name : {"1WAL", "2WAL", "2ROM", "3WAL"}) h.NewLayer(name);
  }

  // Mode 521 asked for a layer with prompt message 579. The block outlives a run that stops with
  // the mode waiting.
  TLayerRequest Choose(bool editableOnly = false) {
    block = TLayerRequest{};
    block.prompt = Msg(579);
    block.editableOnly = editableOnly ? 1 : 0;
    block.key = -1;
    h.Run(kLayerRequestMode, &block);
    return block;
  }

  TEngineHarness h;  // L0, L1
  TLayerRequest block;
  testing::FakeLayerDisplay display;
  testing::FakeLayerShell shell;
};

TEST_F(LayerModesTest, ATypedNameIsChosen) {
  h.Text("2wal");
  const TLayerRequest got = Choose();
  EXPECT_EQ(got.resultKind, kLayerChosen);
  EXPECT_EQ(NameAt(got.layer), "2WAL");
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(h.InputLines().front(), "{129}{579}{130}") << "the prompt between 129 and 130";
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"hint pause 100", "hint pause 500"}));
  EXPECT_FALSE(LayerSelectionListExists()) << "the list goes with the mode";

  // A name that is no layer and no pattern: message 131, and the menu asks again.
  h.ClearShown();
  h.Text("NOSUCH");
  Choose();
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{131}"}));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kLayerRequestMode, kLayerSelectMode, 1104}));
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(LayerModesTest, AnEditableLayerIsAskedFor) {
  Sys().userName = "ANNA";
  TLayerRecord locked;
  TEntityAddress at;
  ASSERT_TRUE(FindLayerByName("2ROM", at));
  ASSERT_TRUE(ReadLayer(at, locked));
  ASSERT_TRUE(ClaimLayer(locked));
  Sys().userName = "BOB";
  h.Text("2ROM");
  h.Key(kBackKey);
  TLayerRequest got = Choose(true);
  EXPECT_EQ(got.resultKind, kLayerKeyEnded) << "refused, then the back key";
  EXPECT_EQ(got.key, kBackKey);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{131}"}));
  // The menu lists the editable layers only.
  h.Text("2*");
  Choose(true);
  EXPECT_EQ(Labels(), "1:2WAL 16:{4169} 17:{4168} 19:{4165} 20:{3480}") << "2ROM is left out";
  h.Key(F(1));
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(LayerModesTest, APatternNarrowsTheMenuAndAMenuKeyChooses) {
  h.Text("?wal");
  Choose();
  // Key 16 steps the fixed part down (L0 and L1 project below it); nothing lies above.
  EXPECT_EQ(Labels(), "1:1WAL 2:2WAL 3:3WAL 16:{4169} 19:{4165} 20:{3480}");
  EXPECT_TRUE(GetKey(19)->on) << "a pattern is active";
  EXPECT_EQ(h.InfoTexts().back(), "{2584}?WAL    {2585}");
  const TBtnState* key = GetKey(2);
  EXPECT_EQ(key->hint, "{2451}2WAL    {2455}{2454}0/0") << "the list form keeps its hints whole";
  h.Key(F(3));
  h.Run();
  EXPECT_EQ(NameAt(block.layer), "3WAL");
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));

  // The pattern is the drawing's: the next choice starts with it.
  h.Key(F(1));
  const TLayerRequest got = Choose();
  EXPECT_EQ(got.resultKind, kLayerChosen);
  EXPECT_EQ(NameAt(got.layer), "1WAL");
}

TEST_F(LayerModesTest, PagingAndSteppingThePattern) {
  for (int i = 0; i < 20; ++i) h.NewLayer("A" + std::to_string(100 + i));
  h.Key(kPageDownKey);
  Choose();
  // 26 layers: the second page holds the last 11.
  EXPECT_EQ(DrawingSettings().LayerPageFirst(), 15);
  EXPECT_EQ(Labels(),
            "1:A109 2:A110 3:A111 4:A112 5:A113 6:A114 7:A115 8:A116 9:A117 10:A118 11:A119 16:{3300} 19:{4165} "
            "20:{3480}");
  h.Key(F(16));
  h.Run();
  EXPECT_EQ(DrawingSettings().LayerPageFirst(), 0);
  EXPECT_EQ(GetKey(1)->label.View(), "L0      ");
  EXPECT_TRUE(GetKey(17)->set);
  h.Key(F(17));
  h.Key(F(2));
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(NameAt(block.layer), "A110");
  EXPECT_EQ(DrawingSettings().LayerPageFirst(), 15) << "the page is the drawing's";

  // One page of a pattern with a fixed first character: key 17 steps it up, key 16 down.
  h.Text("2*");
  h.Key(F(17));
  Choose();
  EXPECT_EQ(Labels(), "1:3WAL 16:{4169} 17:{4168} 19:{4165} 20:{3480}");
  h.Key(F(16));
  h.Key(F(16));
  h.Run();
  EXPECT_EQ(Labels(), "1:1WAL 17:{4168} 19:{4165} 20:{3480}") << "nothing below 1";
  h.Key(F(1));
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(LayerModesTest, APickedEntityNamesItsLayer) {
  TEntityAddress wall;
  ASSERT_TRUE(FindLayerByName("3WAL", wall));
  const TEntityAddress line = h.AddLine(wall, 1000, 1000);
  h.AddLine(h.layers[0], 5000, 5000);
  h.Point(1000.5f, 1000.5f);
  Choose();
  const std::string at = std::to_string(line.block) + ":" + std::to_string(line.offset);
  EXPECT_EQ(display.calls, (std::vector<std::string>{"highlight " + at + " on"}));
  h.Key(testing::kEnterKey);  // the input holds the picked layer's name
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(NameAt(block.layer), "3WAL");
  EXPECT_EQ(display.calls.back(), "highlight " + at + " off");
}

TEST_F(LayerModesTest, TheBackKeyAndGlobalCommands) {
  h.Key(testing::kEscapeKey);  // no menu key: run as a global command
  h.Key(F(12));                // no layer on it either
  h.Key(kBackKey);
  const TLayerRequest got = Choose();
  EXPECT_EQ(h.GlobalCommands(), (std::vector<std::int16_t>{testing::kEscapeKey, F(12)}));
  EXPECT_EQ(got.resultKind, kLayerKeyEnded);
  EXPECT_EQ(got.key, kBackKey);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// A global command that reports one of the codes of a changed layer list has the menu's list
// filled anew; any other leaves it as it was.
TEST_F(LayerModesTest, AChangedLayerListIsReadAgain) {
  ASSERT_TRUE(UnregisterMode(6));
  ASSERT_TRUE(RegisterMode(
      6,
      [this](TModeAct act, void*, void* io) -> std::int16_t {
        if (act == kModeEnter) h.NewLayer("C" + std::to_string(*static_cast<std::int16_t*>(io)));
        return kModeLeave;
      },
      8));
  h.Key(testing::kEscapeKey);
  Choose();
  EXPECT_EQ(Labels(), "1:L0 2:L1 3:1WAL 4:2WAL 5:2ROM 6:3WAL 19:{4165} 20:{3480}") << "C27 is not listed yet";
  h.Key(271);
  h.Run();
  EXPECT_EQ(Labels(), "1:L0 2:L1 3:1WAL 4:2WAL 5:2ROM 6:3WAL 7:C27 8:C271 19:{4165} 20:{3480}");
  h.Key(F(8));
  h.Run();
  EXPECT_EQ(NameAt(block.layer), "C271");
}

// While another choice holds the selection list, the menu pages over the layers themselves.
TEST_F(LayerModesTest, WithoutTheListTheLayersArePagedDirectly) {
  ASSERT_TRUE(CreateLayerSelectionList());
  TSelectionListEntry outer;
  outer.name = "OUTER   ";
  ASSERT_TRUE(AddLayerSelectionEntry(outer));
  h.Text("2*");
  Choose();
  EXPECT_EQ(Labels(), "1:2WAL 2:2ROM 16:{4169} 17:{4168} 19:{4165} 20:{3480}");
  EXPECT_EQ(GetKey(1)->hint.Length(), kMenuKeyHintWidth) << "set as a key hint, padded";
  h.Key(F(2));
  h.Run();
  EXPECT_EQ(NameAt(block.layer), "2ROM");
  ASSERT_EQ(LayerSelectionCount(), 1) << "the other choice's list stays";
  ClearLayerSelectionList();
}

// A pick on a locked layer does not answer a choice of editable layers.
TEST_F(LayerModesTest, APickedLockedLayerIsNoEditableChoice) {
  TEntityAddress wall;
  ASSERT_TRUE(FindLayerByName("3WAL", wall));
  h.AddLine(wall, 1000, 1000);
  Sys().userName = "ANNA";
  TLayerRecord locked;
  ASSERT_TRUE(ReadLayer(wall, locked));
  ASSERT_TRUE(ClaimLayer(locked));
  Sys().userName = "BOB";
  h.Point(1000.5f, 1000.5f);
  h.Key(testing::kEnterKey);
  h.Key(kBackKey);
  const TLayerRequest got = Choose(true);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{131}"}));
  EXPECT_EQ(got.resultKind, kLayerKeyEnded);
}

TEST_F(LayerModesTest, ValuesAndShapesOfThePattern) {
  h.Key(F(19));  // the values of the current key: "????????" has none
  Choose();
  EXPECT_EQ(Labels(), "18:{4166} 19:{4167} 20:{3480}");
  h.Key(F(18));  // the shapes
  h.Run();
  EXPECT_EQ(GetKey(1)->label.View(), "#???????");
  EXPECT_EQ(GetKey(7)->label.View(), "#######?");
  h.Key(F(1));  // one fixed character: its values
  h.Run();
  EXPECT_EQ(Labels(), "1:1??????? 2:2??????? 3:3??????? 4:L??????? 18:{4166} 19:{4167} 20:{3480}");
  h.Key(F(2));
  h.Run();
  EXPECT_EQ(Labels(), "1:2WAL 2:2ROM 16:{4169} 17:{4168} 19:{4165} 20:{3480}");
  // Back in the values, key 19 switches the pattern off.
  h.Key(F(19));
  h.Key(F(19));
  h.Run();
  EXPECT_FALSE(DrawingSettings().LayerPatternOn());
  EXPECT_EQ(GetKey(1)->label.View(), "L0      ");
  // A typed shape, then a value; key 9 of the shapes hands the key back.
  h.Key(F(19));
  h.Key(F(18));
  h.Text("?#??????");
  h.Run();
  EXPECT_EQ(Labels(), "1:?0?????? 2:?1?????? 3:?R?????? 4:?W?????? 18:{4166} 19:{4167} 20:{3480}");
  h.Key(F(18));
  h.Key(F(9));
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(LayerModesTest, StartingResetsAStoredPatternWithoutAWildcardOrMatches) {
  char stored[kLayerPatternLength];
  std::memcpy(stored, "NOMATCH?", kLayerPatternLength);
  DrawingSettings().SetLayerPattern(stored);
  DrawingSettings().SetLayerPatternOn(true);
  h.Key(kBackKey);
  Choose();
  EXPECT_FALSE(DrawingSettings().LayerPatternOn()) << "no layer matches it";
  std::memcpy(stored, "ABCDEFGH", kLayerPatternLength);
  DrawingSettings().SetLayerPattern(stored);
  h.Key(kBackKey);
  Choose();
  DrawingSettings().LayerPattern(stored);
  EXPECT_EQ(std::string(stored, kLayerPatternLength), "????????");
}

// ---- Mode 1134 ----------------------------------------------------------------------------------

class ZoneModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterLayerModes());
    DrawingSettings().SetDefaultBase(0);
    DrawingSettings().SetDefaultHeight(3072);
    for (const char* zone : {"2", "1"}) {
      TLayerRecord layer;
      ASSERT_TRUE(FindZoneLayer(layer, zone, "CON", true));
    }
  }

  TZoneLayerRequest Run(bool create, const char* kind = "CON") {
    block = TZoneLayerRequest{};
    std::int16_t result = 0;
    RequestZoneLayerMode(block, result);
    EXPECT_EQ(result, kZoneLayerMode);
    block.create = create ? 1 : 0;
    std::memcpy(block.kind, kind, 3);
    block.resultKind = 9;
    h.Run(result, &block);
    return block;
  }

  TEngineHarness h;
  TZoneLayerRequest block;
  testing::FakeLayerDisplay display;
  testing::FakeLayerShell shell;
};

TEST_F(ZoneModeTest, AZoneFromTheMenuOrTyped) {
  h.Key(F(2));
  TZoneLayerRequest got = Run(false);
  EXPECT_EQ(Labels(), "1:1 2:2 20:{3480}");
  EXPECT_EQ(got.resultKind, kZoneChosen);
  EXPECT_EQ(got.zone, "2");
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));

  // Names of 1 to 4 allowed characters only.
  h.Text("ABCDE");
  h.Text("A.B");
  h.Text("7a");
  got = Run(false);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{4965}", "{4965}"}));
  EXPECT_EQ(got.resultKind, kZoneChosen);
  EXPECT_EQ(got.zone, "7a") << "as typed";

  // An existing zone is not made again.
  const int layers = DrawingState().layerCount;
  h.Text("1");
  got = Run(true);
  EXPECT_EQ(got.resultKind, kZoneChosen);
  EXPECT_EQ(DrawingState().layerCount, layers);
}

TEST_F(ZoneModeTest, KeysHandedBack) {
  const struct {
    std::int16_t key;
    std::int16_t expected;
  } cases[] = {{kBackKey, kBackKey}, {F(19), kBackKey}, {F(18), F(18)}, {testing::kEscapeKey, testing::kEscapeKey}};
  for (const auto& c : cases) {
    h.Key(c.key);
    const TZoneLayerRequest got = Run(false);
    EXPECT_EQ(got.resultKind, kZoneKeyEnded) << c.key;
    EXPECT_EQ(got.key, c.expected) << c.key;
  }
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(ZoneModeTest, ANewZoneWithItsHeights) {
  h.Text("3");
  h.Key(F(1));
  h.Text("1");   // the base: 1 foot, the height kept
  h.Key(F(2));
  h.Text("20");  // the top: 20 feet
  Run(true, "ROM");
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kZoneLayerMode, 3}));
  EXPECT_EQ(Labels(), "1:{3118} 2:{3119} 19:{3121} 20:{3480}");
  EXPECT_EQ(h.InfoTexts().back().substr(0, 11), "{3122}3{312");
  h.Key(F(19));
  h.Run();
  EXPECT_EQ(block.resultKind, kZoneChosen);
  EXPECT_EQ(block.zone, "3");
  TLayerRecord layer;
  ASSERT_TRUE(FindZoneLayer(layer, "3", "ROM", false));
  float base = 0, top = 0;
  ASSERT_TRUE(GetLayerWorkspace(layer, base, top));
  EXPECT_EQ(base, 384);
  EXPECT_EQ(top, 20 * 384);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(ZoneModeTest, FlatWorkingHeightsOfferANewZoneAStorey) {
  // A drawing kept flat for 2D work: its new zone is not made without height.
  DrawingSettings().SetDefaultBase(384);
  DrawingSettings().SetDefaultHeight(384);
  h.Text("6");
  h.Key(F(19));
  Run(true);
  TLayerRecord layer;
  ASSERT_TRUE(FindZoneLayer(layer, "6", "CON", false));
  float base = 0, top = 0;
  ASSERT_TRUE(GetLayerWorkspace(layer, base, top));
  EXPECT_EQ(base, 384);
  EXPECT_FLOAT_EQ(top - base, 2.80f * UnitsPerMetre);
}

TEST_F(ZoneModeTest, ANameClashIsRefused) {
  h.NewLayer("4CON");
  std::int16_t result = 0;
  RequestZoneLayerMode(block, result);
  block.create = 1;
  std::memcpy(block.kind, "CON", 3);
  h.Text("4");
  h.Key(F(2));
  h.Text("5");   // a top below the base of 0 ...
  DrawingSettings().SetDefaultBase(3072);
  h.Key(kBackKey);  // ... swapped; the back key creates as key 19 does
  h.Run(result, &block);
  EXPECT_EQ(block.resultKind, kZoneKeyEnded);
  EXPECT_EQ(block.key, kBackKey);
  EXPECT_EQ(h.BoxTexts().size(), 1u);
  EXPECT_FALSE(ZoneExists("4"));
  EXPECT_EQ(h.InfoTexts().back(), "{3122}4{3123}5'-0\"{3124}8'-0\"{3125}3'-0\"") << "a top below the base: swapped";
  EXPECT_EQ(testing::TInvariantChecker().Check(), "");
}

}  // namespace
}  // namespace kv
