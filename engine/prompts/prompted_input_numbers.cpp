// The number inputs: a 16-bit integer (modes 9 and 5) and a single (modes 10 and 7), typed as a
// text, evaluated as an expression in metric drawings, or stepped with the function keys.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "database/drawing/calculator.h"
#include "database/drawing/drawing_lengths.h"
#include "engine/prompts/prompted_inputs.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// Reads integers and reals in two layers. Modes 9 and 10 write the target's value as text, let
// mode 8 edit it, and on Enter evaluate or parse it, asking again until a plain number is accepted
// or another key ends the edit. Modes 5 and 7 put a menu of step keys around them: each round
// draws the menu, runs the field, and turns the key that ended it into a step, a sign change or a
// zero. The caller's key menu is saved at the start and must be restored on each way out.
constexpr std::int16_t kStepHintMessage = Msg(866);
constexpr std::int16_t kStepTooLongMessage = Msg(868);
constexpr std::int16_t kNumberTooLongMessage = Msg(2169);
constexpr std::int16_t kZeroKeyMessage = Msg(3621);
constexpr std::int16_t kSignKeyMessage = Msg(3648);

constexpr int kStepLabelWidth = 4;
// Key n uses entry n - 1: keys 1 to 10 step by their own number, key 11 by 20 and key 17 by 80.
constexpr std::int16_t kIntegerSteps[kStepMenuKeys] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80};

// The real input's field: 15 characters, less beside a long prompt, never so few that a number
// cannot be typed at all.
constexpr int kRealFieldLength = 15;
// From this length on, prompt and field share kPromptAndField characters. A prompt of 43 still
// leaves the full 15, one of 45 leaves 13, and one of 50 would leave 8, which is raised to
// kLeastRealField.
constexpr int kLongPrompt = 43;
constexpr int kPromptAndField = 58;
constexpr int kLeastRealField = 10;

// Holds a calculator result within the 32-bit range before it is converted to an integer, because
// converting a double too large for the integer type is undefined.
constexpr double kExpressionBound = 2147483647.0;

enum TFieldStep : std::int32_t { kFieldDone = 0, kFieldFromValue = 1, kFieldAgainReal = 2, kFieldAgainInteger = 3 };

bool FitsSmallInt(std::int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// The expression calculator on the value text, with the drawing's unit system.
std::int16_t EvaluateField(TShortString& text, double& value, bool& isExpression) {
  return EvaluateInputExpression(text, CurrentLengthUnitSystem(), value, isExpression);
}

// ---- Modes 9 and 10 -----------------------------------------------------------------------------

struct TNumberFieldState {
  std::int32_t step;
  TShortString valueText;  // what the field holds: the target's value, or what was typed
  TShortString editText;   // mode 8's text, at most kEditLineMax characters
  TStringRequest edit;
};
static_assert(std::is_trivially_destructible_v<TNumberFieldState>);

// Mode 8 works on editText while valueText keeps the value from before, which NumberFieldStep
// needs if a key other than Enter ends the edit. The limit here is kNumberEditMax, not the field's
// own length, so an expression may be longer than the number it yields.
std::int16_t EditField(TNumberFieldState& s) {
  s.editText = CopySubString(s.valueText.View(), 1, kEditLineMax);
  std::int16_t result = kModeLeave;
  RequestEditString(&s.editText, kNumberEditMax, s.edit, result);
  return result;
}

// What differs between the integer and the real field: how a text reads, how an expression's
// value is stored, how a value is written, and the step that edits again.
enum class TFieldRead { kValue, kSyntaxError, kOutOfRange };

struct TIntegerField {
  using Value = std::int16_t;
  static constexpr std::int32_t kAgain = kFieldAgainInteger;
  // A value outside -32768..32767 is refused rather than kept by its low half.
  static TFieldRead Read(const TShortString& text, Value& value) {
    std::int32_t wide = 0;
    // The two failures are kept apart because NumberFieldStep treats them differently: unreadable
    // text is discarded, while a readable number such as 40000 stays in the field to be corrected.
    if (ParseInteger(text.View(), wide) != 0) return TFieldRead::kSyntaxError;
    if (!FitsSmallInt(wide)) return TFieldRead::kOutOfRange;
    value = static_cast<Value>(wide);
    return TFieldRead::kValue;
  }
  // The calculator's value truncated toward zero.
  static bool FromExpression(double x, Value& value) {
    // 2.9 becomes 2 and -2.9 becomes -2. A huge result is first cut to the bound, which is still
    // outside the 16-bit range and is therefore refused.
    const double whole = std::trunc(std::clamp(x, -kExpressionBound, kExpressionBound));
    if (!FitsSmallInt(static_cast<std::int64_t>(whole))) return false;
    value = static_cast<Value>(whole);
    return true;
  }
  static TShortString Text(Value v) { return SmallIntToText(v); }
};

// The counterpart of TIntegerField for a single. Its Read never reports kOutOfRange; what
// ParseSingle rejects counts as a syntax error.
struct TRealField {
  using Value = float;
  static constexpr std::int32_t kAgain = kFieldAgainReal;
  static TFieldRead Read(const TShortString& text, Value& value) {
    return ParseSingle(text.View(), value) == 0 ? TFieldRead::kValue : TFieldRead::kSyntaxError;
  }
  // A value beyond the single range would be stored as an infinity.
  static bool FromExpression(double x, Value& value) {
    if (std::fabs(x) > FLT_MAX) return false;
    value = static_cast<Value>(x);
    return true;
  }
  static TShortString Text(Value v) { return FloatToText(v); }
};

// Starts the field from the target's current value, or from zero if there is no target. It also
// serves after a syntax error, where it throws away what was typed.
template <class Field, class Block>
std::int16_t FieldFromTarget(TNumberFieldState& s, const Block& block) {
  s.step = kFieldFromValue;
  s.valueText = Field::Text(block.target ? *block.target : typename Field::Value{});
  return EditField(s);
}

// Unlike FieldFromTarget, this edits valueText as it stands, so a refused number or a computed
// result stays in view.
template <class Field>
std::int16_t FieldAgain(TNumberFieldState& s) {
  s.step = Field::kAgain;
  return EditField(s);
}

// Mode 8 has ended: another key leaves with the value the field held before this edit; Enter
// reads the text as an expression or a number.
template <class Field, class Block>
std::int16_t NumberFieldStep(TNumberFieldState& s, Block& block, std::int16_t maxLength) {
  typename Field::Value v{};
  block.endKey = s.edit.endKey;
  if (s.edit.resultKind != kInputDone) {
    block.resultKind = kInputKeyEnded;
    // The target is written only if the earlier text reads as a number. After a refused 40000 in
    // an integer field, leaving with a function key does not change the target.
    if (block.target && Field::Read(s.valueText, v) == TFieldRead::kValue) *block.target = v;
    s.step = kFieldDone;
    return kModeLeave;
  }
  s.valueText = s.editText;
  block.resultKind = kInputDone;
  double value = 0;
  bool isExpression = false;
  const std::int16_t error = EvaluateField(s.valueText, value, isExpression);
  // An expression never ends the input by itself. If 2+3 is taken as one, 5 is stored in the
  // target and shown in the field, and the next Enter reads that 5 as a plain number and leaves.
  if (isExpression) {
    // The value is shown for a second Enter; an evaluation error has been reported already.
    if (error == 0) {
      if (Field::FromExpression(value, v)) {
        if (block.target) *block.target = v;
        s.valueText = Field::Text(v);
      } else {
        ShowInfoMessage(kNumberTooLongMessage);
        // The calculator was given valueText to modify, so the typed expression is put back from
        // editText for the user to correct.
        s.valueText = s.editText;
      }
    }
    return FieldAgain<Field>(s);
  }
  // Counts characters, not digits: the sign and the decimal point use up room, so -1.25 needs a
  // length of 5. Expressions have left above and are not held to this limit.
  if (s.valueText.Length() > maxLength) {
    ShowInfoMessage(kNumberTooLongMessage);
    return FieldAgain<Field>(s);
  }
  switch (Field::Read(s.valueText, v)) {
    case TFieldRead::kSyntaxError: return FieldFromTarget<Field>(s, block);
    case TFieldRead::kOutOfRange: ShowInfoMessage(kNumberTooLongMessage); return FieldAgain<Field>(s);
    case TFieldRead::kValue: break;
  }
  if (block.target) *block.target = v;
  s.step = kFieldDone;
  return kModeLeave;
}

}  // namespace

// ---- The step keys -------------------------------------------------------------------------------

bool StepKeysOff() { return Sys().noIncrementKeys != 0; }

// The prompt number carries two meanings. Zero keeps the text now in the input line, any other
// value selects the message of its absolute number, and a negative one also suppresses the hint
// about the step keys.
void StartStepInput(TStepInputCommon& c, std::int16_t prompt) {
  if (prompt == 0) {
    GetInputLineText(c.prompt);
  } else {
    // The absolute value is taken as an int because -32768 has no positive 16-bit counterpart; its
    // 32768 is then lowered to 32767.
    const int message = std::min(std::abs(static_cast<int>(prompt)), static_cast<int>(INT16_MAX));
    AssignMessageText(c.prompt, kShortStringMax, static_cast<std::int16_t>(message));
  }
  if (prompt >= 0) ShowInfoMessage(kStepHintMessage);
  c.sign = 1;
  c.firstStepReplaces = 1;
  if (!StepKeysOff()) {
    SaveKeyMenu(c.callerMenu);
    c.menuSaved = 1;
  }
}

// Goes by menuSaved and not by the system variable, so a menu is put back exactly when
// StartStepInput saved one.
void EndStepInput(const TStepInputCommon& c) {
  if (c.menuSaved) RestoreKeyMenu(c.callerMenu, true);
}

// Runs before each round of the field, because the sign key's label shows the current direction
// and may have changed. With the step keys off only the prompt is drawn and the caller's menu
// stays.
void ShowStepMenu(const TStepInputCommon& c, int stepCount, TStepLabel label) {
  if (!StepKeysOff()) {
    ClearKeyMenu();
    for (int n = 1; n <= stepCount; ++n) {
      TShortString text = label(n);
      PadStringTo(text, kShortStringMax, kMenuKeyLabelLength, ' ');
      SetKeyLabelText(n, text.View());
    }
    SetToggleKeyLabel(kSignMenuKey, kSignKeyMessage, c.sign < 0, true);
    SetKeyLabel(kZeroMenuKey, kZeroKeyMessage, true);
    ShowExitKey();
  }
  ShowInputLine(c.prompt.View());
}

// ---- Modes 5 and 7 ------------------------------------------------------------------------------

namespace {

// Right-aligns the number by putting blanks in front: 5 gets three and 80 gets two.
TShortString IntegerStepLabel(int n) {
  TShortString number = SmallIntToText(kIntegerSteps[n - 1]);
  TShortString label;
  PadStringTo(label, kShortStringMax, static_cast<std::int16_t>(kStepLabelWidth - number.Length()), ' ');
  AppendText(label, kShortStringMax, number.View());
  return label;
}

struct TGetIntegerState {
  std::int32_t step;
  TIntegerFieldRequest field;
  TStepInputCommon common;
};
static_assert(std::is_trivially_destructible_v<TGetIntegerState>);

// The caller's own target is passed to mode 9, so typed values and steps change the same variable
// and each round shows the latest one.
std::int16_t AskInteger(TGetIntegerState& s, const TIntegerRequest& block) {
  s.step = 1;
  ShowStepMenu(s.common, kStepMenuKeys, IntegerStepLabel);
  std::int16_t result = kModeLeave;
  RequestGetIntegerAlt(block.target, block.maxDigits, s.field, result);
  return result;
}

std::int16_t LeaveInteger(TGetIntegerState& s, const TIntegerRequest& block) {
  // -32768 cannot be negated in 16 bits and becomes 32767 instead. The target is not tested for
  // null here because mode 5 leaves at its start without one.
  if (block.absolute && *block.target < 0) {
    *block.target = *block.target == INT16_MIN ? std::int16_t{INT16_MAX} : static_cast<std::int16_t>(-*block.target);
  }
  EndStepInput(s.common);
  s.step = 0;
  return kModeLeave;
}

std::int16_t GetIntegerStep(TGetIntegerState& s, TIntegerRequest& block) {
  if (s.field.resultKind == kInputDone) return LeaveInteger(s, block);
  const int n = FunctionKeyIndex(s.field.endKey);
  if (n == kBackMenuKey) return LeaveInteger(s, block);
  std::int16_t& target = *block.target;
  if (!StepKeysOff()) {
    if (n >= 1 && n <= kStepMenuKeys) {
      // The first step key starts from zero: with 120 in the field, key 5 gives 5 and key 11 then
      // gives 25. If the sign key comes first, the value is kept, and key 5 gives 115.
      if (s.common.firstStepReplaces) target = 0;
      const std::int32_t stepped = target + kIntegerSteps[n - 1] * s.common.sign;
      // The sum is formed in 32 bits, so it cannot overflow before this test. With maxDigits 3
      // both 1000 and -100 are refused, the latter because its sign counts as a character.
      if (!FitsSmallInt(stepped) ||
          SmallIntToText(static_cast<std::int16_t>(stepped)).Length() > block.maxDigits) {
        ShowInfoMessage(kStepTooLongMessage);
      } else {
        target = static_cast<std::int16_t>(stepped);
      }
    } else if (n == kSignMenuKey) {
      // Only the direction of later steps changes; the value itself keeps its sign.
      s.common.sign = -s.common.sign;
    } else if (n == kZeroMenuKey) {
      target = 0;
    }
  }
  s.common.firstStepReplaces = 0;
  return AskInteger(s, block);
}

struct TGetRealState {
  std::int32_t step;
  std::int32_t maxLength;
  // The working value. It stays apart from the caller's target until LeaveReal copies it there,
  // whereas the integer input changes its target directly.
  float value;
  TRealFieldRequest field;
  TStepInputCommon common;
};
static_assert(std::is_trivially_destructible_v<TGetRealState>);

// The configured count is limited both by the keys of the menu and by the slots of the step table,
// so RealStepLabel and GetRealStep never index beyond the table.
int RealStepCount() {
  return std::clamp<int>(Sys().realSteps.count, 0, std::min(kStepMenuKeys, TSystemVariables::kRealStepSlots));
}

TShortString RealStepLabel(int n) { return FloatToText(Sys().realSteps.steps[n - 1]); }

std::int16_t AskReal(TGetRealState& s) {
  s.step = 1;
  ShowStepMenu(s.common, RealStepCount(), RealStepLabel);
  std::int16_t result = kModeLeave;
  // Mode 10 gets the address of the value in this state and writes the typed number there, so a
  // step in the next round builds on it.
  RequestGetRealAlt(&s.value, static_cast<std::int16_t>(s.maxLength), s.field, result);
  return result;
}

std::int16_t LeaveReal(TGetRealState& s, const TRealRequest& block) {
  if (block.absolute) s.value = std::fabs(s.value);
  *block.target = s.value;
  EndStepInput(s.common);
  s.step = 0;
  return kModeLeave;
}

std::int16_t GetRealStep(TGetRealState& s, TRealRequest& block) {
  if (s.field.resultKind == kInputDone) return LeaveReal(s, block);
  if (StepKeysOff()) return AskReal(s);
  const int n = FunctionKeyIndex(s.field.endKey);
  if (n == kBackMenuKey) return LeaveReal(s, block);
  if (n >= 1 && n <= RealStepCount()) {
    if (s.common.firstStepReplaces) s.value = 0;
    const float stepped = s.value + Sys().realSteps.steps[n - 1] * static_cast<float>(s.common.sign);
    // A step that overflows to infinity or whose text would not fit the field is refused with a
    // message, leaving the value as it was before the addition.
    if (!std::isfinite(stepped) || FloatToText(stepped).Length() > s.maxLength) {
      ShowInfoMessage(kStepTooLongMessage);
    } else {
      s.value = stepped;
    }
  } else if (n == kSignMenuKey) {
    s.common.sign = -s.common.sign;
  } else if (n == kZeroMenuKey) {
    s.value = 0;
  } else {
    // Any other key drops the typed numbers and steps: the target has not been written yet and
    // still holds the starting value. If 2.5 was stepped to 12.5, the field shows 2.5 again.
    s.value = *block.target;
  }
  s.common.firstStepReplaces = 0;
  return AskReal(s);
}

}  // namespace

void RegisterNumberInputModes() {
  RegisterMode(9, DefineMode<TNumberFieldState, TIntegerFieldRequest>(
                      [](TNumberFieldState& s, TIntegerFieldRequest& block) {
                        return FieldFromTarget<TIntegerField>(s, block);
                      },
                      [](TNumberFieldState& s, TIntegerFieldRequest& block) {
                        return NumberFieldStep<TIntegerField>(s, block, block.maxDigits);
                      }));
  RegisterMode(10, DefineMode<TNumberFieldState, TRealFieldRequest>(
                       [](TNumberFieldState& s, TRealFieldRequest& block) {
                         return FieldFromTarget<TRealField>(s, block);
                       },
                       [](TNumberFieldState& s, TRealFieldRequest& block) {
                         return NumberFieldStep<TRealField>(s, block, block.maxLength);
                       }));

  RegisterMode(5, DefineMode<TGetIntegerState, TIntegerRequest>(
                      [](TGetIntegerState& s, TIntegerRequest& block) -> std::int16_t {
                        // Tested before StartStepInput, so no menu has been saved that would need
                        // restoring, and the later steps can use the target without testing it.
                        if (!block.target) return kModeLeave;
                        StartStepInput(s.common, block.prompt);
                        return AskInteger(s, block);
                      },
                      GetIntegerStep));

  RegisterMode(7, DefineMode<TGetRealState, TRealRequest>(
                      [](TGetRealState& s, TRealRequest& block) -> std::int16_t {
                        if (!block.target) return kModeLeave;
                        s.value = *block.target;
                        StartStepInput(s.common, block.prompt);
                        // StartStepInput must run first, since it fills in the prompt that is
                        // measured here.
                        const int promptLength = s.common.prompt.Length();
                        s.maxLength = promptLength > kLongPrompt
                                          ? std::max(kPromptAndField - promptLength, kLeastRealField)
                                          : kRealFieldLength;
                        return AskReal(s);
                      },
                      GetRealStep));
}

}  // namespace kv
