#include "model3d/views/section_box_mode.h"

#include <span>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/screen_world.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/records/entity_init.h"
#include "database/records/entity_record.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/matrices.h"
#include "geometry/vectors.h"
#include "model3d/commands/command_frame.h"

namespace kv {

namespace {
namespace section_box {

enum : std::int16_t {
  kLeaving = 0,
  kMenu = 1,
  kFirstCorner = 2,
  kSecondCorner = 3,
  kLowerZ = 4,
  kUpperZ = 5,
  kGlobal = 6,
};

constexpr std::int16_t kMenuNumber = -140;
constexpr std::int16_t kCornerMenuNumber = -251;
constexpr std::int16_t kPlanKind = 0;
constexpr std::uint8_t kMenuPointOptions = 5;
// The echo: dashed in the current colour, its dashes 16 pixels long.
constexpr std::int16_t kEchoLineType = 3;
constexpr float kEchoDashPixels = 16;

struct TBox {
  bool on = false;
  TVec3 min{}, max{};
};

struct TState {
  std::int16_t state = 0;
  std::int16_t remembered = 0;
  std::uint8_t entered = 0;  // the view the command started in is given back at its end
  std::uint8_t picking = 0;  // the plan view is shown for picking corners
  std::uint8_t shown = 0;    // an echo is on the screen
  std::uint8_t pickSwitch = 0;  // started in plan: the plan's switch when the picking began
  std::int16_t startKind = 0;
  TBox start, plan;     // as read at the start
  TVec3 lower{}, upper{};  // the working corners: their z values are the box's z range
  TVec3 shownMin{}, shownMax{};
  TVec3 first{};
  float typed = 0;
  std::int16_t global = 0;
  TPointRequest point;
  TLengthRequest length;
};

bool IsElevationKind(int kind) { return kind >= 5 && kind <= 8; }

// The box and switch a kind's stored view keeps (none: off and empty).
TBox ReadKindBox(int kind) {
  TBox box;
  TViewRecord view;
  InitViewRecord(view);
  if (ReadView(view, ViewSlotAddress(kind))) {
    box.on = view.boxOn;
    box.min = view.boxMin;
    box.max = view.boxMax;
  }
  return box;
}

void WriteKindBox(int kind, const TBox& box) {
  TViewRecord view;
  InitViewRecord(view);
  if (!ReadView(view, ViewSlotAddress(kind))) return;
  view.boxOn = box.on;
  view.boxMin = box.min;
  view.boxMax = box.max;
  WriteView(view);
}

// ---- The echo ----------------------------------------------------------------------------------

void NoEchoMarker(TDisplayContext&, const TVec3&, std::int16_t, std::int16_t, const TDrawAttributes&, const TMat4&) {}

// A skew box through the view, or in plan the polygon of its four corners; dashed, never clipped
// by the box it shows.
void DrawBoxFigure(const TVec3& l, const TVec3& u, std::int16_t mode) {
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  ctx.sectionBox = 0;
  TEntityRecord r;
  const bool plan = ViewState().ViewKind() == kPlanKind;
  TMat4 matrix;
  SetIdentity(matrix);
  if (plan) {
    InitEntityRecord(r, TEntityType::polygon);
    r.npnts = 4;
    r.poly[0] = TVec3{l.x, l.y, 0};
    r.poly[1] = TVec3{u.x, l.y, 0};
    r.poly[2] = TVec3{u.x, u.y, 0};
    r.poly[3] = TVec3{l.x, u.y, 0};
    for (int k = 0; k < 4; ++k) r.isln[k] = true;
  } else {
    InitEntityRecord(r, TEntityType::skewbox);
    r.spnt1 = l;
    r.spnt2 = TVec3{l.x, l.y, u.z};
    r.spnt3 = TVec3{l.x, u.y, l.z};
    r.spnt4 = TVec3{u.x, l.y, l.z};
    matrix = ViewStartMatrix(ctx);
  }
  ApplyEntityStyle(CurrentEntityStyle(), r);
  r.linetype = kEchoLineType;
  r.width = 1;
  r.ovrshut = 0;
  ScreenToWorldLength(r.factor, kEchoDashPixels);
  VectoriseEntity(ctx, r, mode, NoEchoMarker, DrawStyledSegment, matrix, false);
}

void DrawBox(TState& s) {
  if (s.shown) return;
  s.shownMin = s.lower;
  s.shownMax = s.upper;
  DrawBoxFigure(s.shownMin, s.shownMax, 1);
  s.shown = 1;
}

void EraseBox(TState& s) {
  if (!s.shown) return;
  DrawBoxFigure(s.shownMin, s.shownMax, 0);
  s.shown = 0;
}

// ---- The view's box ----------------------------------------------------------------------------

// The kind shown with its box switched; the view drawn anew when asked (the echo with it).
void SetViewBoxSwitch(TState& s, int kind, bool on, bool redraw) {
  SwitchViewKind(kind, false);
  TViewRecord view;
  InitViewRecord(view);
  CaptureCurrentView(view);
  if (IsElevationKind(kind)) view.kind = static_cast<std::int16_t>(kind);
  view.boxOn = on;
  SetViewTransform(view, view.effective);
  ActivateView(view, redraw);
  // An elevation is computed, never stored: its switch lives in the parallel view it is made from.
  if (IsElevationKind(kind)) {
    TBox box = ReadKindBox(kind);
    box.on = on;
    WriteKindBox(kind, box);
  }
  if (redraw) s.shown = 0;
}

// A new box for the kind the command started in; false (5410) when its corners are degenerate.
bool SetSectionBox(TState& s, TVec3 a, TVec3 b) {
  // Sorted component-wise; a box flat in x or y is refused.
  if (!OrderBoxCorners(a, b)) {
    ShowInfoMessage(Msg(5410));
    return false;
  }
  EraseBox(s);
  TBox box = ReadKindBox(s.startKind);
  box.min = a;
  box.max = b;
  WriteKindBox(s.startKind, box);
  ViewState().SetSectionBoxMin(a);
  ViewState().SetSectionBoxMax(b);
  s.lower = a;
  s.upper = b;
  DrawBox(s);
  return true;
}

// The plan view, unclipped, for picking corners.
void EnterPicking(TState& s) {
  if (s.picking) return;
  s.picking = 1;
  EraseBox(s);
  if (s.startKind != kPlanKind) {
    SetViewBoxSwitch(s, kPlanKind, false, true);
    return;
  }
  s.pickSwitch = ViewState().SectionBoxOn() ? 1 : 0;
  if (s.pickSwitch) SetViewBoxSwitch(s, kPlanKind, false, true);
}

// Back to the view the command started in: the plan keeps its own box and switch.
void LeavePicking(TState& s) {
  if (!s.picking) return;
  s.picking = 0;
  EraseBox(s);
  if (s.startKind != kPlanKind) {
    TViewState& v = ViewState();
    v.SetSectionBoxOn(s.plan.on);
    v.SetSectionBoxMin(s.plan.min);
    v.SetSectionBoxMax(s.plan.max);
    SwitchViewKind(s.startKind, true);
    s.shown = 0;
    return;
  }
  if (s.pickSwitch) {
    SetViewBoxSwitch(s, kPlanKind, true, true);
  } else {
    ViewState().SetSectionBoxOn(false);
    SaveCurrentView();
  }
}

// ---- The states --------------------------------------------------------------------------------

std::int16_t ShowMenu(TState& s) {
  s.state = kMenu;
  LeavePicking(s);
  ResetCursorEcho();
  DrawBox(s);
  SetMenuNumber(kMenuNumber);
  ClearKeyMenu();
  SetToggleKeyLabel(1, Msg(4495), ViewState().SectionBoxOn(), true);
  SetKeyLabel(2, Msg(4579), true);
  SetKeyLabel(4, Msg(4496), true);
  SetKeyLabel(5, Msg(4497), true);
  SetToggleKeyLabel(7, Msg(3326), ViewState().SectionBoxRedraw(), true);
  SetKeyLabel(kFrameBackKey, Msg(3480), true);
  RefreshKeyMenu();
  ShowPromptMessage(Msg(5573));
  s.point = TPointRequest{};
  s.point.globalCommands = 0;
  std::int16_t result = kModeLeave;
  RequestGetPointEx(kKeepDisplayMode, kMenuPointOptions, s.point, result);
  return result;
}

std::int16_t AskCorner(TState& s, std::int16_t state) {
  s.state = state;
  EnterPicking(s);
  ResetCursorEcho();
  DrawBox(s);
  SetMenuNumber(kCornerMenuNumber);
  ClearKeyMenu();
  SetKeyLabel(4, Msg(4496), true);
  SetKeyLabel(5, Msg(4497), true);
  SetKeyLabel(kFrameBackKey, Msg(3480), true);
  RefreshKeyMenu();
  if (state == kSecondCorner) {
    // The rectangle from the first corner to the cursor.
    TSystemVariables& sys = Sys();
    sys.echoKind = kEchoRubberRectangle;
    sys.basePoint[0] = s.first.x;
    sys.basePoint[1] = s.first.y;
    sys.basePoint[2] = s.first.z;
    sys.basePointSet = 1;
  }
  ShowPromptMessage(Msg(state == kFirstCorner ? 5161 : 5162));
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPointEx(kKeepDisplayMode, 0, s.point, result);
  return result;
}

std::int16_t AskHeight(TState& s, std::int16_t state) {
  s.remembered = s.state;
  s.state = state;
  ResetCursorEcho();
  SetMenuNumber(kMenuNumber);
  s.typed = state == kLowerZ ? s.lower.z : s.upper.z;
  std::int16_t result = kModeLeave;
  RequestGetLength(&s.typed, Msg(state == kLowerZ ? 5165 : 5166), 0, s.length, result);
  return result;
}

std::int16_t Resume(TState& s, std::int16_t state) {
  if (state == kFirstCorner || state == kSecondCorner) return AskCorner(s, state);
  return ShowMenu(s);
}

// The view the command started in, its echo gone and the plan's own box kept.
void Finish(TState& s) {
  if (!s.entered) return;
  s.entered = 0;
  ResetCursorEcho();
  LeavePicking(s);
  EraseBox(s);
  if (s.startKind != kPlanKind) WriteKindBox(kPlanKind, s.plan);
  SetDisplayMode(s.startKind);
  s.state = kLeaving;
}

std::int16_t Leave(TState& s) {
  Finish(s);
  return kModeLeave;
}

std::int16_t GlobalCommand(TState& s) {
  s.remembered = s.state;
  s.state = kGlobal;
  ResetCursorEcho();
  std::int16_t result = kModeLeave;
  CallGlobalCommand(s.point.key, s.global, result);
  return result;
}

std::int16_t MenuKey(TState& s) {
  switch (s.point.functionKey) {
    case 1: {
      const bool on = !ViewState().SectionBoxOn();
      SetViewBoxSwitch(s, ViewState().ViewKind(), on, ViewState().SectionBoxRedraw());
      ShowInfoMessage(Msg(on ? 5163 : 5164));
      return ShowMenu(s);
    }
    case 2: return AskCorner(s, kFirstCorner);
    case 4: return AskHeight(s, kLowerZ);
    case 5: return AskHeight(s, kUpperZ);
    case 7: {
      const bool on = !ViewState().SectionBoxRedraw();
      ViewState().SetSectionBoxRedraw(on);
      ShowInfoMessage(Msg(on ? 5757 : 5758));
      return ShowMenu(s);
    }
    case kFrameBackKey: return Leave(s);
    default: break;
  }
  if (!IsFunctionKey(s.point.key) && s.point.key != 0) return GlobalCommand(s);
  return ShowMenu(s);
}

std::int16_t CornerKey(TState& s) {
  switch (s.point.functionKey) {
    case 4: return AskHeight(s, kLowerZ);
    case 5: return AskHeight(s, kUpperZ);
    case kFrameBackKey: return ShowMenu(s);
    default: break;
  }
  if (!IsFunctionKey(s.point.key) && s.point.key != 0) return GlobalCommand(s);
  return AskCorner(s, s.state);
}

std::int16_t Enter(TState& s) {
  TViewState& v = ViewState();
  const int kind = v.ViewKind();
  const std::span<const std::uint8_t, kViewSlots> flags(v.bytes + view_at::kViewSlotFlags, kViewSlots);
  if (GetViewSlotByte(flags, kind) != 0) {
    ShowInfoMessage(Msg(5710));
    return kModeLeave;
  }
  s.entered = 1;
  s.startKind = static_cast<std::int16_t>(kind);
  SaveCurrentView();
  s.start = ReadKindBox(kind);
  s.plan = ReadKindBox(kPlanKind);
  s.lower = s.start.min;
  s.upper = s.start.max;
  return ShowMenu(s);
}

std::int16_t Step(TState& s) {
  switch (s.state) {
    case kMenu:
      if (s.point.kind == kPointKeyEnded) return MenuKey(s);
      return ShowMenu(s);
    case kFirstCorner:
    case kSecondCorner:
      if (s.point.kind == kPointKeyEnded) return CornerKey(s);
      if (s.state == kFirstCorner) {
        s.first = TVec3{s.point.point[0], s.point.point[1], s.point.point[2]};
        return AskCorner(s, kSecondCorner);
      }
      SetSectionBox(s, TVec3{s.first.x, s.first.y, s.lower.z},
                    TVec3{s.point.point[0], s.point.point[1], s.upper.z});
      return AskCorner(s, kFirstCorner);
    case kLowerZ:
    case kUpperZ:
      if (s.length.endKey == 13) {
        TVec3 lower = s.lower, upper = s.upper;
        (s.state == kLowerZ ? lower : upper).z = s.typed;
        SetSectionBox(s, lower, upper);
      }
      return Resume(s, s.remembered);
    case kGlobal: return Resume(s, s.remembered);
    default: return Leave(s);
  }
}

void Cancel(TState& s) { Finish(s); }

}  // namespace section_box
}  // namespace

void RegisterSectionBoxMode() {
  using namespace section_box;
  RegisterMode(kSectionBoxMode, DefineMode<TState, void>(Enter, Step, Cancel));
}

}  // namespace kv
