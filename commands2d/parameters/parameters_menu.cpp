/*
 * Lets the user change the drawing's settings from one screen of function keys, as a state machine
 * run by the mode dispatcher. Each Ask function records in `step` which answer it waits for, shows
 * its keys or prompt, and returns the mode its request wrote to `result`. Step later looks at
 * `step`, stores the answer or hands it to the matching Answer function, and mostly ends in
 * AskMenu again. Settings are written as soon as they are answered, so leaving has nothing to
 * save. Key numbers drawn by an Ask function must match the cases of its Answer function.
 */
#include "commands2d/parameters/parameters_menu.h"

#include <algorithm>
#include <type_traits>

#include "commands2d/parameters/digitizer_calibration.h"
#include "commands2d/parameters/password_mode.h"
#include "commands2d/parameters/unit_modes.h"
#include "commands2d/parameters/value_lists.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"

namespace kv {

void ConvertTextSizesToPaper(bool toPaper) {
  constexpr double kUnitsPerInchValue = 32;
  const TZoomTable& zoom = ZoomTable();
  const double k = zoom.InverseScale(zoom.Step());
  // Written this way round so that a NaN scale is turned away along with zero, which would divide
  // in the conversion back.
  if (!(k > 0)) return;
  // The two factors are reciprocals, so going there and back restores a height up to float
  // rounding. With k = 50, a height of 96 becomes 96 * 50 / 32 = 150, and 150 * 32 / 50 is 96
  // again.
  const double factor = toPaper ? k / kUnitsPerInchValue : kUnitsPerInchValue / k;
  TDrawingSettings& settings = DrawingSettings();
  for (const int at : {settings_at::kTextHeight, settings_at::kDimensionTextHeight})
    settings.SetReal(at, static_cast<float>(settings.Real(at) * factor));
}

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace parameters_menu {

constexpr std::int16_t kMenuPrompt = Msg(183);
constexpr int kBackMenuKey = 20;
constexpr std::int16_t kDigitizerMenuNumber = 234;
// A fraction, not a percentage: it reads as 20 in the pan step question.
constexpr float kDefaultPanStep = 0.2f;

enum TParametersStep : std::int16_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepSubMode = 2,       // a mode called from the menu; the menu comes back after it
  kStepPickAperture = 3,
  kStepGridSpacing = 4,
  kStepPanStep = 5,
  kStepTracking = 6,
  kStepAutosave = 7,
  kStepCrossHairSize = 8,
  kStepGlobal = 9,
  kStepRelativeOrigin = 12,
  kStepDigitizer = 13,
  kStepDimensionUnit = 17,
};

// The values and request blocks live here rather than in locals because an answer is read in a
// later call of Step, after the Ask function has returned.
struct TParametersState {
  std::int16_t step;
  std::uint8_t leastSquares;  // the digitizer menu's choice of calibration, off when the menu starts
  std::int16_t integer;
  float real;
  std::int16_t globalCommand;
  TPointRequest point;
  TKeyOrPointRequest menu;
  TIntegerRequest integerBlock;
  TRealRequest realBlock;
};
// Keeps out members that need a destructor; adding a std::string, for example, stops the build
// here.
static_assert(std::is_trivially_destructible_v<TParametersState>);

// Draws the whole menu anew each time, which is how a key shows its new state after a toggle and
// how the labels and menu number return after a side question.
std::int16_t AskMenu(TParametersState& s) {
  s.step = kStepMenu;
  const TDrawingSettings& d = DrawingSettings();
  SetMenuNumber(kParametersMenuNumber);
  ClearKeyMenu();
  SetKeyLabel(1, Msg(3317), true);
  SetKeyLabel(2, Msg(3325), true);
  SetKeyLabel(3, Msg(3721), true);
  SetKeyLabel(4, Msg(3593), true);
  SetKeyLabel(5, Msg(3319), true);
  SetKeyLabel(6, Msg(3320), true);
  SetKeyLabel(7, Msg(3322), true);
  SetKeyLabel(8, Msg(3467), true);
  SetKeyLabel(9, Msg(3497), true);
  SetToggleKeyLabel(10, Msg(3945), ViewState().WallDimUnitSwitch(), true);
  SetToggleKeyLabel(11, Msg(3318), d.MarkEnteredPoints(), true);
  SetToggleKeyLabel(12, Msg(3327), d.SignalSwitch(), true);
  SetToggleKeyLabel(13, Msg(3321), d.FullScreenCrossHair(), true);
  SetToggleKeyLabel(14, Msg(3855), d.SignFlag(), true);
  SetToggleKeyLabel(15, Msg(3860), d.HeightsDisplay(), true);
  SetToggleKeyLabel(16, Msg(3264), d.RelativeOriginOn(), true);
  SetToggleKeyLabel(17, Msg(3888), d.UserCoordinates(), true);
  SetToggleKeyLabel(18, Msg(3742), PaperUnitSizes(), true);
  // The label depends on the digitizer at the moment of drawing, so AnswerMenu asks the port again
  // when the key is pressed.
  if (DigitizerStatePort().DigitizerActive()) SetKeyLabel(19, Msg(3481), true);
  ShowExitKey();
  ShowPromptMessage(kMenuPrompt);
  // A fresh block, so that the key or point of the previous answer cannot be taken for a new one.
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  // Keys the menu does not name come back here and go to the global commands from here.
  s.point.globalCommands = 0;
  return result;
}

// An unavailable mode is reported and the menu stays up. Otherwise the returned number starts the
// mode, and kStepSubMode makes Step show the menu afterwards.
std::int16_t CallSubMode(TParametersState& s, std::int16_t mode) {
  if (!IsModeAvailable(mode)) {
    ReportUnknownMode(mode);
    return AskMenu(s);
  }
  s.step = kStepSubMode;
  // These modes get no parameter from the menu, so a pointer set for an earlier call must not
  // reach them.
  ModeParameterPointer() = nullptr;
  return mode;
}

// Preloads the current setting. Step stores `integer` without looking at how the input ended, so a
// value left untouched is written back unchanged.
std::int16_t AskInteger(TParametersState& s, std::int16_t step, std::int16_t value, std::int16_t digits,
                        std::int16_t prompt) {
  s.step = step;
  s.integer = value;
  s.integerBlock = TIntegerRequest{};
  std::int16_t result = kModeLeave;
  RequestGetInteger(&s.integer, digits, prompt, 0, s.integerBlock, result);
  return result;
}

// The flag flipped and its new state told by one of two messages; the new state.
bool Flip(bool on, std::int16_t onMessage, std::int16_t offMessage) {
  // `on` is still the old state here, hence the crossed messages: false shows onMessage and
  // returns true. The caller has to store the result.
  ShowInfoMessage(on ? offMessage : onMessage);
  return !on;
}

std::int16_t AskRelativeOrigin(TParametersState& s) {
  s.step = kStepRelativeOrigin;
  ClearKeyMenu();
  SetKeyLabel(1, Msg(3661), true);
  ShowExitKey();
  ShowPromptMessage(Msg(538));
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t AskDigitizer(TParametersState& s) {
  s.step = kStepDigitizer;
  SetMenuNumber(kDigitizerMenuNumber);
  ClearKeyMenu();
  SetKeyLabel(1, Msg(4273), true);
  SetToggleKeyLabel(2, Msg(3484), Sys().tabletMode != 0, true);
  // Key 19 means something else here than in the parameters menu, where it opens this one; `step`
  // keeps the two apart.
  SetToggleKeyLabel(19, Msg(4320), s.leastSquares != 0, true);
  ShowExitKey();
  ShowPromptMessage(Msg(564));
  s.menu = TKeyOrPointRequest{};
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AskDimensionUnit(TParametersState& s) {
  s.step = kStepDimensionUnit;
  ClearKeyMenu();
  ShowUnitKeys(ViewState().WallDimUnitSystem());
  ShowExitKey();
  ShowPromptMessage(Msg(1781));
  s.menu = TKeyOrPointRequest{};
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

// A case that breaks has finished its change and redraws the menu at the end; a case that returns
// has put another question or mode in front of it.
std::int16_t AnswerMenu(TParametersState& s) {
  if (s.point.kind != kPointKeyEnded) return AskMenu(s);  // points mean nothing here
  TDrawingSettings& d = DrawingSettings();
  switch (FunctionKeyIndex(s.point.key)) {
    case 1: return CallSubMode(s, kDrawingPasswordMode);
    case 2: return CallSubMode(s, kLengthUnitMode);
    case 3: return CallSubMode(s, kAngleUnitMode);
    case 4: return CallSubMode(s, kValueListsMenuMode);
    case 5: return AskInteger(s, kStepPickAperture, d.PickApertureSetting(), 3, Msg(188));
    case 6: return AskInteger(s, kStepGridSpacing, d.MinGridSpacing(), 3, Msg(202));
    case 7: {
      s.step = kStepPanStep;
      // Kept as a fraction but typed in percent: 0.2 is offered as 20, and Step divides by 100
      // again.
      s.real = d.PanFraction() * 100;
      s.realBlock = TRealRequest{};
      std::int16_t result = kModeLeave;
      RequestGetReal(&s.real, 10, Msg(203), 0, s.realBlock, result);
      return result;
    }
    case 8: return AskInteger(s, kStepTracking, d.CoordinateTracking(), 2, Msg(199));
    case 9: return AskInteger(s, kStepAutosave, d.AutosaveInterval(), 5, Msg(643));
    case 10: {
      const bool on = Flip(ViewState().WallDimUnitSwitch(), Msg(1845), Msg(1846));
      ViewState().SetWallDimUnitSwitch(on);
      if (on) return AskDimensionUnit(s);
      break;
    }
    case 11: d.SetMarkEnteredPoints(Flip(d.MarkEnteredPoints(), Msg(200), Msg(201))); break;
    case 12: {
      const bool on = Flip(d.SignalSwitch(), Msg(195), Msg(196));
      d.SetSignalSwitch(on);
      // The signal is held in two places, the settings and the drawing header, and both must
      // change together.
      DrawingHeader().signalSwitch = on ? 1 : 0;
      break;
    }
    case 13: {
      const bool on = !d.FullScreenCrossHair();
      // Stored before the size is asked, so the switch stays off whatever the size question
      // brings.
      d.SetFullScreenCrossHair(on);
      if (!on) return AskInteger(s, kStepCrossHairSize, d.CrossHairSize(), 4, Msg(915));
      break;
    }
    case 14: d.SetSignFlag(Flip(d.SignFlag(), Msg(1329), Msg(1330))); break;
    case 15: d.SetHeightsDisplay(Flip(d.HeightsDisplay(), Msg(1353), Msg(1354))); break;
    case 16: {
      const bool on = !d.RelativeOriginOn();
      d.SetRelativeOriginOn(on);
      if (on) {
        // The base point serves as the origin until the question is answered, so the switch is
        // never on with an origin left from earlier use.
        d.SetRelativeOrigin(Sys().basePoint[0], Sys().basePoint[1], Sys().basePoint[2]);
        return AskRelativeOrigin(s);
      }
      ShowInfoMessage(Msg(540));
      break;
    }
    case 17: d.SetUserCoordinates(Flip(d.UserCoordinates(), Msg(1582), Msg(1583))); break;
    case 18: {
      const bool on = Flip(PaperUnitSizes(), Msg(1679), Msg(1680));
      SetPaperUnitSizes(on);
      // The direction follows the new state, so each flip undoes the scaling of the one before.
      ConvertTextSizesToPaper(on);
      break;
    }
    case 19:
      // Without an active digitizer the key is swallowed: the menu is redrawn and nothing goes to
      // the global commands.
      if (DigitizerStatePort().DigitizerActive()) return AskDigitizer(s);
      break;
    case kBackMenuKey: s.step = kStepLeave; return kModeLeave;
    default: {
      // Keys without a case above are passed on as global commands, and this step brings the menu
      // back afterwards.
      s.step = kStepGlobal;
      s.globalCommand = s.point.key;
      std::int16_t result = kModeLeave;
      RequestGlobalCommand(s.globalCommand, s.globalCommand, result);
      return result;
    }
  }
  return AskMenu(s);
}

// A point sets the origin, F1 sets it to zero and the back key switches the relative origin off;
// other keys repeat the question.
std::int16_t AnswerRelativeOrigin(TParametersState& s) {
  TDrawingSettings& d = DrawingSettings();
  if (s.point.kind == kPointGiven) {
    d.SetRelativeOrigin(s.point.point[0], s.point.point[1], s.point.point[2]);
    ShowInfoMessage(Msg(539));
  } else if (s.point.key == kKeyF1) {
    d.SetRelativeOrigin(0, 0, 0);
    ShowInfoMessage(Msg(539));
  } else if (s.point.key == kBackKey) {
    d.SetRelativeOriginOn(false);
    ShowInfoMessage(Msg(540));
  } else {
    return AskRelativeOrigin(s);
  }
  return AskMenu(s);
}

// Either the flag or one nonzero value among the first four matrix elements counts as calibrated.
bool DigitizerCalibrated() {
  const float* m = Sys().tabletMatrix;
  return Sys().tabletCalibrated != 0 || m[0] != 0 || m[1] != 0 || m[2] != 0 || m[3] != 0;
}

std::int16_t AnswerDigitizer(TParametersState& s) {
  switch (FunctionKeyIndex(s.menu.key)) {
    case 1:
      if (Sys().tabletMode) {
        ShowInfoMessage(Msg(2566));
        break;
      }
      // The calibration runs as a sub mode, so it returns to the parameters menu and not to the
      // digitizer menu.
      return CallSubMode(s, s.leastSquares ? kLeastSquaresCalibrationMode : kTwoPointCalibrationMode);
    case 2:
      if (Sys().tabletMode) {
        Sys().tabletMode = 0;
        ShowInfoMessage(Msg(567));
      } else if (DigitizerCalibrated()) {
        // Tablet mode goes on only past the calibration check above; without a calibration just a
        // message appears.
        Sys().tabletMode = 1;
        ShowInfoMessage(Msg(566));
      } else {
        ShowInfoMessage(Msg(565));
      }
      break;
    case 19: s.leastSquares = s.leastSquares ? 0 : 1; break;
    case kBackMenuKey: return AskMenu(s);
    default: break;
  }
  return AskDigitizer(s);
}

// Choosing a unit redraws the unit keys with the choice marked; the back key alone returns to the
// menu.
std::int16_t AnswerDimensionUnit(TParametersState& s) {
  const int n = FunctionKeyIndex(s.menu.key);
  if (n == kBackMenuKey) return AskMenu(s);
  if (n >= 1 && n <= kUnitKeyCount) ViewState().SetWallDimUnitSystem(UnitSystemOfKey(n));
  return AskDimensionUnit(s);
}

std::int16_t Step(TParametersState& s) {
  TDrawingSettings& d = DrawingSettings();
  switch (s.step) {
    case kStepMenu: return AnswerMenu(s);
    case kStepPickAperture: d.SetPickAperture(s.integer); break;
    case kStepGridSpacing: d.SetMinGridSpacing(s.integer); break;
    case kStepTracking: d.SetCoordinateTracking(s.integer); break;
    case kStepAutosave: d.SetAutosaveInterval(s.integer); break;
    // A typed 0 or negative size becomes 1.
    case kStepCrossHairSize: d.SetCrossHairSize(std::max<std::int16_t>(s.integer, 1)); break;
    case kStepPanStep: {
      float step = s.real / 100;
      // Typed 50 gives 0.5, while 0 and -30 fall back to 0.2 and 250 is cut to 1. The negated test
      // sends NaN to the default too.
      if (!(step > 0)) step = kDefaultPanStep;
      if (step > 1) step = 1;
      d.SetPanFraction(step);
      break;
    }
    case kStepRelativeOrigin: return AnswerRelativeOrigin(s);
    case kStepDigitizer: return AnswerDigitizer(s);
    case kStepDimensionUnit: return AnswerDimensionUnit(s);
    case kStepSubMode:
    case kStepGlobal: break;
    // Reached with kStepLeave, which ends the mode.
    default: return kModeLeave;
  }
  return AskMenu(s);
}

std::int16_t Enter(TParametersState& s) {
  // The calibration choice lasts for one stay in the menu, surviving redraws and sub modes.
  s.leastSquares = 0;
  return AskMenu(s);
}

// Undoes no setting: those already answered stay stored.
void Cancel(TParametersState& s) { s.step = kStepLeave; }

}  // namespace parameters_menu
}  // namespace

void RegisterParametersMenuMode() {
  using namespace parameters_menu;
  RegisterMode(kParametersMenuMode, DefineMode<TParametersState, void>(Enter, Step, Cancel));
}

}  // namespace kv
