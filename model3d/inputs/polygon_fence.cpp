#include "model3d/inputs/polygon_fence.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/polygon_fence_request.h"
#include "foundation/text/message_file.h"
#include "foundation/text/text_builders.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/vectors.h"
#include "model3d/inputs/ordinal_prompt.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace polygon_fence {

constexpr std::int16_t kPromptWordBase = 5000;
constexpr std::int16_t kCrossingEdgeMessage = Msg(5039);
constexpr std::int16_t kRepeatedPointMessage = Msg(5042);
constexpr std::int16_t kFullFenceMessage = Msg(5043);
constexpr std::int16_t kClosedOnFirstMessage = Msg(5338);
constexpr std::int16_t kNoKeyLabel = Msg(4423);
constexpr std::int16_t kDropPointLabel = Msg(4383);
constexpr std::int16_t kRestartLabel = Msg(3478);
constexpr std::int16_t kBackLabel = Msg(3480);
constexpr std::int16_t kCloseLabel = Msg(3504);

constexpr std::int16_t kDropPointKey = kKeyShiftF1 + 6;  // Shift+F7
constexpr std::int16_t kRestartKey = kKeyShiftF1 + 7;    // Shift+F8
constexpr std::int16_t kCloseKey = kBackKey;             // Shift+F10
// The point is asked in plan, coming back from a 3D view to the one remembered.
constexpr std::int16_t kFenceDisplayMode = 4;
constexpr float kFenceSamePoint = 1e-6f;
// The outline on the screen: 1 draws, 0 erases (an exclusive-or stroke drawn again).
constexpr std::int16_t kFenceColour = 1;

enum TFenceStep : std::int32_t { kStepLeave = 0, kStepPoint = 1, kStepGlobal = 2 };

// The frame of mode 1058: plain data, dropped without a destructor.
struct TFenceState {
  std::int32_t step;
  std::int32_t savedStep;
  TPointRequest pointBlock;
  std::int16_t commandWord;  // the key run as a global command
};
static_assert(std::is_trivially_destructible_v<TFenceState>);

TVec3 Corner(const TPolygonFenceRequest& b, int i) {
  return MakeVec(b.points[i][0], b.points[i][1], b.points[i][2]);
}
int Count(const TPolygonFenceRequest& b) { return std::clamp<int>(b.count, 0, kFenceMaxPoints); }

// The edge from corner i to corner j (0-based) drawn or taken away again.
void ToggleEdge(const TPolygonFenceRequest& b, int i, int j) {
  DrawEchoStroke(kFenceColour, Corner(b, i), Corner(b, j));
}
// The open outline as it is on the screen, toggled; `closed` adds the closing edge.
void ToggleOutline(const TPolygonFenceRequest& b, bool closed) {
  const int n = Count(b);
  for (int i = 1; i < n; ++i) ToggleEdge(b, i - 1, i);
  if (closed && n >= 3) ToggleEdge(b, n - 1, 0);
}

// Whether the segment a-b crosses one of the edges first..last (edge k runs from corner k to k+1).
bool CrossesEdges(const TPolygonFenceRequest& b, const TVec3& from, const TVec3& to, int first, int last) {
  for (int k = first; k <= last; ++k) {
    TVec3 at;
    if (IntersectSegments(from, to, Corner(b, k), Corner(b, k + 1), at)) return true;
  }
  return false;
}
// The closing edge from the last corner to the first against edges 1-2 .. (n-2)-(n-1), 1-based,
// leaving out the edges that share a corner with it.
bool ClosingEdgeCrosses(const TPolygonFenceRequest& b) {
  const int n = Count(b);
  return n >= 4 && CrossesEdges(b, Corner(b, n - 1), Corner(b, 0), 1, n - 3);
}

bool RepeatsEarlier(const TPolygonFenceRequest& b, int newest) {
  for (int i = 0; i < newest; ++i)
    if (SamePoint2D(Corner(b, newest), Corner(b, i), kFenceSamePoint)) return true;
  return false;
}

void Finish(TFenceState& s, TPolygonFenceRequest& b) {
  b.resultKind = kFenceCompleted;
  b.keyCode = 0;
  s.step = kStepLeave;
}
void HandBackKey(TFenceState& s, TPolygonFenceRequest& b, std::int16_t key) {
  b.resultKind = kFenceKeyReturned;
  b.keyCode = key;
  s.step = kStepLeave;
}

void AddPoint(TFenceState& s, TPolygonFenceRequest& b, const float (&p)[3]) {
  if (Count(b) >= kFenceMaxPoints) {
    // A full fence whose closing edge crosses: no further corner fits.
    ShowInfoMessage(kCrossingEdgeMessage);
    return;
  }
  const int i = Count(b);
  for (int k = 0; k < 3; ++k) b.points[i][k] = p[k];
  b.count = static_cast<std::int16_t>(i + 1);
  if (i == 0) return;
  if (i == 2 && SamePoint2D(Corner(b, 2), Corner(b, 0), kFenceSamePoint) &&
      !SamePoint2D(Corner(b, 2), Corner(b, 1), kFenceSamePoint)) {
    // Closed on its first point: a fence of two points that encloses nothing.
    b.count = 2;
    ToggleOutline(b, false);
    ShowInfoMessage(kClosedOnFirstMessage);
    Finish(s, b);
    return;
  }
  if (RepeatsEarlier(b, i)) {
    b.count = static_cast<std::int16_t>(i);
    ShowInfoMessage(kRepeatedPointMessage);
    return;
  }
  if (i >= 3 && CrossesEdges(b, Corner(b, i - 1), Corner(b, i), 0, i - 3)) {
    b.count = static_cast<std::int16_t>(i);
    ShowInfoMessage(kCrossingEdgeMessage);
    return;
  }
  ToggleEdge(b, i - 1, i);
  if (i + 1 == kFenceMaxPoints && !ClosingEdgeCrosses(b)) {
    ToggleOutline(b, false);
    // The closing edge stays on the screen after the fence closed by itself.
    ToggleEdge(b, kFenceMaxPoints - 1, 0);
    ShowInfoMessage(kFullFenceMessage);
    Finish(s, b);
  }
}

void Restart(TPolygonFenceRequest& b) {
  ToggleOutline(b, false);
  b.count = 0;
}

void HandleKey(TFenceState& s, TPolygonFenceRequest& b, const TPointRequest& answer) {
  const std::int16_t key = answer.key;
  const int n = Count(b);
  if (key == kDropPointKey) {
    if (n >= 2) {
      ToggleEdge(b, n - 2, n - 1);
      b.count = static_cast<std::int16_t>(n - 1);
    } else {
      b.count = 0;
    }
  } else if (key == kRestartKey) {
    if (n >= 2) Restart(b);
  } else if (key == kCloseKey) {
    if (n == 0) {
      HandBackKey(s, b, key);
    } else if (n <= 2) {
      Restart(b);
    } else if (ClosingEdgeCrosses(b)) {
      ShowInfoMessage(kCrossingEdgeMessage);
    } else {
      ToggleOutline(b, false);
      Finish(s, b);
    }
  } else if (answer.functionKey >= 1 && answer.functionKey <= 20) {
    HandBackKey(s, b, key);
  } else {
    s.savedStep = s.step;
    s.commandWord = key;
    s.step = kStepGlobal;
  }
}

void ShowFencePrompt(const TPolygonFenceRequest& b) {
  if (b.word != 0) {
    OrdinalPointPrompt(Count(b) + 1, static_cast<std::int16_t>(kPromptWordBase + b.word));
  } else {
    OrdinalPointPrompt(Count(b) + 1, b.name.View());
  }
}

// The three keys of the fence over the caller's labels, which stay.
void SetFenceKeys(const TPolygonFenceRequest& b) {
  const int n = Count(b);
  SetKeyLabel(17, n == 0 ? kNoKeyLabel : kDropPointLabel, true);
  SetKeyLabel(18, n < 3 ? kNoKeyLabel : kRestartLabel, true);
  SetKeyLabel(20, n < 3 ? kBackLabel : kCloseLabel, true);
  RefreshKeyMenu();
}

void ShowRubberBand(const TPolygonFenceRequest& b) {
  const int n = Count(b);
  if (n == 0) {
    ResetCursorEcho();
    return;
  }
  SetRubberLineFrom(Corner(b, n - 1));
  // The cursor joined to both ends of the fence.
  if (n >= 2 && DrawingSettings().RubberBandOn())
    SetRubberBandLine(Corner(b, 0), Corner(b, n - 1), CurrentStyleColour(), false);
}

std::int16_t Ask(TFenceState& s, TPolygonFenceRequest& b) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepPoint:
      ShowFencePrompt(b);
      SetFenceKeys(b);
      ShowRubberBand(b);
      s.pointBlock = TPointRequest{};
      RequestGetPoint(kFenceDisplayMode, s.pointBlock, result);
      return result;
    case kStepGlobal:
      ResetCursorEcho();
      RequestGlobalCommand(s.commandWord, s.commandWord, result);
      return result;
    default:
      ResetCursorEcho();
      return kModeLeave;
  }
}

std::int16_t Enter(TFenceState& s, TPolygonFenceRequest* b) {
  if (!b) return kModeLeave;
  s.step = kStepPoint;
  s.savedStep = kStepPoint;
  auto* fresh = static_cast<std::uint8_t*>(b->pointer);
  if (fresh && *fresh) {
    *fresh = 0;
    b->count = 0;
  }
  b->count = static_cast<std::int16_t>(Count(*b));
  return Ask(s, *b);
}

std::int16_t Step(TFenceState& s, TPolygonFenceRequest* b) {
  if (!b) return kModeLeave;
  switch (s.step) {
    case kStepPoint:
      if (s.pointBlock.kind == kPointKeyEnded) {
        HandleKey(s, *b, s.pointBlock);
      } else {
        AddPoint(s, *b, s.pointBlock.point);
      }
      break;
    case kStepGlobal: s.step = s.savedStep; break;
    default: s.step = kStepPoint; break;
  }
  return Ask(s, *b);
}

void Cancel(TFenceState& s, TPolygonFenceRequest* b) {
  if (b && s.step != kStepLeave) ToggleOutline(*b, false);
  ResetCursorEcho();
  s.step = kStepLeave;
}

}  // namespace polygon_fence
}  // namespace

void RegisterPolygonFenceMode() {
  using namespace polygon_fence;
  RegisterMode(kPolygonFenceMode, DefineMode<TFenceState, TPolygonFenceRequest*>(Enter, Step, Cancel));
}

}  // namespace kv
