/*
 * Drives four junction commands with one shared step machine: two window corners, for the tee a
 * third point, then the run, and back to the first corner. The mode number, captured when the mode
 * is registered, selects the menu, prompts and run, so the functions take it along with the state.
 * WindowShow posts a request and returns; WindowStep handles the reply, lets WindowPoint store or
 * use a point, and shows the next step. No undo step is opened here, as changing the drawing is
 * left to the run functions.
 */
#include "commands2d/junctions/junction_modes.h"

#include <type_traits>

#include "commands2d/junctions/junction_runs.h"
#include "database/access/entity_filter.h"
#include "database/ports/shell.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/highlight.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace junction_modes {

constexpr std::int16_t kF6 = FunctionKeyCode(6);
constexpr std::int16_t kAllLayersLabel = Msg(3262);
constexpr std::int16_t kAllLayersOnMessage = Msg(542);
constexpr std::int16_t kAllLayersOffMessage = Msg(543);

enum TWindowStep : std::int32_t {
  kWindowLeave = 0,
  kWindowFirst = 1,
  kWindowSecond = 2,
  kWindowThird = 3,
  kWindowGlobal = 4,
};

// What tells the four commands apart: their menu, prompts and run.
struct TJunctionCommand {
  std::int16_t mode;
  std::int16_t menuNumber;
  // Indexed by step - 1, so step 3 reads prompts[2]. Only the tee reaches that step, which is why
  // the other commands hold 0 there.
  std::int16_t prompts[3];
};

constexpr TJunctionCommand kTee{kTeeJunctionMode, 419, {Msg(982), Msg(983), Msg(1355)}};
constexpr TJunctionCommand kCorner{kCornerJunctionMode, 420, {Msg(984), Msg(985), 0}};
constexpr TJunctionCommand kCross{kCrossJunctionMode, 664, {Msg(1640), Msg(1641), 0}};
constexpr TJunctionCommand kGap{kCloseGapMode, 506, {Msg(167), Msg(168), 0}};
constexpr TJunctionCommand kGapDeleting{kCloseGapMode, 505, {Msg(206), Msg(207), 0}};

struct TWindowState {
  std::int32_t step;
  std::int32_t returnStep;
  TVec3 first, second;
  TPointRequest request;
  std::int16_t pendingKey;
  std::int16_t globalWord;
  std::uint8_t deleteContent;  // mode 584's option
};
static_assert(std::is_trivially_destructible_v<TWindowState>);

// The gap mode has two faces: its option picks another menu and other prompts under the same mode
// number.
const TJunctionCommand& CommandOf(std::int16_t mode, const TWindowState& s) {
  switch (mode) {
    case kTeeJunctionMode: return kTee;
    case kCornerJunctionMode: return kCorner;
    case kCrossJunctionMode: return kCross;
    default: return s.deleteContent ? kGapDeleting : kGap;
  }
}

void ToggleAllLayers() {
  bool on = CommandsOnAllLayers();
  ToggleWithMessage(on, kAllLayersOnMessage, kAllLayersOffMessage);
  SetCommandsOnAllLayers(on);
  LayerStatusPort().UpdateSwitchesBar();
}

// The second corner drags a rectangle from the first; the other points have no band.
void SetWindowEcho(const TWindowState& s) {
  TSystemVariables& sys = Sys();
  // The flags are reset on every call, so a base point from an earlier step draws no band.
  sys.echoKind = kEchoRubberRectangle;
  sys.lineFromBase = 0;
  sys.basePointSet = 0;
  if (s.step != kWindowSecond) return;
  sys.basePoint[0] = s.first.x;
  sys.basePoint[1] = s.first.y;
  sys.basePoint[2] = s.first.z;
  sys.basePointSet = 1;
}

std::int16_t WindowShow(std::int16_t mode, TWindowState& s) {
  const TJunctionCommand& c = CommandOf(mode, s);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kWindowFirst:
    case kWindowSecond:
    case kWindowThird:
      // Reached after each run as well as on entry, since a run returns to the first corner. Modes
      // 547 and 582 redraw in the leaving branch below instead.
      if (mode == kCloseGapMode && s.step == kWindowFirst) RedrawSelectionHighlight(true, true);
      SetMenuNumber(c.menuNumber);
      ClearKeyMenu();
      SetToggleKeyLabel(6, kAllLayersLabel, CommandsOnAllLayers(), true);
      ShowExitKey();
      ShowPromptMessage(c.prompts[s.step - 1]);
      SetWindowEcho(s);
      s.request = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.request, result);
      return result;
    case kWindowGlobal:
      RequestGlobalCommand(s.pendingKey, s.globalWord, result);
      return result;
    default:
      if (mode == kTeeJunctionMode || mode == kCrossJunctionMode) RedrawSelectionHighlight(true, true);
      return kModeLeave;
  }
}

void WindowPoint(std::int16_t mode, TWindowState& s, const TVec3& p) {
  switch (s.step) {
    case kWindowFirst:
      s.first = p;
      s.step = kWindowSecond;
      return;
    case kWindowSecond:
      s.second = p;
      // Set before the run so that the command waits for the next window whatever the run makes of
      // this one; only the tee goes on to a third point.
      s.step = kWindowFirst;
      switch (mode) {
        case kTeeJunctionMode: s.step = kWindowThird; return;
        case kCornerJunctionMode: RunCornerJunction(MakeJunctionWindow(s.first, s.second)); return;
        case kCrossJunctionMode: RunCrossJunction(MakeJunctionWindow(s.first, s.second)); return;
        default: RunCloseGap(MakeJunctionWindow(s.first, s.second), s.deleteContent != 0); return;
      }
    default:
      s.step = kWindowFirst;
      // The window was kept from the two corners; p is the pick that names the line to open.
      RunTeeJunction(MakeJunctionWindow(s.first, s.second), p);
      return;
  }
}

std::int16_t WindowStep(std::int16_t mode, TWindowState& s) {
  switch (s.step) {
    case kWindowFirst:
    case kWindowSecond:
    case kWindowThird: {
      const TPointRequest& b = s.request;
      if (b.kind != kPointKeyEnded) {
        WindowPoint(mode, s, MakeVec(b.point[0], b.point[1], b.point[2]));
      } else if (b.key == kF6) {
        ToggleAllLayers();
      } else if (b.key == kBackKey) {
        RedrawSelectionHighlight(true, true);
        // Back from the second or third point drops the window and asks for the first corner; from
        // the first corner it leaves the command.
        s.step = s.step == kWindowFirst ? kWindowLeave : kWindowFirst;
      } else {
        // Any other key is handed to a global command. returnStep brings the input back to the
        // same point, with the corners already given still in the state.
        s.returnStep = s.step;
        s.pendingKey = b.key;
        s.step = kWindowGlobal;
      }
      break;
    }
    case kWindowGlobal: s.step = s.returnStep; break;
    default: s.step = kWindowLeave; break;
  }
  return WindowShow(mode, s);
}

TModeEntry DefineWindowMode(std::int16_t mode) {
  return DefineMode<TWindowState, TMode584Request*>(
      [mode](TWindowState& s, TMode584Request* io) {
        s.step = kWindowFirst;
        // The option counts for mode 584 alone, and a null io means 0, the variant that does not
        // delete.
        s.deleteContent = mode == kCloseGapMode && io != nullptr ? io->flag : 0;
        return WindowShow(mode, s);
      },
      [mode](TWindowState& s, TMode584Request*) { return WindowStep(mode, s); },
      [](TWindowState& s, TMode584Request*) { s.step = kWindowLeave; });
}

}  // namespace junction_modes
}  // namespace

void RegisterJunctionModes() {
  using namespace junction_modes;
  for (const std::int16_t mode : {kTeeJunctionMode, kCornerJunctionMode, kCrossJunctionMode, kCloseGapMode})
    RegisterMode(mode, DefineWindowMode(mode));
}

}  // namespace kv
