/*
 * Runs the four menus in which the dimension settings are changed: texts, lines, terminators and
 * chains. They share one state and one pair of functions: Enter shows the present values and asks
 * for a menu key, and Step runs again each time an answer has come. A key handler either changes a
 * setting at once, after which the menu is asked again, or asks for a value and notes the key, so
 * that the next Step can store the answer. Which keys are offered depends on the kind of
 * dimension, on the settings themselves, or on both. Labels, key handlers and the storing of
 * values use the same key numbers and must be changed together.
 */
#include "annotation/dimensions/dimension_parameters.h"

#include <cmath>
#include <type_traits>

#include "annotation/styles/text_style_openers.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace dimension_parameters {

namespace at = settings_at;

constexpr int kParametersMenu = 296;
constexpr std::int16_t kParametersPrompt = Msg(700);
constexpr float kLeastAspect = 0.0316228f;  // the fourth root of 1e-6

// kStepMenu waits for a menu key and kStepValue for the answer to a value request. In any other
// state Step leaves the mode.
enum TParameterStep : std::int32_t { kStepLeave = 0, kStepMenu = 1, kStepValue = 2 };

// Everything a request writes to lives here and not on the stack: the Ask functions return before
// the answer exists, and the next Step reads it from real, word or menu.
struct TParameterState {
  std::int32_t state;
  std::int16_t mode;
  std::int16_t kind;
  // Which key of a group is lit when just one may be: the three terminator kinds or the two chain
  // kinds. The settings hold the choice; Enter and MarkOnly keep these in step with it.
  std::uint8_t marks[3];
  int pendingKey;  // the menu key whose value is being asked
  // The value being asked is a working copy. The setting itself changes only in TakeValue, so a
  // cancelled question leaves it as it was.
  float real;
  std::int16_t word;
  TKeyOrPointRequest menu;
  TRealRequest realBlock;
  TLengthRequest lengthBlock;
  TAngleRequest angleBlock;
  TIntegerRequest integerBlock;
  TColourRequest colourBlock;
  TScaledLengthRequest scaledBlock;
};
// A member that needs a destructor, such as a std::string, stops the build here.
static_assert(std::is_trivially_destructible_v<TParameterState>);

TDrawingSettings& Settings() { return DrawingSettings(); }
bool On(int offset) { return Settings().Flag(offset); }
void Set(int offset, bool on) { Settings().SetFlag(offset, on); }
float Real(int offset) { return Settings().Real(offset); }
std::int16_t Word(int offset) { return Settings().Short(offset); }

// Settings are reached through accessors, while ToggleWithMessage changes a bool in place, so the
// flag is copied out, switched and written back.
void Toggle(int offset, std::int16_t on, std::int16_t off) {
  bool flag = On(offset);
  ToggleWithMessage(flag, on, off);
  Set(offset, flag);
}

void Lit(int key, std::int16_t label, int offset) { SetToggleKeyLabel(key, label, On(offset), true); }

// ---- Status lines --------------------------------------------------------------------------------

void Part(TShortString& text, std::int16_t message) { AppendMessageText(text, kShortStringMax, message); }
void LengthPart(TShortString& text, std::int16_t message, int offset) {
  Part(text, message);
  AppendLength(text, kShortStringMax, Real(offset));
}

// Shown on entry and after a value has been taken. A key that only switches something does not
// rebuild this line.
void ShowStatus(const TParameterState& s) {
  TShortString text;
  switch (s.mode) {
    case kDimensionTextParametersMode:
      Part(text, Msg(219));
      AppendPaperLength(text, kShortStringMax, Real(at::kDimTextSize));
      Part(text, Msg(220));
      AppendInteger(text, kShortStringMax, Word(at::kDimTextWeight));
      Part(text, Msg(848));
      AppendAngle(text, kShortStringMax, true, Real(at::kDimTextSlant));
      Part(text, Msg(847));
      AppendReal(text, kShortStringMax, Real(at::kDimTextAspect));
      if (s.kind == kLinearDimensionKind) LengthPart(text, Msg(1320), at::kDimTextOffset);
      break;
    case kDimensionLineParametersMode:
      if (!On(at::kDimDinStyle)) LengthPart(text, Msg(855), at::kDimExtOffset);
      LengthPart(text, Msg(856), at::kDimExtBeyond);
      if (s.kind == kLinearDimensionKind) {
        LengthPart(text, Msg(857), at::kDimBaselineIncrement);
        LengthPart(text, Msg(1000), at::kDimOvershoot);
      }
      if (s.kind == kDiameterDimensionKind || s.kind == kRadiusDimensionKind) LengthPart(text, Msg(858), at::kDimCentreMark);
      break;
    case kDimensionArrowParametersMode:
      Part(text, Msg(219));
      AppendReal(text, kShortStringMax, Real(at::kDimArrowSize));
      // The second value depends on the terminator kind: a ratio for kind 0, a weight for kind 1,
      // and for kind 2 nothing beyond the size.
      if (Word(at::kDimTickKind) == 0) {
        Part(text, Msg(847));
        AppendReal(text, kShortStringMax, Real(at::kDimArrowRatio));
      } else if (Word(at::kDimTickKind) == 1) {
        Part(text, Msg(220));
        AppendInteger(text, kShortStringMax, Word(at::kDimTickWeight));
      }
      break;
    default:
      LengthPart(text, Msg(1040), at::kDimChainMinDistance);
      LengthPart(text, Msg(1041), at::kDimChainTolerance);
      break;
  }
  ShowInfoText(text.View());
}

// ---- Labels --------------------------------------------------------------------------------------

bool RoundKind(const TParameterState& s) { return s.kind == kDiameterDimensionKind || s.kind == kRadiusDimensionKind; }
bool Linear(const TParameterState& s) { return s.kind == kLinearDimensionKind; }
// Keys 16 and 17 ask for values only while one of the two is on, and LineKey ignores them
// otherwise.
bool TolerancesShown() { return On(at::kDimTolerance) || On(at::kDimLimits); }

// The keys that depend on the kind must match those TextKey accepts. Automatic text placing sits
// on F10 for linear dimensions but on F6 for diameters and radii; angular dimensions get neither.
void TextLabels(const TParameterState& s) {
  if (Linear(s)) {
    Lit(6, Msg(3546), at::kDimTextInsideHorizontal);
    Lit(7, Msg(3547), at::kDimTextOutsideHorizontal);
    Lit(8, Msg(3548), at::kDimTextAbove);
    SetKeyLabel(9, Msg(3555), true);
    Lit(10, Msg(4303), at::kDimAutoTextPlace);
    Lit(11, Msg(3935), at::kDimAssociative);
  } else if (RoundKind(s)) {
    Lit(6, Msg(4303), at::kDimAutoTextPlace);
  }
  SetKeyLabel(12, Msg(3344), true);
  SetKeyLabel(15, Msg(6820), true);
}

void LineLabels(const TParameterState& s) {
  if (Linear(s)) {
    // The setting says that the extension line is suppressed, so the key is lit when the flag is
    // off, that is, when the line is drawn.
    SetToggleKeyLabel(1, Msg(3544), !On(at::kDimSuppressExt1), true);
    SetToggleKeyLabel(2, Msg(3545), !On(at::kDimSuppressExt2), true);
  }
  // LineKey makes the same test: a linear dimension in DIN style offers no extension offset to
  // change.
  if (!(Linear(s) && On(at::kDimDinStyle))) SetKeyLabel(4, Msg(3555), true);
  SetKeyLabel(5, Msg(3556), true);
  if (Linear(s)) {
    SetKeyLabel(6, Msg(3557), true);
    SetKeyLabel(7, Msg(3678), true);
    // Without an increment there is nothing to place the line by, so the switch is offered only
    // above 0; LineKey repeats the condition.
    if (Real(at::kDimBaselineIncrement) > 0) Lit(8, Msg(3705), at::kDimBaselineAuto);
    Lit(10, Msg(3650), at::kDimDinStyle);
  } else if (RoundKind(s)) {
    SetKeyLabel(7, Msg(3554), true);
  }
  Lit(14, Msg(3550), at::kDimLimits);
  Lit(15, Msg(3549), at::kDimTolerance);
  // Limits and tolerances share keys 16 and 17 under different labels. LineKey switches one off
  // whenever it toggles the other, so the order of the tests here does not matter after either
  // key.
  if (On(at::kDimLimits)) {
    SetKeyLabel(16, Msg(3920), true);
    SetKeyLabel(17, Msg(3921), true);
  } else if (On(at::kDimTolerance)) {
    SetKeyLabel(16, Msg(3558), true);
    SetKeyLabel(17, Msg(3559), true);
  }
}

void ArrowLabels(const TParameterState& s) {
  if (Linear(s)) {
    SetToggleKeyLabel(1, Msg(3578), s.marks[0] != 0, true);
    SetToggleKeyLabel(2, Msg(3577), s.marks[1] != 0, true);
    SetToggleKeyLabel(3, Msg(3619), s.marks[2] != 0, true);
  }
  SetKeyLabel(5, Msg(4813), true);
  // Kind 2 has no second value, so F6 stays without a label and ArrowKey does nothing for it.
  if (Word(at::kDimTickKind) == 0) SetKeyLabel(6, Msg(3519), true);
  else if (Word(at::kDimTickKind) == 1) SetKeyLabel(6, Msg(4814), true);
  SetKeyLabel(10, Msg(3344), true);
}

void ChainLabels(const TParameterState& s) {
  SetToggleKeyLabel(1, Msg(3541), s.marks[0] != 0, true);
  SetToggleKeyLabel(2, Msg(3542), s.marks[1] != 0, true);
  Lit(4, Msg(3702), at::kDimChainOuterOnly);
  Lit(5, Msg(3704), at::kDimChainIgnorePoints);
  SetKeyLabel(8, Msg(3700), true);
  SetKeyLabel(9, Msg(3701), true);
  Lit(10, Msg(3720), at::kDimChainAllLayers);
  Lit(12, Msg(3953), at::kDimStartLinear);
}

std::int16_t AskMenu(TParameterState& s) {
  // Labels depend on settings that the last key may have changed. Without clearing first, a key no
  // longer offered would keep its old label, such as F6 after the switch to terminator kind 2.
  ClearKeyMenu();
  switch (s.mode) {
    case kDimensionTextParametersMode: TextLabels(s); break;
    case kDimensionLineParametersMode: LineLabels(s); break;
    case kDimensionArrowParametersMode: ArrowLabels(s); break;
    default: ChainLabels(s); break;
  }
  ShowExitKey();
  SetMenuNumber(kParametersMenu);
  ShowPromptMessage(kParametersPrompt);
  std::int16_t result = kModeLeave;
  // A fresh block keeps the key of the previous round from being read again. Step finds the new
  // answer in this same block.
  s.menu = TKeyOrPointRequest{};
  RequestKeyOrPoint(1, s.menu, result);
  return result;
}

// ---- Value requests ------------------------------------------------------------------------------

std::int16_t AskLength(TParameterState& s, int key, std::int16_t prompt, int offset, std::uint8_t absolute) {
  // The key is noted before asking, because Step will later know only that a value has come, and
  // TakeValue needs to know whose it is.
  s.pendingKey = key;
  s.state = kStepValue;
  // The present setting is offered. TakeValue stores s.real as it finds it, so a request that
  // leaves it untouched puts the same value back.
  s.real = Real(offset);
  std::int16_t result = kModeLeave;
  RequestGetLength(&s.real, prompt, absolute, s.lengthBlock, result);
  return result;
}

std::int16_t AskReal(TParameterState& s, int key, std::int16_t prompt, int offset, std::uint8_t absolute) {
  s.pendingKey = key;
  s.state = kStepValue;
  s.real = Real(offset);
  std::int16_t result = kModeLeave;
  RequestGetReal(&s.real, 5, prompt, absolute, s.realBlock, result);
  return result;
}

std::int16_t AskAngle(TParameterState& s, int key, std::int16_t prompt, int offset) {
  s.pendingKey = key;
  s.state = kStepValue;
  s.real = Real(offset);
  std::int16_t result = kModeLeave;
  RequestGetAngle(&s.real, prompt, 1, s.angleBlock, result);
  return result;
}

std::int16_t AskInteger(TParameterState& s, int key, std::int16_t prompt, int offset, std::int16_t digits) {
  s.pendingKey = key;
  s.state = kStepValue;
  s.word = Word(offset);
  std::int16_t result = kModeLeave;
  RequestGetInteger(&s.word, digits, prompt, 1, s.integerBlock, result);
  return result;
}

// A colour of no number of its own is offered as the current one.
std::int16_t AskColour(TParameterState& s, int key, int offset) {
  s.pendingKey = key;
  s.state = kStepValue;
  s.word = Word(offset);
  // Numbers outside 1 to 15 are replaced before asking. With 0 stored and a current colour of 3,
  // the question starts at 3, and if 3 comes back then 3 is stored in place of the 0.
  if (s.word < 1 || s.word > 15) s.word = CurrentEntityStyle().color;
  std::int16_t result = kModeLeave;
  RequestGetColour(&s.word, 0, s.colourBlock, result);
  return result;
}

// Tells Step that the key is dealt with and the menu should be asked again. It must differ from
// anything a request can return and from kModeLeave, which would end the mode.
constexpr std::int16_t kNoRequest = -32768;

// Returns the result of the request it made, or kNoRequest when the key was a switch, the dialog
// or not valid for this kind. Keys 1 to 4, 12 and 15 work for every kind; the others are sorted
// out below.
std::int16_t TextKey(TParameterState& s, int n) {
  switch (n) {
    case 1: {
      s.pendingKey = n;
      s.state = kStepValue;
      s.real = Real(at::kDimTextSize);
      std::int16_t result = kModeLeave;
      RequestScaledLength(&s.real, Msg(717), On(unit_settings_at::kPaperUnitSizes) ? 1 : 0, s.scaledBlock, result);
      return result;
    }
    case 2: return AskInteger(s, n, Msg(367), at::kDimTextWeight, 2);
    case 3: return AskAngle(s, n, Msg(679), at::kDimTextSlant);
    // The last argument is 0 here, unlike for most values, so that a negative aspect comes through
    // with its sign. TakeValue then decides whether it is acceptable.
    case 4: return AskReal(s, n, Msg(680), at::kDimTextAspect, 0);
    case 12: return AskColour(s, n, at::kDimTextColour);
    case 15: EditDimensionTextDialog(); return kNoRequest;
    default: break;
  }
  if (RoundKind(s) && n == 6) Toggle(at::kDimAutoTextPlace, Msg(1159), Msg(1160));
  // Past this point the keys belong to linear dimensions alone. F6 has already been handled for
  // diameters and radii, so it cannot also switch the inside text direction.
  if (!Linear(s)) return kNoRequest;
  switch (n) {
    case 6: Toggle(at::kDimTextInsideHorizontal, Msg(705), Msg(706)); break;
    case 7: Toggle(at::kDimTextOutsideHorizontal, Msg(707), Msg(708)); break;
    case 8: Toggle(at::kDimTextAbove, Msg(709), Msg(710)); break;
    case 9: return AskLength(s, n, Msg(1319), at::kDimTextOffset, 1);
    case 10: Toggle(at::kDimAutoTextPlace, Msg(1159), Msg(1160)); break;
    case 11: Toggle(at::kDimAssociative, Msg(1830), Msg(1831)); break;
    default: break;
  }
  return kNoRequest;
}

std::int16_t LineKey(TParameterState& s, int n) {
  const bool linear = Linear(s);
  switch (n) {
    case 1:
      if (linear) Toggle(at::kDimSuppressExt1, Msg(701), Msg(702));
      break;
    case 2:
      if (linear) Toggle(at::kDimSuppressExt2, Msg(703), Msg(704));
      break;
    case 4:
      if (!(linear && On(at::kDimDinStyle))) return AskLength(s, n, Msg(719), at::kDimExtOffset, 1);
      break;
    case 5: return AskLength(s, n, Msg(720), at::kDimExtBeyond, 1);
    case 6:
      if (linear) return AskLength(s, n, Msg(721), at::kDimBaselineIncrement, 1);
      break;
    // One key, two settings: the overshoot for linear dimensions and the centre mark for diameters
    // and radii. TakeValue separates them again by kind.
    case 7:
      if (linear) return AskLength(s, n, Msg(999), at::kDimOvershoot, 1);
      if (RoundKind(s)) return AskLength(s, n, Msg(718), at::kDimCentreMark, 0);
      break;
    case 8:
      if (linear && Real(at::kDimBaselineIncrement) > 0) Toggle(at::kDimBaselineAuto, Msg(1050), Msg(1051));
      break;
    case 10:
      if (linear) Set(at::kDimDinStyle, !On(at::kDimDinStyle));
      break;
    // Limits and tolerances exclude each other. With tolerances on, F14 switches limits on and
    // tolerances off; a second F14 leaves both off.
    case 14:
      Toggle(at::kDimLimits, Msg(1787), Msg(1788));
      Set(at::kDimTolerance, false);
      break;
    case 15:
      Toggle(at::kDimTolerance, Msg(1784), Msg(1785));
      Set(at::kDimLimits, false);
      break;
    case 16:
    case 17: {
      if (!TolerancesShown()) break;
      const bool upper = n == 16;
      const std::int16_t prompt = On(at::kDimTolerance) ? (upper ? Msg(1782) : Msg(1783)) : (upper ? Msg(1789) : Msg(1790));
      // Angular tolerances are angles and have settings of their own, so changing them leaves the
      // linear ones alone. TakeValue has to pick its target by the same test.
      if (s.kind == kAngularDimensionKind)
        return AskAngle(s, n, prompt, upper ? at::kDimAngleTolPlus : at::kDimAngleTolMinus);
      return AskLength(s, n, prompt, upper ? at::kDimTolPlus : at::kDimTolMinus, 1);
    }
    default: break;
  }
  return kNoRequest;
}

// Lights one mark and clears the other two, so an earlier choice cannot stay lit beside the new
// one.
void MarkOnly(TParameterState& s, int mark) {
  for (int i = 0; i < 3; ++i) s.marks[i] = i == mark ? 1 : 0;
}

std::int16_t ArrowKey(TParameterState& s, int n) {
  const std::int16_t tick = Word(at::kDimTickKind);
  switch (n) {
    case 1:
    case 2:
    case 3:
      // The terminator kind can be changed only from the menu of linear dimensions; for other
      // kinds these keys just bring the menu back.
      if (Linear(s)) {
        // The messages stand in the order of the kinds: F3 stores kind 2 and shows the third one.
        static constexpr std::int16_t kInfos[] = {Msg(785), Msg(784), Msg(860)};
        Settings().SetShort(at::kDimTickKind, static_cast<std::int16_t>(n - 1));
        MarkOnly(s, n - 1);
        ShowInfoMessage(kInfos[n - 1]);
      }
      break;
    // All kinds keep their size in the same setting; only the wording of the question differs.
    case 5: return AskReal(s, n, tick == 0 ? Msg(715) : tick == 1 ? Msg(716) : Msg(859), at::kDimArrowSize, 1);
    case 6:
      if (tick == 0) return AskReal(s, n, Msg(656), at::kDimArrowRatio, 1);
      if (tick == 1) return AskInteger(s, n, Msg(1243), at::kDimTickWeight, 1);
      break;
    case 10: return AskColour(s, n, at::kDimTickColour);
    default: break;
  }
  return kNoRequest;
}

std::int16_t ChainKey(TParameterState& s, int n) {
  switch (n) {
    case 1:
    case 2:
      Settings().SetShort(at::kDimChainKind, static_cast<std::int16_t>(n - 1));
      MarkOnly(s, n - 1);
      ShowInfoMessage(n == 1 ? Msg(1048) : Msg(1049));
      break;
    case 4:
      // The other switch is cleared before this one is toggled, so the two are not on together
      // afterwards. With points ignored, F4 ends that and turns the outer-only search on; pressed
      // again, it leaves both off.
      Set(at::kDimChainIgnorePoints, false);
      Toggle(at::kDimChainOuterOnly, Msg(1042), Msg(1043));
      break;
    case 5:
      Set(at::kDimChainOuterOnly, false);
      Toggle(at::kDimChainIgnorePoints, Msg(1044), Msg(1045));
      break;
    case 8: return AskLength(s, n, Msg(1035), at::kDimChainMinDistance, 1);
    case 9: return AskLength(s, n, Msg(1037), at::kDimChainTolerance, 1);
    case 10: Toggle(at::kDimChainAllLayers, Msg(1046), Msg(1047)); break;
    case 12: Toggle(at::kDimStartLinear, Msg(1892), Msg(1893)); break;
    default: break;
  }
  return kNoRequest;
}

// The value asked for by the pending key goes into its setting.
void TakeValue(TParameterState& s) {
  TDrawingSettings& d = Settings();
  // The same number means different things in different modes, hence the switch on the mode first.
  // A new key that asks for a value also needs its case here, or the answer is dropped.
  const int n = s.pendingKey;
  switch (s.mode) {
    case kDimensionTextParametersMode:
      switch (n) {
        case 1:
          d.SetReal(at::kDimTextSize, s.real);
          d.SetReal(at::kTextHeight, s.real);  // the texts of kind 0 follow while dimensioning
          break;
        case 2: d.SetShort(at::kDimTextWeight, s.word); break;
        case 3: d.SetReal(at::kDimTextSlant, s.real); break;
        case 4:
          // An aspect too close to zero is passed over without a message: the old one stays and
          // the menu comes back.
          if (AcceptableDimensionAspect(s.real)) d.SetReal(at::kDimTextAspect, s.real);
          break;
        case 9: d.SetReal(at::kDimTextOffset, s.real); break;
        case 12: d.SetShort(at::kDimTextColour, s.word); break;
        default: break;
      }
      break;
    case kDimensionLineParametersMode:
      switch (n) {
        case 4:
          d.SetReal(at::kDimExtOffset, s.real);
          // The offset in use is kept apart from the setting, and a chain step can change it.
          // Setting both makes the new value apply at once.
          d.SetReal(at::kDimExtOffsetCurrent, s.real);
          break;
        case 5: d.SetReal(at::kDimExtBeyond, s.real); break;
        case 6: {
          const float increment = std::fabs(s.real);
          d.SetReal(at::kDimBaselineIncrement, increment);
          // Written as a negated comparison so that a NaN switches the automatic placing off too,
          // as an increment of 0 does.
          if (!(increment >= 1e-6f)) Set(at::kDimBaselineAuto, false);
          break;
        }
        case 7: d.SetReal(Linear(s) ? at::kDimOvershoot : at::kDimCentreMark, s.real); break;
        case 16:
          d.SetReal(s.kind == kAngularDimensionKind ? at::kDimAngleTolPlus : at::kDimTolPlus, s.real);
          break;
        case 17:
          d.SetReal(s.kind == kAngularDimensionKind ? at::kDimAngleTolMinus : at::kDimTolMinus, s.real);
          break;
        default: break;
      }
      break;
    case kDimensionArrowParametersMode:
      // The answer to F6 is in s.real for kind 0 and in s.word for kind 1. This must follow the
      // choice ArrowKey made when asking, or the wrong member would be stored.
      if (n == 5) d.SetReal(at::kDimArrowSize, s.real);
      else if (n == 6 && Word(at::kDimTickKind) == 0) d.SetReal(at::kDimArrowRatio, s.real);
      else if (n == 6) d.SetShort(at::kDimTickWeight, s.word);
      else if (n == 10) d.SetShort(at::kDimTickColour, s.word);
      break;
    default:
      if (n == 8) d.SetReal(at::kDimChainMinDistance, s.real);
      else if (n == 9) d.SetReal(at::kDimChainTolerance, s.real);
      break;
  }
}

// ---- The mode ------------------------------------------------------------------------------------

std::int16_t Enter(TParameterState& s, std::int16_t mode, std::int16_t kind) {
  s.mode = mode;
  s.kind = kind;
  s.marks[0] = s.marks[1] = s.marks[2] = 0;
  if (mode == kDimensionArrowParametersMode) {
    const std::int16_t tick = Word(at::kDimTickKind);
    // The stored number is used as an index, so anything outside 0 to 2 is kept away from the
    // marks and simply leaves no key lit.
    if (tick >= 0 && tick <= 2) s.marks[tick] = 1;
  } else if (mode == kDimensionChainParametersMode) {
    const std::int16_t chain = Word(at::kDimChainKind);
    if (chain >= 0 && chain <= 1) s.marks[chain] = 1;
  }
  ShowStatus(s);
  s.state = kStepMenu;
  return AskMenu(s);
}

std::int16_t Step(TParameterState& s) {
  if (s.state == kStepValue) {
    // The value is stored before the status and the menu are rebuilt, because both read the
    // settings: an increment of 0, for example, takes the label from F8.
    TakeValue(s);
    ShowStatus(s);
    s.state = kStepMenu;
    return AskMenu(s);
  }
  if (s.state != kStepMenu) return kModeLeave;
  // Anything but a function key becomes 0. No handler has a case for 0, so the menu is asked
  // again.
  const int n = IsFunctionKey(s.menu.key) ? FunctionKeyIndex(s.menu.key) : 0;
  // F20 is caught ahead of the handlers, so it ends all four menus alike and cannot be given
  // another use in one of them.
  if (n == 20) {
    s.state = kStepLeave;
    return kModeLeave;
  }
  std::int16_t result = kNoRequest;
  switch (s.mode) {
    case kDimensionTextParametersMode: result = TextKey(s, n); break;
    case kDimensionLineParametersMode: result = LineKey(s, n); break;
    case kDimensionArrowParametersMode: result = ArrowKey(s, n); break;
    default: result = ChainKey(s, n); break;
  }
  // A value request goes back to the engine and its answer arrives with the next Step. Otherwise
  // the state is still kStepMenu and the menu is asked afresh.
  if (result != kNoRequest) return result;
  return AskMenu(s);
}

// Changes already made stay in the settings; only a value still being asked is lost, since it has
// not left the state.
void Cancel(TParameterState& s) { s.state = kStepLeave; }

template <std::int16_t kMode, class TBlock>
TModeEntry KindMode() {
  // The mode number is a template argument, so the functions need no captures. A caller without a
  // block gets kind 0.
  return DefineMode<TParameterState, TBlock*>(
      [](TParameterState& s, TBlock* io) { return Enter(s, kMode, io != nullptr ? io->word : std::int16_t{0}); },
      [](TParameterState& s, TBlock*) { return Step(s); }, [](TParameterState& s, TBlock*) { Cancel(s); });
}

}  // namespace dimension_parameters
}  // namespace

// Zero is accepted as a value of its own, while other values are judged by magnitude: 0.03 is
// refused, 0.032 and -0.5 pass.
bool AcceptableDimensionAspect(float aspect) {
  return aspect == 0 || std::fabs(aspect) >= dimension_parameters::kLeastAspect;
}

void RegisterDimensionParameterModes() {
  using namespace dimension_parameters;
  RegisterMode(kDimensionTextParametersMode, KindMode<kDimensionTextParametersMode, TMode305Request>());
  RegisterMode(kDimensionLineParametersMode, KindMode<kDimensionLineParametersMode, TMode306Request>());
  RegisterMode(kDimensionArrowParametersMode, KindMode<kDimensionArrowParametersMode, TMode307Request>());
  // The chain menu takes no block, because nothing on its path looks at the kind; the 0 only fills
  // the member.
  RegisterMode(kDimensionChainParametersMode,
               DefineMode<TParameterState, void>([](TParameterState& s) { return Enter(s, kDimensionChainParametersMode, 0); },
                                                 Step, Cancel));
}

}  // namespace kv
