/*
 * Runs two interactive 3D commands, mirror and erase, as step machines. For both, the Ask function
 * issues the request that belongs to the current step, and the Step function reads the answer on
 * the next call, moves the step and asks again. Mirror turns two points or a stored line into a
 * matrix and applies it to one selection after another until a key leads elsewhere. Erase loops on
 * the selection alone. The answers arrive in later calls, so the requests live in the mode's state
 * and not on the stack.
 */
#include <type_traits>

#include "database/access/entity_filter.h"
#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/access/screen_world.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/drawing/drawing_state.h"
#include "database/undo/journalled_edits.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/rubber_band.h"
#include "engine/selection/selection_modes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/matrices.h"
#include "model3d/commands/change_3d.h"
#include "model3d/commands/command_frame.h"
#include "model3d/commands/stretch_3d.h"
#include "model3d/commands/explode_3d.h"
#include "model3d/commands/settings_3d_modes.h"
#include "model3d/commands/transform_modes.h"
#include "model3d/commands/vertex_editor.h"
#include "model3d/commands/transform_run.h"

namespace kv {
namespace {
namespace mirror_erase_3d {

// ---- Mirror (1044) -----------------------------------------------------------------------------

enum TMirrorStep : std::int32_t {
  kLeave = 0,
  kFirstPoint = 1,
  kSecondPoint = 2,
  kSelect = 3,
  // A detour that can start from any asking step; the step to come back to is kept in saved.
  kViewDefinition = 5,
};

constexpr std::int16_t kMirrorMenu = 28;
constexpr std::int16_t kStoredLineKey = 5;
// The line's echo: dashed in colour 8, its dashes 16 pixels long.
constexpr std::int16_t kEchoColour = 8, kEchoLineType = 3, kEchoWidth = 1;
constexpr float kEchoDashPixels = 16;

// RequestSelection receives the addresses of filter and polygon, and the filter is read again when
// the answer comes, so these members have to outlive the call that asked.
struct TMirrorState {
  std::int32_t step = 0, saved = 0;
  // The line's ends as picked, in the coordinates of the view saved beside them.
  TVec3 p1{}, p2{};
  TSavedView view;
  TMat4 matrix{};
  TPointRequest point;
  TSelectionMessageRequest selection;
  TEntityFilter filter;
  TSelectionPolygon polygon;
};
// Keeps members that need a destructor, such as a vector or a string, out of the state: adding one
// stops the build.
static_assert(std::is_trivially_destructible_v<TMirrorState>);

// The mirror line as the model has it, drawn while the selection is asked and erased after; it is
// never stored.
void DrawLineEcho(const TMirrorState& s, int mode) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::line3);
  ApplyEntityStyle(CurrentEntityStyle(), r);
  r.pt1 = s.p1;
  r.pt2 = s.p2;
  TMat4 inverse;
  // In a projected view the ends are view coordinates, so the inverse of the saved view matrix
  // brings them into the model. If the matrix has no inverse, they are drawn as picked.
  if (IsProjectedView(s.view.kind) && InvertMatrix(s.view.matrix, inverse)) {
    r.pt1 = TransformPoint(r.pt1, inverse);
    r.pt2 = TransformPoint(r.pt2, inverse);
  }
  r.color = kEchoColour;
  r.linetype = kEchoLineType;
  r.width = kEchoWidth;
  r.ovrshut = 0;
  // The dash length is converted from pixels at drawing time, because the record wants it in world
  // units.
  ScreenToWorldLength(r.factor, kEchoDashPixels);
  EditDisplayPort().DrawEntity(r, mode);
}

// The line is complete: the view it was drawn in kept, the matrix built in it.
void LineComplete(TMirrorState& s) {
  // The view has to be saved before the matrix is conjugated with it. From then on the matrix no
  // longer depends on the current view, so a view change during the selection step leaves the
  // mirroring as it was.
  s.view = SaveCurrentView(false);
  s.matrix = BuildMirror3DMatrix(s.p1, s.p2);
  ConjugateInView(s.matrix, s.view, s.view.kind);
  s.step = kSelect;
}

// The enabled flags repeat the conditions MirrorKey tests, so a change to one belongs in the other
// too. The points a and b merely receive the stored line; the state stays untouched.
void ShowMirrorKeys(const TMirrorState& s) {
  TVec3 a{}, b{};
  ClearKeyMenu();
  SetKeyLabel(kStoredLineKey, Msg(4290), s.step == kFirstPoint && HasMirrorLine(a, b));
  SetKeyLabel(8, Msg(4862), s.step != kFirstPoint);
  SetToggleKeyLabel(10, Msg(4855), ViewState().MirrorCopies(), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
  SetMenuNumber(kMirrorMenu);
}

// Serves both the point and the selection steps. It changes state but asks nothing itself, since
// MirrorStep calls MirrorAsk afterwards; a key that does not apply therefore repeats the same
// question.
void MirrorKey(TMirrorState& s, std::int16_t key) {
  switch (key) {
    case kStoredLineKey:
      // The stored line goes straight into p1 and p2, which skips both point questions and leads
      // to the selection.
      if (s.step == kFirstPoint && HasMirrorLine(s.p1, s.p2)) LineComplete(s);
      return;
    case 8:
      if (s.step != kFirstPoint) s.step = kFirstPoint;
      return;
    case 10: {
      bool on = ViewState().MirrorCopies();
      ToggleSwitch(on, Msg(5441), Msg(5442));
      ViewState().SetMirrorCopies(on);
      return;
    }
    case kViewDefinitionKey:
      s.saved = s.step;
      s.step = kViewDefinition;
      return;
    // Going back from the first point ends the command; from the second point or the selection it
    // restarts the line.
    case kFrameBackKey: s.step = s.step == kFirstPoint ? kLeave : kFirstPoint; return;
    default: return;
  }
}

// Starts from kModeLeave, which is what the caller gets if the step has nothing to ask.
std::int16_t MirrorAsk(TMirrorState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kFirstPoint:
    case kSecondPoint:
      ShowMirrorKeys(s);
      if (s.step == kSecondPoint) {
        SetRubberLineFrom(s.p1);
      } else {
        ResetCursorEcho();
      }
      ShowPromptMessage(s.step == kFirstPoint ? Msg(5439) : Msg(5440));
      // A fresh request, so that nothing of the previous point's answer is left in it.
      s.point = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.point, result);
      return result;
    case kSelect:
      ResetCursorEcho();
      // Drawn before the selection is requested; MirrorStep erases it as its first act when the
      // answer arrives.
      DrawLineEcho(s, kDrawDraw);
      ShowMirrorKeys(s);
      RequestSelection(Msg(5443), &s.filter, &s.polygon, s.selection, result);
      return result;
    case kViewDefinition: CallViewDefinition(result); return result;
    default: ResetCursorEcho(); return kModeLeave;
  }
}

std::int16_t MirrorStep(TMirrorState& s) {
  switch (s.step) {
    case kLeave: return kModeLeave;
    case kFirstPoint:
    case kSecondPoint:
      if (s.point.kind == kPointKeyEnded) {
        MirrorKey(s, s.point.functionKey);
      } else if (s.step == kFirstPoint) {
        // Two coordinates are taken and z is set to 0, so the line lies in the plane of the view:
        // a pick at (3, 4) is stored as (3, 4, 0).
        s.p1 = MakeVec(s.point.point[0], s.point.point[1], 0);
        s.step = kSecondPoint;
      } else {
        s.p2 = MakeVec(s.point.point[0], s.point.point[1], 0);
        LineComplete(s);
      }
      break;
    case kSelect:
      // Comes before the answer is handled, because a key may change the step, and then nothing
      // would take the echo away.
      DrawLineEcho(s, kDrawErase);
      if (s.selection.resultKind == kSelectionMade) {
        TTransform3DRun job;
        job.kind = TTransform3DKind::mirror;
        // The switch is read at the moment of the run, so toggling it during the selection still
        // counts.
        job.copy = ViewState().MirrorCopies();
        job.matrices.push_back(s.matrix);
        // The step stays at kSelect, so the same line can mirror further selections.
        Run3DTransform(s.filter, job);
      } else {
        MirrorKey(s, FunctionKeyIndex(s.selection.resultKey));
      }
      break;
    case kViewDefinition: s.step = s.saved; break;
    default: s.step = kLeave; break;
  }
  return MirrorAsk(s);
}

std::int16_t MirrorEnter(TMirrorState& s) {
  s = TMirrorState{};
  s.step = kFirstPoint;
  return MirrorAsk(s);
}

void MirrorCancel(TMirrorState& s) {
  ResetCursorEcho();
  s.step = kLeave;
}

// ---- Erase (1026) ------------------------------------------------------------------------------

constexpr std::int16_t kEraseMenu = 32;
constexpr std::int32_t kEraseSelect = 1, kEraseViewDefinition = 2, kEraseLeave = 0;

struct TEraseState {
  std::int32_t step = 0;
  TSelectionMessageRequest selection;
  TEntityFilter filter;
  TSelectionPolygon polygon;
};
static_assert(std::is_trivially_destructible_v<TEraseState>);

// Asks for the selection or hands over to the view definition; any other step ends the command.
std::int16_t EraseAsk(TEraseState& s) {
  std::int16_t result = kModeLeave;
  if (s.step == kEraseViewDefinition) {
    CallViewDefinition(result);
    return result;
  }
  if (s.step != kEraseSelect) return kModeLeave;
  SetMenuNumber(kEraseMenu);
  ClearKeyMenu();
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
  RequestSelection(Msg(5155), &s.filter, &s.polygon, s.selection, result);
  // Walls are taken with their openings and junctions.
  s.selection.openings = 1;
  s.selection.junctions = 1;
  return result;
}

// After a deletion the step is unchanged and the next selection is asked. A key other than back or
// view definition has the same effect without deleting.
std::int16_t EraseStep(TEraseState& s) {
  if (s.step == kEraseSelect) {
    if (s.selection.resultKind == kSelectionMade) {
      DeleteSelectedWalls(kSelectionResultSet, kMoveCopyWallSet);
    } else {
      const std::int16_t key = FunctionKeyIndex(s.selection.resultKey);
      if (key == kFrameBackKey) s.step = kEraseLeave;
      if (key == kViewDefinitionKey) s.step = kEraseViewDefinition;
    }
  } else {
    // The view definition can be reached from the selection alone, so its return needs no saved
    // step.
    s.step = kEraseSelect;
  }
  return EraseAsk(s);
}

std::int16_t EraseEnter(TEraseState& s) {
  s = TEraseState{};
  s.step = kEraseSelect;
  return EraseAsk(s);
}

void EraseCancel(TEraseState& s) { s.step = kEraseLeave; }

}  // namespace mirror_erase_3d
}  // namespace

void RegisterMirrorErase3DModes() {
  using namespace mirror_erase_3d;
  // The state type given here must match the one the three callbacks take.
  RegisterMode(kMirror3DMode, DefineMode<TMirrorState, void>(MirrorEnter, MirrorStep, MirrorCancel));
  RegisterMode(kErase3DMode, DefineMode<TEraseState, void>(EraseEnter, EraseStep, EraseCancel));
}

// Gathers the registration of the 3D commands in one call, with each function adding its own
// modes.
void RegisterTransform3DModes() {
  RegisterMoveCopy3DModes();
  RegisterRotateEnlarge3DModes();
  RegisterMirrorErase3DModes();
  RegisterStretch3DMode();
  RegisterVertexEditModes();
  RegisterChange3DMode();
  RegisterExplode3DMode();
  RegisterSettings3DMode();
  RegisterDebug3DModes();
}

}  // namespace kv
