/*
 * Two interactive modes, 3D rotate and 3D enlarge, run on one state machine. Step takes the answer
 * to the last request, changes the state or the view settings, and then lets Ask post the request
 * of the step now current. The usual path is a centre point and then a selection; a finished
 * selection is transformed by RunSelection and the next one is asked for about the same centre.
 * Angles, factors, axis and copy switches live in the view state, not in TCentreState, so entering
 * a mode afresh does not reset them.
 */
#include <cmath>
#include <type_traits>

#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "engine/feedback/cursor.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"
#include "geometry/tolerance.h"
#include "model3d/commands/command_frame.h"
#include "model3d/commands/transform_modes.h"
#include "model3d/commands/transform_run.h"

namespace kv {
namespace {
namespace rotate_enlarge_3d {

// A step names the request whose answer is awaited. The three value steps must stay consecutive
// and in x, y, z order: HandleKey adds a key offset to kValueX, and ValueAnswered subtracts
// kValueX again to get the component.
enum TCentreStep : std::int32_t {
  kLeave = 0,
  kCentre = 1,
  kSelect = 2,
  kViewDefinition = 3,
  kCentreHeight = 4,
  kValueX = 5,  // 5, 6, 7: the angle or the factor of x, y and z
  kValueY = 6,
  kValueZ = 7,
};

constexpr std::int16_t kRotateMenu = 26, kEnlargeMenu = 10;
constexpr std::int16_t kFactorLength = 8;

// The request blocks and the typed value are members because requests get their addresses in Ask,
// while the answers are read in a later Step.
struct TCentreState {
  // The step to return to after a value, height or view definition. One slot is enough, since keys
  // are handled only in kCentre and kSelect, so no detour starts inside another.
  std::int32_t step = 0, saved = 0;
  std::uint8_t enlarge = 0;
  std::uint8_t infoShown = 0;  // the state's own info line is left out once
  // A picked point sets x and y only; z starts at 0 and changes only through the height input of
  // key 11.
  TVec3 centre{};
  TSavedView view;
  // Shared by the height, factor and angle inputs, so it must be loaded before each of these
  // requests.
  float typed = 0;
  TPointRequest point;
  TLengthRequest length;
  TAngleRequest angle;
  TRealRequest real;
  TSelectionMessageRequest selection;
  TEntityFilter filter;
  TSelectionPolygon polygon;
};
// A member that needs a destructor, such as a std::vector, stops the build here.
static_assert(std::is_trivially_destructible_v<TCentreState>);

float Component(const TVec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
// The conditional yields the member itself, not a copy, so the assignment lands in v. An index
// other than 0 or 1 means z.
void SetComponent(TVec3& v, int i, float f) { (i == 0 ? v.x : i == 1 ? v.y : v.z) = f; }

// Puts the current factors or the angle of the chosen axis on the info line, unless a message was
// shown just before; that message then stays until the next call.
void ShowState(TCentreState& s) {
  if (s.infoShown) {
    s.infoShown = 0;
    return;
  }
  TShortString text;
  const TViewState& v = ViewState();
  if (s.enlarge) {
    const TVec3 f = v.ScaleFactors();
    AssignMessageText(text, kShortStringMax, Msg(5106));
    AppendReal(text, kShortStringMax, f.x);
    AppendMessageText(text, kShortStringMax, Msg(5320));
    AppendReal(text, kShortStringMax, f.y);
    AppendMessageText(text, kShortStringMax, Msg(5321));
    AppendReal(text, kShortStringMax, f.z);
  } else {
    const int axis = std::clamp<int>(v.RotateAxis(), 0, 2);
    // The axis is an offset from the first of three consecutive messages, which is one reason it
    // is clamped to 0..2.
    AssignMessageText(text, kShortStringMax, static_cast<std::int16_t>(Msg(5402) + axis));
    AppendAngle(text, kShortStringMax, true, Component(v.RotateAngles(), axis));
  }
  ShowInfoText(text.View());
}

void ShowKeys(const TCentreState& s) {
  const TViewState& v = ViewState();
  ClearKeyMenu();
  if (s.enlarge) {
    // Off while the centre is being asked for, matching HandleKey, which ignores key 8 in that
    // step.
    SetKeyLabel(8, Msg(3410), s.step != kCentre);
    SetKeyLabel(9, Msg(4699), true);
    SetToggleKeyLabel(10, Msg(4856), v.EnlargeCopies(), true);
    SetKeyLabel(11, Msg(4422), true);
    SetKeyLabel(12, Msg(4424), true);
    SetKeyLabel(13, Msg(4425), true);
    SetKeyLabel(14, Msg(4426), true);
    SetKeyLabel(15, Msg(4859), true);
    SetKeyLabel(16, Msg(4428), true);
    SetKeyLabel(17, Msg(4429), true);
  } else {
    SetKeyLabel(8, Msg(3407), s.step != kCentre);
    SetKeyLabel(9, Msg(3411), true);
    SetToggleKeyLabel(10, Msg(4854), v.RotateCopies(), true);
    SetKeyLabel(11, Msg(4422), true);
    // Keys 12 to 14 choose the axis and 15 to 17 ask for its angle; HandleKey decodes them with
    // the same offsets.
    for (int axis = 0; axis < 3; ++axis) {
      SetToggleKeyLabel(12 + axis, static_cast<std::int16_t>(Msg(4419) + axis), v.RotateAxis() == axis, true);
      SetKeyLabel(15 + axis, static_cast<std::int16_t>(Msg(4416) + axis), true);
    }
  }
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
  SetMenuNumber(s.enlarge ? kEnlargeMenu : kRotateMenu);
}

// ---- The run -----------------------------------------------------------------------------------

void RunSelection(TCentreState& s) {
  const TViewState& v = ViewState();
  TTransform3DRun job;
  TMat4 m;
  if (s.enlarge) {
    const TVec3 f = v.ScaleFactors();
    m = MakeScaleAbout(s.centre, f.x, f.y, f.z);
    // The enlarge asks the view it selects in, with the matrix of its pick.
    ConjugateInView(m, s.view, v.ViewKind());
    job.kind = TTransform3DKind::enlarge;
    job.copy = v.EnlargeCopies();
  } else {
    const int axis = std::clamp<int>(v.RotateAxis(), 0, 2);
    float a = Component(v.RotateAngles(), axis);
    // Only the matrix gets the turned sign: a stored 0.5 is applied as -0.5, while the view state
    // and the info line keep 0.5.
    if (DrawingClockwise()) a = -a;
    m = MakeRotationAbout(s.centre, axis, a);
    // The kind comes from the view saved with the centre, so a view definition called before the
    // selection does not change it. The enlarge branch reads the current kind instead.
    ConjugateInView(m, s.view, s.view.kind);
    job.kind = TTransform3DKind::rotate;
    job.copy = v.RotateCopies();
  }
  job.matrices.push_back(m);
  Run3DTransform(s.filter, job);
  s.infoShown = 1;
}

// ---- Answers -----------------------------------------------------------------------------------

void SetAllFactors(float f) { ViewState().SetScaleFactors(MakeVec(f, f, f)); }

// Only moves the step or changes settings; Step calls Ask afterwards. A key without a case leaves
// the step alone, so the same question is asked again.
void HandleKey(TCentreState& s, std::int16_t key) {
  TViewState& v = ViewState();
  switch (key) {
    case 8:
      if (s.step != kCentre) s.step = kCentre;
      return;
    case 9:
      if (s.enlarge) {
        TVec3 f = v.ScaleFactors();
        for (int i = 0; i < 3; ++i) {
          const float x = Component(f, i);
          // Turns each factor into its reciprocal, so 2 becomes 0.5 and 0.25 becomes 4. A factor
          // below the tolerance becomes 1 instead of being divided by.
          SetComponent(f, i, std::fabs(x) >= GeometryState().Tolerance ? static_cast<float>(1.0 / double{x}) : 1.0f);
        }
        v.SetScaleFactors(f);
      } else {
        const TVec3 a = v.RotateAngles();
        // All three angles change sign, not just that of the chosen axis.
        v.SetRotateAngles(MakeVec(-a.x, -a.y, -a.z));
        ShowInfoMessage(Msg(5141));
        s.infoShown = 1;
      }
      return;
    case 10: {
      bool on = s.enlarge ? v.EnlargeCopies() : v.RotateCopies();
      if (s.enlarge) {
        ToggleSwitch(on, Msg(5432), Msg(5433));
        v.SetEnlargeCopies(on);
      } else {
        ToggleSwitch(on, Msg(5190), Msg(5191));
        v.SetRotateCopies(on);
      }
      s.infoShown = 1;
      return;
    }
    case 11:
      s.saved = s.step;
      // The height is loaded here, whereas Ask loads the factors and angles itself.
      s.typed = s.centre.z;
      s.step = kCentreHeight;
      return;
    case 12:
    case 13:
    case 14:
      if (s.enlarge) {
        s.saved = s.step;
        // Key 13 gives 5 + 1 = 6, which is kValueY.
        s.step = kValueX + (key - 12);
      } else {
        v.SetRotateAxis(static_cast<std::int16_t>(key - 12));
      }
      return;
    case 15:
    case 16:
    case 17:
      if (s.enlarge) {
        SetAllFactors(key == 15 ? 1.0f : key == 16 ? 2.0f : 0.5f);
      } else {
        s.saved = s.step;
        // Typing an angle does not choose its axis: RunSelection still turns about RotateAxis
        // alone.
        s.step = kValueX + (key - 15);
      }
      return;
    case kViewDefinitionKey:
      s.saved = s.step;
      s.step = kViewDefinition;
      return;
    // Goes back one stage: from the selection to the centre, from the centre out of the mode.
    case kFrameBackKey: s.step = s.step == kCentre ? kLeave : kCentre; return;
    default: return;
  }
}

void CentreAnswered(TCentreState& s) {
  const TPointRequest& b = s.point;
  if (b.kind == kPointKeyEnded) {
    HandleKey(s, b.functionKey);
    return;
  }
  s.centre.x = b.point[0];
  s.centre.y = b.point[1];
  // The view is saved together with the centre, and RunSelection conjugates its matrix with this
  // copy.
  s.view = SaveCurrentView(!s.enlarge);
  s.step = kSelect;
}

void ValueAnswered(TCentreState& s) {
  // The component must be read before the next line replaces the step it is derived from.
  const int axis = s.step - kValueX;
  s.step = s.saved;
  TViewState& v = ViewState();
  if (!s.enlarge) {
    TVec3 a = v.RotateAngles();
    SetComponent(a, axis, s.typed);
    v.SetRotateAngles(a);
    return;
  }
  // A factor of nothing would flatten the selection beyond repair.
  if (!std::isfinite(s.typed) || std::fabs(s.typed) < GeometryState().Tolerance) {
    // The old factor stays in force, and the step has already gone back to the saved one, so the
    // value is not asked for again.
    ShowInfoMessage(Msg(5139));
    s.infoShown = 1;
    return;
  }
  TVec3 f = v.ScaleFactors();
  SetComponent(f, axis, s.typed);
  v.SetScaleFactors(f);
}

// ---- Asking ------------------------------------------------------------------------------------

std::int16_t Ask(TCentreState& s) {
  // Starts as leave, so a request that did not set it would end the mode.
  std::int16_t result = kModeLeave;
  const bool e = s.enlarge != 0;
  switch (s.step) {
    case kCentre:
    case kSelect:
      ShowKeys(s);
      ShowState(s);
      if (s.step == kCentre) {
        ShowPromptMessage(e ? Msg(5140) : Msg(5157));
        s.point = TPointRequest{};
        RequestGetPoint(kKeepDisplayMode, s.point, result);
        return result;
      }
      RequestSelection(e ? Msg(5145) : Msg(5136), &s.filter, &s.polygon, s.selection, result);
      return result;
    case kCentreHeight: RequestGetLength(&s.typed, e ? Msg(5138) : Msg(5156), 0, s.length, result); return result;
    case kValueX:
    case kValueY:
    case kValueZ: {
      const int axis = s.step - kValueX;
      if (e) {
        s.typed = Component(ViewState().ScaleFactors(), axis);
        RequestGetReal(&s.typed, kFactorLength, static_cast<std::int16_t>(Msg(5142) + axis), 0, s.real, result);
      } else {
        s.typed = Component(ViewState().RotateAngles(), axis);
        RequestGetAngle(&s.typed, static_cast<std::int16_t>(Msg(5158) + axis), 1, s.angle, result);
      }
      return result;
    }
    case kViewDefinition: CallViewDefinition(result); return result;
    default: return kModeLeave;
  }
}

// Every answer ends in Ask. When a key has set kLeave, Ask falls to its default case and returns
// kModeLeave.
std::int16_t Step(TCentreState& s) {
  switch (s.step) {
    case kLeave: return kModeLeave;
    case kCentre: CentreAnswered(s); break;
    case kSelect:
      if (s.selection.resultKind == kSelectionMade) {
        RunSelection(s);
      } else {
        // Anything but a finished selection is read as a key.
        HandleKey(s, FunctionKeyIndex(s.selection.resultKey));
      }
      break;
    case kCentreHeight:
      s.centre.z = s.typed;
      ShowMessageAndLength(s.enlarge ? Msg(5101) : Msg(5107), s.centre.z);
      s.infoShown = 1;
      s.step = s.saved;
      break;
    case kValueX:
    case kValueY:
    case kValueZ: ValueAnswered(s); break;
    case kViewDefinition: s.step = s.saved; break;
    default: s.step = kLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TCentreState& s, bool enlarge) {
  // The reset comes first, as it would wipe the fields set below.
  s = TCentreState{};
  s.enlarge = enlarge ? 1 : 0;
  s.step = kCentre;
  // Leaves the state's own line out at the first question.
  s.infoShown = 1;
  s.view.kind = ViewState().ViewKind();
  return Ask(s);
}

void Cancel(TCentreState& s) { s.step = kLeave; }

}  // namespace rotate_enlarge_3d
}  // namespace

void RegisterRotateEnlarge3DModes() {
  using namespace rotate_enlarge_3d;
  RegisterMode(kRotate3DMode, DefineMode<TCentreState, void>([](TCentreState& s) { return Enter(s, false); }, Step,
                                                             Cancel));
  RegisterMode(kEnlarge3DMode, DefineMode<TCentreState, void>([](TCentreState& s) { return Enter(s, true); }, Step,
                                                              Cancel));
}

}  // namespace kv
