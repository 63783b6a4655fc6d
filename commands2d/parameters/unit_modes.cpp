/*
 * Runs two key-driven menus, one for the length unit and one for the angle unit, and holds the
 * table that ties unit keys to unit systems. In both, an Ask function draws the keys and the
 * prompt, stores the awaited step in the state and issues a request; the step function later reads
 * the answer, applies it and asks again or leaves. A key changes its setting at once, and the
 * redrawn menu reads it back, so no copy of the settings can go stale. Entering the zero direction
 * also uses the shared Sys().echoKind, which has to be 0 again afterwards.
 */
#include "commands2d/parameters/unit_modes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/vectors.h"

namespace kv {

// Row n - 1 has to hold key n, because UnitSystemOfKey indexes the table instead of searching it.
// The keys do not run in the order of the system numbers: key 6 gives system 8 and key 7 gives
// system 3.
const TUnitKey kUnitKeys[kUnitKeyCount] = {
    {1, Msg(3330), kUnitsFeetInchFraction}, {2, Msg(3331), kUnitsFeetInchDecimal},
    {3, Msg(3332), kUnitsDecimalFeet},      {4, Msg(3693), kUnitsInchFraction},
    {5, Msg(3694), kUnitsDecimalInches},    {6, Msg(3839), kUnitsAutoMetric},
    {7, Msg(3333), kUnitsMetres},           {8, Msg(3800), kUnitsCentimetres},
    {9, Msg(3799), kUnitsMillimetres},      {10, Msg(3936), kUnitsMetresRaised},
};

int UnitKeyOfSystem(std::int16_t system) {
  for (const TUnitKey& k : kUnitKeys)
    if (k.system == system) return k.key;
  return 0;
}

std::int16_t UnitSystemOfKey(int n) { return n >= 1 && n <= kUnitKeyCount ? kUnitKeys[n - 1].system : -1; }

std::int16_t UnitSystemMessage(std::int16_t system) {
  // Indexed by the system number itself, so a new system needs its message at its own place and
  // the limit of 10 below raised with it.
  constexpr std::int16_t kMessages[] = {Msg(190),  Msg(191), Msg(192),  Msg(193),  Msg(1165), Msg(1166),
                                        Msg(1164), Msg(1081), Msg(1238), Msg(1832), Msg(6740)};
  return system >= 0 && system <= 10 ? kMessages[system] : 0;
}

void ShowUnitKeys(std::int16_t current) {
  // A system that has no row, such as kUnitsMillimetresGrouped, leaves all ten keys switched off.
  for (const TUnitKey& k : kUnitKeys) SetToggleKeyLabel(k.key, k.label, k.system == current, true);
}

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace unit_modes {

constexpr int kBackMenuKey = 20;

// ---- Mode 101 -------------------------------------------------------------------------------------

constexpr std::int16_t kLengthMenuNumber = 78;
constexpr std::int16_t kLengthPrompt = Msg(194);
constexpr std::int16_t kDecimalsPrompt = Msg(1615);
constexpr std::int16_t kMaxDecimals = 3;
// One digit and room for a sign: a negative count is taken and made 0.
constexpr std::int16_t kDecimalsDigits = 2;

enum TLengthStep : std::int16_t { kLengthLeave = 0, kLengthMenu = 1, kLengthDecimals = 2 };

struct TLengthUnitState {
  std::int16_t step;
  // The integer request writes here through a pointer, so the number has to live in the state and
  // not in a local of the asking function.
  std::int16_t decimals;
  std::uint8_t showDecimals;  // the input line tells the decimals after the next prompt
  TKeyOrPointRequest menu;
  TIntegerRequest integer;
};
static_assert(std::is_trivially_destructible_v<TLengthUnitState>);

// Decides both which keys the menu offers and which it obeys, so the two cannot disagree.
// kUnitsMetresRaised is left out on purpose of key 13, which there switches something else.
bool IsDecimalSystem(std::int16_t system) {
  return system == kUnitsDecimalFeet || system == kUnitsMetres || system == kUnitsDecimalInches ||
         system == kUnitsCentimetres || system == kUnitsMillimetres || system == kUnitsAutoMetric;
}

void ShowDecimalsLine() {
  TShortString line;
  AssignMessageText(line, kShortStringMax, Msg(1624));
  AppendInteger(line, kShortStringMax, FixedDecimalCount());
  AppendMessageText(line, kShortStringMax, Msg(1625));
  ShowInputLine(line.View());
}

std::int16_t AskLengthMenu(TLengthUnitState& s) {
  const std::int16_t system = DrawingSettings().LengthUnitSystem();
  SetMenuNumber(kLengthMenuNumber);
  ClearKeyMenu();
  ShowUnitKeys(system);
  SetToggleKeyLabel(11, Msg(3801), !UnitSymbolsOff(), true);
  // Keys 13 to 15 depend on the system: fixed decimals and their count, or the two rounding
  // switches, or nothing at all.
  if (IsDecimalSystem(system)) {
    SetToggleKeyLabel(13, Msg(3904), FixedDecimalsOn(), true);
    SetKeyLabel(14, Msg(3905), FixedDecimalsOn());
  } else if (system == kUnitsMetresRaised) {
    SetToggleKeyLabel(13, Msg(4134), HalfMillimetreDigit(), true);
    SetToggleKeyLabel(15, Msg(6341), FiveMillimetreRounding(), true);
  }
  ShowExitKey();
  ShowPromptMessage(kLengthPrompt);
  // Comes after the prompt and is cleared right away, so the line appears for one redraw only.
  if (s.showDecimals) ShowDecimalsLine();
  s.showDecimals = 0;
  s.step = kLengthMenu;
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AnswerLengthMenu(TLengthUnitState& s) {
  const int n = FunctionKeyIndex(s.menu.key);
  // Read before any key is applied: the conditions below judge the key by the system whose menu
  // the user saw.
  const std::int16_t system = DrawingSettings().LengthUnitSystem();
  if (n >= 1 && n <= kUnitKeyCount) {
    const std::int16_t chosen = UnitSystemOfKey(n);
    DrawingSettings().SetLengthUnitSystem(chosen);
    ShowInfoMessage(UnitSystemMessage(chosen));
  } else if (n == 11) {
    // The setting is stored as "off" while the key is lit when symbols are on, hence the negation
    // here and in the label.
    const bool off = !UnitSymbolsOff();
    SetUnitSymbolsOff(off);
    ShowInfoMessage(off ? Msg(1168) : Msg(1167));
  } else if (n == 13 && IsDecimalSystem(system)) {
    const bool on = !FixedDecimalsOn();
    SetFixedDecimalsOn(on);
    if (on) {
      // Switching on gives no message of its own; the flag makes the next menu show the decimals
      // in force instead.
      s.showDecimals = 1;
    } else {
      ShowInfoMessage(Msg(1614));
    }
  } else if (n == 14 && IsDecimalSystem(system) && FixedDecimalsOn()) {
    s.step = kLengthDecimals;
    // Starts from the stored count, so a number that comes back untouched stores the same count
    // again.
    s.decimals = FixedDecimalCount();
    std::int16_t result = kModeLeave;
    RequestGetInteger(&s.decimals, kDecimalsDigits, kDecimalsPrompt, 0, s.integer, result);
    return result;
  } else if (n == 13 && system == kUnitsMetresRaised) {
    const bool on = !HalfMillimetreDigit();
    SetHalfMillimetreDigit(on);
    // The two switches exclude each other. Clearing the other one is harmless when this one was
    // just switched off, since they are not both on through these keys.
    SetFiveMillimetreRounding(false);
    ShowInfoMessage(on ? Msg(2359) : Msg(2358));
  } else if (n == 15 && system == kUnitsMetresRaised) {
    const bool on = !FiveMillimetreRounding();
    SetFiveMillimetreRounding(on);
    SetHalfMillimetreDigit(false);
    ShowInfoMessage(on ? Msg(6342) : Msg(6343));
  } else if (n == kBackMenuKey) {
    s.step = kLengthLeave;
    return kModeLeave;
  }
  return AskLengthMenu(s);
}

// Names the system once, on entry. Later redraws go straight to AskLengthMenu, so a key's own
// message is not replaced.
std::int16_t EnterLengthUnits(TLengthUnitState& s) {
  ShowInfoMessage(UnitSystemMessage(DrawingSettings().LengthUnitSystem()));
  return AskLengthMenu(s);
}

std::int16_t StepLengthUnits(TLengthUnitState& s) {
  switch (s.step) {
    case kLengthMenu: return AnswerLengthMenu(s);
    case kLengthDecimals:
      // The request accepts two characters, so the range is enforced here: 7 becomes 3 and -1
      // becomes 0.
      SetFixedDecimalCount(std::clamp<std::int16_t>(s.decimals, 0, kMaxDecimals));
      s.showDecimals = 1;
      return AskLengthMenu(s);
    default: return kModeLeave;
  }
}

// ---- Mode 102 -------------------------------------------------------------------------------------

constexpr std::int16_t kAngleMenuNumber = 474;
constexpr std::int16_t kAnglePrompt = Msg(1113);
constexpr std::int16_t kQuadrantBearings = 1;
constexpr std::int16_t kRadians = 4;
constexpr std::int16_t kGon = 5;
constexpr float kNorth = static_cast<float>(std::numbers::pi / 2);
// Held in Sys().echoKind only while the second point is awaited; AnswerDirectionPoint and
// CancelAngleUnits put back 0.
constexpr std::int16_t kDirectionEcho = -51;

enum TAngleStep : std::int16_t { kAngleLeave = 0, kAngleMenu = 1, kAngleFirst = 2, kAngleSecond = 3 };

struct TAngleUnitState {
  std::int16_t step;
  std::uint8_t shown;  // the last key showed a message: the unit is not named again
  // The first point has to outlive the request that delivered it, because s.point is reset before
  // the second is asked.
  float first[3];
  TKeyOrPointRequest menu;
  TPointRequest point;
};
static_assert(std::is_trivially_destructible_v<TAngleUnitState>);

// Units 0 and 2 share a message, although no key of the menu sets 2. The result 0 means there is
// nothing to name.
std::int16_t AngleUnitMessage(std::int16_t unit) {
  switch (unit) {
    case 0:
    case 2: return Msg(1111);
    case 1: return Msg(1112);
    case 3: return Msg(1755);
    case 4: return Msg(1756);
    case 5: return Msg(1757);
    default: return 0;
  }
}

// Serves as the enter function too, which is why the unit is named here and not in a separate
// step.
std::int16_t AskAngleMenu(TAngleUnitState& s) {
  const std::int16_t unit = DrawingAngleUnit();
  SetMenuNumber(kAngleMenuNumber);
  ClearKeyMenu();
  SetToggleKeyLabel(1, Msg(3722), unit == 0, true);
  SetToggleKeyLabel(2, Msg(3723), unit == kQuadrantBearings, true);
  SetToggleKeyLabel(3, Msg(3777), unit == 3, true);
  SetToggleKeyLabel(4, Msg(3745), unit == kRadians, true);
  SetToggleKeyLabel(5, Msg(3744), unit == kGon, true);
  SetKeyLabel(7, Msg(3796), true);
  // Bearings offer no clockwise switch, and AnswerAngleMenu ignores the key as well.
  if (unit != kQuadrantBearings) SetToggleKeyLabel(10, Msg(3929), DrawingClockwise(), true);
  SetKeyLabel(11, Msg(3748), true);
  ShowExitKey();
  ShowPromptMessage(kAnglePrompt);
  // Without the flag the unit's message would follow that of key 7 or 10 and hide it. The flag
  // holds for one redraw, so the next key names the unit again.
  if (!s.shown && AngleUnitMessage(unit) != 0) ShowInfoMessage(AngleUnitMessage(unit));
  s.shown = 0;
  s.step = kAngleMenu;
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

// The prompt of a point of the zero direction with the words of the unit.
std::int16_t AskDirectionPoint(TAngleUnitState& s, std::int16_t step) {
  s.step = step;
  ClearMenuShowExitKey();
  const std::int16_t unit = DrawingAngleUnit();
  TShortString line;
  // The line is put together from pieces: which point, then the words for the unit. The first
  // point in unit 0 reads 56, 58, 59; in bearings it reads 56, 50, 924.
  AssignMessageText(line, kShortStringMax, step == kAngleFirst ? Msg(56) : Msg(57));
  if (unit == kQuadrantBearings) {
    AppendMessageText(line, kShortStringMax, Msg(50));
    AppendMessageText(line, kShortStringMax, Msg(924));
  } else {
    AppendMessageText(line, kShortStringMax, Msg(58));
    AppendMessageText(line, kShortStringMax, unit == kRadians ? Msg(60) : unit == kGon ? Msg(61) : Msg(59));
  }
  ShowInputLine(line.View());
  if (step == kAngleSecond) {
    // The first point becomes the base point before the request starts, so s.first must already be
    // filled when the second step is asked.
    std::copy(s.first, s.first + 3, Sys().basePoint);
    Sys().echoKind = kDirectionEcho;
  }
  // Clears the previous answer, so an old kind or key cannot be taken for the new one.
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t AnswerAngleMenu(TAngleUnitState& s) {
  switch (FunctionKeyIndex(s.menu.key)) {
    case 1: SetDrawingAngleUnit(0); break;
    case 2:
      SetDrawingAngleUnit(kQuadrantBearings);
      // Choosing bearings replaces a zero direction set earlier, and going back to another unit
      // does not bring it back.
      SetDrawingZeroDirection(kNorth);
      break;
    case 3: SetDrawingAngleUnit(3); break;
    case 4: SetDrawingAngleUnit(kRadians); break;
    case 5: SetDrawingAngleUnit(kGon); break;
    case 7:
      // A preset of three settings at once: unit 0, clockwise and zero at north.
      SetDrawingAngleUnit(0);
      SetDrawingClockwise(true);
      SetDrawingZeroDirection(kNorth);
      ShowInfoMessage(Msg(1142));
      s.shown = 1;
      break;
    case 10:
      if (DrawingAngleUnit() == kQuadrantBearings) break;
      SetDrawingClockwise(!DrawingClockwise());
      ShowInfoMessage(DrawingClockwise() ? Msg(54) : Msg(55));
      s.shown = 1;
      break;
    case 11: return AskDirectionPoint(s, kAngleFirst);
    case kBackMenuKey: s.step = kAngleLeave; return kModeLeave;
    default: break;
  }
  return AskAngleMenu(s);
}

std::int16_t AnswerDirectionPoint(TAngleUnitState& s) {
  const bool second = s.step == kAngleSecond;
  // Reset before the answer is looked at, so each way out of the second step leaves it 0; asking
  // for the second point again sets it anew.
  if (second) Sys().echoKind = 0;
  if (s.point.kind == kPointKeyEnded) {
    // The back key undoes one step: from the second point to the first, from the first to the
    // menu. Other keys repeat the same question.
    if (s.point.key == kBackKey) return second ? AskDirectionPoint(s, kAngleFirst) : AskAngleMenu(s);
    return AskDirectionPoint(s, s.step);
  }
  if (!second) {
    // Must be saved before the next call, which empties s.point and copies s.first into the base
    // point.
    std::copy(s.point.point, s.point.point + 3, s.first);
    return AskDirectionPoint(s, kAngleSecond);
  }
  const TVec3 a = MakeVec(s.first[0], s.first[1], s.first[2]);
  const TVec3 b = MakeVec(s.point.point[0], s.point.point[1], s.point.point[2]);
  // The angle runs from the first point to the second: (100,100) to (100,200) gives half pi, and
  // (100,100) to (0,100) gives pi.
  SetDrawingZeroDirection(DirectionAngle(a, b));
  return AskAngleMenu(s);
}

std::int16_t StepAngleUnits(TAngleUnitState& s) {
  switch (s.step) {
    case kAngleMenu: return AnswerAngleMenu(s);
    case kAngleFirst:
    case kAngleSecond: return AnswerDirectionPoint(s);
    default: return kModeLeave;
  }
}

// Needed because a cancel can arrive while the second point is awaited, when AnswerDirectionPoint
// gets no chance to reset the shared echo kind.
void CancelAngleUnits(TAngleUnitState& s) {
  if (s.step == kAngleSecond) Sys().echoKind = 0;
  s.step = kAngleLeave;
}

}  // namespace unit_modes
}  // namespace

void RegisterUnitModes() {
  using namespace unit_modes;
  // No cancel function is given here: the length mode changes no shared input state that would
  // have to be restored.
  RegisterMode(kLengthUnitMode, DefineMode<TLengthUnitState, void>(EnterLengthUnits, StepLengthUnits));
  RegisterMode(kAngleUnitMode,
               DefineMode<TAngleUnitState, void>(AskAngleMenu, StepAngleUnits, CancelAngleUnits));
}

}  // namespace kv
