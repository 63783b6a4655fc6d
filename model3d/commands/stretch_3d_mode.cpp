// The steps of the 3D stretch: the vector (two points, a typed height, the last vector, a
// vertical one), then fences of the kind the view state keeps, each fence one run.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/drawing/drawing_state.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/polygon_fence_request.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "geometry/matrices.h"
#include "geometry/polygon_orientation.h"
#include "geometry/tolerance.h"
#include "model3d/commands/command_frame.h"
#include "model3d/commands/stretch_3d.h"
#include "model3d/commands/transform_run.h"

namespace kv {
namespace {
namespace stretch_3d_mode {

constexpr int kMenu = 29;
constexpr std::int16_t kFencePromptWord = 94;

// The step names the question now waiting for an answer. Step works on the answer and sets the
// next step, and Ask puts that question.
enum TStep : std::int32_t {
  kLeave = 0,
  kVectorStart = 1,
  kVectorEnd = 2,
  kFencePoint = 3,
  kFirstCorner = 4,
  kSecondCorner = 5,
  kViewDefinition = 6,
  kHeight = 8,
  kPolygonFence = 9,
};

// Holds everything between two calls of Step. The requests live here because their answers are
// read only at the next call; saved is the step to return to after a height or a view definition.
struct TStretch3DState {
  std::int32_t warped = 0;
  std::int32_t step = 0, saved = 0;
  TVec3 start{}, end{}, d{};
  TVec3 fencePoint{}, low{}, high{};
  std::int32_t viewKind = 0;
  TMat4 view{};
  std::uint8_t newFence = 1;
  TPolygonFenceRequest fence;
  TPointRequest point;
  TLengthRequest length;
};
// A member that needs a destructor, such as a string, would stop the build here.
static_assert(std::is_trivially_destructible_v<TStretch3DState>);

// The stored kind is forced into range, so 7 counts as the polygon fence and -1 as the pick box.
std::int16_t FenceKind() { return std::clamp<std::int16_t>(ViewState().StretchFenceKind(), 0, 2); }
std::int32_t FenceStep() {
  switch (FenceKind()) {
    case kStretchAreaPickBox: return kFencePoint;
    case kStretchAreaWindow: return kFirstCorner;
    default: return kPolygonFence;
  }
}
// Decides which key table applies, as the same key can mean different things in the vector and
// fence steps.
bool FenceStepNow(std::int32_t step) {
  return step == kFencePoint || step == kFirstCorner || step == kSecondCorner || step == kPolygonFence;
}

// The sum is formed in double, where squares of large float coordinates cannot overflow.
double Length3D(const TVec3& d) { return std::sqrt(double{d.x} * d.x + double{d.y} * d.y + double{d.z} * d.z); }

// Keeps the view in which the vector was given. If the view is changed before a fence, the vector
// still follows the old screen, while the fence is projected in the view current at the run.
void TakeView(TStretch3DState& s) {
  const TSavedView v = SaveCurrentView(false);
  s.view = v.matrix;
  s.viewKind = v.kind;
}
// Also stored in the drawing settings, from where key 13 fetches it again, in a later use of the
// command too.
void SetVector(TStretch3DState& s, const TVec3& d) {
  s.d = d;
  DrawingSettings().SetLast3DVector(d);
}

void ShowKeys(const TStretch3DState& s) {
  ClearKeyMenu();
  SetMenuNumber(kMenu);
  // These labels belong to the cases of VectorKey, and those further down to FenceKey; a key added
  // there needs its label here.
  if (s.step == kVectorStart || s.step == kVectorEnd) {
    SetKeyLabel(8, Msg(3412), s.step == kVectorEnd);
    SetKeyLabel(11, Msg(4413), true);
    SetKeyLabel(12, Msg(4698), true);
    SetKeyLabel(13, Msg(3870), true);
    SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
    ShowExitKey();
    return;
  }
  const std::int16_t kind = FenceKind();
  SetToggleKeyLabel(1, Msg(3532), kind == kStretchAreaPickBox, true);
  SetToggleKeyLabel(3, Msg(3533), kind == kStretchAreaWindow, true);
  SetToggleKeyLabel(4, Msg(4494), kind == kStretchAreaFence, true);
  SetToggleKeyLabel(6, Msg(4464), DrawingSettings().CommandsOnAllLayers(), true);
  SetKeyLabel(8, Msg(3412), true);
  SetKeyLabel(9, Msg(3418), true);
  SetKeyLabel(11, Msg(4413), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  if (s.step != kPolygonFence) ShowExitKey();
}

// One run over the fence as it stands.
void Run(TStretch3DState& s) {
  ResetCursorEcho();
  TStretch3DRun run;
  run.areaKind = FenceKind();
  if (run.areaKind == kStretchAreaPickBox) {
    // The box reaches one world pixel to each side. With a pixel of 1, a pick at x 100.2 covers
    // 99.2 to 101.2: a point at 100 is caught, one at 101.5 is not.
    const float p = GeometryState().WorldPixelSize;
    run.low = MakeVec(s.fencePoint.x - p, s.fencePoint.y - p, 0);
    run.high = MakeVec(s.fencePoint.x + p, s.fencePoint.y + p, 0);
  } else if (run.areaKind == kStretchAreaWindow) {
    // The corners may come in any order: 110 and then 90 still give low 90 and high 110.
    run.low = MakeVec(std::min(s.low.x, s.high.x), std::min(s.low.y, s.high.y), std::min(s.low.z, s.high.z));
    run.high = MakeVec(std::max(s.low.x, s.high.x), std::max(s.low.y, s.high.y), std::max(s.low.z, s.high.z));
  } else {
    const int count = std::clamp<int>(s.fence.count, 0, kFenceMaxPoints);
    for (int i = 0; i < count; ++i)
      run.fence[i] = MakeVec(s.fence.points[i][0], s.fence.points[i][1], s.fence.points[i][2]);
    // Fewer than three points are not normalised, but the count is passed on all the same, since
    // RunStretch3D uses it to skip the walk.
    if (count >= 3) NormalisePolygon(run.fence, count, run.low, run.high);
    run.fenceCount = static_cast<std::int16_t>(count);
  }
  // A vector given on the screen of a projected view moves points along that screen.
  run.move = MakeTranslation(s.d.x, s.d.y, s.d.z);
  // Uses the view saved with the vector, not the current one. In a front elevation a vector of 50
  // up the screen becomes 50 along the model's z.
  if (IsProjectedView(s.viewKind)) ConjugateWithView(run.move, s.view);
  // Each fence gets a fresh run, so the number of warped polygons is carried in and out: one from
  // the first fence and two from the second are shown as three.
  run.warped = s.warped;
  RunStretch3D(run);
  s.warped = run.warped;
}

// Needs s.d and the view to be set already. The length shown includes the height, so (30, 40, 0)
// gives 50.
void VectorGiven(TStretch3DState& s) {
  ShowMessageAndLength(Msg(5695), static_cast<float>(Length3D(s.d)));
  s.step = FenceStep();
}

void VectorKey(TStretch3DState& s, std::int16_t key) {
  switch (key) {
    case 8: s.step = kVectorStart; return;
    case 11:
      // The waiting step is remembered, so after the height the same question comes again; at the
      // second point the start is still kept.
      s.saved = s.step;
      s.step = kHeight;
      return;
    case 12:
      // Only x and y are cleared. A height typed earlier stays, and without one the vector is zero
      // until key 11 gives it a height in the fence steps.
      SetVector(s, MakeVec(0, 0, s.d.z));
      TakeView(s);
      ShowInfoMessage(Msg(5591));
      s.step = FenceStep();
      return;
    case 13:
      s.d = DrawingSettings().Last3DVector();
      // The last vector is read in the view current now, not in the one it was first given in.
      TakeView(s);
      VectorGiven(s);
      return;
    case kViewDefinitionKey:
      s.saved = s.step;
      s.step = kViewDefinition;
      return;
    case kFrameBackKey: s.step = s.step == kVectorEnd ? kVectorStart : kLeave; return;
    default: return;
  }
}

void FenceKey(TStretch3DState& s, std::int16_t key) {
  const std::int16_t kind = FenceKind();
  switch (key) {
    case 1:
    case 3:
    case 4: {
      const std::int16_t wanted = key == 1 ? kStretchAreaPickBox : key == 3 ? kStretchAreaWindow : kStretchAreaFence;
      // The kind already in use changes nothing, so a first corner already given is kept. Another
      // kind drops it and starts at that kind's first step.
      if (wanted == kind) return;
      ViewState().SetStretchFenceKind(wanted);
      if (wanted == kStretchAreaFence) {
        // Empties the old polygon, so the new fence does not go on from its points.
        s.fence.count = 0;
        s.newFence = 1;
      }
      s.step = FenceStep();
      return;
    }
    case 6: {
      bool on = DrawingSettings().CommandsOnAllLayers();
      on = !on;
      DrawingSettings().SetCommandsOnAllLayers(on);
      ShowInfoMessage(on ? Msg(5251) : Msg(5252));
      return;
    }
    case 8: s.step = kVectorStart; return;
    case 9:
      // Reverses the height as well and keeps the saved view, so the next fence moves points
      // exactly the opposite way: (10, 0, 0) becomes (-10, 0, 0).
      SetVector(s, MakeVec(-s.d.x, -s.d.y, -s.d.z));
      ShowInfoMessage(Msg(5457));
      return;
    case 11:
      s.saved = s.step;
      s.step = kHeight;
      return;
    case kViewDefinitionKey:
      s.saved = s.step;
      s.step = kViewDefinition;
      return;
    // Goes back one question: from the second corner to the first, from any other fence step to a
    // new vector.
    case kFrameBackKey: s.step = s.step == kSecondCorner ? kFirstCorner : kVectorStart; return;
    default: return;
  }
}

std::int16_t AskPoint(TStretch3DState& s, std::int16_t prompt) {
  ShowKeys(s);
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  // Cleared before each request, so that a key or point from the last answer is not taken for the
  // new one.
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t Ask(TStretch3DState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kVectorStart: ResetCursorEcho(); return AskPoint(s, Msg(5444));
    // The line hangs on s.start, which the first point has set by now.
    case kVectorEnd: SetRubberLineFrom(s.start); return AskPoint(s, Msg(5445));
    case kFencePoint: ResetCursorEcho(); return AskPoint(s, Msg(5446));
    case kFirstCorner: ResetCursorEcho(); return AskPoint(s, Msg(5447));
    case kSecondCorner: {
      // The rectangle from the first corner to the cursor.
      ResetCursorEcho();
      TSystemVariables& sys = Sys();
      sys.basePoint[0] = s.low.x;
      sys.basePoint[1] = s.low.y;
      sys.basePoint[2] = s.low.z;
      sys.basePointSet = 1;
      return AskPoint(s, Msg(5448));
    }
    case kViewDefinition: CallViewDefinition(result); return result;
    // The length goes straight into the vector's z; Step stores the whole vector once it has been
    // given.
    case kHeight: RequestGetLength(&s.d.z, Msg(5580), 0, s.length, result); return result;
    case kPolygonFence:
      ResetCursorEcho();
      ShowKeys(s);
      RequestMode1058(&s.newFence, kFencePromptWord, "", s.fence, result);
      return result;
    default: ResetCursorEcho(); return kModeLeave;
  }
}

// The answer is either a key or a point. A key goes to the table of the current step, and its
// point is not used.
void PointAnswered(TStretch3DState& s) {
  const TPointRequest& b = s.point;
  if (b.kind == kPointKeyEnded) {
    if (FenceStepNow(s.step)) {
      FenceKey(s, b.functionKey);
    } else {
      VectorKey(s, b.functionKey);
    }
    return;
  }
  const TVec3 p = MakeVec(b.point[0], b.point[1], b.point[2]);
  switch (s.step) {
    case kVectorStart:
      s.start = p;
      s.step = kVectorEnd;
      return;
    case kVectorEnd:
      s.end = p;
      // Only x and y come from the two points; z is the typed height. From (0, 0) to (10, 0) with
      // a height of 2 the vector is (10, 0, 2).
      SetVector(s, MakeVec(s.end.x - s.start.x, s.end.y - s.start.y, s.d.z));
      TakeView(s);
      VectorGiven(s);
      return;
    case kFencePoint:
      s.fencePoint = p;
      // The step stays as it is, so the next pick box is asked for at once with the same vector.
      Run(s);
      return;
    case kFirstCorner:
      s.low = p;
      s.step = kSecondCorner;
      return;
    case kSecondCorner:
      s.high = p;
      Run(s);
      s.step = kFirstCorner;
      return;
    default: return;
  }
}

// Takes the answer to the step as it stands and then asks for the step it led to. A step set to
// kLeave on the way ends the mode through Ask.
std::int16_t Step(TStretch3DState& s) {
  switch (s.step) {
    case kLeave: return kModeLeave;
    case kViewDefinition: s.step = s.saved; break;
    case kHeight:
      // The height was written into s.d.z by the request itself, past SetVector, so the last
      // vector is stored here.
      DrawingSettings().SetLast3DVector(s.d);
      s.step = s.saved;
      break;
    case kPolygonFence:
      if (s.fence.resultKind == kFenceKeyReturned) {
        // The fence input returns a key code, which is first turned into the index that FenceKey
        // compares.
        FenceKey(s, FunctionKeyIndex(s.fence.keyCode));
      } else {
        Run(s);
        // Set only after a run, so the next fence starts empty; after a key the flag stays as it
        // is, unless the key switches to the polygon kind.
        s.newFence = 1;
      }
      break;
    default: PointAnswered(s); break;
  }
  return Ask(s);
}

std::int16_t Enter(TStretch3DState& s) {
  // Nothing of an earlier use remains: the height is 0 again and the count of warped polygons
  // starts at zero.
  s = TStretch3DState{};
  s.step = kVectorStart;
  s.newFence = 1;
  return Ask(s);
}

void Cancel(TStretch3DState& s) {
  ResetCursorEcho();
  // A later Step finds kLeave and ends the mode without asking anything.
  s.step = kLeave;
}

}  // namespace stretch_3d_mode
}  // namespace

void RegisterStretch3DMode() {
  using namespace stretch_3d_mode;
  RegisterMode(kStretch3DMode, DefineMode<TStretch3DState, void>(Enter, Step, Cancel));
}

}  // namespace kv
