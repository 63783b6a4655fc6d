#include "engine/commands/root_menu.h"

#include <string>

#include "database/ports/automation.h"
#include "engine/core/command_objects.h"
#include "engine/input/event_layer.h"
#include "engine/commands/line_drawing.h"
#include "engine/commands/menu_3d.h"
#include "engine/commands/menu_modes.h"
#include "engine/core/mode_engine.h"
#include "engine/ports/files.h"
#include "engine/ports/root_menu.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace root_menu {

// ---- Steps ------------------------------------------------------------------------------------

constexpr std::int32_t kStepLeave = 0;
constexpr std::int32_t kStepPage1 = 1;
constexpr std::int32_t kStepPage2 = 2;
constexpr std::int32_t kStepEnd = 5;            // end the program? (save, back, or ask again)
constexpr std::int32_t kStepZoom = 8;
constexpr std::int32_t kStepWalls = 14;         // the architecture or the 2D walls menu
constexpr std::int32_t kStepDiscard = 15;       // quit without saving?
constexpr std::int32_t kStepElementData = 16;
constexpr std::int32_t kStepProperties = 23;
constexpr std::int32_t kStepPlotting = 34;
constexpr std::int32_t kStepTimerAlarm = 41;

constexpr std::int16_t kElementDataMode = 1119;
constexpr std::int16_t kArchitectureMenu = 1110;
constexpr std::int16_t kWallsMenu = 390;
constexpr std::int16_t kPlottingMenu = 330;

constexpr std::int16_t kWallsLabel = Msg(3281);
constexpr std::int16_t kArchitectureLabel = Msg(6275);
constexpr std::int16_t kEndPrompt = Msg(545);
constexpr std::int16_t kDiscardPrompt = Msg(49);
constexpr std::int16_t kTimerAlarmInfo = Msg(625);
constexpr std::int16_t kTimerAlarmPrompt = Msg(646);
constexpr std::int16_t kNoPlotterInfo = Msg(2060);
// The prompts of the base input's line drawing on the root menu's pages.
constexpr std::int16_t kFirstPointPrompt = Msg(546);
constexpr std::int16_t kNextPointPrompt = Msg(547);
constexpr std::int16_t kSidePointPrompt = Msg(520);

constexpr const char* kDrawingExtension = ".VX6";

// One key of a page: its label, the step it leads to and the mode that step starts. The steps that
// do something of their own start none; the mode there is the one they call, if any, so that the key
// can say where it leads (the walls key's depends on the grouped double lines and is not kept here).
struct TRootKey {
  int key;  // 1..20
  std::int16_t label;
  std::int32_t step;
  std::int16_t mode;
};

constexpr std::int32_t kNoPage = 0;
constexpr int kPageKey = 20;

constexpr TRootKey kPage1Keys[] = {
    {1, Msg(3269), 3, 500},           {2, Msg(3271), 4, 501},          {3, Msg(3273), 7, 516},
    {4, Msg(3275), 9, 518},           {5, Msg(3276), 10, 563},         {6, Msg(3257), 11, 517},
    {7, Msg(3279), 13, 566},          {8, Msg(3259), 20, 565},         {9, Msg(3639), 21, 540},
    {10, Msg(3529), 22, 562},         {11, Msg(3487), kStepElementData, kElementDataMode},
    {12, Msg(3654), 24, 561},         {13, kWallsLabel, kStepWalls, 0}, {14, Msg(3426), 25, 539},
    {15, Msg(3277), 26, 360},         {16, Msg(3272), 30, 250},        {17, Msg(3278), 31, 510},
    {18, Msg(3489), 32, 1063},        {19, Msg(3758), 39, 538},        {kPageKey, Msg(3285), kStepPage2, 0},
};

constexpr TRootKey kPage2Keys[] = {
    {1, Msg(3284), 6, 535},           {2, Msg(3283), 12, 536},         {3, Msg(3268), 17, 519},
    {4, Msg(3274), 18, 400},          {5, Msg(3254), 19, 351},         {6, Msg(3863), 27, 560},
    {7, Msg(3853), 28, 200},          {8, Msg(3253), 29, 300},         {9, Msg(3252), 33, 550},
    {10, Msg(3249), 35, 100},         {11, Msg(3270), 36, 507},        {12, Msg(3687), 37, 549},
    {13, Msg(3680), 38, 515},         {15, Msg(3248), kStepPlotting, kPlottingMenu}, {16, Msg(3626), 40, 568},
    {17, Msg(3260), kStepProperties, 0}, {18, Msg(3282), kStepZoom, 512}, {19, Msg(3488), kStepEnd, 0},
    {kPageKey, Msg(3261), kStepPage1, 0},
};

// The state record: plain data, dropped with the frame.
struct TRootMenuState {
  std::int32_t step;
  std::int32_t quitKindToApply;  // kept while the timer alarm asks
  std::int32_t previousPage;     // where the end command, zoom and the alarm come back to
  std::uint8_t switches[2];      // always 0: every key is offered
  std::uint8_t quitAsked;        // the user chose to quit: the automation client is to hear of it
  TKeyOrPointRequest input;
  TYesNoRequest yesNo;
  TYesNoCancelRequest yesNoCancel;
  TIdentifyRequest identify;
};

// The quit that the root has left with, waiting for the engine to make it final.
struct TRootQuitEvents {
  bool pending = false;
  bool saved = false;
};
TRootQuitEvents& RootQuitEvents() { return Ctx().State<TRootQuitEvents>(); }

void SetBaseInputPrompts(std::int16_t first, std::int16_t next, std::int16_t side) {
  TLinePromptWords& words = LinePromptWords();
  words.firstPoint = first;
  words.nextPoint = next;
  words.sidePoint = side;
}
void SetLineChainIdle(bool idle) { LineChainIdle() = idle ? 1 : 0; }

std::int16_t WallsMenuMode() { return GroupedDoubleLines() ? kArchitectureMenu : kWallsMenu; }

const TRootKey* FindRootKey(std::int32_t page, int key) {
  const auto find = [key](const auto& keys) -> const TRootKey* {
    for (const TRootKey& k : keys)
      if (k.key == key) return &k;
    return nullptr;
  };
  return page == kStepPage1 ? find(kPage1Keys) : find(kPage2Keys);
}

// The page of a command step, or 0 for a step of no page.
std::int32_t PageOfStep(std::int32_t step) {
  for (const TRootKey& k : kPage1Keys)
    if (k.step == step && k.key != kPageKey) return kStepPage1;
  for (const TRootKey& k : kPage2Keys)
    if (k.step == step && k.key != kPageKey) return kStepPage2;
  return kNoPage;
}

// The mode that key n of a page leads to, or 0.
std::int16_t ModeOfKey(std::int32_t page, int key, bool architecture) {
  const TRootKey* k = FindRootKey(page, key);
  if (k == nullptr) return 0;
  if (k->step == kStepWalls) return architecture ? kArchitectureMenu : kWallsMenu;
  return k->mode;
}

// The mode a command step starts, or 0.
std::int16_t CommandOfStep(std::int32_t step) {
  for (const TRootKey& k : kPage1Keys)
    if (k.step == step) return k.mode;
  for (const TRootKey& k : kPage2Keys)
    if (k.step == step) return k.mode;
  return 0;
}

// ---- Quitting ---------------------------------------------------------------------------------

// The user's quit: with the timer alarm set it is asked once more first.
void QuitWith(TRootMenuState& s, std::int16_t kind) {
  if (kind == kQuitSave) DrawingFilesPort().SetSavedBeforeLoad(true);
  s.quitAsked = 1;
  if (TimerAlarm()) {
    s.quitKindToApply = kind;
    s.step = kStepTimerAlarm;
    return;
  }
  ModeEngine().quitKind = kind;
  s.step = kStepLeave;
}

// The root leaves now: the automation events wait for the engine's word that the quit went
// through (a save at quit can fail and keep the drawing open).
void LeaveRoot(const TRootMenuState& s) {
  if (!s.quitAsked) return;
  TRootQuitEvents& events = RootQuitEvents();
  events.pending = true;
  events.saved = ModeEngine().quitKind == kQuitSave;
}

// ---- Act 2: the answer of the called mode ---------------------------------------------------------

void AdvanceRootStep(TRootMenuState& s) {
  const std::int32_t step = s.step;
  if (step == kStepPage1 || step == kStepPage2) {
    const TRootKey* key = FindRootKey(step, FunctionKeyIndex(s.input.key));
    if (key == nullptr) return;  // any other key keeps the page
    if (key->step == kStepZoom || key->step == kStepEnd) s.previousPage = kStepPage2;
    s.step = key->step;
    return;
  }
  switch (step) {
    case kStepZoom:
      s.step = s.previousPage;
      return;
    case kStepEnd:
      if (ModeEngine().fixedRoot) {
        s.step = kStepLeave;
      } else if (s.yesNoCancel.answer == kAnswerYes) {
        QuitWith(s, kQuitSave);
      } else if (s.yesNoCancel.answer == kAnswerCancel) {
        s.step = kStepDiscard;
      } else {
        s.step = s.previousPage;
      }
      return;
    case kStepDiscard:
      if (s.yesNo.answer != 0) {
        QuitWith(s, kQuitWithoutSaving);
      } else {
        s.step = s.previousPage;
      }
      return;
    case kStepTimerAlarm:
      if (s.yesNo.answer != 0) {
        ModeEngine().quitKind = static_cast<std::int16_t>(s.quitKindToApply);
        s.step = kStepLeave;
      } else {
        s.quitAsked = 0;
        s.step = s.previousPage;
      }
      return;
    case kStepWalls:
      SetLineChainIdle(true);
      s.step = kStepPage1;
      return;
    default:
      if (const std::int32_t page = PageOfStep(step); page != kNoPage) s.step = page;
      return;
  }
}

// ---- The steps ----------------------------------------------------------------------------------

std::int16_t ShowRootPage(TRootMenuState& s) {
  const bool page1 = s.step == kStepPage1;
  ClearKeyMenu();
  const auto label = [](const auto& keys) {
    for (const TRootKey& k : keys) SetKeyLabel(k.key, k.label, true);
  };
  if (page1) {
    label(kPage1Keys);
    if (GroupedDoubleLines()) SetKeyLabel(13, kArchitectureLabel, true);
  } else {
    label(kPage2Keys);
  }
  const bool architecture = GroupedDoubleLines();
  for (int key = 1; key <= kMenuKeys; ++key) SetKeyMode(key, ModeOfKey(s.step, key, architecture));
  RefreshKeyMenu();
  SetBaseInputPrompts(kFirstPointPrompt, kNextPointPrompt, kSidePointPrompt);
  SetMenuNumber(page1 ? kRootPage1Menu : kRootPage2Menu);
  if (page1) SetLineChainIdle(true);
  std::int16_t result = 0;
  RequestKeyOrPoint(1, s.input, result);
  return result;
}

std::int16_t CarryOutRootStep(TRootMenuState& s) {
  if (s.step > kStepPage2) Sys().messagesOff = 0;
  std::int16_t result = 0;
  switch (s.step) {
    case kStepLeave:
      LeaveRoot(s);
      return kModeLeave;
    case kStepPage1:
    case kStepPage2:
      return ShowRootPage(s);
    case kStepEnd:
      if (ModeEngine().fixedRoot) {
        ModeEngine().quitKind = kQuitWithoutSaving;
        return kModeStay;
      }
      ShowPromptMessage(kEndPrompt);
      RequestYesNoCancel(s.yesNoCancel, result);
      return result;
    case kStepWalls:
      SetLineChainIdle(false);
      return WallsMenuMode();
    case kStepDiscard:
      ShowPromptMessage(kDiscardPrompt);
      RequestYesNo(0, s.yesNo, result);
      return result;
    case kStepElementData:
      RequestIdentify(0, Sys().cursorPoint, s.identify, result);
      return result;
    case kStepProperties:
      ProjectPropertiesPort().ShowProjectProperties();
      return kModeStay;
    case kStepPlotting:
      if (PlotterSetupPort().PlotterConfigured()) return kPlottingMenu;
      ShowInfoMessage(kNoPlotterInfo);
      return kModeStay;
    case kStepTimerAlarm:
      ShowInfoMessage(kTimerAlarmInfo);
      ShowPromptMessage(kTimerAlarmPrompt);
      RequestYesNo(0, s.yesNo, result);
      return result;
    default:
      break;
  }
  if (const std::int16_t mode = CommandOfStep(s.step); mode != 0) return mode;
  // A step of no key cannot be reached; the page is the safe place to be.
  s.step = kStepPage1;
  return ShowRootPage(s);
}

std::int16_t EnterRootMenu(TRootMenuState& s) {
  // A fresh root: a quit left before did not go through (its save failed).
  RootQuitEvents() = {};
  s.step = kStepPage1;
  s.previousPage = kStepPage1;
  return CarryOutRootStep(s);
}

std::int16_t StepRootMenu(TRootMenuState& s) {
  AdvanceRootStep(s);
  return CarryOutRootStep(s);
}

}  // namespace root_menu
}  // namespace

std::int16_t RootMenuKeyMode(int menu, int key, bool architecture) {
  using namespace root_menu;
  if (menu == kRootPage1Menu) return ModeOfKey(kStepPage1, key, architecture);
  if (menu == kRootPage2Menu) return ModeOfKey(kStepPage2, key, architecture);
  return 0;
}

bool RootQuitPending() { return root_menu::RootQuitEvents().pending; }

void SendRootQuitEvents() {
  root_menu::TRootQuitEvents& events = root_menu::RootQuitEvents();
  if (!events.pending) return;
  events.pending = false;
  TAutomationPort& automation = AutomationPort();
  if (!automation.HasAutomationClients()) return;
  automation.FireDrawingClosed(events.saved, Sys().drawingName.Str() + root_menu::kDrawingExtension);
  automation.FireQuit();
}

void RegisterRootMenuMode() {
  using namespace root_menu;
  RegisterMode(kRootMode, DefineMode<TRootMenuState, void>(EnterRootMenu, StepRootMenu,
                                                           [](TRootMenuState& s) { s.step = kStepLeave; }));
}

void RegisterRootMenuModes() {
  RegisterRootMenuMode();
  Register3DMenuMode();
  RegisterCommandObjectModes();
}

}  // namespace kv
