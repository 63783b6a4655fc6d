/*
 * Asks the operator for an angle, a length at plot scale or a yes/no word. Each input is a mode:
 * its enter function sets up the state and requests a nested input, and its step function takes
 * the answer, then either asks again or fills in the caller's request and returns kModeLeave. The
 * larger angle mode moves between a typed field, picking a line or two points, and the measured
 * result, carrying one current angle throughout. It borrows the drawing's angle unit, the cursor's
 * base point and the key menu, which have to be given back on the way out.
 */
#include "engine/prompts/angle_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <type_traits>

#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/calculator.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "database/records/entity_record.h"
#include "engine/prompts/input_modes.h"
#include "engine/prompts/prompted_inputs.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/angle_format.h"
#include "foundation/text/angle_parse.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "geometry/line_direction.h"
#include "geometry/vectors.h"

namespace kv {
namespace {

constexpr double kTurn = 2 * std::numbers::pi;
constexpr double kHalfTurn = std::numbers::pi;
constexpr double kQuarterTurn = std::numbers::pi / 2;

constexpr std::int16_t kAngleStepHint = Msg(866);
constexpr std::int16_t kAngleTooLong = Msg(2169);
constexpr std::int16_t kAngleZeroLabel = Msg(3621);
constexpr std::int16_t kAngleSignLabel = Msg(3648);
constexpr std::int16_t kMeasureLabel = Msg(4691);
constexpr std::int16_t kTwoPointsLabel = Msg(3609);
constexpr std::int16_t kPickLinePrompt = Msg(841);
constexpr std::int16_t kMeasuredPrefix = Msg(842);
constexpr std::int16_t kFirstPointHint = Msg(843);
constexpr std::int16_t kFirstPointPrompt = Msg(844);
constexpr std::int16_t kSecondPointPrompt = Msg(845);
constexpr std::int16_t kMeasuredPrompt = Msg(930);
constexpr std::int16_t kNotALineMessage = Msg(513);
constexpr std::int16_t kRestoreMeasuredLabel = Msg(3646);
constexpr std::int16_t kNegateLabel = Msg(3640);
constexpr std::int16_t kQuarterLabel = Msg(3641);
constexpr std::int16_t kHalfLabel = Msg(3642);
constexpr std::int16_t kYesWordMessage = Msg(2137);
constexpr std::int16_t kNoWordMessage = Msg(2138);

constexpr std::int16_t kAngleEnterKey = 13;
// Function keys 1 to 16 carry the angle steps; 17 to 20 have fixed meanings, so a larger step
// count would run into them.
constexpr int kAngleStepKeys = 16;
constexpr int kMeasureKey = 17;
constexpr int kAngleSignKey = 18;
constexpr int kAngleZeroKey = 19;
constexpr int kAngleBackKey = 20;
constexpr std::int16_t kPlanDisplayMode = 0;
constexpr std::int16_t kYesNoWordLength = 4;

bool AngleStepKeysOff() { return Sys().noIncrementKeys != 0; }

// Read anew at each use, because EnterAngle may have switched the drawing's unit to D.M.S before
// the angle field runs.
std::int16_t CurrentAngleUnit() { return CurrentAngleSettings().unit; }

void SetAngleUnit(std::int16_t unit) { DrawingSettings().SetShort(angle_settings_at::kAngleUnit, unit); }

// A text goes to the calculator only behind "?" or "=".
bool IsAngleExpressionText(const TShortString& text) {
  // At counts characters from 1, so an empty text is ruled out before its first character is read.
  return !text.Empty() && (text.At(1) == '?' || text.At(1) == '=');
}

// ---- Mode 14 ------------------------------------------------------------------------------------

enum TAngleFieldStep : std::int32_t { kAngleFieldDone = 0, kAngleFieldFromTarget = 1, kAngleFieldAgain = 2 };

// The nested edit gets a pointer to editText and answers after the requesting function has
// returned, so the text lives in the state and not in a local. valueText holds the field's
// contents from one try to the next.
struct TAngleFieldState {
  std::int32_t step;
  TStringOrPointRequest edit;
  TShortString valueText;
  TShortString editText;
};
// A member that owns memory, such as a std::string, would fail this check; the mode states here
// hold plain values and fixed strings.
static_assert(std::is_trivially_destructible_v<TAngleFieldState>);

std::int16_t EditAngleField(TAngleFieldState& s, const TAngleFieldRequest& block) {
  // Step kAngleFieldFromTarget rebuilds the text from the target (0 without one); step
  // kAngleFieldAgain skips this, so the operator gets back the text already in valueText.
  if (s.step == kAngleFieldFromTarget) {
    const double target = block.target ? *block.target : 0.0;
    s.valueText = FormatAngleForInput(CurrentAngleUnit(), NormaliseAngle(target), block.relative != 0);
  }
  s.editText = CopySubString(s.valueText.View(), 1, kEditLineMax);
  s.edit = TStringOrPointRequest{};
  std::int16_t result = kModeLeave;
  RequestEditStringOrPoint(&s.editText, kNumberEditMax, s.edit, result);
  return result;
}

std::int16_t EnterAngleField(TAngleFieldState& s, TAngleFieldRequest& block) {
  block.endKey = kAngleEnterKey;
  std::fill(block.point, block.point + 3, 0.0f);
  block.pointGiven = 0;
  s.step = kAngleFieldFromTarget;
  return EditAngleField(s, block);
}

std::int16_t AngleFieldAgain(TAngleFieldState& s, TAngleFieldRequest& block, std::int32_t step) {
  s.step = step;
  return EditAngleField(s, block);
}

std::int16_t AngleFieldDone(TAngleFieldState& s, TAngleFieldRequest& block, double angle) {
  // Without a target the value is dropped, but the input still counts as done.
  if (block.target) *block.target = static_cast<float>(angle);
  block.resultKind = kInputDone;
  block.endKey = s.edit.endKey;
  s.step = kAngleFieldDone;
  return kModeLeave;
}

// The value of an expression, read in the angle unit as a typed number of that unit would be.
double ExpressionAngle(std::int16_t unit, bool relative, double value) {
  // These units need no turning of the axis. An azimuth does: one that converts to 30 degrees
  // becomes 90 - 30 = 60 as a direction, and -30 before normalising as a relative angle.
  if (unit >= kAngleDecimalDegrees && unit <= kAngleGon) return AngleInputToRadians(unit, value);
  double a = AngleInputToRadians(unit, value);
  if (unit == kAngleAzimuth) a = relative ? -a : kQuarterTurn - a;
  return NormaliseAngle(a);
}

std::int16_t AngleFieldStep(TAngleFieldState& s, TAngleFieldRequest& block) {
  // The edit ended with a key or a point instead of a text. Both go up to the caller, and the
  // target is not written here, so it keeps what it last held.
  if (s.edit.resultKind != kInputDone) {
    block.resultKind = kInputKeyEnded;
    block.endKey = s.edit.endKey;
    block.pointGiven = s.edit.pointGiven;
    std::copy(s.edit.point, s.edit.point + 3, block.point);
    s.step = kAngleFieldDone;
    return kModeLeave;
  }
  s.valueText = s.editText;
  const std::int16_t unit = CurrentAngleUnit();
  const bool relative = block.relative != 0;
  // In the bearing unit a leading "?" or "=" is not evaluated; the text goes on to the length
  // check and the parser like any other.
  if (unit != kAngleBearing && IsAngleExpressionText(s.valueText)) {
    // The evaluator works on a copy, so valueText is still as typed if the text proves to be no
    // expression. After an error the copy, as the evaluator left it, becomes the field's text for
    // correction.
    TShortString expression = s.valueText;
    double value = 0;
    bool isExpression = false;
    const std::int16_t error = EvaluateInputExpression(expression, unit, value, isExpression);
    if (isExpression) {
      if (error != 0) {
        s.valueText = expression;
        return AngleFieldAgain(s, block, kAngleFieldAgain);
      }
      const double angle = ExpressionAngle(unit, relative, value);
      // The value is stored at once, but the field stays open showing the formatted result.
      // Accepting that text parses it as a typed angle, while ending with a key leaves the
      // expression's value in the target.
      if (block.target) *block.target = static_cast<float>(angle);
      block.resultKind = kInputDone;
      block.endKey = s.edit.endKey;
      s.valueText = FormatAngleForInput(unit, NormaliseAngle(angle), relative);
      return AngleFieldAgain(s, block, kAngleFieldAgain);
    }
  }
  // Checked after the expression branch, so an expression may be longer than maxLength.
  if (s.valueText.Length() > block.maxLength) {
    ShowInfoMessage(kAngleTooLong);
    return AngleFieldAgain(s, block, kAngleFieldAgain);
  }
  // Cleared before parsing: a number that cannot be read in the branch below reopens the field
  // from the target, which now shows an angle of 0.
  if (block.target) *block.target = 0;
  if (unit >= kAngleDecimalDegrees && unit <= kAngleGon) {
    float value = 0;
    if (ParseSingle(s.valueText.View(), value) != 0) return AngleFieldAgain(s, block, kAngleFieldFromTarget);
    return AngleFieldDone(s, block, AngleInputToRadians(unit, value));
  }
  double angle = 0;
  std::int16_t message = 0;
  if (ParseAngleInput(s.valueText, unit, relative, angle, message)) return AngleFieldDone(s, block, angle);
  if (message != 0) ShowInfoMessage(message);
  // The step is left as it was: after a first try the text is rebuilt from the cleared target,
  // after kAngleFieldAgain the typed text is offered again.
  return EditAngleField(s, block);
}

// ---- Mode 15 ------------------------------------------------------------------------------------

enum TGetAngleStep : std::int32_t {
  kAngleAsked = 1,     // the field with the step keys
  kAnglePointing = 2,  // a line to measure, or the first of two points
  kAngleSecondPoint = 3,
  kAngleMeasured = 4,  // the measured angle offered with its turns
};

// While the angle is asked, current is in the user's frame, which ToUserFrame produces. In step
// kAngleMeasured it holds the drawing's direction until the back key converts it. sign is 1 or -1
// and applies to the step keys and to the turns of a measured angle.
struct TGetAngleState {
  std::int32_t step;
  std::int16_t savedUnit;
  std::uint8_t unitChanged;  // the unit was set to D.M.S while a rotation is asked in 1 or 2
  std::int32_t sign;
  // Set until a key is used in the angle field: the first step key then replaces the starting
  // angle instead of adding to it.
  std::uint8_t firstStepReplaces;
  float current;
  TShortString prompt;
  std::uint8_t pointing;     // step 2 picks a line; cleared: it takes the first of two points
  TVec3 firstPoint;
  float measured;
  TAngleFieldRequest field;
  TPointRequest pointBlock;
  std::int16_t keyWord;
  // The cursor's rubber line from the first point while the second is asked, and what it was.
  std::uint8_t rubberSaved;
  std::uint8_t savedLineFromBase, savedBasePointSet;
  float savedBasePoint[3];
  std::uint8_t menuSaved;
  TSavedKeyMenu callerMenu;
};
static_assert(std::is_trivially_destructible_v<TGetAngleState>);

// Must not run twice without EndRubberLine between, or the second call would save this mode's own
// base point as the caller's.
void StartRubberLine(TGetAngleState& s) {
  TSystemVariables& sys = Sys();
  s.savedLineFromBase = sys.lineFromBase;
  s.savedBasePointSet = sys.basePointSet;
  std::copy(sys.basePoint, sys.basePoint + 3, s.savedBasePoint);
  s.rubberSaved = 1;
  sys.basePoint[0] = s.firstPoint.x;
  sys.basePoint[1] = s.firstPoint.y;
  sys.basePoint[2] = s.firstPoint.z;
  sys.basePointSet = 1;
  sys.lineFromBase = 1;
}

// Does nothing when no rubber line is saved, so LeaveAngle and CancelAngle can call it from any
// step.
void EndRubberLine(TGetAngleState& s) {
  if (!s.rubberSaved) return;
  TSystemVariables& sys = Sys();
  sys.lineFromBase = s.savedLineFromBase;
  sys.basePointSet = s.savedBasePointSet;
  std::copy(s.savedBasePoint, s.savedBasePoint + 3, sys.basePoint);
  s.rubberSaved = 0;
}

// Back from the drawing's frame of directions into the user's: the zero direction taken off, the
// clockwise count applied (bearings always count counter-clockwise).
float ToUserFrame(float angle, std::int16_t unit, bool relative) {
  // A relative angle is a difference between directions, so the zero direction and the counting
  // sense do not apply to it.
  if (relative) return angle;
  const TAngleSettings settings = CurrentAngleSettings();
  double a = double(angle) - settings.zeroDirection;
  // With the zero direction at 90 degrees and a clockwise count, the direction 120 becomes 30 and
  // then 330. LeaveAngle undoes this: 360 - 330 = 30, plus 90 is 120. The result is not reduced to
  // one turn; 60 would give 390.
  if (settings.clockwise && unit != kAngleBearing) a = kTurn - a;
  return static_cast<float>(a);
}

void ShowAngleStepMenu(const TGetAngleState& s) {
  // With the step keys off, the menu is left as it stands; AngleAnswered tests the same switch
  // before it acts on keys 1 to 19.
  if (AngleStepKeysOff()) return;
  ClearKeyMenu();
  const TAngleSettings settings = CurrentAngleSettings();
  // Keys count from 1 and the steps from 0, so key n shows and later adds steps[n - 1].
  for (int n = 1; n <= AngleStepKeyCount(); ++n) {
    const double step = Sys().angleSteps.steps[n - 1];
    TShortString label;
    if (settings.unit == kAngleBearing) {
      FormatAngle(label, false, true, step + settings.zeroDirection);
    } else {
      FormatAngle(label, true, true, step);
    }
    PadStringTo(label, kShortStringMax, kMenuKeyLabelLength, ' ');
    SetKeyLabelText(n, label.View());
  }
  SetKeyLabel(kMeasureKey, kMeasureLabel, true);
  SetToggleKeyLabel(kAngleSignKey, kAngleSignLabel, s.sign < 0, true);
  SetKeyLabel(kAngleZeroKey, kAngleZeroLabel, true);
  ShowExitKey();
}

// Shows the screen of the current step and requests its input. The answer is handled in AngleStep,
// which goes by the same s.step, so a new step needs a case in both.
std::int16_t AskAngle(TGetAngleState& s, const TAngleRequest& block) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kAngleAsked:
      ShowAngleStepMenu(s);
      ShowInputLine(s.prompt.View());
      // A fresh block for each request, so that no key or point of the previous answer is taken
      // for a new one.
      s.field = TAngleFieldRequest{};
      // The field writes straight into s.current, so a typed angle needs no copying when
      // AngleAnswered runs.
      RequestGetAngleAlt(&s.current, block.relative, s.field, result);
      return result;
    case kAnglePointing:
      ClearKeyMenu();
      if (s.pointing) {
        ShowPromptMessage(kPickLinePrompt);
        SetKeyLabel(1, kTwoPointsLabel, true);
      } else {
        ShowInfoMessage(kFirstPointHint);
        ShowPromptMessage(kFirstPointPrompt);
      }
      ShowExitKey();
      s.pointBlock = TPointRequest{};
      RequestGetPoint(kPlanDisplayMode, s.pointBlock, result);
      return result;
    case kAngleSecondPoint:
      ClearMenuShowExitKey();
      ShowPromptMessage(kSecondPointPrompt);
      StartRubberLine(s);
      s.pointBlock = TPointRequest{};
      RequestGetPoint(kPlanDisplayMode, s.pointBlock, result);
      return result;
    // Step kAngleMeasured. The labelled keys 1, 3, 4 and 5 have to match the cases in MeasuredKey.
    default: {
      ClearKeyMenu();
      SetKeyLabel(1, kRestoreMeasuredLabel, true);
      SetKeyLabel(3, kNegateLabel, true);
      SetKeyLabel(4, kQuarterLabel, true);
      SetKeyLabel(5, kHalfLabel, true);
      ShowExitKey();
      ShowInfoMessage(kMeasuredPrompt);
      TShortString line;
      AssignMessageText(line, kShortStringMax, kMeasuredPrefix);
      AppendAngle(line, kShortStringMax, block.relative != 0, s.current);
      ShowInputLine(line.View());
      RequestGetKey(s.keyWord, result);
      return result;
    }
  }
}

std::int16_t GotoAngleStep(TGetAngleState& s, const TAngleRequest& block, std::int32_t step) {
  s.step = step;
  return AskAngle(s, block);
}

// The flag is cleared after restoring, so a second call cannot overwrite a unit set later.
void RestoreAngleUnit(TGetAngleState& s) {
  if (!s.unitChanged) return;
  SetAngleUnit(s.savedUnit);
  s.unitChanged = 0;
}

std::int16_t LeaveAngle(TGetAngleState& s, TAngleRequest& block) {
  RestoreAngleUnit(s);
  EndRubberLine(s);
  if (block.target) {
    if (block.relative) {
      *block.target = s.current;
    } else {
      // The inverse of ToUserFrame, in reverse order: first the clockwise count is undone, then
      // the zero direction is added. A relative angle goes back unchanged.
      const TAngleSettings settings = CurrentAngleSettings();
      double a = s.current;
      if (settings.clockwise && settings.unit != kAngleBearing) a = kTurn - a;
      *block.target = static_cast<float>(a + settings.zeroDirection);
    }
  }
  if (s.menuSaved) RestoreKeyMenu(s.callerMenu, true);
  s.step = 0;
  return kModeLeave;
}

std::int16_t EnterAngle(TGetAngleState& s, TAngleRequest& block) {
  // The sign of the prompt number decides whether the step hint is shown: a negative number
  // suppresses it, and its absolute value names the message. With 0 the text already on the input
  // line serves as the prompt.
  if (block.prompt >= 0) ShowInfoMessage(kAngleStepHint);
  s.sign = 1;
  s.firstStepReplaces = 1;
  float start = block.target ? *block.target : 0.0f;
  // An angle that is no number (a damaged drawing) starts the field at 0 rather than spreading.
  if (!std::isfinite(start)) start = 0;
  if (block.target) *block.target = 0;
  block.endKey = kAngleEnterKey;
  std::fill(block.point, block.point + 3, 0.0f);
  block.pointGiven = 0;
  const std::int16_t unit = CurrentAngleUnit();
  s.current = ToUserFrame(start, unit, block.relative != 0);
  if (block.prompt == 0) {
    GetInputLineText(s.prompt);
  } else {
    // The absolute value is taken as an int because 32768, from a prompt of -32768, does not fit
    // 16 bits; it is capped at 32767.
    const int message = std::min(std::abs(static_cast<int>(block.prompt)), static_cast<int>(INT16_MAX));
    AssignMessageText(s.prompt, kShortStringMax, static_cast<std::int16_t>(message));
  }
  s.savedUnit = unit;
  // This writes to the drawing's own settings, so an exit must pass through RestoreAngleUnit;
  // LeaveAngle and CancelAngle both do. savedUnit is taken before the switch.
  if (block.relative && (unit == kAngleBearing || unit == kAngleAzimuth)) {
    SetAngleUnit(kAngleDegreesMinutesSeconds);
    s.unitChanged = 1;
  }
  SaveKeyMenu(s.callerMenu);
  s.menuSaved = 1;
  return GotoAngleStep(s, block, kAngleAsked);
}

std::int16_t AngleAnswered(TGetAngleState& s, TAngleRequest& block) {
  if (s.field.resultKind == kInputDone) return LeaveAngle(s, block);
  const std::int16_t key = s.field.endKey;
  // A point ends the angle input only if the caller allows points; otherwise the key that came
  // with it is treated like any other below.
  if (s.field.pointGiven && block.pointAllowed && key != kAngleEnterKey) {
    block.endKey = key;
    block.pointGiven = 1;
    std::copy(s.field.point, s.field.point + 3, block.point);
    return LeaveAngle(s, block);
  }
  const int n = FunctionKeyIndex(key);
  const bool stepsOn = !AngleStepKeysOff();
  if (stepsOn && n >= 1 && n <= AngleStepKeyCount()) {
    // With a starting angle of 30 and a step of 45, the first press gives 45 and the second 90;
    // after the sign key the next press goes back to 45.
    if (s.firstStepReplaces) s.current = 0;
    double a = s.current + s.sign * double(Sys().angleSteps.steps[n - 1]);
    // One correction is enough while the angle and the step each stay within a turn: 350 + 45 =
    // 395 becomes 35. Exactly one full turn is kept.
    if (a > kTurn) a -= kTurn;
    if (a < -kTurn) a += kTurn;
    s.current = static_cast<float>(a);
  } else if (stepsOn && n == kMeasureKey) {
    s.pointing = 1;
    // A step key pressed after measuring adds to the measured angle instead of replacing it.
    s.firstStepReplaces = 0;
    return GotoAngleStep(s, block, kAnglePointing);
  } else if (stepsOn && n == kAngleSignKey) {
    s.sign = -s.sign;
  } else if (stepsOn && n == kAngleZeroKey) {
    s.current = 0;
  } else if (n == kAngleBackKey) {
    block.endKey = key;
    return LeaveAngle(s, block);
  } else {
    // EnterAngle cleared the target and LeaveAngle has not written it yet, so an unassigned key
    // restarts the field at 0.
    s.current = block.target ? *block.target : 0.0f;
  }
  // The sign key clears the flag too: with a starting angle of 30, pressing sign and then a step
  // of 45 gives 30 - 45 = -15, not -45.
  s.firstStepReplaces = 0;
  return GotoAngleStep(s, block, kAngleAsked);
}

// The line nearest to a point, on any layer; false with nothing near, message 513 for another type.
bool MeasureLineAt(const TVec3& point, float& angle) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeAllLayers);
  TEntityRecord record;
  // The pick itself is not limited to lines, so a nearer entity of another type is reported and
  // refused instead of being passed over for a line behind it.
  if (!PickNearestEntity(record, point, filter, false)) return false;
  if (record.type != TEntityType::line && record.type != TEntityType::line3) {
    ShowInfoMessage(kNotALineMessage);
    return false;
  }
  TEditDisplayPort& display = EditDisplayPort();
  display.BeginDeviceDraw();
  // Erased and drawn again, the picked line blinks and then stands on the screen as before.
  display.DrawEntity(record, kDrawErase);
  display.DrawEntity(record, kDrawDraw);
  display.EndDeviceDraw();
  angle = static_cast<float>(LineDirectionAngle(record.pt1, record.pt2));
  return true;
}

TVec3 AnsweredPoint(const TPointRequest& b) { return TVec3{b.point[0], b.point[1], b.point[2]}; }

std::int16_t PointAnswered(TGetAngleState& s, TAngleRequest& block) {
  // No point came back. F1 switches from picking a line to the two points, the back key returns to
  // the field with the angle as it was, and other keys ask again.
  if (s.pointBlock.kind != kPointGiven) {
    if (s.pointBlock.key == kKeyF1) s.pointing = 0;
    if (s.pointBlock.key == kBackKey) return GotoAngleStep(s, block, kAngleAsked);
    return AskAngle(s, block);
  }
  const TVec3 point = AnsweredPoint(s.pointBlock);
  if (!s.pointing) {
    s.firstPoint = point;
    return GotoAngleStep(s, block, kAngleSecondPoint);
  }
  float angle = 0;
  if (!MeasureLineAt(point, angle)) return AskAngle(s, block);
  // measured keeps the original value, so that key 1 can restore it after any turns applied to
  // current.
  s.current = s.measured = angle;
  return GotoAngleStep(s, block, kAngleMeasured);
}

std::int16_t SecondPointAnswered(TGetAngleState& s, TAngleRequest& block) {
  // Comes before every way out, including asking again: AskAngle starts the rubber line anew and
  // would otherwise save its own base point.
  EndRubberLine(s);
  if (s.pointBlock.kind == kPointGiven) {
    s.current = s.measured = static_cast<float>(LineDirectionAngle(s.firstPoint, AnsweredPoint(s.pointBlock)));
    return GotoAngleStep(s, block, kAngleMeasured);
  }
  // pointing is still cleared here, so going back asks for the first point again and not for a
  // line.
  if (s.pointBlock.key == kBackKey) return GotoAngleStep(s, block, kAnglePointing);
  return AskAngle(s, block);
}

std::int16_t MeasuredKey(TGetAngleState& s, TAngleRequest& block) {
  // Keys 4 and 5 subtract the current angle from the turn instead of adding to it. With 30 degrees
  // and a positive sign they give 60 and 150, with a negative sign -120 and -210; pressing the
  // same key twice returns to 30.
  const double half = s.sign > 0 ? kHalfTurn : -kHalfTurn;
  const double quarter = s.sign > 0 ? kQuarterTurn : -kQuarterTurn;
  switch (FunctionKeyIndex(s.keyWord)) {
    case 1: s.current = s.measured; break;
    case 3: s.current = -s.current; break;
    case 4: s.current = static_cast<float>(quarter - s.current); break;
    case 5: s.current = static_cast<float>(half - s.current); break;
    case kAngleBackKey:
      // The back key accepts the measured angle: it is converted to the user's frame and offered
      // in the field, where it can still be changed before the mode is left. The conversion uses
      // the unit from entry, not the temporary D.M.S.
      s.current = ToUserFrame(s.current, s.savedUnit, block.relative != 0);
      return GotoAngleStep(s, block, kAngleAsked);
    default: break;
  }
  return AskAngle(s, block);
}

std::int16_t AngleStep(TGetAngleState& s, TAngleRequest& block) {
  switch (s.step) {
    case kAngleAsked: return AngleAnswered(s, block);
    case kAnglePointing: return PointAnswered(s, block);
    case kAngleSecondPoint: return SecondPointAnswered(s, block);
    case kAngleMeasured: return MeasuredKey(s, block);
    default: return LeaveAngle(s, block);
  }
}

// An abort leaves the drawing's angle unit and the cursor's rubber line as the caller had them.
void CancelAngle(TGetAngleState& s, TAngleRequest&) {
  RestoreAngleUnit(s);
  EndRubberLine(s);
}

// ---- Mode 257 -----------------------------------------------------------------------------------

struct TScaledLengthState {
  // The length is edited in value, scaled up by factor on entry and down by the same factor on
  // exit. factor is kept from entry, so a change of plot scale in between cannot distort the
  // result.
  std::int32_t step;
  float value;
  double factor;  // N of the plot scale 1:N; 0 passes the value unscaled
  TLengthRequest length;
};
static_assert(std::is_trivially_destructible_v<TScaledLengthState>);

std::int16_t EnterScaledLength(TScaledLengthState& s, TScaledLengthRequest& block) {
  s.factor = block.plotScale ? PlotScaleFactor() : 0.0;
  const double target = block.target ? *block.target : 0.0;
  // At a plot scale of 1:50 a target of 2 is offered as 100; ScaledLengthStep divides the answer
  // by 50 again, so an unchanged value returns as 2.
  s.value = static_cast<float>(s.factor > 0 ? target * s.factor : target);
  s.step = 1;
  std::int16_t result = kModeLeave;
  RequestGetLength(&s.value, block.prompt, 1, s.length, result);
  return result;
}

std::int16_t ScaledLengthStep(TScaledLengthState& s, TScaledLengthRequest& block) {
  // Whatever value holds when the length input ends is written back; s.length is not examined.
  if (block.target) *block.target = static_cast<float>(s.factor > 0 ? s.value / s.factor : s.value);
  s.step = 0;
  return kModeLeave;
}

// ---- Mode 17 ------------------------------------------------------------------------------------

struct TYesNoWordState {
  TShortString valueText;
  TShortString yesWord;
  TShortString noWord;
  TShortString editText;
  TStringRequest edit;
  std::int32_t step;
};
static_assert(std::is_trivially_destructible_v<TYesNoWordState>);

// A missing target counts as no, so the prompt then starts with the no word.
bool YesNoTarget(const TYesNoWordRequest& block) { return block.target && *block.target != 0; }

std::int16_t AskYesNoWord(TYesNoWordState& s, const TYesNoWordRequest& block) {
  s.step = 1;
  // The text is set from the target at each call, so after an answer that matches neither word the
  // operator sees the current setting again, not the mistyped text.
  s.valueText = YesNoTarget(block) ? s.yesWord : s.noWord;
  s.editText = s.valueText;
  s.edit = TStringRequest{};
  std::int16_t result = kModeLeave;
  RequestEditString(&s.editText, kYesNoWordLength, s.edit, result);
  return result;
}

std::int16_t EnterYesNoWord(TYesNoWordState& s, TYesNoWordRequest& block) {
  AssignMessageText(s.yesWord, kShortStringMax, kYesWordMessage);
  AssignMessageText(s.noWord, kShortStringMax, kNoWordMessage);
  return AskYesNoWord(s, block);
}

std::int16_t YesNoWordStep(TYesNoWordState& s, TYesNoWordRequest& block) {
  block.endKey = s.edit.endKey;
  // Ended by a key: the caller learns which one from endKey, and the target keeps its value.
  if (s.edit.resultKind != kInputDone) {
    block.resultKind = kInputKeyEnded;
    s.step = 0;
    return kModeLeave;
  }
  block.resultKind = kInputDone;
  const bool yes = s.editText == s.yesWord;
  // The words come from the message texts, so the accepted answers follow those texts. resultKind
  // is already kInputDone while the question is repeated, and the next answer sets it again.
  if (!yes && !(s.editText == s.noWord)) return AskYesNoWord(s, block);
  if (block.target) *block.target = yes ? 1 : 0;
  s.step = 0;
  return kModeLeave;
}

}  // namespace

// A stored count of 20 yields 16 and a negative one 0, which keeps the step labels and the test in
// AngleAnswered off keys 17 to 20.
int AngleStepKeyCount() { return std::clamp<int>(Sys().angleSteps.count, 0, kAngleStepKeys); }

// Answers 0 when the scale is not a finite positive number; the scaled length then passes its
// value through unscaled, so no division by 0 can follow.
double PlotScaleFactor() {
  const std::int16_t index = DrawingSettings().Short(settings_at::kPlotScaleIndex);
  const double n = ZoomTable().InverseScale(index);
  return std::isfinite(n) && n > 0 ? n : 0.0;
}

void RegisterAngleInputModes() {
  RegisterMode(kEditAngleMode, DefineMode<TAngleFieldState, TAngleFieldRequest>(EnterAngleField, AngleFieldStep));
  // This mode alone has a cancel function, because it changes the drawing's angle unit and the
  // cursor's base point while it waits.
  RegisterMode(kGetAngleMode, DefineMode<TGetAngleState, TAngleRequest>(EnterAngle, AngleStep, CancelAngle));
  RegisterMode(kScaledLengthMode,
               DefineMode<TScaledLengthState, TScaledLengthRequest>(EnterScaledLength, ScaledLengthStep));
  RegisterMode(kYesNoWordMode, DefineMode<TYesNoWordState, TYesNoWordRequest>(EnterYesNoWord, YesNoWordStep));
}

}  // namespace kv
