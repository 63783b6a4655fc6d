/*
 * Runs the wall cut as a loop of steps held in TWallCutState. Enter starts at the first point;
 * Step takes in the answer to the last request, chooses the next step and ends in Ask, which sets
 * up the next request and returns the mode to run. After a cut, done or not, the loop returns to
 * the first point, so several openings can be cut in one run. BreakWallLines is forced on
 * meanwhile, and both ways out, the end of Ask and Cancel, put the saved value back.
 */
#include "walls/lines2d/wall_cut_mode.h"

#include <cmath>
#include <type_traits>

#include "database/drawing/drawing_settings.h"
#include "database/layers/layer_select_modes.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/tolerance.h"
#include "walls/lines2d/cut_wall_lines.h"
#include "walls/lines2d/walls2d_menu.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace wall_cut_mode {

constexpr std::int16_t kWallCutMenuNumber = 212;  // its title is message 3459
constexpr std::int16_t kCloseGapMode = 584;
constexpr std::int16_t kNotCutMessage = Msg(1448);

enum TCutKey : int {
  kKeyWallLayer = 6,
  kKeyCloseGap = 18,
  kKeyBack = 20,
};

// The step names the request whose answer is awaited, so Ask and Step must treat each value as a
// pair.
enum TCutStep : std::int32_t {
  kStepLeave = 0,
  kStepFirstPoint = 1,
  kStepSecondPoint = 2,
  kStepCut = 3,
  kStepChooseLayer = 4,
  kStepSwitchOnLayer = 5,
  kStepCloseGap = 6,
};

// The frame of mode 392: plain data, dropped without a destructor.
struct TWallCutState {
  std::int32_t step;
  std::uint8_t breakAtEntry;  // BreakWallLines as the command found it
  float first[3];
  float second[3];
  float side[3];
  float farFirst[3];
  float farSecond[3];
  TEntityAddress made[6];
  // The building mode and its switch lock while the gap command runs; put back however it ends.
  TBuildingModeHold gapHold;
  TShortString layerName;
  TPointRequest pointBlock;
  TLayerRequest layerBlock;
  TYesNoRequest yesNo;
  TMode391Request cutBlock;
  TMode584Request gapBlock;
  std::uint8_t done;
  std::uint8_t pending;
};
static_assert(std::is_trivially_destructible_v<TWallCutState>);

void SetPoint(float (&target)[3], const float (&p)[3]) {
  for (int i = 0; i < 3; ++i) target[i] = p[i];
}

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

// Only the step changes here. Where a key leaves it alone, Ask requests the first point again and
// rebuilds the menu, which also refreshes the layer toggle.
void FirstPointKey(TWallCutState& s) {
  switch (s.pointBlock.functionKey) {
    case kKeyWallLayer:
      if (FlipWallLayer()) s.step = kStepChooseLayer;
      return;
    case kKeyCloseGap:
      // Checked before the hold is taken, because only kStepCloseGap and Cancel give the building
      // mode back.
      if (!IsModeAvailable(kCloseGapMode)) {
        ReportUnknownMode(kCloseGapMode);
        return;
      }
      HoldBuildingMode(s.gapHold);
      s.step = kStepCloseGap;
      return;
    case kKeyBack: s.step = kStepLeave; return;
    default: return;
  }
}

void FirstPoint(TWallCutState& s) {
  // Stored before the layer check, so the point survives the detour through the switch-on
  // question, which continues at the second point.
  SetPoint(s.first, s.pointBlock.point);
  s.step = WallLayerUsable(s.layerName) ? kStepSecondPoint : kStepSwitchOnLayer;
}

void SecondPoint(TWallCutState& s) {
  // One point twice would cut an opening of no width.
  const float(&p)[3] = s.pointBlock.point;
  // The tolerance comes squared, hence the root. Each axis is tested by itself and z is ignored:
  // with a squared value of 0.25 the limit is 0.5, so an offset of (0.5, 0.25) is refused and
  // (0.75, 0) passes.
  const double tolerance = std::sqrt(double(PointToleranceSq()));
  if (std::abs(double(p[0]) - s.first[0]) <= tolerance && std::abs(double(p[1]) - s.first[1]) <= tolerance) {
    ShowInfoMessage(Msg(442));
    // The step stays at kStepSecondPoint, so the second point is asked again and the first is
    // kept.
    return;
  }
  SetPoint(s.second, p);
  // The cut request also takes a side point; the second point serves as both.
  SetPoint(s.side, p);
  s.step = kStepCut;
}

// ---- Asking ----------------------------------------------------------------------------------------

std::int16_t AskFirstPoint(TWallCutState& s) {
  ClearKeyMenu();
  SetToggleKeyLabel(kKeyWallLayer, Msg(3720), DrawingSettings().OutputLayerOn(), true);
  SetKeyLabel(kKeyCloseGap, Msg(3752), true);
  SetKeyMode(kKeyCloseGap, kCloseGapMode);
  ShowExitKey();
  ResetCursorEcho();
  ShowPromptMessage(Msg(507));
  s.pointBlock = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  s.pointBlock.options = 0;
  return result;
}

std::int16_t AskSecondPoint(TWallCutState& s) {
  ClearMenuShowExitKey();
  ShowPromptMessage(Msg(508));
  SetRubberLineFrom(PointOf(s.first));
  s.pointBlock = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  return result;
}

std::int16_t Ask(TWallCutState& s) {
  // On leaving, the menu number is not set again.
  if (s.step != kStepLeave) SetMenuNumber(kWallCutMenuNumber);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepFirstPoint: return AskFirstPoint(s);
    case kStepSecondPoint: return AskSecondPoint(s);
    case kStepCut:
      ResetCursorEcho();
      // Set before each cut as well as in Enter, so the lines are split even if the flag changed
      // in between.
      DrawingSettings().SetBreakWallLines(true);
      RequestCutWallLines(s.first, s.second, s.side, s.farFirst, s.farSecond, s.pending, 1, s.done, s.made,
                          s.cutBlock, result);
      return result;
    case kStepChooseLayer:
      RequestMode521(Msg(1233), nullptr, s.layerBlock, result);
      return result;
    case kStepSwitchOnLayer:
      AskSwitchOnWallLayer(s.layerName.View(), s.yesNo, result);
      return result;
    case kStepCloseGap:
      RequestMode584(1, s.gapBlock, result);
      return result;
    // An unknown step takes the same exit as kStepLeave, so the flag is restored there too.
    default: break;
  }
  ResetCursorEcho();
  DrawingSettings().SetBreakWallLines(s.breakAtEntry != 0);
  return kModeLeave;
}

std::int16_t Step(TWallCutState& s) {
  switch (s.step) {
    case kStepFirstPoint:
      if (s.pointBlock.kind == kPointKeyEnded) {
        FirstPointKey(s);
      } else {
        FirstPoint(s);
      }
      break;
    case kStepSecondPoint:
      if (s.pointBlock.kind == kPointKeyEnded) {
        if (s.pointBlock.functionKey == kKeyBack) s.step = kStepFirstPoint;
      } else {
        SecondPoint(s);
      }
      break;
    case kStepCut:
      // The cut request was given s.done; zero here means no opening was made.
      if (!s.done) ShowInfoMessage(kNotCutMessage);
      s.step = kStepFirstPoint;
      break;
    // While TakeChosenWallLayer returns true the layer choice is asked again; false goes back to
    // the first point.
    case kStepChooseLayer: s.step = TakeChosenWallLayer(s.layerBlock) ? kStepChooseLayer : kStepFirstPoint; break;
    case kStepSwitchOnLayer:
      // Either answer goes on to the second point; declining does not drop the cut.
      SwitchOnWallLayer(s.yesNo.answer == 1);
      s.step = kStepSecondPoint;
      break;
    case kStepCloseGap:
      GiveBackBuildingMode(s.gapHold);
      s.step = kStepFirstPoint;
      break;
    default: s.step = kStepLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TWallCutState& s) {
  TDrawingSettings& d = DrawingSettings();
  // Read before the next line overwrites it; in the other order the user's setting would be lost.
  s.breakAtEntry = d.BreakWallLines() ? 1 : 0;
  d.SetBreakWallLines(true);
  s.step = kStepFirstPoint;
  return Ask(s);
}

// Does its own restoring because it does not pass through Ask. It can run at any step, so
// GiveBackBuildingMode must accept a hold that was never taken.
void Cancel(TWallCutState& s) {
  GiveBackBuildingMode(s.gapHold);
  ResetCursorEcho();
  DrawingSettings().SetBreakWallLines(s.breakAtEntry != 0);
  s.step = kStepLeave;
}

}  // namespace wall_cut_mode
}  // namespace

void RegisterWallCutMode() {
  using namespace wall_cut_mode;
  RegisterMode(kWallCutMode, DefineMode<TWallCutState, void>(Enter, Step, Cancel));
}

}  // namespace kv
