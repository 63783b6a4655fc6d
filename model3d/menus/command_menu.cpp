// Mode 1063: the 3D command menu, a main page of editing and output keys and a page of shapes.
// A command started from a page shows that page again when it ends. While the menu is on, the
// 3D-menu flag tells the global commands to feed its keys.
#include <cstddef>
#include <span>

#include "database/drawing/drawing_state.h"
#include "engine/commands/menu_3d.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "model3d/menus/menu_modes.h"
#include "shell/startup/engine_startup.h"

namespace kv {
namespace {
namespace command_menu {

// The selection: a page, leaving, or the command chosen: the menu key on the main page, the menu
// key plus kShapesOffset on the shapes page.
constexpr std::int16_t kMainPage = 42;
constexpr std::int16_t kShapesPage = 44;
constexpr std::int16_t kLeave = 0;
constexpr std::int16_t kShapesOffset = 20;

constexpr int kMainMenuNumber = -163;
constexpr int kShapesMenuNumber = -33;
constexpr std::int16_t kPlanView = 0;
constexpr std::int16_t kMainPrompt = Msg(5413), kMainViewPrompt = Msg(5754);
constexpr std::int16_t kShapesPrompt = Msg(5435), kShapesViewPrompt = Msg(5755);
// The view-state bytes that every 3D command starts from cleared: the face-store overflow bytes,
// the overlay shown and two display bytes.
constexpr int kClearedViewBytes[] = {8, 15, 16, 258, 259, view_at::kGlobeVisible};

constexpr std::int16_t kIdentifyMode = 1119;
constexpr int kPageKey = 20;
constexpr int kLeaveKey = 18;
constexpr int kIdentifyKey = 12;
constexpr std::int16_t kShapesPageLabel = Msg(4361), kMainPageLabel = Msg(4491), kLeaveLabel = Msg(3500);

// The keys of the main page that always start the same command.
struct TMainKey {
  int key;
  std::int16_t label;
  void (*set)(std::int16_t& result);  // nullptr: identify
};
constexpr TMainKey kMainKeys[] = {
    {1, Msg(3269), SetNextMode1027},  {2, Msg(3271), SetNextMode1028},  {3, Msg(3273), SetNextMode1029},
    {4, Msg(3275), SetNextMode1044},  {5, Msg(3276), SetNextMode1045},  {6, Msg(3257), SetNextMode1030},
    {7, Msg(3279), SetNextMode1026},  {8, Msg(4815), SetNextMode1031},  {9, Msg(3818), SetNextMode1032},
    {11, Msg(3268), SetNextMode519},  {kIdentifyKey, Msg(3487), nullptr}, {13, Msg(3249), SetNextMode1024},
    {15, Msg(4329), SetNextMode1033}, {19, Msg(4377), SetNextMode1001},
};

// The keys whose command depends on the test switch or on what the output devices can do.
constexpr int kIntersectionKey = 10, kElementOutputKey = 14, kShadedOutputKey = 16, kTestKey = 17;
constexpr std::int16_t kIntersectionLabel = Msg(3863), kTestLabel = Msg(4390);
constexpr std::int16_t kElementOutputLabel = Msg(4636);
constexpr std::int16_t kShadedOutputLabel = Msg(4616), kShadedTestLabel = Msg(4466);
constexpr std::int16_t kNotConfigured = 1;
// The messages of output states 1 to 4, and of any other.
constexpr std::int16_t kElementStateMessages[] = {Msg(5804), Msg(5805), Msg(5806), Msg(5807), Msg(5808)};
constexpr std::int16_t kShadedStateMessages[] = {Msg(5830), Msg(5831), Msg(5832), Msg(5833), Msg(5834)};

bool TestSwitch() { return EngineStartState().d3Test != 0; }

std::int16_t StateMessage(const std::int16_t (&messages)[5], std::int16_t state) {
  return state >= 1 && state <= 4 ? messages[state - 1] : messages[4];
}

// What a key of a page chooses: the next selection, the command's mode (0 for none) and a
// message to show instead when the command cannot run.
struct TChoice {
  std::int16_t selection;
  std::int16_t mode = 0;
  std::int16_t message = 0;
};

TChoice Command(std::int16_t selection, void (*set)(std::int16_t&)) {
  TChoice c{selection};
  set(c.mode);
  return c;
}

TChoice MainPageChoice(int key) {
  const std::int16_t selection = static_cast<std::int16_t>(key);
  for (const TMainKey& k : kMainKeys) {
    if (k.key != key) continue;
    if (k.set == nullptr) return {selection, kIdentifyMode};
    return Command(selection, k.set);
  }
  const TSystemVariables& sys = Sys();
  switch (key) {
    case kIntersectionKey:
      return TestSwitch() ? Command(selection, SetNextMode1068) : TChoice{kMainPage};
    case kElementOutputKey:
      // The test switch's command here has no entry in the engine: the key does nothing then.
      if (TestSwitch()) return {kMainPage};
      if (sys.element3DOutputState == 0) return Command(selection, SetNextMode1097);
      return {kMainPage, 0, StateMessage(kElementStateMessages, sys.element3DOutputState)};
    case kShadedOutputKey:
      if (TestSwitch()) return Command(selection, SetNextMode1038);
      if (sys.shadingState == 0) return Command(selection, SetNextMode1075);
      return {kMainPage, 0, StateMessage(kShadedStateMessages, sys.shadingState)};
    case kTestKey:
      return TestSwitch() ? Command(selection, SetNextMode1035) : TChoice{kMainPage};
    case kLeaveKey: return {kLeave};
    case kPageKey: return {kShapesPage};
    default: return {kMainPage};
  }
}

TChoice ShapesPageChoice(int key) {
  if (key == kPageKey) return {kMainPage};
  if (const TShapeKey* k = FindShapeKey(key)) return Command(static_cast<std::int16_t>(kShapesOffset + key), k->set);
  return {kShapesPage};
}

bool IsMainPageCommand(std::int16_t selection) {
  return (selection >= 1 && selection <= kShapesOffset) || selection > 99;
}

struct TCommandMenuState {
  std::int16_t selection;
  TKeyOrPointRequest input;
  TIdentifyRequest identify;
};

void ShowMainPageLabels() {
  const bool test = TestSwitch();
  const TSystemVariables& sys = Sys();
  for (const TMainKey& k : kMainKeys) SetKeyLabel(k.key, k.label, true);
  if (test) {
    SetKeyLabel(kIntersectionKey, kIntersectionLabel, true);
    SetKeyLabel(kTestKey, kTestLabel, true);
    SetKeyLabel(kShadedOutputKey, kShadedTestLabel, true);
    // The test switch's Shift+F4 has no command: its label (4508) is not offered.
  } else {
    if (sys.element3DOutputState != kNotConfigured) SetKeyLabel(kElementOutputKey, kElementOutputLabel, true);
    if (sys.shadingState != kNotConfigured) SetKeyLabel(kShadedOutputKey, kShadedOutputLabel, true);
  }
  SetKeyLabel(kLeaveKey, kLeaveLabel, true);
  SetKeyLabel(kPageKey, kShapesPageLabel, true);
}

void ShowShapesPageLabels() {
  for (const TShapeKey& k : ShapeKeys()) SetKeyLabel(k.key, k.label, true);
  SetKeyLabel(kPageKey, kMainPageLabel, true);
}

std::int16_t Show(TCommandMenuState& s) {
  const bool main = s.selection == kMainPage;
  if (!main && s.selection != kShapesPage) {
    SetMenu3DActive(false);
    return kModeLeave;
  }
  const bool view = ViewState().ViewKind() != kPlanView;
  ClearKeyMenu();
  SetMenuNumber(main ? kMainMenuNumber : kShapesMenuNumber);
  main ? ShowMainPageLabels() : ShowShapesPageLabels();
  // The window dims the keys of commands that are not there yet.
  for (int key = 1; key < kPageKey; ++key) {
    const TChoice c = main ? MainPageChoice(key) : ShapesPageChoice(key);
    if (c.mode != 0) SetKeyMode(key, c.mode);
  }
  RefreshKeyMenu();
  ShowPromptMessage(main ? (view ? kMainViewPrompt : kMainPrompt) : (view ? kShapesViewPrompt : kShapesPrompt));
  std::int16_t result = 0;
  RequestKeyOrPoint(0, s.input, result);
  return result;
}

std::int16_t Step(TCommandMenuState& s) {
  if (s.selection != kMainPage && s.selection != kShapesPage) {
    s.selection = IsMainPageCommand(s.selection) ? kMainPage : kShapesPage;
    return Show(s);
  }
  // A point, or a key of no function, gives key index -1: the page stays.
  const int key = FunctionKeyIndex(s.input.key);
  const TChoice c = s.selection == kMainPage ? MainPageChoice(key) : ShapesPageChoice(key);
  s.selection = c.selection;
  if (c.message != 0) ShowInfoMessage(c.message);
  if (c.mode == kIdentifyMode) {
    std::int16_t result = 0;
    const float noPoint[3] = {};
    RequestIdentify(0, noPoint, s.identify, result);
    return result;
  }
  if (c.mode != 0) return c.mode;
  return Show(s);
}

TMenuKeyStep Walk(std::int16_t self, std::span<const int> keys) {
  std::int16_t page = kMainPage;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const TChoice c = page == kMainPage ? MainPageChoice(keys[i]) : ShapesPageChoice(keys[i]);
    if (c.mode != 0) return {c.mode, i + 1};
    if (c.selection == kLeave) return {self, i + 1};
    page = c.selection;
  }
  return {self, keys.size()};
}

}  // namespace command_menu
}  // namespace

void RegisterCommandMenu3DMode() {
  using namespace command_menu;
  TModeEntry entry = DefineMode<TCommandMenuState, void>(
      [](TCommandMenuState& s) {
        SetMenu3DActive(true);
        TViewState& view = ViewState();
        for (int at : kClearedViewBytes) view.SetByte(at, 0);
        s.selection = kMainPage;
        return Show(s);
      },
      Step,
      // An abort out of a command started here unwinds the menu too: the global commands must not
      // go on feeding its keys to whatever runs next.
      [](TCommandMenuState& s) {
        s.selection = kLeave;
        SetMenu3DActive(false);
      });
  entry.keyWalk = Walk;
  RegisterMode(kCommandMenu3DMode, std::move(entry));
}

}  // namespace kv
