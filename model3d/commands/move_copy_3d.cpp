/*
 * Runs the 3D move and 3D copy commands with one shared state and step machine, told apart by
 * copyMode. A displacement comes from two points, from the last vector used or from a typed height
 * alone; an array copy then asks three counts, and the selection follows. Step reads the answer to
 * the previous request, changes the step and calls Ask for the next one. The vector is kept
 * together with the view it was given in, because the run needs both to build a matrix that holds
 * in the model.
 */
#include <cmath>
#include <type_traits>

#include "commands2d/transform/move_copy.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/matrices.h"
#include "model3d/commands/command_frame.h"
#include "model3d/commands/transform_modes.h"
#include "model3d/commands/transform_run.h"

namespace kv {
namespace {
namespace move_copy_3d {

// The values after kViewDefinition depend on the command: 6 means a count when copying and the
// layer move when moving, so Ask and Step test copyMode in those cases.
enum TVectorStep : std::int32_t {
  kLeave = 0,
  kFirstPoint = 1,
  kSecondPoint = 2,
  kSelect = 3,
  kHeight = 4,
  kViewDefinition = 5,
  kCountX = 6,  // copy: 6, 7, 8 the counts; move: 6 the layer move
  kCountY = 7,
  kCountZ = 8,
  kLayerCopy = 9,
  kClipboard = 100,
};
constexpr std::int32_t kLayerMove = 6;

constexpr std::int16_t kCountDigits = 5;
constexpr std::int16_t kMoveMenu = 22, kCopyMenu = 24, kArrayMenu = 169;

struct TVectorState {
  std::int32_t step = 0, saved = 0;
  std::uint8_t copyMode = 0;   // 1028
  std::uint8_t input3D = 0;    // the vector in model coordinates through mode 1043
  std::uint8_t array = 0;      // 1028: an array of copies
  // The z of d doubles as the typed height, which survives picking new points in plan input.
  TVec3 first{}, second{}, d{};
  TSavedView view;
  // Kept apart from d so that converting it for a layer mode does not disturb the vector itself.
  TVec3 callVector{};
  std::int16_t counts[3] = {1, 1, 1};
  // The entry is edited here and reaches counts after it has been checked, so a rejected number
  // does not replace the accepted one.
  std::int16_t typedCount = 0;
  TPointRequest point;
  TLengthRequest length;
  TIntegerRequest integer;
  TSelectionMessageRequest selection;
  TEntityFilter filter;
  TSelectionPolygon polygon;
};
static_assert(std::is_trivially_destructible_v<TVectorState>);

bool ManyLayers() { return DrawingState().layerCount > 1; }

// The squares are summed in double and narrowed at the end: (3, 4, 12) gives the root of 9 + 16 +
// 144 = 169, which is 13.
float Length3D(const TVec3& d) { return static_cast<float>(std::sqrt(double{d.x} * d.x + double{d.y} * d.y + double{d.z} * d.z)); }

// Also records the vector in the drawing settings, where key 13 finds it the next time.
void SetVector(TVectorState& s, const TVec3& d) {
  s.d = d;
  DrawingSettings().SetLast3DVector(d);
}

// After the vector: the copy asks its counts first when it makes an array.
std::int32_t SelectStep(const TVectorState& s) { return s.copyMode && s.array ? kCountX : kSelect; }

void ShowVector(const TVectorState& s) { ShowMessageAndLength(s.copyMode ? Msg(5694) : Msg(5693), Length3D(s.d)); }

// The enabled flags follow the conditions in HandleKey; change the two together, or a key will be
// offered that does nothing.
void ShowKeys(const TVectorState& s) {
  const bool first = s.step == kFirstPoint;
  const bool pointing = s.step == kFirstPoint || s.step == kSecondPoint;
  ClearKeyMenu();
  SetKeyLabel(8, Msg(3412), !first);
  if (s.copyMode) {
    SetKeyLabel(9, Msg(3418), s.step == kSelect);
    SetKeyLabel(10, Msg(6600), first);
    SetKeyLabel(12, Msg(4581), pointing && !s.input3D);
    SetKeyLabel(14, Msg(4858), ManyLayers());
    SetKeyLabel(15, Msg(3416), first && !s.array);
  } else {
    SetKeyLabel(9, Msg(4697), s.step == kSelect);
    SetToggleKeyLabel(10, Msg(3828), ViewState().MoveCopies(), true);
    SetKeyLabel(12, Msg(4857), pointing && !s.input3D);
    SetKeyLabel(14, Msg(3423), ManyLayers());
  }
  SetKeyLabel(11, Msg(4413), !s.input3D);
  SetKeyLabel(13, Msg(3870), pointing);
  SetToggleKeyLabel(17, Msg(4499), s.input3D != 0, first);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
  SetMenuNumber(s.copyMode ? (s.array ? kArrayMenu : kCopyMenu) : kMoveMenu);
}

// ---- The run -----------------------------------------------------------------------------------

void RunSelection(TVectorState& s) {
  DrawingSettings().SetLast3DVector(s.d);
  // A vector entered in 3D is already in model coordinates. One picked in a projected view is not,
  // and its matrix has to be conjugated with the view.
  const bool conjugate = !s.input3D && IsProjectedView(s.view.kind);
  TTransform3DRun job;
  job.kind = s.copyMode ? TTransform3DKind::copy : TTransform3DKind::move;
  // The copy command always leaves the originals; the move command does so when its switch is on.
  job.copy = s.copyMode || ViewState().MoveCopies();
  if (s.copyMode && s.array) {
    // The view matrix is passed along when conversion is needed; a null pointer means the vector
    // already holds in the model.
    job.matrices = ArrayMatrices(s.d, s.counts[0], s.counts[1], s.counts[2], conjugate ? &s.view.matrix : nullptr);
  } else {
    TMat4 m = MakeTranslation(s.d.x, s.d.y, s.d.z);
    if (conjugate) ConjugateWithView(m, s.view.matrix);
    job.matrices.push_back(m);
  }
  Run3DTransform(s.filter, job);
}

// ---- Answers -----------------------------------------------------------------------------------

void VectorFromLast(TVectorState& s) {
  SetVector(s, DrawingSettings().Last3DVector());
  // The recalled numbers are read in the view current now, so that view is saved with them just as
  // after two picked points.
  s.view = SaveCurrentView(false);
  ShowVector(s);
  s.step = SelectStep(s);
}

// Shared by the point and selection answers. Keys pressed in a step where they do not apply return
// without a change, and Step then repeats the question.
void HandleKey(TVectorState& s, std::int16_t key) {
  const bool pointing = s.step == kFirstPoint || s.step == kSecondPoint;
  switch (key) {
    case 8:
      if (s.step != kFirstPoint) s.step = kFirstPoint;
      return;
    case 9:
      if (s.step != kSelect) return;
      // Reverses the direction and stays in the selection: (2, -3, 1) becomes (-2, 3, -1), and a
      // second press restores it.
      SetVector(s, MakeVec(-s.d.x, -s.d.y, -s.d.z));
      ShowInfoMessage(Msg(5152));
      return;
    case 10:
      if (s.copyMode) {
        if (s.step == kFirstPoint) s.step = kClipboard;
        return;
      }
      {
        bool on = ViewState().MoveCopies();
        ToggleSwitch(on, Msg(5603), Msg(5604));
        ViewState().SetMoveCopies(on);
      }
      return;
    case 11:
      // With 3D input the height comes from the points themselves, so there is nothing to type.
      if (s.input3D) return;
      s.saved = s.step;
      s.step = kHeight;
      return;
    case 12:
      if (!pointing || s.input3D) return;
      // Drops the plan part and keeps the height, without any point being picked: a height of 2.5
      // gives (0, 0, 2.5).
      SetVector(s, MakeVec(0, 0, s.d.z));
      s.view = SaveCurrentView(false);
      if (s.copyMode) {
        ShowMessageAndLength(Msg(5575), Length3D(s.d));
      } else {
        ShowInfoMessage(Msg(5574));
      }
      s.step = SelectStep(s);
      return;
    case 13:
      if (pointing) VectorFromLast(s);
      return;
    case 14: {
      if (!ManyLayers()) return;
      TVec3 v = s.d;
      // The layer modes move in the model: a vector of a projected view is taken back into it.
      if (s.step == kSelect && IsProjectedView(s.view.kind) && !s.input3D) {
        TMat4 inverse;
        // A vector must not pick up the shift in the inverse, so the transformed origin is
        // subtracted. An inverse that just shifts by (10, 0, 0) takes (1, 2, 3) to (11, 2, 3), and
        // the difference is (1, 2, 3) again. Without an inverse, v stays as it was.
        if (InvertMatrix(s.view.matrix, inverse)) v = SubVec(TransformPoint(v, inverse), TransformPoint(MakeVec(0, 0, 0), inverse));
      }
      s.callVector = v;
      s.step = s.copyMode ? kLayerCopy : kLayerMove;
      return;
    }
    case 15:
      // Nothing but a new start of the command turns the array off again.
      if (s.copyMode && s.step == kFirstPoint && !s.array) s.array = 1;
      return;
    case 17:
      // Limited to the first point so that both ends of a vector come from the same kind of input;
      // otherwise their difference would mix coordinate systems.
      if (s.step == kFirstPoint) s.input3D = s.input3D ? 0 : 1;
      return;
    case kViewDefinitionKey:
      s.saved = s.step;
      s.step = kViewDefinition;
      return;
    case kFrameBackKey: s.step = s.step == kFirstPoint ? kLeave : kFirstPoint; return;
    default: return;
  }
}

void PointAnswered(TVectorState& s) {
  const TPointRequest& b = s.point;
  if (b.kind == kPointKeyEnded) {
    HandleKey(s, b.functionKey);
    return;
  }
  const TVec3 p = MakeVec(b.point[0], b.point[1], b.point[2]);
  if (s.step == kFirstPoint) {
    s.first = p;
    s.step = kSecondPoint;
    return;
  }
  s.second = p;
  if (s.input3D) {
    SetVector(s, SubVec(s.second, s.first));
  } else {
    // Plan input ignores the z of the points and keeps the typed height: from (1, 1) to (4, 5)
    // with height 2 the vector is (3, 4, 2).
    SetVector(s, MakeVec(s.second.x - s.first.x, s.second.y - s.first.y, s.d.z));
  }
  // RunSelection and the layer key read this view later, when the current one may have changed.
  s.view = SaveCurrentView(false);
  ShowVector(s);
  s.step = SelectStep(s);
}

void SelectionAnswered(TVectorState& s) {
  if (s.selection.resultKind == kSelectionMade) {
    // Leaves the step at kSelect, so the same vector applies to the next selection as well.
    RunSelection(s);
    return;
  }
  HandleKey(s, FunctionKeyIndex(s.selection.resultKey));
}

// ---- Asking ------------------------------------------------------------------------------------

std::int16_t AskPoint(TVectorState& s, std::int16_t prompt) {
  ShowKeys(s);
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  s.point = TPointRequest{};
  // Both requests answer into the same s.point, so PointAnswered need not know which one was
  // issued.
  if (s.input3D) {
    RequestCoordinateSystemMode(s.point, result);
  } else {
    RequestGetPoint(kKeepDisplayMode, s.point, result);
  }
  return result;
}

std::int16_t AskCount(TVectorState& s, int axis) {
  s.typedCount = s.counts[axis];
  std::int16_t result = kModeLeave;
  // The axis is added to the first prompt's number, so the prompts for x, y and z have to be
  // consecutive.
  RequestGetInteger(&s.typedCount, kCountDigits, static_cast<std::int16_t>(Msg(5568) + axis), 0, s.integer, result);
  return result;
}

std::int16_t Ask(TVectorState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kFirstPoint:
      ResetCursorEcho();
      return AskPoint(s, s.copyMode ? Msg(5153) : Msg(5084));
    case kSecondPoint:
      SetRubberLineFrom(s.first);
      return AskPoint(s, s.copyMode ? Msg(5154) : Msg(5085));
    case kSelect:
      ResetCursorEcho();
      ShowKeys(s);
      RequestSelection(s.copyMode ? Msg(5088) : Msg(5346), &s.filter, &s.polygon, s.selection, result);
      return result;
    // The length request is given the address of d.z itself, so Step has no value to copy back.
    case kHeight: RequestGetLength(&s.d.z, Msg(5086), 0, s.length, result); return result;
    case kViewDefinition: CallViewDefinition(result); return result;
    case kCountX:
      if (!s.copyMode) {
        // Step 6 in a move is the layer move, which gets the vector prepared by key 14.
        RequestMode576WithPoint(s.callVector, s.callVector, result);
        return result;
      }
      return AskCount(s, 0);
    case kCountY: return AskCount(s, 1);
    case kCountZ: return AskCount(s, 2);
    case kLayerCopy: RequestMode577WithPoint(s.callVector, s.callVector, result); return result;
    case kClipboard: SetNextMode3010(result); return result;
    default: ResetCursorEcho(); return kModeLeave;
  }
}

std::int16_t Step(TVectorState& s) {
  switch (s.step) {
    case kLeave: return kModeLeave;
    case kFirstPoint:
    case kSecondPoint: PointAnswered(s); break;
    case kSelect: SelectionAnswered(s); break;
    case kHeight:
      // The height was written directly into d, bypassing SetVector, so the stored last vector is
      // brought up to date here.
      DrawingSettings().SetLast3DVector(s.d);
      s.step = s.saved;
      break;
    case kViewDefinition: s.step = s.saved; break;
    case kCountX:
    case kCountY:
    case kCountZ:
      // A move gets here on returning from the layer mode and starts again with a new vector.
      if (!s.copyMode) {
        s.step = kFirstPoint;
        break;
      }
      // No copy at all is no array: the count is asked again.
      if (s.typedCount < 1) break;
      // The step gives the index: kCountY is 7, and 7 - 6 = 1 is the second count. After kCountZ
      // the selection follows.
      s.counts[s.step - kCountX] = s.typedCount;
      s.step = s.step == kCountZ ? kSelect : s.step + 1;
      break;
    case kLayerCopy:
    case kClipboard: s.step = kFirstPoint; break;
    default: s.step = kLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TVectorState& s, bool copy) {
  s = TVectorState{};
  s.copyMode = copy ? 1 : 0;
  s.step = kFirstPoint;
  // Only the kind is set at the start; the full view is saved once a vector is complete.
  s.view.kind = ViewState().ViewKind();
  return Ask(s);
}

void Cancel(TVectorState& s) {
  ResetCursorEcho();
  s.step = kLeave;
}

}  // namespace move_copy_3d
}  // namespace

void RegisterMoveCopy3DModes() {
  using namespace move_copy_3d;
  // Both modes use the same state type, Step and Cancel; the flag passed to Enter is the sole
  // difference.
  RegisterMode(kMove3DMode, DefineMode<TVectorState, void>([](TVectorState& s) { return Enter(s, false); }, Step,
                                                           Cancel));
  RegisterMode(kCopy3DMode, DefineMode<TVectorState, void>([](TVectorState& s) { return Enter(s, true); }, Step,
                                                           Cancel));
}

}  // namespace kv
