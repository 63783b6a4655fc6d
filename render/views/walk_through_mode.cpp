/*
 * Runs a walk through a perspective view as a mode driven by steps. Enter supplies missing
 * settings and picks the first step, Show issues the request that belongs to the current step, and
 * Step takes the answer, chooses the next step and calls Show again. Movement keys arrive as the
 * key that ended a point request; Key moves the eye and target and has SetWalkPerspective rebuild
 * the view. Eye, target and step sizes live in the shared ViewState, while TWalkState holds just
 * the dialogue.
 */
#include "render/views/walk_through_mode.h"

#include <cmath>

#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "render/views/projection_modes.h"
#include "render/views/view_builders.h"
#include "render/views/view_setups.h"

namespace kv {
namespace {
namespace walk_through {

constexpr int kMenuNumber = -257;
constexpr double kFlat = 1e-6;
constexpr double kWalkDegree = Pi / 180.0;
// A drawing that never walked stores no step sizes: these make the first walk move.
constexpr float kDefaultWalkStep = 384, kDefaultSideStep = 384;
constexpr float kDefaultTurn = static_cast<float>(10 * kWalkDegree), kDefaultTilt = static_cast<float>(5 * kWalkDegree);

enum : std::int16_t {
  kF1 = 315, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kShiftF1 = 340, kShiftF2, kShiftF3, kShiftF4, kShiftF5, kShiftF6, kShiftF7, kShiftF8, kShiftF9, kShiftF10,
};

enum : std::int16_t {
  kLeave = 0, kWalk = 1, kWalkStepInput = 2, kTurnInput = 3, kSideInput = 4, kTiltInput = 5, kName = 6, kDefine = 7
};

// The requests get the addresses of `value` and `name`, and Step reads them after the answer, so
// the state has to stay in place meanwhile. `saved` is the step to return to after a size has been
// entered.
struct TWalkState {
  std::int16_t step;
  std::int16_t saved;
  TShortString viewName;
  TShortString name;
  float value;
  TPointRequest point;
  TLengthRequest length;
  TAngleRequest angle;
  TStringRequest text;
};

void ShowValue(std::int16_t message, float value, bool angle) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, message);
  AppendReal(text, kShortStringMax, angle ? static_cast<float>(value / kWalkDegree) : value);
  ShowInfoText(text.View());
}

// The negated test catches NaN as well as zero and negative values; the second catches infinity.
bool UnsetReal(float v) { return !(v > 0) || !std::isfinite(v); }

void DefaultSteps() {
  TViewState& v = ViewState();
  if (UnsetReal(v.WalkStep())) v.SetWalkStep(kDefaultWalkStep);
  if (UnsetReal(v.WalkSideStep())) v.SetWalkSideStep(kDefaultSideStep);
  if (UnsetReal(v.WalkTurnAngle())) v.SetWalkTurnAngle(kDefaultTurn);
  // A tilt step may be stored with a negative sign, so its size is what gets tested.
  if (UnsetReal(std::fabs(v.WalkTiltStep()))) v.SetWalkTiltStep(kDefaultTilt);
}

TVec3 Turned(const TVec3& p, const TVec3& about, float angle) { return TransformPoint(p, MakeRotationAbout(about, 2, angle)); }

// The eye on a vertical circle about the target.
TVec3 Tilted(const TVec3& eye, const TVec3& target, float angle) {
  const float b = DirectionAngle(target, eye);
  TMat4 m = MakeTranslation(-target.x, -target.y, -target.z);
  // Turning by -b brings the eye over the x axis as seen from the target, so the rotation about
  // axis 1 moves it purely up or down; turning by b restores its bearing. The distance to the
  // target stays the same.
  RotateMatrix(m, 2, -b);
  RotateMatrix(m, 1, angle);
  RotateMatrix(m, 2, b);
  TranslateMatrix(m, target.x, target.y, target.z);
  return TransformPoint(eye, m);
}

// Returns false, with both points untouched, for a key that is no movement and for a shift while
// eye and target share a plan position: there is then no direction, and `along` would divide by
// zero.
bool Move(std::int16_t key, TVec3& eye, TVec3& target) {
  const TViewState& v = ViewState();
  const double dx = double{eye.x} - target.x, dy = double{eye.y} - target.y;
  const double s = std::hypot(dx, dy);
  const bool level = s > kFlat;
  const auto along = [&](double length, double& ux, double& uy) {
    ux = dx * length / s;
    uy = dy * length / s;
  };
  const auto shift = [&](TVec3& p, double x, double y, double z) {
    p = TVec3{static_cast<float>(p.x + x), static_cast<float>(p.y + y), static_cast<float>(p.z + z)};
  };
  double ux = 0, uy = 0;
  switch (key) {
    case kF1:
    case kF2:
      if (!level) return false;
      // The direction runs from target to eye. With the eye at (0,0), the target at (100,0) and a
      // step of 384, kF1 shifts both points by -384 in x and kF2 by +384, keeping their spacing.
      along(key == kF1 ? v.WalkStep() : -v.WalkStep(), ux, uy);
      shift(eye, ux, uy, 0);
      shift(target, ux, uy, 0);
      return true;
    case kF5:
    case kF6: eye = Turned(eye, target, key == kF5 ? -v.WalkTurnAngle() : v.WalkTurnAngle()); return true;
    case kF9:
    case kF10: {
      if (!level) return false;
      const double h = key == kF9 ? v.WalkSideStep() : -v.WalkSideStep();
      shift(eye, 0, 0, h);
      shift(target, 0, 0, h);
      return true;
    }
    case kShiftF1:
    case kShiftF2: {
      if (!level) return false;
      along(v.WalkSideStep(), ux, uy);
      const double sign = key == kShiftF1 ? 1 : -1;
      // A quarter turn of the target-to-eye direction: with the eye at (0,0), the target at
      // (100,0) and a side step of 384, kShiftF1 shifts both points by -384 in y.
      shift(eye, -sign * uy, sign * ux, 0);
      shift(target, -sign * uy, sign * ux, 0);
      return true;
    }
    case kShiftF5:
    case kShiftF6: {
      // The size alone is used, so a negative stored step does not swap the two keys.
      const float a = std::fabs(v.WalkTiltStep());
      eye = Tilted(eye, target, key == kShiftF5 ? -a : a);
      return true;
    }
    default: return false;
  }
}

std::int16_t Show(TWalkState& s) {
  std::int16_t result = 0;
  TViewState& v = ViewState();
  if (s.step != kDefine && s.step != kLeave) SetMenuNumber(kMenuNumber);
  switch (s.step) {
    case kWalk: {
      ClearKeyMenu();
      SetMenuNumber(kMenuNumber);
      constexpr struct {
        int key;
        std::int16_t label;
      } kLabels[] = {{1, Msg(4350)},  {2, Msg(4576)},  {3, Msg(4577)},  {5, Msg(4574)},  {6, Msg(4575)},
                     {7, Msg(4587)},  {9, Msg(4540)},  {10, Msg(4541)}, {11, Msg(4366)}, {12, Msg(4335)},
                     {13, Msg(4492)}, {15, Msg(4459)}, {16, Msg(4460)}, {17, Msg(4461)}, {19, Msg(4363)}};
      for (const auto& l : kLabels) SetKeyLabel(l.key, l.label, true);
      SetKeyLabel(20, Msg(3480), true);
      ShowPromptMessage(Msg(5756));
      // The point request serves for the key that ends it; a plain point just makes Step show this
      // prompt again.
      RequestGetPoint(3, s.point, result);
      return result;
    }
    case kWalkStepInput:
      // The request works on a copy, and the stored size changes only when Step accepts the
      // answer. The other three inputs do the same.
      s.value = v.WalkStep();
      RequestGetLength(&s.value, Msg(5562), 0, s.length, result);
      return result;
    case kTurnInput:
      s.value = v.WalkTurnAngle();
      RequestGetAngle(&s.value, Msg(5561), 0, s.angle, result);
      return result;
    case kSideInput:
      s.value = v.WalkSideStep();
      RequestGetLength(&s.value, Msg(5332), 0, s.length, result);
      return result;
    case kTiltInput:
      s.value = v.WalkTiltStep();
      RequestGetAngle(&s.value, Msg(5389), 0, s.angle, result);
      return result;
    case kName:
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(Msg(5436));
      RequestEditString(&s.name, kViewNameLength, s.text, result);
      return result;
    // Another mode takes over here; the walk resumes in Step's kDefine branch, which checks the
    // kind of view it left.
    case kDefine: SetNextMode1073(result); return result;
    default: return kModeLeave;
  }
}

std::int16_t Key(TWalkState& s, std::int16_t key) {
  switch (key) {
    case kF3: s.saved = s.step; s.step = kWalkStepInput; return Show(s);
    case kF7: s.saved = s.step; s.step = kTurnInput; return Show(s);
    case kShiftF3: s.saved = s.step; s.step = kSideInput; return Show(s);
    case kShiftF7: s.saved = s.step; s.step = kTiltInput; return Show(s);
    case kShiftF9:
      s.saved = s.step;
      s.name = TShortString();
      s.step = kName;
      return Show(s);
    case kShiftF10: s.step = kLeave; return kModeLeave;
    default: break;
  }
  TViewState& v = ViewState();
  // Local copies, so that a refused move leaves the stored points and the view as they are.
  TVec3 eye = v.WalkEye(), target = v.WalkTarget();
  if (WalkMove(key, eye, target)) {
    v.SetWalkEye(eye);
    v.SetWalkTarget(target);
    SetWalkPerspective(eye, target, v.PerspectiveTilt());
    switch (key) {
      case kF1:
      case kF2: ShowValue(Msg(5686), v.WalkStep(), false); break;
      case kF5:
      case kF6: ShowValue(Msg(5687), v.WalkTurnAngle(), true); break;
      case kShiftF5:
      case kShiftF6: ShowValue(Msg(5689), std::fabs(v.WalkTiltStep()), true); break;
      // The vertical and sideways moves both use the side step, so they share its message.
      default: ShowValue(Msg(5688), v.WalkSideStep(), false); break;
    }
  }
  return Show(s);
}

std::int16_t Enter(TWalkState& s) {
  s = TWalkState{};
  TViewState& v = ViewState();
  TProjectionSettings p = ProjectionSettings();
  bool defaulted = false;
  if (!(p.length > 0)) {
    p.length = 384;
    defaulted = true;
  }
  if (!(p.viewAngle >= 1e-6f)) {
    p.viewAngle = static_cast<float>(60 * kWalkDegree);
    defaulted = true;
  }
  if (defaulted) SetProjectionSettings(p);
  const TVec3 eye = v.WalkEye(), target = v.WalkTarget();
  if (std::hypot(double{eye.x} - target.x, double{eye.y} - target.y) < kFlat) {
    // With no plan distance the walk has no direction, so the target is set 100 units from the eye
    // along y.
    v.SetWalkTarget(TVec3{target.x, eye.y + 100, target.z});
    defaulted = true;
  }
  DefaultSteps();
  // A value that had to be supplied, or a perspective not yet defined, sends the user through the
  // definition before walking.
  if (defaulted || v.ViewKindUndefined(3)) {
    s.step = kDefine;
  } else {
    SetDisplayMode(3);
    s.step = kWalk;
  }
  return Show(s);
}

std::int16_t Step(TWalkState& s) {
  TViewState& v = ViewState();
  switch (s.step) {
    case kWalk:
      if (s.point.kind == kPointKeyEnded) return Key(s, s.point.key);
      return Show(s);
    case kWalkStepInput:
    case kSideInput:
      // Only an input ended with key 13 is stored, and a length must be positive; otherwise the
      // old size stays and the walk goes on.
      if (s.length.endKey == 13 && std::isfinite(s.value) && s.value > 0) {
        if (s.step == kWalkStepInput) {
          v.SetWalkStep(s.value);
        } else {
          v.SetWalkSideStep(s.value);
        }
        ShowValue(s.step == kWalkStepInput ? Msg(5686) : Msg(5688), s.value, false);
      }
      s.step = s.saved;
      return Show(s);
    case kTurnInput:
    case kTiltInput:
      // Unlike lengths, angles may be negative; only zero is refused, as it would move nothing.
      if (s.angle.endKey == 13 && std::isfinite(s.value) && s.value != 0) {
        if (s.step == kTurnInput) {
          v.SetWalkTurnAngle(s.value);
        } else {
          v.SetWalkTiltStep(s.value);
        }
        ShowValue(s.step == kTurnInput ? Msg(5687) : Msg(5689), std::fabs(s.value), true);
      }
      s.step = s.saved;
      return Show(s);
    case kName:
      // An input that was not completed, ended with kShiftF10 or left empty saves no view, but
      // still returns to the walk.
      if (s.text.resultKind == kInputDone && s.text.endKey != kShiftF10 && s.name.Length() > 0) {
        SaveNamedView(s.name.View());
      }
      s.step = kWalk;
      return Show(s);
    case kDefine:
      // A definition that ended without a perspective ends the walk.
      if (v.ViewKind() != 3) return kModeLeave;
      s.step = kWalk;
      return Show(s);
    default: return kModeLeave;
  }
}

}  // namespace walk_through
}  // namespace

bool WalkMove(std::int16_t key, TVec3& eye, TVec3& target) { return walk_through::Move(key, eye, target); }

void SetWalkPerspective(const TVec3& eye, const TVec3& target, float tilt) {
  TViewRecord view;
  InitViewRecord(view);
  // Starting from the current view carries over the fields that the set-up does not touch. Window
  // centre and scale step are taken from the present display, so a move changes the viewpoint and
  // not the framing.
  CaptureCurrentView(view);
  const TViewWindow& w = ViewWindow();
  const TVec3 centre{static_cast<float>((double{w.xmin} + w.xmax) / 2), static_cast<float>((double{w.ymin} + w.ymax) / 2),
                     0};
  SetEyeTargetViewSetup(view, target, eye, 0, tilt, centre, ZoomTable().Step(), false);
  ActivateView(view, true);
}

void RegisterWalkThroughMode() {
  RegisterMode(kWalkThroughMode, DefineMode<walk_through::TWalkState, void>(walk_through::Enter, walk_through::Step));
}

}  // namespace kv
