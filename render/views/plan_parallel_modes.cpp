// Mode 1002 switches the drawing window to the plan and offers the view definition and the zoom;
// mode 1003 switches it to the parallel projection and turns the view by a click in the view
// globe, about the view state's centre of rotation, with the isometric and the top view on keys
// and the other view commands around them.
#include "render/views/plan_parallel_modes.h"

#include <cmath>
#include <cstdint>

#include "database/access/extents.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/layers/layers.h"
#include "display/pipeline/redraw.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/vectors.h"
#include "render/views/view_builders.h"
#include "render/views/view_globe.h"
#include "render/views/view_modes.h"

namespace kv {
namespace {
namespace plan_parallel {

enum : std::int16_t {
  kF1 = 315, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kShiftF1 = 340, kShiftF2, kShiftF3, kShiftF4, kShiftF5, kShiftF6, kShiftF7, kShiftF8, kShiftF9, kShiftF10,
};

bool IsFunctionKey(std::int16_t key) { return (key >= kF1 && key <= kF10) || (key >= kShiftF1 && key <= kShiftF10); }

TVec3 ExtentsCentre() {
  TVec3 min, max, centre;
  GetDrawingExtents(min, max, centre, true);
  return centre;
}

// ---- 1002 -------------------------------------------------------------------------------------

constexpr std::int16_t kPlanMenu = 1, kPlanZoom = 2, kPlanDefinition = 3;

struct TPlanState {
  std::int32_t state;
  std::int32_t before;  // the state F1 was given in
  TKeyOrPointRequest input;
};

std::int16_t ShowPlanMenu(TPlanState& s) {
  s.state = kPlanMenu;
  ClearKeyMenu();
  SetMenuNumber(-86);
  ShowMenuTitle(Msg(4414));
  SetKeyLabel(1, Msg(4463), true);
  SetKeyLabel(19, Msg(3282), true);
  SetKeyLabel(20, Msg(3480), true);
  ShowPromptMessage(Msg(5026));
  s.input = TKeyOrPointRequest{};
  std::int16_t result = 0;
  RequestKeyOrPoint(1, s.input, result);
  return result;
}

std::int16_t EnterPlan(TPlanState& s) {
  SetDisplayMode(0);
  return ShowPlanMenu(s);
}

std::int16_t StepPlan(TPlanState& s) {
  std::int16_t result = 0;
  switch (s.state) {
    case kPlanZoom: return ShowPlanMenu(s);
    case kPlanDefinition:
      // The definition left the plan for a view of its own: that view is the answer.
      if (ViewState().ViewKind() != 0) return kModeLeave;
      return ShowPlanMenu(s);
    default: break;
  }
  switch (s.input.key) {
    case kF1:
      s.before = s.state;
      s.state = kPlanDefinition;
      SetNextMode1018(result);
      return result;
    case kShiftF9:
      s.state = kPlanZoom;
      SetNextModeZoom(result);
      return result;
    case kShiftF10: return kModeLeave;
    default: return ShowPlanMenu(s);
  }
}

// ---- 1003 -------------------------------------------------------------------------------------

constexpr std::int16_t kMenu = 1, kCalled = 2, kDefinition = 3, kGlobal = 4, kViewPoint = 8;
constexpr int kMenuNumber = -51;

struct TParallelState {
  std::int16_t state;
  std::int16_t remembered;
  std::uint8_t heldByte;
  std::int16_t key;
  TPointRequest point;
  TMode1007Request mode1007;
};

// The start of every view this command makes: the parallel kind current and its view captured; a
// parallel view never defined turns about the extents centre.
TViewRecord ParallelStart(bool planScale) {
  const bool undefined = ViewState().ViewKindUndefined(1);
  SwitchViewKind(1, false);
  TViewRecord view;
  InitViewRecord(view);
  CaptureCurrentView(view);
  view.kind = 1;
  if (undefined) ViewState().SetViewCentre(ExtentsCentre());
  if (undefined || planScale) CopyPlanViewScale(view);
  return view;
}

// Turns the view about the centre of rotation c by zAngle about z, then xAngle about x, and moves
// it in depth so that the current layer's grid origin lies in the view plane.
void ActivateTurnedView(TViewRecord& view, float zAngle, float xAngle) {
  const TVec3 c = ViewState().ViewCentre();
  TMat4 m = MakeTranslation(-c.x, -c.y, -c.z);
  RotateMatrix(m, 2, zAngle);
  RotateMatrix(m, 0, xAngle);
  TranslateMatrix(m, c.x, c.y, c.z);
  TVec3 g{};
  TLayerRecord layer;
  if (ReadCurrentLayer(layer)) g = layer.gridorg;
  TranslateMatrix(m, 0, 0, -TransformPoint(g, m).z);
  const TVec3 u = VecLength(c) > 1e-6f ? NormaliseVec(c) : TVec3{};
  view.camera1 = SubVec(c, ScaleVec(u, DotVec(u, SubVec(c, g))));
  SetViewTransform(view, m);
  ActivateView(view, true);
}

void IsometricView() {
  TViewRecord view = ParallelStart(false);
  ActivateTurnedView(view, static_cast<float>(Pi / 4), -kIsometricTilt);
  ShowInfoMessage(Msg(5271));
}

void TopView() {
  TViewRecord view = ParallelStart(true);
  view.parallel = view.perspective = view.effective = view.inverse = MakeTranslation(0, 0, 0);
  view.camera1 = ViewState().ViewCentre();
  ActivateView(view, true);
  ShowInfoMessage(Msg(5560));
}

void PickedView(const TPointRequest& point) {
  StoreVisibleRightEdge();
  float azimuth = 0, tilt = 0;
  if (!ViewGlobeHit(TVec3{point.point[0], point.point[1], 0}, azimuth, tilt)) {
    ShowInfoMessage(Msg(599));
    return;
  }
  SetTurnedParallelView(azimuth, tilt);
}

// A parallel view already defined is shown at once; one never defined waits for the first key or
// click to build it. An elevation is a parallel view already.
void ShowParallelKind() {
  if (!ViewState().ViewKindUndefined(1) && !IsProjectedView(ViewState().ViewKind())) SetDisplayMode(1);
}

std::int16_t ShowMenu(TParallelState& s) {
  s.state = kMenu;
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  ShowMenuTitle(Msg(4379));
  constexpr struct {
    int key;
    std::int16_t label;
  } kLabels[] = {
      {1, Msg(3695)},  {2, Msg(4571)},  {3, Msg(4569)},  {4, Msg(4570)},  {5, Msg(4463)},
      {7, Msg(3739)},  {8, Msg(4488)},  {9, Msg(4362)},  {15, Msg(3283)}, {16, Msg(4493)},
      {17, Msg(4468)}, {18, Msg(4362)}, {19, Msg(3282)}, {20, Msg(3480)},
  };
  for (const auto& l : kLabels) SetKeyLabel(l.key, l.label, true);
  ShowPromptMessage(Msg(5179));
  // Held anew each time: a called command may have switched the layer's flag itself.
  HoldLayerGridFlag(true, s.heldByte);
  ShowParallelKind();
  TakeMarkerOffsets();
  ShowViewGlobe(true);
  std::int16_t result = 0;
  RequestGetPointEx(kKeepDisplayMode, 5, s.point, result);
  return result;
}

std::int16_t ShowViewPoint(TParallelState& s) {
  s.state = kViewPoint;
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  SetKeyLabel(1, Msg(4762), true);
  ShowExitKey();
  ShowPromptMessage(Msg(5557));
  std::int16_t result = 0;
  RequestCoordinateSystemMode(s.point, result);
  return result;
}

std::int16_t Call(TParallelState& s, std::int16_t state, void (*set)(std::int16_t&)) {
  s.remembered = kMenu;
  s.state = state;
  std::int16_t result = 0;
  set(result);
  return result;
}

std::int16_t MenuKey(TParallelState& s) {
  switch (s.point.key) {
    case kF1: IsometricView(); break;
    case kF2: return Call(s, kCalled, SetNextMode1060);
    case kF3: return Call(s, kCalled, SetNextMode1061);
    case kF4: return Call(s, kCalled, SetNextMode1059);
    case kF5: return Call(s, kDefinition, SetNextMode1018);
    case kF7: TopView(); break;
    case kF8: return ShowViewPoint(s);
    case kF9:
    case kShiftF8: return Call(s, kCalled, SetNextMode1062);
    case kShiftF5: return Call(s, kCalled, SetNextMode1006);
    case kShiftF6: {
      s.remembered = kMenu;
      s.state = kCalled;
      const TEntityAddress layer = DrawingSettings().CurrentLayer();
      const auto word = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(layer.block)) |
                                                  static_cast<std::uint32_t>(static_cast<std::uint16_t>(layer.offset))
                                                      << 16);
      std::int16_t result = 0;
      RequestMode1007(1, word, s.mode1007, result);
      return result;
    }
    case kShiftF7: return Call(s, kCalled, SetNextMode1042);
    case kShiftF9: return Call(s, kCalled, SetNextModeZoom);
    case kShiftF10: return kModeLeave;
    default:
      if (IsFunctionKey(s.point.key)) break;
      s.remembered = kMenu;
      s.state = kGlobal;
      s.key = s.point.key;
      std::int16_t result = 0;
      RequestGlobalCommand(s.key, s.key, result);
      return result;
  }
  return ShowMenu(s);
}

std::int16_t ViewPointAnswer(TParallelState& s) {
  if (s.point.kind != kPointKeyEnded) {
    ViewState().SetViewPickPoint(TVec3{s.point.point[0], s.point.point[1], s.point.point[2]});
  } else if (s.point.key == kF1) {
    ViewState().SetViewPickPoint(ExtentsCentre());
    ShowInfoMessage(Msg(5602));
  } else if (s.point.key != kShiftF10) {
    return ShowViewPoint(s);
  }
  return ShowMenu(s);
}

std::int16_t EnterParallel(TParallelState& s) {
  HoldLayerGridFlag(true, s.heldByte);
  HoldLayerGridFlag(false, s.heldByte);
  ShowParallelKind();
  s.remembered = kMenu;
  return ShowMenu(s);
}

std::int16_t StepParallel(TParallelState& s) {
  // Whatever comes, the layer gets its byte back and the globe leaves the screen first: every
  // answer either redraws the window or shows the menu (and the globe) afresh.
  HoldLayerGridFlag(false, s.heldByte);
  ShowViewGlobe(false);
  switch (s.state) {
    case kCalled:
    case kGlobal: return ShowMenu(s);
    case kDefinition:
      if (!IsProjectedView(ViewState().ViewKind())) return kModeLeave;
      return ShowMenu(s);
    case kViewPoint: return ViewPointAnswer(s);
    default: break;
  }
  if (s.point.kind == kPointKeyEnded) return MenuKey(s);
  PickedView(s.point);
  return ShowMenu(s);
}

// Ctrl+C or an abort: the layer must not keep the cleared byte (it would be saved with the drawing).
void CancelParallel(TParallelState& s) {
  HoldLayerGridFlag(false, s.heldByte);
  ShowViewGlobe(false);
  s.state = 0;
}

}  // namespace plan_parallel
}  // namespace

void SetTurnedParallelView(float azimuth, float tilt) {
  using namespace plan_parallel;
  TViewRecord view = ParallelStart(false);
  ActivateTurnedView(view, static_cast<float>(3 * HalfPi - azimuth), tilt);
}

void RegisterPlanParallelModes() {
  using namespace plan_parallel;
  RegisterMode(kPlanViewMenuMode,
               DefineMode<TPlanState, void>(EnterPlan, StepPlan, [](TPlanState& s) { s.state = 0; }));
  RegisterMode(kParallelViewMode, DefineMode<TParallelState, void>(EnterParallel, StepParallel, CancelParallel));
}

}  // namespace kv
