// Mode 1022: bicubic Bezier surface patches from a net of 4 x 4 control points, given point by
// point (row by row, at the working height), as a flat grid between two corners, or as a vertical
// curtain over four plan points whose columns stand at the base, the two working heights and the
// top. The net entered so far is echoed; a new surface is drawn once with its net and points
// whatever the view's switches say, so the user sees what was built.
#include <algorithm>
#include <type_traits>

#include "database/access/display_context.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/vectors.h"
#include "model3d/commands/command_frame.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/primitives/work_level.h"

namespace kv {
namespace {
namespace bezier_surface_mode {

// The two corner steps, the point step and the curtain step ask for a point; the others ask a side
// question and hand back to savedStep, apart from kLeave. The three height steps must stay
// consecutive, because WorkLengthOf turns them into an index by subtraction.
enum TBezierStep : std::int32_t {
  kLeave = 0,
  kPointStep = 1,
  kViewDefinition = 2,
  kGlobalCommand = 3,
  kDivisionS = 4,
  kDivisionT = 5,
  kWorkHeight1 = 6,
  kWorkHeight2 = 7,
  kHeightStepInput = 8,
  kFirstCorner = 9,
  kSecondCorner = 10,
  kCurtain = 11,
};

constexpr std::int16_t kMenuNumber = -46;
// The points are asked in plan, coming back from a rendered view to the one remembered.
constexpr std::int16_t kBezierDisplayMode = 4;
constexpr int kNetPoints = 16;
constexpr int kCurtainPoints = 4;
constexpr std::int16_t kDivisionDigits = 4;

// kFirstLevelKey stands for four keys, 11 to 14; the working level chosen is the key minus 11, in
// the order of kLevelLabels.
constexpr std::int16_t kGridKey = 1, kCurtainKey = 2, kDivisionSKey = 3, kDivisionTKey = 4, kPointsKey = 5,
                       kNetKey = 6, kHeightStepKey = 8, kRaiseKey = 9, kLowerKey = 10, kFirstLevelKey = 11,
                       kWork1Key = 15, kWork2Key = 16, kDropPointKey = 18;
constexpr std::int16_t kLevelLabels[4] = {Msg(4719), Msg(4720), Msg(4721), Msg(4722)};
constexpr std::int16_t kPointPrompt = Msg(5181);

// Ask puts the question for the current step and returns; the answer is read from the request
// blocks here on the next call of Step, so whatever must outlive a question is kept in this state.
struct TBezierState {
  std::int32_t step = 0, savedStep = 0;
  TEntityRecord surface;
  // The number of the point asked for: 1..16, or 1..4 over the curtain.
  std::int16_t n = 1;
  // The first grid corner as it was picked; MakeGrid uses only its plan position and replaces the
  // height.
  TVec3 corner{};
  // Only x and y of these reach the net; AddCurtainPoint supplies the heights once the fourth
  // point is given.
  TVec3 curtain[kCurtainPoints]{};
  // The net echo stands on the screen.
  std::uint8_t echoShown = 0;
  std::int16_t globalKey = 0;
  // Buffer for both division questions: loaded from the view before asking and written back,
  // clamped, in Step.
  std::int16_t count = 0;
  float length = 0;
  TPointRequest point;
  TIntegerRequest integer;
  TLengthRequest lengthBlock;
};
static_assert(std::is_trivially_destructible_v<TBezierState>);

// Valid only for the three height steps: 6 gives 0, 7 gives 1 and 8 gives 2, so the values of
// TWorkLength must follow the same order.
TWorkLength WorkLengthOf(std::int32_t step) { return static_cast<TWorkLength>(step - kWorkHeight1); }
bool GridStep(std::int32_t step) { return step == kFirstCorner || step == kSecondCorner; }
bool CornerOrCurtainStep(std::int32_t step) { return GridStep(step) || step == kCurtain; }

// Row and column (0-based) of the running point number, clamped into the net.
int RowOf(int n) { return (std::clamp(n, 1, kNetPoints) - 1) / 4; }
// Point 7 gives (7 - 1) / 4 = 1 and (7 - 1) % 4 = 2, which is the third point of the second row.
int ColumnOf(int n) { return (std::clamp(n, 1, kNetPoints) - 1) % 4; }

// ---- The echo ------------------------------------------------------------------------------------

void DrawNet(const TBezierState& s, std::int16_t mode) {
  if (s.step == kCurtain) {
    // n is the number of the point still being asked for, so n - 1 points exist. With n = 3 the
    // echo is two markers and the one line between them.
    const int entered = std::clamp<int>(s.n - 1, 0, kCurtainPoints);
    for (int i = 0; i < entered; ++i) {
      DrawEchoMarker(s.curtain[i], mode, true);
      if (i > 0) DrawEchoLine(s.curtain[i - 1], s.curtain[i], mode);
    }
    return;
  }
  // Each point is joined to its left neighbour and to the one above, both entered earlier. With n
  // = 7, six points stand: three lines in the first row, one in the second and two between the
  // rows.
  const int entered = std::clamp<int>(s.n - 1, 0, kNetPoints);
  for (int k = 1; k <= entered; ++k) {
    const int row = RowOf(k), column = ColumnOf(k);
    const TVec3& p = s.surface.bez[row][column];
    DrawEchoMarker(p, mode, true);
    if (column > 0) DrawEchoLine(s.surface.bez[row][column - 1], p, mode);
    if (row > 0) DrawEchoLine(s.surface.bez[row - 1][column], p, mode);
  }
}

// Called before each point question; the flag keeps an echo that already stands from being drawn a
// second time.
void ShowEcho(TBezierState& s) {
  if (s.echoShown) return;
  DrawNet(s, kDrawDraw);
  s.echoShown = 1;
}

// The erase repeats the drawing from the current state, so it has to run before n or the entered
// points change. Otherwise it would go over different lines and leave the old ones standing.
void EraseEcho(TBezierState& s) {
  if (!s.echoShown) return;
  DrawNet(s, kDrawErase);
  s.echoShown = 0;
}

// ---- The surface ---------------------------------------------------------------------------------

// Whatever the view's net and point switches say, the new surface is shown with both.
void DrawWithNetAndPoints(const TEntityRecord& record) {
  TDisplayContext ctx;
  VectoriserPort().InitDisplayContext(ctx, TDisplayContextKind::screen);
  // The marks are set in this local context only, so the view's own switches keep their values for
  // later drawing.
  ctx.markFlagA = ctx.markFlagB = 1;
  VectoriserPort().DrawEntityInContext(ctx, record);
}

// The common end of all three ways of entry: the caller has filled the sixteen points of the net.
// Divisions come from the view at this moment, not from when the first point was given. Afterwards
// the record is set up afresh and n returns to 1, so the next surface starts with an empty net in
// the same step.
void CreateSurface(TBezierState& s, std::int16_t label) {
  EraseEcho(s);
  TEntityRecord& r = s.surface;
  const TViewState& v = ViewState();
  r.sdiv = v.SurfaceDivisionS();
  r.tdiv = v.SurfaceDivisionT();
  const ProjectedPointMapping mapping;
  // The points are mapped in place, one row of four at a time. This must come after the echo is
  // erased, since the erase needs the points as they were picked.
  for (auto& row : r.bez) mapping.Points(row, 4);
  StoreNew3DEntityDrawnBy(r, label, DrawWithNetAndPoints);
  InitEntityRecord(s.surface, TEntityType::bezsurf);
  s.n = 1;
}

void AddNetPoint(TBezierState& s, const TVec3& p) {
  EraseEcho(s);
  const int n = std::clamp<int>(s.n, 1, kNetPoints);
  // The height is the working height at the moment of this point, and p.z is ignored. Raising the
  // level between two points therefore gives a net with points at different heights.
  s.surface.bez[RowOf(n)][ColumnOf(n)] = MakeVec(p.x, p.y, WorkLevelHeight());
  // The sixteenth point completes the net. CreateSurface has already set n back to 1, so the
  // return must skip the increment below, which would make it 17.
  if (n == kNetPoints) {
    CreateSurface(s, kBezierSurfaceLabel);
    return;
  }
  s.n = static_cast<std::int16_t>(n + 1);
}

// The corners are ordered first; corners that span no rectangle in plan make nothing.
void MakeGrid(TBezierState& s, const TVec3& second) {
  TVec3 lo = s.corner, hi = second;
  // Nothing is stored and the net stays untouched; Step goes back to asking for a first corner in
  // either case.
  if (!OrderBoxCorners(lo, hi)) return;
  const float h = WorkLevelHeight();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // i runs along x and j along y, in thirds of the side. With lo.x = 2 and hi.x = 11 the four
      // values of x are 2, 5, 8 and 11.
      s.surface.bez[i][j] = MakeVec(lo.x + i * (hi.x - lo.x) / 3, lo.y + j * (hi.y - lo.y) / 3, h);
    }
  }
  CreateSurface(s, kBezierGridLabel);
}

// The first three points are only remembered. The fourth builds the net, and because the step
// stays kCurtain, the next point begins another curtain.
void AddCurtainPoint(TBezierState& s, const TVec3& p) {
  EraseEcho(s);
  const int n = std::clamp<int>(s.n, 1, kCurtainPoints);
  s.curtain[n - 1] = p;
  if (n < kCurtainPoints) {
    s.n = static_cast<std::int16_t>(n + 1);
    return;
  }
  const TDrawingSettings& d = DrawingSettings();
  const TViewState& v = ViewState();
  // These heights are read when the fourth point is given and are used in this order without
  // sorting. Each plan point becomes one row of the net, its four points standing above one
  // another at these heights.
  const float z[4] = {d.DefaultBase(), v.WorkHeight1(), v.WorkHeight2(), d.DefaultHeight()};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) s.surface.bez[i][j] = MakeVec(s.curtain[i].x, s.curtain[i].y, z[j]);
  }
  CreateSurface(s, kBezierCurtainLabel);
}

// ---- Keys ----------------------------------------------------------------------------------------

void ShowHeightInfo(const TBezierState& s) {
  // While corners or curtain points are asked for, the height is not reported, though a key may
  // still have changed it.
  if (!CornerOrCurtainStep(s.step)) ShowWorkLevelHeight(true);
}

// The menu is built anew for each point question, so the toggles show the view's current values
// and the keys offered fit the step.
void ShowKeys(const TBezierState& s) {
  const TViewState& v = ViewState();
  ClearKeyMenu();
  if (!CornerOrCurtainStep(s.step)) {
    SetKeyLabel(kGridKey, kBezierGridLabel, true);
    SetKeyLabel(kCurtainKey, kBezierCurtainLabel, true);
  }
  SetKeyLabel(kDivisionSKey, Msg(4431), true);
  SetKeyLabel(kDivisionTKey, Msg(4432), true);
  SetToggleKeyLabel(kPointsKey, Msg(4433), v.SurfacePointsShown(), true);
  SetToggleKeyLabel(kNetKey, Msg(4434), v.SurfaceNetShown(), true);
  SetKeyLabel(kHeightStepKey, Msg(4533), true);
  SetKeyLabel(kRaiseKey, Msg(4532), true);
  SetKeyLabel(kLowerKey, Msg(4534), true);
  for (int i = 0; i < 4; ++i) SetToggleKeyLabel(kFirstLevelKey + i, kLevelLabels[i], v.WorkLevel() == i, true);
  SetKeyLabel(kWork1Key, Msg(4438), true);
  SetKeyLabel(kWork2Key, Msg(4442), true);
  // From n = 2 on there is at least one entered point to take back; HandleKey applies the same
  // test.
  if (s.n >= 2) SetKeyLabel(kDropPointKey, Msg(4383), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  SetKeyLabel(kFrameBackKey, kExitKeyMessage, true);
  RefreshKeyMenu();
}

// One remembered step is enough: keys reach HandleKey only from the point-asking steps, so a side
// question cannot start another one and overwrite savedStep.
void Remember(TBezierState& s, std::int32_t next) {
  s.savedStep = s.step;
  s.step = next;
}

// The parameter is a copy of the flag; ToggleSwitch flips that copy and reports it, and the setter
// then writes the new value to the view.
void ToggleViewFlag(bool on, void (TViewState::*set)(bool), std::int16_t onText, std::int16_t offText) {
  ToggleSwitch(on, onText, offText);
  (ViewState().*set)(on);
}

void HandleKey(TBezierState& s, const TPointRequest& b) {
  TViewState& v = ViewState();
  const std::int16_t key = FunctionKeyIndex(b.key);
  if (key >= kFirstLevelKey && key < kFirstLevelKey + 4) {
    v.SetWorkLevel(static_cast<std::int16_t>(key - kFirstLevelKey));
    ShowHeightInfo(s);
    return;
  }
  switch (key) {
    case kGridKey:
    case kCurtainKey:
      // Once corners are being asked for, both keys are ignored. From the net or the curtain they
      // drop the points entered so far and start at the first point.
      if (GridStep(s.step)) return;
      // The erase comes before the step changes, because DrawNet decides by the step whether to
      // trace the curtain points or the net.
      EraseEcho(s);
      s.n = 1;
      s.step = key == kGridKey ? kFirstCorner : kCurtain;
      return;
    case kDivisionSKey: Remember(s, kDivisionS); return;
    case kDivisionTKey: Remember(s, kDivisionT); return;
    case kPointsKey:
      ToggleViewFlag(v.SurfacePointsShown(), &TViewState::SetSurfacePointsShown, Msg(5182), Msg(5183));
      return;
    case kNetKey: ToggleViewFlag(v.SurfaceNetShown(), &TViewState::SetSurfaceNetShown, Msg(5184), Msg(5185)); return;
    case kHeightStepKey: Remember(s, kHeightStepInput); return;
    case kRaiseKey:
    case kLowerKey:
      StepWorkLevelHeight(key == kRaiseKey);
      ShowHeightInfo(s);
      return;
    case kWork1Key: Remember(s, kWorkHeight1); return;
    case kWork2Key: Remember(s, kWorkHeight2); return;
    case kDropPointKey:
      if (s.n < 2) return;
      EraseEcho(s);
      // The dropped point stays in its array but is no longer counted; the next point entered
      // overwrites it.
      --s.n;
      return;
    case kViewDefinitionKey: Remember(s, kViewDefinition); return;
    // One press goes one level back: from the second corner to the first, from the first corner or
    // the curtain to an empty net, and from the net out of the command, even with points entered.
    case kFrameBackKey:
      if (s.step == kPointStep) {
        s.step = kLeave;
      } else if (s.step == kSecondCorner) {
        s.step = kFirstCorner;
      } else {
        EraseEcho(s);
        s.n = 1;
        s.step = kPointStep;
      }
      return;
    default:
      // A function key without a meaning here is ignored. Anything else is passed on by its raw
      // code as a global command.
      if (key >= 1) return;
      s.globalKey = b.key;
      Remember(s, kGlobalCommand);
      return;
  }
}

// ---- Asking --------------------------------------------------------------------------------------

// "Enter control point [row,column]." or, over the curtain, "[number].".
void ShowPointPrompt(const TBezierState& s) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, kPointPrompt);
  if (s.step == kCurtain) {
    AppendInteger(text, kShortStringMax, std::clamp<int>(s.n, 1, kCurtainPoints));
  } else {
    // Rows and columns are shown counting from 1, so point 7 reads 2,3.
    AppendInteger(text, kShortStringMax, RowOf(s.n) + 1);
    AppendText(text, kShortStringMax, ",");
    AppendInteger(text, kShortStringMax, ColumnOf(s.n) + 1);
  }
  AppendText(text, kShortStringMax, "].");
  ShowInputLine(text.View());
}

// The reference of the next net point: its left neighbour, in column 1 the point above; with the
// figure echo both neighbours inside the net.
void SetNetRubberBand(const TBezierState& s) {
  if (s.n <= 1) return;
  const int row = RowOf(s.n), column = ColumnOf(s.n);
  const auto& bez = s.surface.bez;
  if (row == 0) {
    // Here n is at least 2, so in the first row the column is at least 1 and a left neighbour
    // exists.
    SetRubberLineFrom(bez[0][column - 1]);
  } else if (column == 0) {
    SetRubberLineFrom(bez[row - 1][0]);
  } else if (DrawingSettings().Flag(settings_at::kEchoFigures)) {
    SetRubberBandLine(bez[row - 1][column], bez[row][column - 1], CurrentStyleColour(), false);
  } else {
    SetRubberLineFrom(bez[row][column - 1]);
  }
}

// The old cursor echo is cleared first, because the cases below set up a new rubber line or
// rectangle for this question.
std::int16_t AskPoint(TBezierState& s) {
  ResetCursorEcho();
  ShowEcho(s);
  SetMenuNumber(kMenuNumber);
  ShowKeys(s);
  switch (s.step) {
    case kFirstCorner: ShowPromptMessage(Msg(5024)); break;
    case kSecondCorner: {
      // The rectangle from the first corner to the cursor.
      TSystemVariables& sys = Sys();
      sys.echoKind = kEchoRubberRectangle;
      const float p[3] = {s.corner.x, s.corner.y, s.corner.z};
      std::copy(p, p + 3, sys.basePoint);
      sys.basePointSet = 1;
      ShowPromptMessage(Msg(5025));
      break;
    }
    case kCurtain:
      // The last point entered has index n - 2: with n = 3 the line starts at curtain[1].
      if (s.n > 1) SetRubberLineFrom(s.curtain[std::clamp<int>(s.n - 2, 0, kCurtainPoints - 1)]);
      ShowPointPrompt(s);
      break;
    default:
      SetNetRubberBand(s);
      ShowPointPrompt(s);
      break;
  }
  std::int16_t result = kModeLeave;
  // A fresh block ensures that no key or point of the previous answer is left for Step to read.
  s.point = TPointRequest{};
  RequestGetPoint(GridStep(s.step) ? kKeepDisplayMode : kBezierDisplayMode, s.point, result);
  return result;
}

void Leave(TBezierState& s) {
  ResetCursorEcho();
  EraseEcho(s);
  s.step = kLeave;
}

std::int16_t Ask(TBezierState& s) {
  std::int16_t result = kModeLeave;
  TViewState& v = ViewState();
  switch (s.step) {
    case kPointStep:
    case kFirstCorner:
    case kSecondCorner:
    case kCurtain: return AskPoint(s);
    // The view may change meanwhile: the echo goes first and is drawn again on the way back.
    case kViewDefinition:
      EraseEcho(s);
      CallViewDefinition(result);
      return result;
    case kGlobalCommand:
      EraseEcho(s);
      CallGlobalCommand(s.globalKey, s.globalKey, result);
      return result;
    case kDivisionS:
    case kDivisionT:
      s.count = s.step == kDivisionS ? v.SurfaceDivisionS() : v.SurfaceDivisionT();
      RequestGetInteger(&s.count, kDivisionDigits, s.step == kDivisionS ? Msg(5186) : Msg(5187), 0, s.integer,
                        result);
      return result;
    case kHeightStepInput:
      SetMenuNumber(kMenuNumber);
      [[fallthrough]];
    case kWorkHeight1:
    case kWorkHeight2: AskWorkLength(WorkLengthOf(s.step), s.length, s.lengthBlock, result); return result;
    // A back key sets kLeave and Step then calls Ask, so this is where an ordinary exit clears the
    // echo.
    default: Leave(s); return kModeLeave;
  }
}

// Takes the answer to the question of the current step, moves the state on and puts the next
// question through Ask.
std::int16_t Step(TBezierState& s) {
  TViewState& v = ViewState();
  switch (s.step) {
    case kLeave: Leave(s); return kModeLeave;
    case kViewDefinition:
    case kGlobalCommand: s.step = s.savedStep; break;
    case kDivisionS:
      EraseEcho(s);
      v.SetSurfaceDivisionS(ClampSegmentCount(s.count));
      s.step = s.savedStep;
      break;
    case kDivisionT:
      v.SetSurfaceDivisionT(ClampSegmentCount(s.count));
      s.step = s.savedStep;
      break;
    case kWorkHeight1:
    case kWorkHeight2:
    case kHeightStepInput:
      // The length must be stored before the step is restored, since the step tells which length
      // was asked for. The height is reported afterwards, since that depends on the step returned
      // to.
      StoreWorkLength(WorkLengthOf(s.step), s.length);
      s.step = s.savedStep;
      ShowHeightInfo(s);
      break;
    default: {
      if (s.point.kind == kPointKeyEnded) {
        HandleKey(s, s.point);
        break;
      }
      const TVec3 p = MakeVec(s.point.point[0], s.point.point[1], s.point.point[2]);
      switch (s.step) {
        case kFirstCorner:
          s.corner = p;
          s.step = kSecondCorner;
          break;
        case kSecondCorner:
          // The rubber rectangle goes before the new surface is drawn. The step then returns to
          // the first corner, so grids can be made one after another.
          ResetCursorEcho();
          MakeGrid(s, p);
          s.step = kFirstCorner;
          break;
        case kCurtain: AddCurtainPoint(s, p); break;
        default: AddNetPoint(s, p); break;
      }
      break;
    }
  }
  return Ask(s);
}

std::int16_t Enter(TBezierState& s) {
  InitEntityRecord(s.surface, TEntityType::bezsurf);
  s.n = 1;
  s.echoShown = 0;
  s.step = kPointStep;
  return Ask(s);
}

// Points of an unfinished net are lost; surfaces already stored are not touched.
void Cancel(TBezierState& s) { Leave(s); }

}  // namespace bezier_surface_mode
}  // namespace

void RegisterBezierSurfaceMode() {
  using namespace bezier_surface_mode;
  RegisterMode(kBezierSurfaceMode, DefineMode<TBezierState, void>(Enter, Step, Cancel));
}

}  // namespace kv
