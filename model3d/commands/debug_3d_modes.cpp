// The developers' modes of the 3D part, reached under the 3D test switch. Mode 1035 sets the eight
// debug switches, a real and an integer of the view state, the geometric tolerance (with its
// square) and a program-wide integer. Mode 1038 picks a polyline and tells for every point given
// whether it lies inside, outside or on its contour.
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "database/access/entity_access.h"
#include "database/store/record_store.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/records/entity_record.h"
#include "database/records/path_chains.h"
#include "database/regions/chain_flatten.h"
#include "display/pipeline/display_messages.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/point_in_path.h"
#include "geometry/tolerance.h"
#include "model3d/commands/command_frame.h"
#include "model3d/commands/settings_3d_modes.h"

namespace kv {
namespace {
namespace debug_3d_modes {

// ---- Mode 1035: the debug settings ---------------------------------------------------------------

enum TDebugStep : std::int32_t {
  // The step tells which request is pending, so DebugStep knows whose answer it has received. Zero
  // means leave, and a freshly cleared state therefore has to be moved to the menu before anything
  // is asked.
  kDebugLeave = 0,
  kDebugMenu = 1,
  kDebugViewDefinition = 2,
  kDebugRealInput = 3,
  kToleranceInput = 4,
  kViewIntegerInput = 5,
  kProgramIntegerInput = 6,
};

constexpr int kDebugMenuNumber = -62;
constexpr std::int16_t kDebugPrompt = Msg(5358);
// Keys 1 to 8 belong to the debug switches, so the other entries begin above them.
constexpr std::int16_t kDebugRealKey = 11, kToleranceKey = 12, kViewIntegerKey = 13, kProgramIntegerKey = 14,
                       kEmptyModeKey = 15;
constexpr std::int16_t kRealLength = 12;
constexpr std::int16_t kIntegerDigits = 4;
// Point input that also ends with a key (button code 5 gives a point).
constexpr std::uint8_t kPointOrKeyOptions = 5;
constexpr std::int16_t kToleranceRefused = Msg(5494);
// The view-state integer is kept within the range its parameter is checked against on loading,
// so that what is saved reads back the same.
constexpr std::int16_t kViewIntegerMax = 255;

// Holds the request blocks and the answers between two calls of the mode. The real serves both the
// debug real and the tolerance, and the integer serves both integers; only the step says where an
// answer belongs.
struct TDebugState {
  std::int32_t step = 0;
  float real = 0;
  std::int16_t integer = 0;
  TPointRequest point;
  TRealRequest realBlock;
  TIntegerRequest integerBlock;
};
// Keeps members that need a destructor, such as a string or a vector, out of the state.
static_assert(std::is_trivially_destructible_v<TDebugState>);

// Switches are numbered from 1 like their keys, while the flags are stored from an offset, hence
// the minus 1. A number outside 1 to 8 would read a neighbouring field.
bool DebugSwitch(int n) { return ViewState().Flag(view_at::kDebugSwitches + n - 1); }

std::int16_t AskDebugMenu(TDebugState& s) {
  ClearKeyMenu();
  // The label messages follow one another in switch order, so switch 3 takes the first message
  // number plus 2. Each label also shows the present state of its switch.
  for (int n = 1; n <= 8; ++n) SetToggleKeyLabel(n, static_cast<std::int16_t>(Msg(4353) + n - 1), DebugSwitch(n), true);
  SetKeyLabel(kDebugRealKey, Msg(4388), true);
  SetKeyLabel(kToleranceKey, Msg(4389), true);
  SetKeyLabel(kViewIntegerKey, Msg(4336), true);
  SetKeyLabel(kProgramIntegerKey, Msg(4552), true);
  SetKeyLabel(kEmptyModeKey, Msg(4500), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  SetKeyLabel(kFrameBackKey, kExitKeyMessage, true);
  RefreshKeyMenu();
  SetMenuNumber(kDebugMenuNumber);
  ShowPromptMessage(kDebugPrompt);
  std::int16_t result = kModeLeave;
  // The block is cleared before each request, so that a key from the previous answer cannot be
  // taken for a new one.
  s.point = TPointRequest{};
  RequestGetPointEx(kKeepDisplayMode, kPointOrKeyOptions, s.point, result);
  return result;
}

// Makes the one request that belongs to the present step and returns its result to the mode
// engine. The answer is dealt with later by DebugStep.
std::int16_t AskDebug(TDebugState& s) {
  std::int16_t result = kModeLeave;
  const TViewState& v = ViewState();
  const TGeometryState& g = GeometryState();
  switch (s.step) {
    case kDebugMenu: return AskDebugMenu(s);
    case kDebugViewDefinition: CallViewDefinition(result); return result;
    case kDebugRealInput:
    case kToleranceInput:
      // The input is filled with the value now in force, so accepting it unchanged writes the same
      // value back.
      s.real = s.step == kDebugRealInput ? v.Real(view_at::kDebugReal) : g.Tolerance;
      RequestGetReal(&s.real, kRealLength, s.step == kDebugRealInput ? Msg(5020) : Msg(5021), 0, s.realBlock,
                     result);
      return result;
    case kViewIntegerInput:
    case kProgramIntegerInput:
      s.integer = s.step == kViewIntegerInput ? v.Short(view_at::kDebugInteger) : g.DebugInteger;
      RequestGetInteger(&s.integer, kIntegerDigits, s.step == kViewIntegerInput ? Msg(5002) : Msg(5488), 0,
                        s.integerBlock, result);
      return result;
    default: s.step = kDebugLeave; return kModeLeave;
  }
}

// A switch key flips its flag and leaves the step at the menu, which is then built again with the
// new state. The other keys only choose the next step; their values are written once the input has
// ended.
void HandleDebugKey(TDebugState& s) {
  const std::int16_t key = FunctionKeyIndex(s.point.key);
  if (key >= 1 && key <= 8) {
    bool on = DebugSwitch(key);
    on = !on;
    ViewState().SetFlag(view_at::kDebugSwitches + key - 1, on);
    return;
  }
  switch (key) {
    case kDebugRealKey: s.step = kDebugRealInput; return;
    case kToleranceKey: s.step = kToleranceInput; return;
    case kViewIntegerKey: s.step = kViewIntegerInput; return;
    case kProgramIntegerKey: s.step = kProgramIntegerInput; return;
    // The mode this key once asked for never had a command: the menu stays as it is.
    case kEmptyModeKey: return;
    case kViewDefinitionKey: s.step = kDebugViewDefinition; return;
    case kFrameBackKey:
      // Leaving by this key also closes the current layer's group, so that an entity stored later
      // does not join it.
      CloseLayerGroup(DrawingSettings().CurrentLayer());
      s.step = kDebugLeave;
      return;
    default: return;
  }
}

// Takes in the answer to the pending request, chooses the next step and asks again. Each input
// returns to the menu, and only the leave step ends the mode.
std::int16_t DebugStep(TDebugState& s) {
  TViewState& v = ViewState();
  switch (s.step) {
    case kDebugMenu:
      // A plain point has no meaning in this menu, so it only brings the menu up again.
      if (s.point.kind == kPointKeyEnded) HandleDebugKey(s);
      break;
    case kDebugRealInput: v.SetReal(view_at::kDebugReal, s.real); s.step = kDebugMenu; break;
    case kToleranceInput:
      // Zero, a negative or a huge tolerance would make every later comparison pass or fail.
      if (!SetGeometricTolerance(s.real)) ShowInfoMessage(kToleranceRefused);
      s.step = kDebugMenu;
      break;
    case kViewIntegerInput:
      // The input allows four digits, so the limit matters: 300 is kept as 255 and -4 as 0.
      v.SetShort(view_at::kDebugInteger, std::clamp<std::int16_t>(s.integer, 0, kViewIntegerMax));
      s.step = kDebugMenu;
      break;
    // Unlike the view-state integer, this one is stored as typed, without a range.
    case kProgramIntegerInput: GeometryState().DebugInteger = s.integer; s.step = kDebugMenu; break;
    case kDebugViewDefinition: s.step = kDebugMenu; break;
    default: s.step = kDebugLeave; break;
  }
  if (s.step == kDebugLeave) return kModeLeave;
  return AskDebug(s);
}

std::int16_t DebugEnter(TDebugState& s) {
  s = TDebugState{};
  s.step = kDebugMenu;
  return AskDebug(s);
}

// Only the step is reset. Settings entered before the cancel stay in force, since each was written
// as soon as its input ended.
void DebugCancel(TDebugState& s) { s.step = kDebugLeave; }

// ---- Mode 1038: the point-in-contour test --------------------------------------------------------

enum TTestStep : std::int32_t {
  // The first two steps alternate until a pick mode key leads to the pick. From there a picked
  // polyline leads on to the classification if that was the chosen mode. The view definition is a
  // detour that returns to the step it was called from.
  kTestLeave = 0,
  kFirstPoint = 1,
  kSecondPoint = 2,
  kPick = 3,
  kClassify = 4,
  kTestViewDefinition = 5,
};

constexpr int kTestMenuNumber = -138;
constexpr std::int16_t kPickMode0Key = 5, kPickMode2Key = 6;
constexpr std::int16_t kPickOnly = 0, kPickAndClassify = 2;

// The picked polyline is held as a copy of its record, so that any number of points can be tested
// against it without picking again. savedStep is meaningful only during the view definition.
struct TTestState {
  std::int32_t step = 0, savedStep = 0;
  std::int16_t pickMode = kPickOnly;
  TEntityRecord polyline;
  std::uint8_t picked = 0;
  TVec3 first{};
  TPointRequest point;
};
static_assert(std::is_trivially_destructible_v<TTestState>);

// The pick mode keys are offered only while a first or second point is asked for, because TestKey
// accepts them in those steps alone.
void ShowTestKeys(const TTestState& s) {
  ClearKeyMenu();
  if (s.step == kFirstPoint || s.step == kSecondPoint) {
    SetKeyLabel(kPickMode0Key, Msg(4526), true);
    SetKeyLabel(kPickMode2Key, Msg(4466), true);
  }
  if (s.step != kPick) SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  SetKeyLabel(kFrameBackKey, kExitKeyMessage, true);
  RefreshKeyMenu();
}

// Prepares the cursor, menu and prompt for the present step and makes its request. The view
// definition returns early and leaves the point block as it was, which TestStep has to allow for.
std::int16_t AskTest(TTestState& s) {
  std::int16_t result = kModeLeave;
  if (s.step == kTestViewDefinition) {
    CallViewDefinition(result);
    return result;
  }
  // Takes away the rectangle left by an earlier second-point step; only that step sets it up again
  // below.
  ResetCursorEcho();
  SetMenuNumber(kTestMenuNumber);
  ShowTestKeys(s);
  s.point = TPointRequest{};
  switch (s.step) {
    case kFirstPoint: ShowPromptMessage(Msg(5300)); break;
    case kSecondPoint: {
      ShowPromptMessage(Msg(5301));
      TSystemVariables& sys = Sys();
      // The rectangle is stretched from the first point, so its coordinates must be in the base
      // point before the request starts.
      sys.echoKind = kEchoRubberRectangle;
      const float p[3] = {s.first.x, s.first.y, s.first.z};
      std::copy(p, p + 3, sys.basePoint);
      sys.basePointSet = 1;
      break;
    }
    case kPick: ShowPromptMessage(Msg(5680)); break;
    case kClassify:
      ShowPromptMessage(Msg(5679));
      RequestGetPointEx(kKeepDisplayMode, kPointOrKeyOptions, s.point, result);
      return result;
    default: s.step = kTestLeave; return kModeLeave;
  }
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// The picked polyline's outline as a ring of points; its arcs are followed by their flattened path
// (the drawing's segments per circle).
std::vector<TVec3> PathRing(const TEntityRecord& polyline) {
  // Collects the corners by following the vertex chain. If one segment is an arc, the flattened
  // path is used instead, because an arc bulges away from its chord and the corners alone would
  // misplace points near it.
  std::vector<TVec3> ring;
  bool arcs = false;
  TPathCursor c;
  InitPathCursor(c);
  for (TEntityAddress a = polyline.firstVertex; ReadPathVertex(c, a, polyline.firstVertex); a = c.next) {
    ring.push_back(c.pnt);
    if (c.kind == kSegmentArc) arcs = true;
    // The size limit ends the walk through a chain that never reports a last vertex, for example
    // one that loops back on itself.
    if (c.last || ring.size() > 1000000) break;
  }
  if (arcs) {
    std::int32_t count = 0;
    std::vector<std::uint8_t> flags;
    if (!FlattenPolyline(polyline, count, ring, flags, 0)) ring.clear();
    // The ring is cut to the number of points the flattening reported, with a negative count taken
    // as 0.
    ring.resize(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)));
  }
  return ring;
}

// Rebuilds the extents and the ring for each point and shows the classifier's answer as a bare
// number.
void ClassifyAt(const TTestState& s, const TVec3& p) {
  TVec3 lo{}, hi{};
  EntityExtents(s.polyline, lo, hi);
  const std::vector<TVec3> ring = PathRing(s.polyline);
  TPathTolerances tol;
  // The point tolerance follows the zoom but never exceeds 1: a pixel size of 0.2 gives 0.2, and a
  // size of 5 gives 1.
  tol.point = std::min(GeometryState().WorldPixelSize, 1.0f);
  tol.line = GeometryState().Tolerance;
  const std::uint8_t answer = ClassifyPointInPath(p, ring.data(), static_cast<int>(ring.size()), lo, hi, tol);
  ShowInfoText(std::to_string(answer));
}

void PickPolyline(TTestState& s, const TVec3& p) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  TEntityRecord r;
  // With no polyline near the point, the step and any earlier pick stay as they are, and the pick
  // is asked for again.
  if (!PickNearestEntity(r, p, filter, true)) return;
  s.polyline = r;
  s.picked = 1;
  EditDisplayPort().DrawEntity(r, kDrawErase);
  EditDisplayPort().DrawEntity(r, kDrawDraw);
  // In the other mode the step stays at the pick, so polylines can be picked one after another.
  if (s.pickMode == kPickAndClassify) s.step = kClassify;
}

// Only changes the step and the pick mode; TestStep makes the next request afterwards. Keys that a
// step does not know are ignored, and the same step is asked again.
void TestKey(TTestState& s, std::int16_t key) {
  switch (s.step) {
    case kFirstPoint:
    case kSecondPoint:
      if (key == kPickMode0Key || key == kPickMode2Key) {
        s.pickMode = key == kPickMode0Key ? kPickOnly : kPickAndClassify;
        s.step = kPick;
      } else if (key == kViewDefinitionKey) {
        // The step has to be saved before it is overwritten, or the way back from the view
        // definition would be lost.
        s.savedStep = s.step;
        s.step = kTestViewDefinition;
      } else if (key == kFrameBackKey) {
        s.step = kTestLeave;
      }
      return;
    case kPick:
    case kClassify:
      if (key == kFrameBackKey) {
        // Goes back one stage at a time: from the classification to the pick, and from the pick to
        // the first point. Only from the two point steps does this key leave the mode.
        s.step = s.step == kPick ? kFirstPoint : kPick;
      } else if (key == kViewDefinitionKey) {
        s.savedStep = s.step;
        s.step = kTestViewDefinition;
      }
      return;
    default: return;
  }
}

std::int16_t TestStep(TTestState& s) {
  // This must come before the key test. The point block still holds the key that called the view
  // definition, and handling it again would start the view definition once more.
  if (s.step == kTestViewDefinition) {
    s.step = s.savedStep;
    return AskTest(s);
  }
  if (s.point.kind == kPointKeyEnded) {
    TestKey(s, FunctionKeyIndex(s.point.key));
  } else {
    const TVec3 p = MakeVec(s.point.point[0], s.point.point[1], s.point.point[2]);
    switch (s.step) {
      case kFirstPoint:
        s.first = p;
        s.step = kSecondPoint;
        break;
      // The second point is not kept: it ends the rectangle, and the next one starts with a new
      // first point.
      case kSecondPoint: s.step = kFirstPoint; break;
      case kPick: PickPolyline(s, p); break;
      case kClassify: ClassifyAt(s, p); break;
      default: break;
    }
  }
  if (s.step == kTestLeave) {
    // The mode can be left while a second point is pending, so the rubber rectangle has to be
    // removed here.
    ResetCursorEcho();
    return kModeLeave;
  }
  return AskTest(s);
}

std::int16_t TestEnter(TTestState& s) {
  s = TTestState{};
  s.step = kFirstPoint;
  s.pickMode = kPickOnly;
  return AskTest(s);
}

// A cancel does not pass through TestStep, so the cursor echo is reset here as well.
void TestCancel(TTestState& s) {
  ResetCursorEcho();
  s.step = kTestLeave;
}

}  // namespace debug_3d_modes
}  // namespace

void RegisterDebug3DModes() {
  using namespace debug_3d_modes;
  // Each mode is registered with its own state type and its enter, step and cancel routines, so
  // the two share no step or input block.
  RegisterMode(kDebug3DMode, DefineMode<TDebugState, void>(DebugEnter, DebugStep, DebugCancel));
  RegisterMode(kTest3DMode, DefineMode<TTestState, void>(TestEnter, TestStep, TestCancel));
}

}  // namespace kv
