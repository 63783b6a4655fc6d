// The architecture menu (mode 1110) through the engine harness: each key reaches its command with
// the block that command reads and the menu comes back when it leaves; the other keys only show the
// menu again; a command that is not there is reported; the zone key's answers.
#include "walls/menus/architecture_menu.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layer_mode.h"
#include "database/layers/zone_layers.h"
#include "database/testing/fake_ports.h"
#include "engine/commands/line_drawing.h"
#include "engine/commands/root_menu.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "shell/window/menu_commands.h"

namespace kv {
namespace {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }

// The menu waits in the menus' base input, which waits for a point.
const std::vector<std::int16_t> kMenuWaits = {kRootMode, kArchitectureMenuMode, 11, 3};

// What a stand-in of a called mode saw when it was entered.
struct TCalled {
  std::int16_t mode = 0;
  void* io = nullptr;
  TIdentifyRequest identify;
  TMode1105Request walls;
  TKeyOrPointRequest request;
  TZoneLayerRequest zone;
};

class ArchitectureMenuTest : public ::testing::Test {
 protected:
  ArchitectureMenuTest() {
    RegisterArchitectureMenuMode();
    DrawingSettings().SetDefaultBase(0);
    DrawingSettings().SetDefaultHeight(3000);
  }

  // Stand-ins that note what they were handed, clear the menu and show a title of their own so that
  // the menu's showing again can be seen, and leave. 1134 answers the zones given to it in turn
  // (nullopt for a key that leaves it).
  void StandIn(std::int16_t mode) {
    UnregisterMode(mode);
    RegisterMode(mode, DefineMode<char, void*>(
                           [this, mode](char&, void* io) {
                             TCalled c;
                             c.mode = mode;
                             c.io = io;
                             if (io != nullptr) {
                               if (mode == 1119) c.identify = *static_cast<TIdentifyRequest*>(io);
                               if (mode == 1105) c.walls = *static_cast<TMode1105Request*>(io);
                               if (mode == 1135 || mode == 1141) c.request = *static_cast<TKeyOrPointRequest*>(io);
                               if (mode == kZoneLayerMode) AnswerZone(c, *static_cast<TZoneLayerRequest*>(io));
                             }
                             called.push_back(c);
                             ClearKeyMenu();
                             ShowMenuTitle(Msg(2905));
                             return kModeLeave;
                           },
                           [](char&, void*) { return kModeLeave; }));
  }
  void AnswerZone(TCalled& c, TZoneLayerRequest& block) {
    c.zone = block;
    const std::optional<std::string> answer = zoneAnswers.empty() ? std::nullopt : zoneAnswers.front();
    if (!zoneAnswers.empty()) zoneAnswers.erase(zoneAnswers.begin());
    block.resultKind = answer ? kZoneChosen : kZoneKeyEnded;
    block.zone = TShortString(answer.value_or(""));
  }

  void Start() {
    h.Run(kArchitectureMenuMode);
    ASSERT_EQ(h.Frames(), kMenuWaits);
  }
  void Press(std::int16_t key) {
    h.Key(key);
    h.Run();
  }
  // The menu waits with its title and its labels.
  void ExpectMenuShown(const std::string& what) {
    EXPECT_EQ(h.Frames(), kMenuWaits) << what;
    EXPECT_TRUE(h.Waiting()) << what;
    EXPECT_EQ(KeyMenuState().title.View(), "{6275}") << what;
    EXPECT_EQ(GetKey(5)->label.View(), "{2904}  ") << what;
    EXPECT_EQ(GetKey(20)->label.View(), "{3480}  ") << what;
  }
  static bool Visible(const char* name) {
    TEntityAddress at;
    return FindLayerByName(name, at) && IsLayerVisible(at);
  }
  static std::string CurrentLayerName() {
    TLayerRecord layer;
    if (!ReadCurrentLayer(layer)) return "?";
    std::string name(layer.name, kLayerNameSize);
    return name.erase(name.find_last_not_of(' ') + 1);
  }

  testing::TEngineHarness h;
  testing::FakeLayerDisplay layerDisplay;
  testing::FakeLayerShell layerShell;
  std::vector<TCalled> called;
  std::vector<std::optional<std::string>> zoneAnswers;
};

TEST_F(ArchitectureMenuTest, EachKeyReachesItsCommandAndTheMenuComesBack) {
  const struct {
    std::int16_t key;
    std::int16_t mode;
  } cases[] = {
      {F(1), 1119},     {F(2), 1140},      {F(3), kZoneLayerMode}, {F(5), 1105},      {F(6), 1106},
      {F(7), 1139},     {F(8), 1138},      {F(9), 1109},           {F(10), 1123},     {ShiftF(2), 1135},
      {ShiftF(3), 1141}, {ShiftF(9), 1142},
  };
  for (const auto& c : cases) StandIn(c.mode);
  ASSERT_TRUE(CreateZoneLayer("A", "CON", 0, 3000));
  Start();
  ExpectMenuShown("entered");
  EXPECT_EQ(GetKey(4)->set, false) << "F4 has no label";
  for (const auto& c : cases) {
    const std::string what = "key " + std::to_string(c.key);
    called.clear();
    zoneAnswers = {std::string("A")};
    const float cursor[3] = {Sys().cursorPoint[0], Sys().cursorPoint[1], Sys().cursorPoint[2]};
    Press(c.key);
    ASSERT_EQ(called.size(), 1U) << what;
    EXPECT_EQ(called[0].mode, c.mode) << what;
    ExpectMenuShown(what);
    switch (c.mode) {
      case 1119:
        EXPECT_EQ(called[0].identify.flag, 0) << "the cursor point, as the root's key gives it";
        EXPECT_TRUE(std::equal(cursor, cursor + 3, called[0].identify.point));
        break;
      case 1105:
        ASSERT_NE(called[0].io, nullptr);
        EXPECT_EQ(called[0].walls.flag, 0) << "no start point";
        break;
      case 1135:
      case 1141:
        ASSERT_NE(called[0].io, nullptr);
        EXPECT_EQ(called[0].request.key, c.key) << "the menu's own request block";
        break;
      case kZoneLayerMode:
        EXPECT_EQ(called[0].zone.create, 1);
        EXPECT_EQ(std::string(called[0].zone.kind, 3), "CON");
        break;
      default:
        break;
    }
  }
}

TEST_F(ArchitectureMenuTest, OtherKeysShowTheMenuAgainAndShiftF10Leaves) {
  for (std::int16_t mode : {1119, 1140, 1105, 1106, 1139, 1138, 1109, 1123, 1135, 1141, 1142}) StandIn(mode);
  Start();
  for (std::int16_t key : {F(4), ShiftF(1), ShiftF(4), ShiftF(5), ShiftF(6), ShiftF(7), ShiftF(8)}) {
    ShowMenuTitle(Msg(2905));
    Press(key);
    ExpectMenuShown("key " + std::to_string(key));
  }
  EXPECT_TRUE(called.empty());
  Press(ShiftF(10));
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
}

TEST_F(ArchitectureMenuTest, AMissingCommandIsReportedAndTheMenuStays) {
  UnregisterMode(1139);
  Start();
  h.ClearShown();
  Press(F(7));
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{1366}1139"});
  ExpectMenuShown("after the missing mode");
}

TEST_F(ArchitectureMenuTest, AZoneLeftByAKeyLeavesTheMenu) {
  StandIn(kZoneLayerMode);
  Start();
  zoneAnswers = {std::nullopt};
  Press(F(3));
  ASSERT_EQ(called.size(), 1U);
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
}

// The first answer names no zone while the current layer has none: the activation fails and the
// choice comes again; the second zone's construction layer becomes the one worked on, alone on the
// screen with its zone, and brings its working base and height.
TEST_F(ArchitectureMenuTest, AChosenZoneIsActivatedAndAFailedOneAskedAgain) {
  StandIn(kZoneLayerMode);
  TLayerRecord other;
  ASSERT_TRUE(CreateZoneLayer("A", "CON", 0, 3000));
  ASSERT_TRUE(CreateZoneLayer("B", "CON", 3000, 2800));
  ASSERT_TRUE(FindZoneLayer(other, "B", "ROM", true));
  TEntityAddress b;
  ASSERT_TRUE(FindLayerByName("BCON", b));
  TLayerRecord bcon;
  ASSERT_TRUE(ReadLayer(b, bcon));
  SwitchLayer(bcon, false, false, false);
  Start();
  zoneAnswers = {std::string(""), std::string("B")};
  Press(F(3));
  ASSERT_EQ(called.size(), 2U) << "asked again after the failed activation";
  EXPECT_EQ(CurrentLayerName(), "BCON");
  EXPECT_TRUE(Visible("BCON"));
  EXPECT_TRUE(Visible("BROM")) << "the zone's other layers stay";
  for (const char* name : {"L0", "L1", "ACON"}) EXPECT_FALSE(Visible(name)) << name;
  EXPECT_EQ(DrawingSettings().DefaultBase(), 3000);
  EXPECT_EQ(DrawingSettings().DefaultHeight(), 2800);
  ExpectMenuShown("after the zone");
}

class NotingHost final : public TMainMenuHost {
 public:
  void ShowWarning(int code) override { warnings.push_back(code); }
  std::vector<int> warnings;
};

// The main menu's "TRV systém" / "Otvory" from the real root menu: with the TRV switch off it
// switches it on and reaches the openings over this menu; while a line chain is drawn it is refused
// and nothing is pushed.
TEST_F(ArchitectureMenuTest, TheMainMenuItemReachesOpeningsOverTheMenu) {
  constexpr int kOpeningsItem = 64;
  UnregisterMode(1106);
  RegisterMode(1106, DefineMode<TPointRequest, void>(
                         [](TPointRequest& s) {
                           std::int16_t result = 0;
                           RequestGetPoint(kKeepDisplayMode, s, result);
                           return result;
                         },
                         [](TPointRequest& s) {
                           std::int16_t result = 0;
                           RequestGetPoint(kKeepDisplayMode, s, result);
                           return result;
                         }));
  h.UseRealRootMenu();
  NotingHost host;
  const auto item = [&] {
    h.Raw().Call([&] { RunMenuCommand(kOpeningsItem, h.Gate(), host); }).Then();
    h.Run();
  };

  SetGroupedDoubleLines(false);
  h.Point(10, 10);  // a line chain's first point
  h.Run();
  ASSERT_EQ(LineChainIdle(), 0);
  const std::vector<std::int16_t> chainWaits = h.Frames();
  h.ClearShown();
  item();
  EXPECT_EQ(host.warnings, std::vector<int>{kWarningWallModeRefused});
  EXPECT_FALSE(GroupedDoubleLines());
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{2177}"});
  EXPECT_EQ(h.Frames(), chainWaits) << "the line chain still waits, nothing pushed";
  EXPECT_EQ(h.Unread(), 0U);

  h.Key(kBackKey);  // the chain ends
  h.Run();
  ASSERT_EQ(LineChainIdle(), 1);
  host.warnings.clear();
  h.ClearShown();
  item();
  EXPECT_TRUE(host.warnings.empty());
  EXPECT_TRUE(GroupedDoubleLines());
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{2171}"});
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode, kArchitectureMenuMode, 1106, 3}));
}

}  // namespace
}  // namespace kv
