/*
 * Reads lengths from the user in three modes. Mode 12 edits one number as text through mode 8;
 * mode 13 runs mode 12 over its own current value and adds step, sign and zero keys; mode 599
 * offers the same keys but edits its text itself, since a point may end it too. Each mode has an
 * enter function that asks and a step function that runs once the inner request has ended and
 * either asks again or leaves. The caller's target is written on leaving, so until then it is the
 * value to fall back on.
 */
#include "engine/prompts/length_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "database/drawing/calculator.h"
#include "database/drawing/drawing_lengths.h"
#include "engine/prompts/input_modes.h"
#include "engine/prompts/prompted_inputs.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/length_parse.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

constexpr std::int16_t kLengthStepHint = Msg(866);
constexpr std::int16_t kLengthTooLong = Msg(2169);
constexpr std::int16_t kLengthZeroLabel = Msg(3621);
constexpr std::int16_t kLengthSignLabel = Msg(3648);

// Steps take keys 1 to 17 because 18, 19 and 20 are the sign, zero and back keys.
constexpr int kLengthStepKeys = 17;
constexpr int kLengthSignKey = 18;
constexpr int kLengthZeroKey = 19;
constexpr int kLengthBackKey = 20;
constexpr std::int16_t kLengthEnterKey = 13;

TShortString LengthFieldText(double x) { return FormatLengthForInput(CurrentLengthUnitSystem(), x); }

// ---- Reading a field's text ----------------------------------------------------------------------

enum class TLengthEntry { kExpression, kExpressionError, kTooLong, kValue, kInvalid };

// A text goes to the calculator only behind "?" or "=": a plain "1-5" is a length of digit groups,
// not a subtraction.
bool IsLengthExpressionText(const TShortString& text) {
  return !text.Empty() && (text.At(1) == '?' || text.At(1) == '=');
}

// What Enter makes of a length field's text. An expression (metric drawings only) becomes the
// field's new text, to be confirmed with a second Enter; one with an error keeps its text, marked
// where the calculator stopped. `value` is read as the length an empty text keeps.
TLengthEntry ReadLengthEntry(TShortString& text, std::int16_t maxLength, double& value) {
  // The expression is tried before the length check, so it may be longer than maxLength. It is
  // evaluated on a copy, and the field's text changes only if the calculator took it as an
  // expression; otherwise it is read as a plain length.
  const TLengthUnitSystem system = CurrentLengthUnitSystem();
  if (IsLengthExpressionText(text)) {
    TShortString expression = text;
    double result = 0;
    bool isExpression = false;
    const std::int16_t error = EvaluateInputExpression(expression, system, result, isExpression);
    if (isExpression) {
      if (error != 0) {
        text = expression;
        return TLengthEntry::kExpressionError;
      }
      // The calculator works in input units; the factor turns its result into the unit of `value`,
      // which the formatter expects.
      value = result * LengthInputUnitFactor(system);
      text = FormatLengthForInput(system, value);
      return TLengthEntry::kExpression;
    }
  }
  if (text.Length() > maxLength) {
    ShowInfoMessage(kLengthTooLong);
    return TLengthEntry::kTooLong;
  }
  return ParseLengthInput(text, system, value) ? TLengthEntry::kValue : TLengthEntry::kInvalid;
}

// ---- Mode 12 ------------------------------------------------------------------------------------

struct TLengthFieldState {
  std::int32_t step;
  // The inner edit fills this in after EditLengthField has returned, so it must live in the mode's
  // record and not in a local variable.
  TStringRequest edit;
  TShortString valueText;  // the target's value, or what was typed
  TShortString editText;   // mode 8's text, at most kEditLineMax characters
};
// The state may own nothing that needs a destructor, such as a std::string.
static_assert(std::is_trivially_destructible_v<TLengthFieldState>);

std::int16_t EditLengthField(TLengthFieldState& s) {
  s.step = 1;
  s.editText = CopySubString(s.valueText.View(), 1, kEditLineMax);
  // A request that leaves `result` untouched ends this mode.
  std::int16_t result = kModeLeave;
  RequestEditString(&s.editText, kNumberEditMax, s.edit, result);
  return result;
}

std::int16_t LengthFieldFromTarget(TLengthFieldState& s, const TLengthFieldRequest& block) {
  s.valueText = LengthFieldText(block.target ? *block.target : 0.0f);
  return EditLengthField(s);
}

std::int16_t LengthFieldStep(TLengthFieldState& s, TLengthFieldRequest& block) {
  const float target = block.target ? *block.target : 0.0f;
  double value = target;
  if (s.edit.resultKind != kInputDone) {
    // The abandoned edit does not count: the field's value is what it showed.
    if (ParseLengthInput(s.valueText, CurrentLengthUnitSystem(), value) && block.target)
      *block.target = static_cast<float>(value);
    block.resultKind = kInputKeyEnded;
    block.endKey = s.edit.endKey;
    return kModeLeave;
  }
  s.valueText = s.editText;
  switch (ReadLengthEntry(s.valueText, block.maxLength, value)) {
    case TLengthEntry::kValue:
      if (block.target) *block.target = static_cast<float>(value);
      block.resultKind = kInputDone;
      block.endKey = s.edit.endKey;
      s.step = 0;
      return kModeLeave;
    // An unreadable text is dropped for the target's value, while the cases under default keep
    // what was typed, or the expression's result, for further editing.
    case TLengthEntry::kInvalid:
      return LengthFieldFromTarget(s, block);
    default:
      return EditLengthField(s);
  }
}

// ---- What modes 13 and 599 share -------------------------------------------------------------------


void StartLengthSteps(TStepInputCommon& c, std::int16_t prompt) {
  ShowInfoMessage(kLengthStepHint);
  c.sign = 1;
  c.firstStepReplaces = 1;
  if (prompt == 0) {
    GetInputLineText(c.prompt);
  } else {
    AssignMessageText(c.prompt, kShortStringMax, prompt);
  }
  if (!StepKeysOff()) {
    SaveKeyMenu(c.callerMenu);
    c.menuSaved = 1;
  }
}

// Rebuilt before each ask, as the sign key's state may have changed since the last one.
void ShowLengthStepMenu(const TStepInputCommon& c) {
  if (!StepKeysOff()) {
    ClearKeyMenu();
    LabelLengthStepKeys();
    SetToggleKeyLabel(kLengthSignKey, kLengthSignLabel, c.sign < 0, true);
    SetKeyLabel(kLengthZeroKey, kLengthZeroLabel, true);
    ShowExitKey();
  }
  ShowInputLine(c.prompt.View());
}

// A key that ended the field: a step, the sign or zero changes the current value; the back key and
// key 402 leave (true); another function key brings back the target's value; the rest is ignored.
bool TakeLengthKey(TStepInputCommon& c, std::int16_t key, float& current, float target) {
  const int n = FunctionKeyIndex(key);
  const bool stepsOn = !StepKeysOff();
  bool leave = false;
  if (stepsOn && n >= 1 && n <= LengthStepKeyCount()) {
    if (c.firstStepReplaces) current = 0;
    current += static_cast<float>(c.sign) * Sys().lengthSteps.steps[n - 1];
  } else if (stepsOn && n == kLengthSignKey) {
    c.sign = -c.sign;
  } else if (stepsOn && n == kLengthZeroKey) {
    current = 0;
  } else if (n == kLengthBackKey || key == kLengthLeaveKey) {
    leave = true;
  } else if (n >= 1) {
    current = target;
  }
  c.firstStepReplaces = 0;
  return leave;
}

// The sign is dropped only on leaving, so the value may be negative while it is edited.
float LeaveLengthValue(float current, std::uint8_t absolute) { return absolute ? std::fabs(current) : current; }

// ---- Mode 13 ------------------------------------------------------------------------------------

struct TGetLengthState {
  std::int32_t step;
  TLengthFieldRequest field;
  float current;
  TStepInputCommon common;
};
static_assert(std::is_trivially_destructible_v<TGetLengthState>);

std::int16_t AskLength(TGetLengthState& s) {
  s.step = 1;
  ShowLengthStepMenu(s.common);
  // A fresh request, so no result kind or end key of the previous round is taken for this one.
  s.field = TLengthFieldRequest{};
  std::int16_t result = kModeLeave;
  RequestNumberField(&s.current, s.field, result);
  return result;
}

// The back key comes here as well as Enter, so leaving by it also stores the current value.
std::int16_t LeaveLength(TGetLengthState& s, TLengthRequest& block) {
  s.step = 0;
  if (block.target) *block.target = LeaveLengthValue(s.current, block.absolute);
  EndStepInput(s.common);
  return kModeLeave;
}

std::int16_t EnterLength(TGetLengthState& s, TLengthRequest& block) {
  block.endKey = kLengthEnterKey;
  s.current = block.target ? *block.target : 0.0f;
  StartLengthSteps(s.common, block.prompt);
  return AskLength(s);
}

std::int16_t LengthStep(TGetLengthState& s, TLengthRequest& block) {
  if (s.field.resultKind == kInputDone) {
    block.endKey = kLengthEnterKey;
    return LeaveLength(s, block);
  }
  // The field has already written the value it showed into s.current, and the key is applied to
  // that.
  block.endKey = s.field.endKey;
  if (TakeLengthKey(s.common, s.field.endKey, s.current, block.target ? *block.target : 0.0f))
    return LeaveLength(s, block);
  return AskLength(s);
}

// ---- Mode 599 -----------------------------------------------------------------------------------

struct TLengthOrPointState {
  std::int32_t step;
  float current;
  TShortString valueText;
  TShortString editText;
  TStringOrPointRequest edit;
  TStepInputCommon common;
};
static_assert(std::is_trivially_destructible_v<TLengthOrPointState>);

std::int16_t AskLengthOrPoint(TLengthOrPointState& s) {
  s.step = 1;
  ShowLengthStepMenu(s.common);
  s.editText = CopySubString(s.valueText.View(), 1, kEditLineMax);
  s.edit = TStringOrPointRequest{};
  std::int16_t result = kModeLeave;
  RequestEditStringOrPoint(&s.editText, kNumberEditMax, s.edit, result);
  return result;
}

std::int16_t LeaveLengthOrPoint(TLengthOrPointState& s, TLengthOrPointRequest& block, std::uint8_t kind) {
  s.step = 0;
  block.resultKind = kind;
  if (block.target) *block.target = LeaveLengthValue(s.current, block.absolute);
  EndStepInput(s.common);
  return kModeLeave;
}

std::int16_t EnterLengthOrPoint(TLengthOrPointState& s, TLengthOrPointRequest& block) {
  block.resultKind = kInputDone;
  block.endKey = kLengthEnterKey;
  std::fill(block.point, block.point + 3, 0.0f);
  block.pointGiven = 0;
  s.current = block.target ? *block.target : 0.0f;
  s.valueText = LengthFieldText(s.current);
  StartLengthSteps(s.common, block.prompt);
  return AskLengthOrPoint(s);
}

std::int16_t LengthOrPointStep(TLengthOrPointState& s, TLengthOrPointRequest& block) {
  const float target = block.target ? *block.target : 0.0f;
  // Checked first, because a point ends the input whatever the text holds. The target then gets
  // the current value, not the text being typed.
  if (s.edit.pointGiven) {
    block.pointGiven = 1;
    std::copy(s.edit.point, s.edit.point + 3, block.point);
    block.endKey = s.edit.endKey;
    return LeaveLengthOrPoint(s, block, kInputDone);
  }
  if (s.edit.resultKind != kInputDone) {
    const std::int16_t key = s.edit.endKey;
    block.endKey = key;
    if (TakeLengthKey(s.common, key, s.current, target)) return LeaveLengthOrPoint(s, block, kInputKeyEnded);
    // A function key may have changed the value, so the text is made anew. After another key
    // valueText stays as it was, and with it an expression's result.
    if (IsFunctionKey(key)) s.valueText = LengthFieldText(s.current);
    return AskLengthOrPoint(s);
  }
  s.valueText = s.editText;
  // An empty text keeps this value. s.current changes only with a readable length, so an
  // expression's result counts after the second Enter.
  double value = s.current;
  switch (ReadLengthEntry(s.valueText, block.maxLength, value)) {
    case TLengthEntry::kValue:
      s.current = static_cast<float>(value);
      block.endKey = s.edit.endKey;
      return LeaveLengthOrPoint(s, block, kInputDone);
    case TLengthEntry::kTooLong:
      s.valueText = LengthFieldText(target);
      break;
    case TLengthEntry::kInvalid:
      s.current = target;
      s.valueText = LengthFieldText(s.current);
      break;
    default:
      break;
  }
  return AskLengthOrPoint(s);
}

}  // namespace

// The clamp keeps the callers' index n - 1 within the 17 step keys: a count of 25 gives 17, a
// negative one 0 and thus no step keys.
int LengthStepKeyCount() { return std::clamp<int>(Sys().lengthSteps.count, 0, kLengthStepKeys); }

void LabelLengthStepKeys() {
  for (int n = 1; n <= LengthStepKeyCount(); ++n) {
    TShortString text;
    FormatCurrentLength(text, Sys().lengthSteps.steps[n - 1]);
    // A step shown as ".5" becomes "0.5" and is then padded with blanks to the label's width.
    if (!text.Empty() && text.At(1) == '.') InsertString(text, 1, "0");
    PadStringTo(text, kShortStringMax, kMenuKeyLabelLength, ' ');
    SetKeyLabelText(n, text.View());
  }
}

void RegisterLengthInputModes() {
  // Mode 12 enters through LengthFieldFromTarget, which its step function also calls to start over
  // after an unreadable text.
  RegisterMode(kLengthFieldMode, DefineMode<TLengthFieldState, TLengthFieldRequest>(LengthFieldFromTarget,
                                                                                    LengthFieldStep));
  RegisterMode(kGetLengthMode, DefineMode<TGetLengthState, TLengthRequest>(EnterLength, LengthStep));
  RegisterMode(kGetLengthOrPointMode,
               DefineMode<TLengthOrPointState, TLengthOrPointRequest>(EnterLengthOrPoint, LengthOrPointStep));
}

}  // namespace kv
