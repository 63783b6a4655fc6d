// Modes 1073 and 1005: the perspective from an eye and a target picked in the plan, and the oblique
// view in its plan or elevation form. The eye and the target are the view state's, kept with the
// drawing (the walk-through moves them); what else they are built from (the heights, the viewing
// angle and its mode, the oblique form, angle and factor) is the drawing's too, in the settings
// of projection_settings.h. The oblique view's two points are the session's, as the command asks
// for them the first time it runs.
#include <cmath>
#include <string>

#include "database/access/extents.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "render/views/projection_modes.h"
#include "render/views/view_builders.h"
#include "render/views/view_echoes.h"
#include "render/views/view_setups.h"

namespace kv {
namespace {

// Two commands run as state machines, with the builders that make their views. Show puts up the
// menu, prompt and echo of the current state and returns the request to run; the answer lands in
// the command's state block, where Step reads it, picks the next state and calls Show again.
// Settings are handled as a copy that takes effect when SetProjectionSettings writes it back. The
// perspective command leaves once it has built its view, while the oblique one rebuilds after a
// change and returns to its menu. Both builders capture the current view and finish with
// ActivateView.
constexpr double kDegree = Pi / 180.0;
constexpr std::int16_t kF1 = 315, kF2 = 316, kF4 = 318, kF6 = 320, kF7 = 321, kF8 = 322, kF9 = 323, kF10 = 324;
constexpr std::int16_t kShiftF4 = 343, kShiftF5 = 344, kShiftF8 = 347, kShiftF9 = 348, kShiftF10 = 349;
constexpr int kLenses = 8, kLensField = 8;

// Two separate key ranges: F1 to F10 are 315 to 324, and the shifted keys are 340 to 349, so 340
// is Shift+F1. The perspective command passes a key outside both ranges on as a global command.
bool IsFunctionKey(std::int16_t key) { return (key >= kF1 && key <= kF10) || (key >= 340 && key <= kShiftF10); }

// The sums are formed in double, so large coordinates lose nothing before the halving: xmin 100
// and xmax 500 give 300. The depth is 0.
TVec3 CentreOfViewWindow() {
  const TViewWindow& w = ViewWindow();
  return TVec3{static_cast<float>((double{w.xmin} + w.xmax) / 2), static_cast<float>((double{w.ymin} + w.ymax) / 2),
               0};
}

// Anchors the cursor echo at a point already picked. With echo figures switched on the given
// figure is drawn, otherwise a plain line from the anchor; one of echoKind and lineFromBase is
// zeroed so that the two do not show together.
void SetEcho(const TVec3& anchor, std::int16_t kind) {
  TSystemVariables& s = Sys();
  s.basePoint[0] = anchor.x;
  s.basePoint[1] = anchor.y;
  s.basePoint[2] = 0;
  s.basePointSet = 1;
  const bool figure = DrawingSettings().Flag(settings_at::kEchoFigures);
  s.echoKind = figure ? kind : 0;
  s.lineFromBase = figure ? 0 : 1;
}

// Undoes SetEcho. Both commands call it before they leave and on cancel, because these are system
// variables that outlive the command's own state.
void ClearViewEcho() {
  TSystemVariables& s = Sys();
  s.echoKind = 0;
  s.lineFromBase = 0;
  s.basePointSet = 0;
}

TVec3 Given(const TPointRequest& r) { return TVec3{r.point[0], r.point[1], r.point[2]}; }

// ---- 1073 ------------------------------------------------------------------------------------

namespace perspective {

constexpr std::int16_t kEye = 2, kTarget = 3, kEyeHeight = 4, kTargetHeight = 5, kGlobal = 6, kAngle = 7, kLens = 8,
                       kLength = 12;

// Lives across the requests: Show hands out pointers to angle, length, height and the request
// blocks, and Step reads them when the answer is back. `saved` is the pick state (eye or target)
// to return to after an entry, and `eye` is the first pick, held here until the target is
// accepted.
struct TState {
  std::int16_t state, saved, key;
  std::int16_t entryKind;
  std::uint8_t coneShown;
  TVec3 eye;
  float angle, length, height;
  TPointRequest point;
  TLengthRequest lengthBlock;
  TAngleRequest angleBlock;
};

// The stored cone, drawn or taken away in exclusive-or (only ever once on the screen).
void Cone(TState& s, bool on) {
  // Drawing in exclusive-or a second time erases, so a repeated call must do nothing. The cone is
  // drawn from the stored eye, target, mode and angle; take it away before changing one of these,
  // or the second drawing misses the first and leaves it on the screen.
  if ((s.coneShown != 0) == on) return;
  const TProjectionSettings p = ProjectionSettings();
  DrawPerspectiveCone(ViewState().WalkEye(), ViewState().WalkTarget(), p.fittedMode, p.viewAngle);
  s.coneShown = on ? 1 : 0;
}

// Message 5733's field k (1..8) in degrees, or the current angle when it is no number.
float LensAngle(int k) {
  // The fields have a fixed width of 8 characters: k = 3 starts at offset 16. Blanks are stripped
  // from both ends before parsing, and a text too short to hold the field falls through to the
  // current angle.
  const std::string text = MessageText(Msg(5733));
  const std::size_t at = static_cast<std::size_t>(kLensField * (k - 1));
  float degrees = 0;
  if (at < text.size()) {
    std::string field = text.substr(at, kLensField);
    while (!field.empty() && field.back() == ' ') field.pop_back();
    while (!field.empty() && field.front() == ' ') field.erase(0, 1);
    if (!field.empty() && ParseSingle(field, degrees) == 0) return static_cast<float>(degrees * kDegree);
  }
  return ProjectionSettings().viewAngle;
}

// The name that belongs to LensAngle's field k, cut from message 5732 at the same offsets. The
// result is empty when the text ends before the field.
std::string LensName(int k) {
  const std::string text = MessageText(Msg(5732));
  const std::size_t at = static_cast<std::size_t>(kLensField * (k - 1));
  std::string name = at < text.size() ? text.substr(at, kLensField) : std::string();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// Reports the stored angle in degrees, so the new setting must be written before the call. With a
// name the text is first, name, 5291, 5736, angle, 5291; without one it is first, angle, 5291.
void ShowAngleInfo(std::int16_t first, const std::string& name) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, first);
  if (!name.empty()) {
    AppendText(text, kShortStringMax, name);
    AppendMessageText(text, kShortStringMax, Msg(5291));
    AppendMessageText(text, kShortStringMax, Msg(5736));
  }
  AppendReal(text, kShortStringMax, static_cast<float>(ProjectionSettings().viewAngle / kDegree));
  AppendMessageText(text, kShortStringMax, Msg(5291));
  ShowInfoText(text.View());
}

// Puts up the state's menu and request. The value of a numeric entry is preset here, which decides
// what Step sees when the user changes nothing.
std::int16_t Show(TState& s) {
  std::int16_t result = 0;
  const TProjectionSettings p = ProjectionSettings();
  switch (s.state) {
    case kEye:
    case kTarget:
      ClearKeyMenu();
      SetMenuNumber(-134);
      SetKeyLabel(1, Msg(4387), true);
      SetKeyLabel(2, Msg(4523), true);
      SetKeyLabel(4, Msg(3739), true);
      SetKeyLabel(6, Msg(4601), true);
      SetToggleKeyLabel(8, Msg(4603), p.fittedMode, true);
      // F9 and F10 set the viewing angle, which the builder uses in the fitted mode; Key ignores
      // them under the same condition, so the two tests must stay alike.
      if (p.fittedMode) {
        SetKeyLabel(9, Msg(4604), true);
        SetKeyLabel(10, Msg(4605), true);
      }
      ShowExitKey();
      Cone(s, true);
      if (s.state == kEye) {
        ClearViewEcho();
        ShowPromptMessage(Msg(5244));
      } else {
        ShowPromptMessage(Msg(5245));
        // The figure echo takes its angle and mode from here, so they are refreshed each time the
        // target prompt comes up, for instance after F8 or a new lens.
        ConeEchoSettings() = TConeEchoSettings{p.viewAngle, p.fittedMode};
        SetEcho(s.eye, kEchoViewCone);
      }
      RequestGetPoint(0, s.point, result);
      return result;
    case kEyeHeight:
      s.height = p.eyeHeight;
      RequestGetLength(&s.height, Msg(5108), 0, s.lengthBlock, result);
      return result;
    case kTargetHeight:
      s.height = p.targetHeight;
      RequestGetLength(&s.height, Msg(5109), 0, s.lengthBlock, result);
      return result;
    case kLength:
      // 0 stands for "nothing entered" here: Step leaves the stored length alone when it finds 0.
      s.length = 0;
      RequestGetLength(&s.length, Msg(5684), 0, s.lengthBlock, result);
      return result;
    case kAngle:
      s.angle = p.viewAngle;
      RequestGetAngle(&s.angle, Msg(5449), 0, s.angleBlock, result);
      return result;
    case kLens:
      ClearKeyMenu();
      for (int k = 1; k <= kLenses; ++k) SetKeyLabelText(k, LensName(k));
      ShowExitKey();
      ShowPromptMessage(Msg(5734));
      RequestGetPoint(kKeepDisplayMode, s.point, result);
      return result;
    case kGlobal:
      RequestGlobalCommand(s.key, s.key, result);
      return result;
    default: return kModeLeave;
  }
}

std::int16_t Leave(TState& s) {
  Cone(s, false);
  ClearViewEcho();
  return kModeLeave;
}

// Takes the cone away while the view it was drawn in is still current, then builds from the stored
// eye and target. Callers must have stored both before.
std::int16_t Build(TState& s) {
  Cone(s, false);
  ClearViewEcho();
  BuildPerspectiveView(ViewState().WalkTarget(), ViewState().WalkEye());
  return kModeLeave;
}

std::int16_t Key(TState& s, std::int16_t key) {
  TProjectionSettings p = ProjectionSettings();
  // An entry or a global command started from here comes back to the eye or target prompt it
  // interrupted.
  s.saved = s.state;
  switch (key) {
    case kF1: s.state = kEyeHeight; break;
    case kF2: s.state = kTargetHeight; break;
    // Builds without picking: the stored eye and target keep their plan position and take the
    // heights now in the settings.
    case kF4: {
      TViewState& v = ViewState();
      v.SetWalkEye(TVec3{v.WalkEye().x, v.WalkEye().y, p.eyeHeight});
      v.SetWalkTarget(TVec3{v.WalkTarget().x, v.WalkTarget().y, p.targetHeight});
      return Build(s);
    }
    case kF6: s.state = kLength; break;
    case kF8:
      // The fitted mode is one of the values the cone is drawn from, so the old cone goes before
      // the change and the new one comes after it.
      Cone(s, false);
      p.fittedMode = !p.fittedMode;
      SetProjectionSettings(p);
      ShowInfoMessage(p.fittedMode ? Msg(730) : Msg(731));
      Cone(s, true);
      break;
    case kF9:
      if (p.fittedMode) s.state = kAngle;
      break;
    case kF10:
      if (p.fittedMode) s.state = kLens;
      break;
    case kShiftF10:
      // Back from the target asks for the eye again; back from the eye leaves the command.
      if (s.state == kTarget) {
        s.state = kEye;
        break;
      }
      Cone(s, false);
      ClearViewEcho();
      // With no perspective defined yet the plan is shown; otherwise the display returns to the
      // kind that was current on entry.
      if (ViewState().ViewKindUndefined(3)) {
        SetDisplayMode(0);
      } else {
        SetDisplayMode(s.entryKind);
      }
      return kModeLeave;
    default:
      // A function key without a case of its own just brings the same prompt back.
      if (!IsFunctionKey(key)) {
        s.key = key;
        s.state = kGlobal;
        ClearViewEcho();
      }
      break;
  }
  if (s.state != kEye && s.state != kTarget) ClearViewEcho();
  return Show(s);
}

// Makes the stored data usable before the first cone is drawn, and notes the view kind that
// Shift+F10 returns to.
std::int16_t Enter(TState& s) {
  TProjectionSettings p = ProjectionSettings();
  // The negated comparisons also catch a value that is not a number. An unusable angle becomes 60
  // degrees and an unusable length 384.
  if (!(p.viewAngle >= 1e-6f) || !(p.length > 0)) {
    if (!(p.viewAngle >= 1e-6f)) p.viewAngle = static_cast<float>(60 * kDegree);
    if (!(p.length > 0)) p.length = 384;
    SetProjectionSettings(p);
  }
  TViewState& v = ViewState();
  const TVec3 eye = v.WalkEye(), target = v.WalkTarget();
  // An eye directly above or below its target has no direction in the plan. It is set 100 units
  // from the target along y, keeping its height: a target at y = 40 puts the eye at y = 140.
  if (std::hypot(double{eye.x} - target.x, double{eye.y} - target.y) < 1e-6) {
    v.SetWalkEye(TVec3{eye.x, target.y + 100, eye.z});
  }
  s.entryKind = ViewState().ViewKind();
  SaveCurrentView();
  s.state = kEye;
  return Show(s);
}

// Takes the answer to whatever Show last asked. Entry states store their value and go back; the
// switch falls through for the eye and target picks, which are handled below it.
std::int16_t Step(TState& s) {
  TProjectionSettings p = ProjectionSettings();
  switch (s.state) {
    case kEyeHeight:
    case kTargetHeight:
      (s.state == kEyeHeight ? p.eyeHeight : p.targetHeight) = s.height;
      SetProjectionSettings(p);
      s.state = s.saved;
      return Show(s);
    case kGlobal:
      s.state = s.saved;
      return Show(s);
    case kLength:
      // The sign is dropped, so -250 is stored as 250.
      if (s.length != 0) {
        p.length = std::fabs(s.length);
        SetProjectionSettings(p);
        TShortString text;
        AssignMessageText(text, kShortStringMax, Msg(5685));
        AppendReal(text, kShortStringMax, p.length);
        ShowInfoText(text.View());
      }
      s.state = s.saved;
      return Show(s);
    case kAngle:
      // Only an angle strictly between 1 and 179 degrees gives a finite, positive distance.
      if (s.angleBlock.endKey == 13 && s.angle > kDegree && s.angle < Pi - kDegree) {
        Cone(s, false);
        p.viewAngle = s.angle;
        SetProjectionSettings(p);
        Cone(s, true);
        ShowAngleInfo(Msg(5736), std::string());
      }
      s.state = s.saved;
      return Show(s);
    case kLens: {
      // k is the number of the function key, 0 when a point was given instead. Another key or a
      // point leaves the state as it is and shows the lens menu again; Shift+F10 goes back without
      // a change.
      const std::int16_t k = s.point.kind == kPointKeyEnded ? s.point.functionKey : 0;
      if (k >= 1 && k <= kLenses) {
        Cone(s, false);
        p.viewAngle = LensAngle(k);
        SetProjectionSettings(p);
        Cone(s, true);
        ShowAngleInfo(Msg(5735), LensName(k));
        s.state = s.saved;
      } else if (s.point.key == kShiftF10) {
        s.state = s.saved;
      }
      return Show(s);
    }
    default: break;
  }
  if (s.point.kind == kPointKeyEnded) return Key(s, s.point.key);
  if (s.state == kEye) {
    // The eye stays in the command's state for now. The stored eye is still the one the cone on
    // the screen was drawn from, and going back from the target prompt leaves it untouched.
    s.eye = Given(s.point);
    s.state = kTarget;
    return Show(s);
  }
  const TVec3 t = Given(s.point);
  const double pixel = ViewWindow().pixelSizeX;
  // The viewing direction needs two distinct plan points. A target within one pixel of the eye is
  // refused and asked for again, with the eye kept.
  if (std::hypot(double{t.x} - s.eye.x, double{t.y} - s.eye.y) <= pixel) {
    ShowInfoMessage(Msg(5566));
    return Show(s);
  }
  // Must come before the two setters: Cone erases by drawing from the stored points, which change
  // next. The picks supply x and y, while the heights come from the settings.
  Cone(s, false);
  ViewState().SetWalkEye(TVec3{s.eye.x, s.eye.y, p.eyeHeight});
  ViewState().SetWalkTarget(TVec3{t.x, t.y, p.targetHeight});
  return Build(s);
}

void Cancel(TState& s) {
  Cone(s, false);
  ClearViewEcho();
}

}  // namespace perspective

// ---- 1005 ------------------------------------------------------------------------------------

namespace oblique {

// The angle and factor have two states each. kAngle and kFactor come from the menu and rebuild the
// view at once; kStoredAngle and kStoredFactor come from the point prompts, store the value and go
// back to the first point.
constexpr std::int16_t kMenu = 1, kAngle = 2, kFactor = 3, kFirst = 4, kSecond = 5, kStoredAngle = 6,
                       kStoredFactor = 7, kZoom = 8, kName = 9;

// firstTime is 1 from entry until two points have been accepted in this run. Point `a` waits here
// for its partner, so a half-finished pick does not touch the points in use.
struct TState {
  std::int16_t state, saved;
  TVec3 a, b;
  float angle, factor;
  std::uint8_t firstTime;
  TShortString name;
  TPointRequest point;
  TAngleRequest angleBlock;
  TRealRequest realBlock;
  TStringRequest text;
};

// The elevation form's two points, from the first time the command asked for them.
struct TObliquePoints {
  // The defaults look from the origin along +x. They serve a rebuild in the elevation form before
  // points have been picked, for example after a new angle when the drawing's stored form is not
  // 0.
  TVec3 a{}, b{1, 0, 0};
};

TObliquePoints& ObliquePoints() { return Ctx().State<TObliquePoints>(); }

// Reads the stored settings and points, so a change must be written before the call.
void Rebuild() {
  const TProjectionSettings p = ProjectionSettings();
  BuildObliqueView(p.obliqueForm, ObliquePoints().a, ObliquePoints().b, p.obliqueAngle, p.obliqueFactor);
}

void SetForm(std::int16_t form) {
  TProjectionSettings p = ProjectionSettings();
  p.obliqueForm = form;
  SetProjectionSettings(p);
}

// Labels 11 to 20 are the shifted keys: 18 is Shift+F8 and 14 is Shift+F4, matching the cases in
// MenuKey and Step.
std::int16_t Show(TState& s) {
  std::int16_t result = 0;
  const TProjectionSettings p = ProjectionSettings();
  switch (s.state) {
    case kMenu:
      ClearViewEcho();
      ClearKeyMenu();
      SetMenuNumber(-52);
      SetToggleKeyLabel(1, Msg(3710), p.obliqueForm == 0, true);
      SetToggleKeyLabel(2, Msg(3711), p.obliqueForm != 0, true);
      // Picking new points is offered once there are points from this run; until then F2 asks for
      // them.
      if (!s.firstTime) SetKeyLabel(4, Msg(4586), true);
      SetKeyLabel(6, Msg(3712), true);
      SetKeyLabel(7, Msg(3713), true);
      SetKeyLabel(18, Msg(4363), true);
      SetKeyLabel(19, Msg(3282), true);
      ShowExitKey();
      ShowPromptMessage(Msg(5078));
      RequestGetPoint(2, s.point, result);
      return result;
    case kAngle:
    case kStoredAngle:
      s.angle = p.obliqueAngle;
      RequestGetAngle(&s.angle, Msg(5079), 0, s.angleBlock, result);
      return result;
    case kFactor:
    case kStoredFactor:
      s.factor = p.obliqueFactor;
      RequestGetReal(&s.factor, 8, Msg(5080), 0, s.realBlock, result);
      return result;
    case kFirst:
    case kSecond:
      ClearKeyMenu();
      SetMenuNumber(464);
      SetKeyLabel(14, Msg(3712), true);
      SetKeyLabel(15, Msg(3713), true);
      ShowExitKey();
      if (s.state == kFirst) {
        ClearViewEcho();
        ShowPromptMessage(Msg(5246));
      } else {
        ShowPromptMessage(Msg(5248));
        SetEcho(s.a, kEchoObliqueDirection);
      }
      RequestGetPoint(0, s.point, result);
      return result;
    // The zoom is a mode of its own and needs no request block; Step returns to the menu when it
    // ends.
    case kZoom: result = 512; return result;
    case kName:
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(Msg(5436));
      RequestEditString(&s.name, 8, s.text, result);
      return result;
    default: return kModeLeave;
  }
}

// F1 and F2 rebuild when the form really changes. The first F2 of a run asks for the two points
// instead, and the form is switched when both are in.
std::int16_t MenuKey(TState& s, std::int16_t key) {
  const TProjectionSettings p = ProjectionSettings();
  s.saved = kMenu;
  switch (key) {
    case kF1:
      if (p.obliqueForm != 0) {
        SetForm(0);
        Rebuild();
      }
      break;
    case kF2:
      if (s.firstTime) {
        s.state = kFirst;
      } else if (p.obliqueForm == 0) {
        SetForm(1);
        Rebuild();
      }
      break;
    case kF4:
      if (!s.firstTime) s.state = kFirst;
      break;
    case kF6: s.state = kAngle; break;
    case kF7: s.state = kFactor; break;
    case kShiftF8:
      // The field starts blank, so the last name saved is not offered again.
      s.name = TShortString();
      s.state = kName;
      break;
    case kShiftF9: s.state = kZoom; break;
    case kShiftF10: return kModeLeave;
    default: break;
  }
  return Show(s);
}

std::int16_t Step(TState& s) {
  TProjectionSettings p = ProjectionSettings();
  switch (s.state) {
    case kAngle:
    case kStoredAngle:
      // An entry ended with another key than Enter (13), or with the same angle, changes nothing
      // and saves a rebuild.
      if (s.angleBlock.endKey == 13 && s.angle != p.obliqueAngle) {
        p.obliqueAngle = s.angle;
        SetProjectionSettings(p);
        if (s.state == kAngle) Rebuild();
      }
      s.state = s.state == kAngle ? kMenu : kFirst;
      return Show(s);
    case kFactor:
    case kStoredFactor:
      if (s.factor != p.obliqueFactor) {
        // A factor of 0 would flatten every height away.
        p.obliqueFactor = s.factor == 0 ? 1.0f : s.factor;
        SetProjectionSettings(p);
        if (s.state == kFactor) Rebuild();
      }
      s.state = s.state == kFactor ? kMenu : kFirst;
      return Show(s);
    case kZoom:
      s.state = kMenu;
      return Show(s);
    case kName:
      // Saves the current view under the name when the input was completed; an entry ended
      // otherwise goes straight back to the menu.
      if (s.text.resultKind == kInputDone) SaveNamedView(s.name.View());
      s.state = kMenu;
      return Show(s);
    default: break;
  }
  if (s.state == kMenu) return s.point.kind == kPointKeyEnded ? MenuKey(s, s.point.key) : Show(s);
  if (s.point.kind == kPointKeyEnded) {
    const std::int16_t k = s.point.key;
    if (k == kShiftF4) {
      s.state = kStoredAngle;
    } else if (k == kShiftF5) {
      s.state = kStoredFactor;
    } else if (k == kShiftF10) {
      // From the second point Shift+F10 returns to the first; from the first it leaves the whole
      // command and not just the prompt. Keys without a meaning here lead to the menu.
      if (s.state == kSecond) {
        s.state = kFirst;
      } else {
        ClearViewEcho();
        return kModeLeave;
      }
    } else {
      s.state = kMenu;
    }
    ClearViewEcho();
    return Show(s);
  }
  if (s.state == kFirst) {
    s.a = Given(s.point);
    s.state = kSecond;
    return Show(s);
  }
  const TVec3 b = Given(s.point);
  const double dx = double{b.x} - s.a.x, dy = double{b.y} - s.a.y;
  // The test compares the squared distance, so the points must lie more than 1e-6 apart in the
  // plan. Closer ones give no viewing direction and the second point is asked for again.
  if (!(dx * dx + dy * dy > 1e-12)) {
    ShowInfoMessage(Msg(599));
    return Show(s);
  }
  ClearViewEcho();
  s.firstTime = 0;
  // The form and the points must be stored before Rebuild, which reads both back from there.
  SetForm(1);
  ObliquePoints() = TObliquePoints{s.a, b};
  Rebuild();
  s.state = kMenu;
  return Show(s);
}

std::int16_t Enter(TState& s) {
  s.state = kMenu;
  s.firstTime = 1;
  // With no oblique view defined yet, the plan form is built first because it needs no picked
  // points.
  if (ViewState().ViewKindUndefined(2)) {
    SetForm(0);
    Rebuild();
  }
  return Show(s);
}

}  // namespace oblique

}  // namespace

// Makes kind 3 current and fills its record. In the fitted mode the two-point setup is tried
// first.
void BuildPerspectiveView(const TVec3& target, const TVec3& eye) {
  // The zoom step and the window centre are read before the switch, so they belong to the view the
  // command was working in.
  const std::int16_t index = ZoomTable().Step();
  const TVec3 centre = CentreOfViewWindow();
  SwitchViewKind(3, false);
  ViewState().SetPerspectiveTilt(-HalfPi);
  const TProjectionSettings p = ProjectionSettings();
  TViewRecord view;
  InitViewRecord(view);
  CaptureCurrentView(view);
  view.kind = 3;
  TVec3 moved = target;
  if (p.fittedMode) {
    if (!SetTwoPointViewSetup(view, eye, moved, p.viewAngle, centre, index)) {
      // When the two-point setup reports failure, the plain eye and target setup takes over, with
      // the caller's target and not the copy handed to the first attempt.
      SetEyeTargetViewSetup(view, target, eye, 0, -HalfPi, centre, index, false);
    }
  } else {
    SetEyeTargetViewSetup(view, target, eye, 0, -HalfPi, centre, index, false);
  }
  ActivateView(view, true);
}

// The angle acts differently in the two forms: in the plan form it turns the drawing about z under
// a shear fixed at pi/2, in the elevation form it sets the direction of the shear.
void BuildObliqueView(std::int16_t form, const TVec3& a, const TVec3& b, float angle, float factor) {
  // Must be read before the switch makes kind 2 current. A view defined for the first time takes
  // over the plan's scale; a later one keeps its own.
  const bool undefined = ViewState().ViewKindUndefined(2);
  SwitchViewKind(2, false);
  TViewRecord view;
  InitViewRecord(view);
  CaptureCurrentView(view);
  view.kind = 2;
  if (undefined) CopyPlanViewScale(view);
  TVec3 min, max, c;
  GetDrawingExtents(min, max, c, false);
  const TVec3 centre = CentreOfViewWindow();
  TMat4 m;
  if (form != 0) {
    // Turns the direction from a to b onto +y: a direction of 0 gives a yaw of pi/2, and one
    // already along +y gives 0. The quarter turn about x below then makes the view horizontal,
    // with heights in the screen.
    const float yaw = static_cast<float>(HalfPi - DirectionAngle(a, b));
    const float base = DrawingSettings().DefaultBase(), height = DrawingSettings().DefaultHeight();
    // Turns about a point at `a`, halfway between the default base and height: base 0 and height
    // 280 give 140. The height of the picked point itself is not used.
    const TVec3 s{a.x, a.y, static_cast<float>((double{height} + base) / 2)};
    m = MakeTranslation(-s.x, -s.y, -s.z);
    RotateMatrix(m, 2, yaw);
    RotateMatrix(m, 0, -HalfPi);
    TranslateMatrix(m, s.x, s.y, s.z);
    // Brings the turning point to the window centre at depth 0, before the shear: s = (100, 50,
    // 140) with the centre at (400, 300) is moved by (300, 250, -140) and lands on (400, 300, 0).
    TranslateMatrix(m, -(s.x - centre.x), -(s.y - centre.y), -s.z);
    // The stored angle is taken relative to pi/2 here, so 3 pi / 4 gives a shear direction of
    // pi/4.
    ObliqueShearMatrix(m, static_cast<float>(angle - HalfPi), factor);
    view.camera1 = s;
  } else {
    m = MakeRotationAbout(c, 2, angle);
    ObliqueShearMatrix(m, HalfPi, factor);
    TranslateMatrix(m, -(c.x - centre.x), -(c.y - centre.y), -c.z);
    view.camera1 = c;
  }
  SetViewTransform(view, m);
  ActivateView(view, true);
}

void RegisterPerspectiveModes() {
  RegisterMode(kPerspectiveMode,
               DefineMode<perspective::TState, void>(perspective::Enter, perspective::Step, perspective::Cancel));
  // The oblique command draws no cone, so its cancel has just the echo to clear.
  RegisterMode(kObliqueViewMode, DefineMode<oblique::TState, void>(oblique::Enter, oblique::Step,
                                                                     [](oblique::TState&) { ClearViewEcho(); }));
}

}  // namespace kv
