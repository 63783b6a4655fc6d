/*
 * Runs the stretch command as a small state machine. Enter sets the first step, Ask puts that
 * step's question to the user, and Step reads the answer, picks the next step and calls Ask again.
 * TStretchState carries everything between these calls: the current step, the vector, the area and
 * the two request blocks the answers come back in. The vector comes first, from two points or the
 * last displacement, and after it the area questions repeat, each complete area starting a run.
 * The area kind is not part of that state but is read from the drawing's settings whenever it is
 * needed.
 */
#include "commands2d/change/stretch_mode.h"

#include <cmath>
#include <type_traits>

#include "commands2d/change/stretch_entities.h"
#include "commands2d/change/stretch_settings.h"
#include "commands2d/transform/move_copy.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/length_text_builders.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_sets.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/polygon_fence_request.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace stretch_mode {

constexpr int kStretchMenuNumber = 29;
constexpr std::int16_t kFirstPointPrompt = Msg(339);
constexpr std::int16_t kSecondPointPrompt = Msg(340);
constexpr std::int16_t kAreaPromptEnd = Msg(341);
constexpr std::int16_t kAreaPromptStart = Msg(126);
constexpr std::int16_t kAreaNames[3] = {Msg(685), Msg(686), Msg(688)};
constexpr std::int16_t kCornerPrompt = Msg(687);
constexpr std::int16_t kAllLayersOn = Msg(542);
constexpr std::int16_t kAllLayersOff = Msg(543);
constexpr std::int16_t kVectorText = Msg(1470);
constexpr std::int16_t kDirectionText = Msg(846);
constexpr std::int16_t kLastVectorLabel = Msg(3870);
constexpr std::int16_t kAllLayersLabel = Msg(3262);
constexpr std::int16_t kNewVectorLabel = Msg(3412);
constexpr std::int16_t kReverseLabel = Msg(3421);
constexpr std::int16_t kAreaLabels[3] = {Msg(3532), Msg(3533), Msg(3534)};
// Function keys by area kind 0 to 2, so the pick box is F1, the window F3 and the fence F4.
// AreaKey holds the same pairs the other way round and has to change together with this table.
constexpr int kAreaKeys[3] = {1, 3, 4};
constexpr std::int16_t kFencePromptWord = 94;

// Relies on the function key codes being consecutive: KeyF(9) is kKeyF1 + 8.
constexpr std::int16_t KeyF(int n) { return static_cast<std::int16_t>(kKeyF1 + n - 1); }

enum TStretchStep : std::int32_t {
  kStepLeave = 0,
  kStepFirst = 1,
  kStepSecond = 2,
  kStepArea = 3,
  kStepCorner = 4,
  kStepFence = 5,
};

// The frame of mode 563: plain data, dropped without a destructor.
struct TStretchState {
  // The question now being asked; Step uses it to tell what the answer means.
  std::int32_t step;
  TStretchRun run;
  TVec3 first;
  float length;
  std::uint8_t newFence;     // the fence input starts an empty fence
  std::uint8_t fenceShown;   // a fence handed back by a key is still drawn
  // Holds the answer to the last point question until Step has read it; AskPoint clears it before
  // the next one.
  TPointRequest pointBlock;
  TPolygonFenceRequest fence;
};
// A member that owns memory, such as a std::vector, would leak in a frame dropped this way, so it
// stops the build here.
static_assert(std::is_trivially_destructible_v<TStretchState>);

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }
// The fence has a request of its own, while the pick box and the window both begin with a point
// question.
std::int32_t AreaStep() { return StretchAreaKind() == kStretchAreaFence ? kStepFence : kStepArea; }

// Length and angle are taken in the drawing plane and z is left out: the vector (20, 10) gives a
// length of about 22.36 and an angle of about 0.46 radians.
void ShowVector(TStretchState& s) {
  s.length = static_cast<float>(std::hypot(double(s.run.vector.x), double(s.run.vector.y)));
  TShortString text;
  AssignMessageText(text, kShortStringMax, kVectorText);
  AppendLength(text, kShortStringMax, s.length);
  AppendMessageText(text, kShortStringMax, kDirectionText);
  AppendAngle(text, kShortStringMax, false, std::atan2(double(s.run.vector.y), double(s.run.vector.x)));
  AppendText(text, kShortStringMax, ".");
  ShowInfoText(text.View());
}

void EraseFence(TStretchState& s) {
  if (!s.fenceShown) return;
  // Cleared before drawing, so a second call does not go over the same strokes again.
  s.fenceShown = 0;
  // Joins neighbouring points without a closing stroke: four points give the three strokes 0-1,
  // 1-2 and 2-3.
  for (int i = 1; i < std::min<int>(s.fence.count, kFenceMaxPoints); ++i)
    DrawEchoStroke(1, PointOf(s.fence.points[i - 1]), PointOf(s.fence.points[i]));
}

void SetAreaKeys() {
  ClearKeyMenu();
  SetMenuNumber(kStretchMenuNumber);
  SetToggleKeyLabel(6, kAllLayersLabel, DrawingSettings().CommandsOnAllLayers(), true);
  SetKeyLabel(8, kNewVectorLabel, true);
  SetKeyLabel(9, kReverseLabel, true);
  const std::int16_t kind = StretchAreaKind();
  for (int k = 0; k < 3; ++k) SetToggleKeyLabel(kAreaKeys[k], kAreaLabels[k], kind == k, true);
  ShowExitKey();
}

// One run over the area as it stands.
void Run(TStretchState& s) {
  ResetCursorEcho();
  // Set to zero first, so the number shown belongs to this run and not to the areas before it.
  s.run.stretchedCount = 0;
  StretchEntities(s.run);
  ShowSelectedCountMessage(s.run.stretchedCount);
  ShowNonPlanarCount(s.run.nonPlanarCount);
  s.run.stretchedCount = 0;
}

// The block is emptied so that an old key or point cannot pass for the new answer. The result
// starts as leave, which stands unless the request sets another.
std::int16_t AskPoint(TStretchState& s) {
  std::int16_t result = kModeLeave;
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  return result;
}

std::int16_t Ask(TStretchState& s) {
  TSystemVariables& sys = Sys();
  switch (s.step) {
    case kStepFirst:
      ResetCursorEcho();
      ClearKeyMenu();
      SetKeyLabel(5, kLastVectorLabel, true);
      ShowExitKey();
      SetMenuNumber(kStretchMenuNumber);
      ShowPromptMessage(kFirstPointPrompt);
      return AskPoint(s);
    case kStepSecond:
      SetMenuNumber(kStretchMenuNumber);
      ShowPromptMessage(kSecondPointPrompt);
      // The line runs from the first point to the cursor, so the user sees the vector while
      // choosing its end.
      SetRubberLineFrom(s.first);
      return AskPoint(s);
    case kStepArea: {
      // Stored each time an area is asked, so a vector reversed with F9 also becomes the last one
      // that F5 offers later.
      SetLastDisplacement(s.run.vector);
      SetAreaKeys();
      ResetCursorEcho();
      TShortString text;
      AssignMessageText(text, kShortStringMax, kAreaPromptStart);
      // Indexing with the kind is within bounds because StretchAreaKind returns only 0 to 2.
      AppendMessageText(text, kShortStringMax, kAreaNames[StretchAreaKind()]);
      AppendMessageText(text, kShortStringMax, kAreaPromptEnd);
      AppendText(text, kShortStringMax, ".");
      ShowInputLine(text.View());
      return AskPoint(s);
    }
    case kStepCorner: {
      // The area keys are taken away here because Step accepts nothing but the back key while the
      // second corner is open.
      ClearKeyMenu();
      ShowExitKey();
      TShortString text;
      AssignMessageText(text, kShortStringMax, kCornerPrompt);
      AppendMessageText(text, kShortStringMax, kAreaPromptEnd);
      AppendText(text, kShortStringMax, ".");
      ShowInputLine(text.View());
      // The rectangle from the first corner to the cursor.
      ResetCursorEcho();
      // The first corner was parked in run.low by the area step; as base point it anchors the
      // rectangle.
      sys.basePoint[0] = s.run.low.x;
      sys.basePoint[1] = s.run.low.y;
      sys.basePoint[2] = s.run.low.z;
      sys.basePointSet = 1;
      return AskPoint(s);
    }
    case kStepFence: {
      SetLastDisplacement(s.run.vector);
      SetAreaKeys();
      std::int16_t result = kModeLeave;
      RequestMode1058(&s.newFence, kFencePromptWord, "", s.fence, result);
      return result;
    }
    // Reached with kStepLeave, which is how a step chosen in Step or AreaKey ends the command.
    default:
      ResetCursorEcho();
      return kModeLeave;
  }
}

// The keys of the area states; false for a key they do not know.
void AreaKey(TStretchState& s, std::int16_t key) {
  if (key == KeyF(1) || key == KeyF(3) || key == KeyF(4)) {
    EraseFence(s);
    SetStretchAreaKind(key == KeyF(1) ? 0 : key == KeyF(3) ? 1 : 2);
    // Points of the old fence do not carry over to the new kind, and newFence makes a following
    // fence start empty.
    s.fence.count = 0;
    s.newFence = 1;
    s.step = AreaStep();
  } else if (key == KeyF(6)) {
    // The step stays as it is, so Ask repeats the same question and SetAreaKeys shows the new
    // toggle state.
    bool on = DrawingSettings().CommandsOnAllLayers();
    ToggleWithMessage(on, kAllLayersOn, kAllLayersOff);
    DrawingSettings().SetCommandsOnAllLayers(on);
  } else if (key == KeyF(8)) {
    EraseFence(s);
    ClearSelectionSet(kStretchedSet);
    s.step = kStepFirst;
  } else if (key == KeyF(9)) {
    // Turns (20, 10, 0) into (-20, -10, 0). The step and the fence are left alone, so the same
    // area question continues with the reversed vector.
    s.run.vector = MakeVec(-s.run.vector.x, -s.run.vector.y, -s.run.vector.z);
    ClearSelectionSet(kStretchedSet);
    ShowVector(s);
  } else if (key == kBackKey) {
    EraseFence(s);
    s.step = kStepLeave;
  }
}

// Common end of both ways to a vector; run.vector must be set before the call because ShowVector
// reads it.
void VectorGiven(TStretchState& s) {
  ShowVector(s);
  s.newFence = 1;
  s.step = AreaStep();
}

std::int16_t Step(TStretchState& s) {
  // A reference into the state, which AskPoint overwrites, so the answer has to be used up before
  // Ask is called at the end.
  const TPointRequest& b = s.pointBlock;
  const bool key = b.kind == kPointKeyEnded;
  switch (s.step) {
    case kStepFirst:
      if (!key) {
        s.first = PointOf(b.point);
        s.step = kStepSecond;
      } else if (b.key == KeyF(5)) {
        // The last displacement is taken whole, including its z, whereas two points give a vector
        // with z 0.
        s.run.vector = LastDisplacement();
        VectorGiven(s);
      } else if (b.key == kBackKey) {
        s.step = kStepLeave;
      }
      break;
    case kStepSecond:
      if (!key) {
        const TVec3 p = PointOf(b.point);
        // From (0, 0) to (20, 10) the vector is (20, 10, 0), whatever heights the two points have.
        s.run.vector = MakeVec(p.x - s.first.x, p.y - s.first.y, 0);
        VectorGiven(s);
      } else if (b.key == kBackKey) {
        s.step = kStepFirst;
      }
      break;
    case kStepArea:
      if (key) {
        AreaKey(s, b.key);
      } else if (StretchAreaKind() == kStretchAreaPickBox) {
        const TVec3 p = PointOf(b.point);
        // The box reaches one pixel to each side: with a pixel size of 1, a pick at (100, 100)
        // covers 99 to 101, so a point at x 103 is outside.
        const float pixel = static_cast<float>(EchoPixelSize());
        s.run.areaKind = kStretchAreaPickBox;
        SetStretchWindow(s.run, MakeVec(p.x - pixel, p.y - pixel, 0), MakeVec(p.x + pixel, p.y + pixel, 0));
        Run(s);
      } else {
        s.run.low = PointOf(b.point);
        s.step = kStepCorner;
      }
      break;
    case kStepCorner:
      ResetCursorEcho();
      if (!key) {
        s.run.areaKind = kStretchAreaWindow;
        SetStretchWindow(s.run, s.run.low, PointOf(b.point));
        Run(s);
        // Back to the area question, so the next window can follow with the same vector.
        s.step = AreaStep();
      } else if (b.key == kBackKey) {
        s.step = AreaStep();
      }
      break;
    case kStepFence:
      if (s.fence.resultKind == kFenceKeyReturned) {
        // One point makes no stroke, so a fence counts as drawn from two points on. This is set
        // before AreaKey, whose EraseFence depends on it.
        s.fenceShown = s.fence.count >= 2 ? 1 : 0;
        AreaKey(s, s.fence.keyCode);
      } else {
        s.fenceShown = 0;
        s.run.areaKind = kStretchAreaFence;
        // A fence closed on its first point encloses nothing: an empty run.
        SetStretchFence(s.run, s.fence.points, s.fence.count);
        Run(s);
        // The finished fence has been used, so the next request begins with an empty one while the
        // step stays the same.
        s.newFence = 1;
      }
      break;
    default: s.step = kStepLeave; break;
  }
  return Ask(s);
}

// Leaves the area kind untouched, so the command starts with the kind used last in this drawing.
std::int16_t Enter(TStretchState& s) {
  s.run = TStretchRun{};
  s.newFence = 1;
  s.step = kStepFirst;
  return Ask(s);
}

// Takes a fence still on the screen away before the state is dropped, since nothing could erase it
// afterwards.
void Cancel(TStretchState& s) {
  EraseFence(s);
  ResetCursorEcho();
  s.step = kStepLeave;
}

}  // namespace stretch_mode
}  // namespace

void RegisterStretchMode() {
  using namespace stretch_mode;
  RegisterMode(kStretchMode, DefineMode<TStretchState, void>(Enter, Step, Cancel));
}

}  // namespace kv
