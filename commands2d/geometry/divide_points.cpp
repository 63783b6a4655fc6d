/*
 * Runs two interactive commands as step machines that place construction points. An Enter function
 * sets the first step, an Ask function issues the request that step needs, and the matching Step
 * function reads the answer from the state, moves on and ends in Ask again. Divisions of segments,
 * arcs and circles go through DivideSegment or DivideArc, which place points one by one with
 * RunPoint and share a TPointRun, so that one refusal stops the rest. Callers open and close the
 * undo step around a division. Intersections are stored directly and do not use a run.
 */
#include "commands2d/geometry/divide_points.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "commands2d/geometry/geometry_settings.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/distances.h"
#include "geometry/lines.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace divide_points {

constexpr std::int16_t kDivideMenuNumber = 67;
constexpr std::int16_t kIntersectionMenuNumber = 69;
constexpr std::int16_t kCountPrompt = Msg(509);
constexpr std::int16_t kCountInfo = Msg(510);
constexpr std::int16_t kMenuPrompt = Msg(511);
constexpr std::int16_t kSecondPointPrompt = Msg(512);
constexpr std::int16_t kFirstLinePrompt = Msg(514);
constexpr std::int16_t kSecondLinePrompt = Msg(515);
constexpr std::int16_t kPickPrompt = Msg(1752);
constexpr std::int16_t kMeasurePointPrompt = Msg(1753);
constexpr std::int16_t kLengthPrompt = Msg(1754);
constexpr std::int16_t kGoldenInfo = Msg(1887);
constexpr std::int16_t kGoldenPickPrompt = Msg(1889);
constexpr std::int16_t kCountLabel = Msg(3309);
constexpr std::int16_t kPickLabel = Msg(3247);
constexpr std::int16_t kMeasureLabel = Msg(3743);
constexpr std::int16_t kGoldenLabel = Msg(3951);
constexpr std::int16_t kAllLayersLabel = Msg(3262);
constexpr int kAllLayersKey = 6;
constexpr int kBackMenuKey = 20;
// Kept as a double, so that adding a full turn to a float angle is rounded only once, when the sum
// is narrowed.
constexpr double kTwoPi = 2 * std::numbers::pi;

// DivideAsk and DivideStep both switch on these values. The menu, second point and pick steps are
// answered through s.request, the count and length steps through their own fields of the state.
enum TDivideStep : std::int32_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepCount = 2,
  kStepSecondPoint = 3,
  kStepPick = 4,
  kStepLength = 5,
};

// The leaving step is kStepLeave of the enum above, which is why these values start at 1.
enum TIntersectionStep : std::int32_t {
  kStepFirstLine = 1,
  kStepSecondLine = 2,
  kStepGlobal = 3,
};

TVec3 PointOf(const TPointRequest& b) { return MakeVec(b.point[0], b.point[1], b.point[2]); }

// The lower limit of 1 keeps the divisions by this count in DivideSegment and DivideArc from
// dividing by zero.
std::int16_t DivisionCount() { return std::max<std::int16_t>(GeometrySettings().divisionCount, 1); }

// One point of a run; nothing once the run has failed.
void RunPoint(TPointRun& run, double x, double y) {
  // Callers need not test the flag before each call: after a refusal the later calls return here,
  // so the message comes at most once in a run.
  if (run.failed) return;
  TEntityRecord point;
  InitEntityRecord(point, TEntityType::pt);
  point.mrkpnt = MakeVec(static_cast<float>(x), static_cast<float>(y), DrawingSettings().DefaultBase());
  if (AddConstructionPoint(point)) return;
  run.failed = true;
  ReportEntityNotStored();
}

// ---- Mode 553 -----------------------------------------------------------------------------------

void DivideTwoPoints(TDivideState& s, const TVec3& second) {
  // The caller supplies the first point in s.first. A fresh run belongs to this division alone, so
  // a refusal here does not block the next one.
  TPointRun run;
  BeginUndoStep();
  if (s.measure) {
    // In measure mode the second point gives only the direction; its distance does not count. The
    // total is count times segment length, which DivideSegment cuts into count parts again: 3
    // times 384 along the x axis gives 1152, with points at 0, 384, 768 and 1152.
    const float theta = DirectionAngle(s.first, second);
    const double length = static_cast<double>(DivisionCount()) * s.segmentLength;
    DivideSegment(run, s.first, static_cast<float>(length * std::cos(theta)),
                  static_cast<float>(length * std::sin(theta)), false, true);
  } else {
    DivideSegment(run, s.first, second.x - s.first.x, second.y - s.first.y, s.golden != 0, false);
  }
  EndUndoStep(kDivideLabel);
}

void DividePicked(TDivideState& s, const TVec3& p) {
  TEntityFilter filter;
  InitConstructionPickFilter(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::line));
  FilterAllowType(filter, static_cast<int>(TEntityType::arc));
  FilterAllowType(filter, static_cast<int>(TEntityType::circle));
  TEntityRecord e;
  // A miss returns before the undo step is opened, so no step is left open. The command stays at
  // the pick step and asks again.
  if (!PickNearestEntity(e, p, filter, true)) return;
  TPointRun run;
  const bool golden = s.golden != 0;
  BeginUndoStep();
  switch (e.type) {
    case TEntityType::line: {
      // The end nearer to the pick starts the segment; a tie goes to the end.
      const bool startNearer = DistSq2D(e.pt1, p) < DistSq2D(e.pt2, p);
      const TVec3& from = startNearer ? e.pt1 : e.pt2;
      const TVec3& to = startNearer ? e.pt2 : e.pt1;
      DivideSegment(run, from, to.x - from.x, to.y - from.y, golden, false);
      break;
    }
    case TEntityType::arc: {
      float start = e.Startang, end = e.Endang;
      // DivideArc expects the end angle above the start angle; otherwise its step would be
      // negative and the points would run clockwise.
      NormaliseArcAngles(start, end);
      DivideArc(run, e.Center, true, golden, e.Radius, end, start);
      break;
    }
    case TEntityType::circle: {
      const float from = DirectionAngle(e.Center, p);
      // The full turn starts at the pick's direction, so the first point lies on the circle where
      // the pick points. The end is left out because it would fall on the start again: a count of
      // 4 gives 4 points, not 5.
      DivideArc(run, e.Center, false, golden, e.Radius, static_cast<float>(from + kTwoPi), from);
      break;
    }
    default: break;
  }
  EndUndoStep(kDivideLabel);
}

// The count is shown after the lower limit is applied, as the division will use it. With the
// golden section on, the count plays no part and a fixed text takes its place.
void ShowCountInfo(const TDivideState& s) {
  TShortString text;
  AssignMessageText(text, 255, kCountInfo);
  if (s.golden)
    AppendMessageText(text, 255, kGoldenInfo);
  else
    AppendSmallInt(text, 255, DivisionCount());
  ShowInfoText(text.View());
}

std::int16_t AskPoint(TDivideState& s, std::int16_t prompt) {
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  // Clearing the request keeps the kind, key and point of the previous answer from being read as
  // the new one.
  s.request = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.request, result);
  return result;
}

// Issues the request for s.step and returns its result. The answer is read only in the next
// DivideStep, so all that a request fills in must live in the state and not in a local variable.
std::int16_t DivideAsk(TDivideState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepMenu:
      ResetCursorEcho();
      ClearKeyMenu();
      // These conditions mirror the tests in DivideKey. Change both together, or a labelled key
      // does nothing or an unlabelled one acts.
      SetKeyLabel(1, kCountLabel, !s.golden);
      SetKeyLabel(3, kPickLabel, !s.measure);
      SetKeyLabel(4, kMeasureLabel, !s.golden && !s.measure);
      SetToggleKeyLabel(6, kGoldenLabel, s.golden != 0, !s.measure);
      ShowExitKey();
      SetMenuNumber(kDivideMenuNumber);
      ShowCountInfo(s);
      return AskPoint(s, kMenuPrompt);
    case kStepCount:
      // The request works on a copy; the setting itself changes only when DivideStep takes the
      // answer.
      s.count = GeometrySettings().divisionCount;
      RequestGetInteger(&s.count, 4, kCountPrompt, 1, s.countBlock, result);
      return result;
    case kStepSecondPoint:
      SetRubberLineFrom(s.first);
      return AskPoint(s, s.measure ? kMeasurePointPrompt : kSecondPointPrompt);
    case kStepPick:
      ResetCursorEcho();
      ClearKeyMenu();
      SetKeyLabel(1, kCountLabel, !s.golden);
      ShowExitKey();
      SetMenuNumber(kDivideMenuNumber);
      ShowCountInfo(s);
      return AskPoint(s, s.golden ? kGoldenPickPrompt : kPickPrompt);
    case kStepLength:
      RequestGetLength(&s.segmentLength, kLengthPrompt, 1, s.lengthBlock, result);
      return result;
    default:
      ResetCursorEcho();
      return kModeLeave;
  }
}

// While the command runs, the golden choice lives in s.golden alone. Leaving and cancelling both
// pass through here to write it back to the settings.
void DivideLeave(TDivideState& s) {
  SetGoldenSetting(s.golden != 0);
  s.step = kStepLeave;
}

void DivideKey(TDivideState& s, int n) {
  switch (s.step) {
    case kStepMenu:
      if (n == 1 && !s.golden) {
        // The count can be asked for from the menu, the second point or the pick, so the step to
        // return to is noted before s.step is overwritten.
        s.returnState = kStepMenu;
        s.step = kStepCount;
      } else if (n == 3 && !s.measure) {
        s.step = kStepPick;
      } else if (n == 4 && !s.measure && !s.golden) {
        // Measure mode stays on over any number of point pairs until the back key ends it.
        // Meanwhile the pick, measure and golden keys are ignored at the menu.
        s.measure = 1;
        s.savedGolden = s.golden;
        s.golden = 0;
        s.step = kStepLength;
      } else if (n == 6 && !s.measure) {
        s.golden = s.golden ? 0 : 1;
      } else if (n == kBackMenuKey) {
        // In measure mode the first back key only ends that mode and stays at the menu; the next
        // one leaves the command.
        if (s.measure) {
          s.golden = s.savedGolden;
          s.measure = 0;
        } else {
          DivideLeave(s);
        }
      }
      return;
    case kStepSecondPoint:
    case kStepPick:
      if (n == 1 && !s.golden) {
        s.returnState = s.step;
        s.step = kStepCount;
      } else if (n == kBackMenuKey) {
        // Going back from the second point drops the first one: the next point given at the menu
        // overwrites s.first.
        s.step = kStepMenu;
      }
      return;
    default: return;
  }
}

// Takes the answer to the request that the last DivideAsk made, so s.step must still name that
// request on entry. An answer that is neither a key nor a point changes nothing and the same
// question is put again.
std::int16_t DivideStep(TDivideState& s) {
  switch (s.step) {
    case kStepMenu:
    case kStepSecondPoint:
    case kStepPick: {
      const TPointRequest& b = s.request;
      if (b.kind == kPointKeyEnded) {
        DivideKey(s, b.functionKey);
      } else if (b.kind == kPointGiven) {
        const TVec3 p = PointOf(b);
        if (s.step == kStepMenu) {
          s.first = p;
          s.step = kStepSecondPoint;
        } else if (s.step == kStepSecondPoint) {
          DivideTwoPoints(s, p);
          // Back at the menu the next point starts a new segment, with the measure and golden
          // choices kept. After a picked figure the step stays at the pick instead.
          s.step = kStepMenu;
        } else {
          DividePicked(s, p);
        }
      }
      break;
    }
    case kStepCount:
      // A typed 0 is stored as 1.
      SetDivisionCountSetting(std::max<std::int16_t>(s.count, 1));
      s.step = s.returnState;
      break;
    case kStepLength: s.step = kStepMenu; break;
    default: DivideLeave(s); break;
  }
  return DivideAsk(s);
}

std::int16_t DivideEnter(TDivideState& s) {
  s.step = kStepMenu;
  s.measure = 0;
  s.segmentLength = kDefaultSegmentLength;
  s.golden = GeometrySettings().golden ? 1 : 0;
  return DivideAsk(s);
}

void DivideCancel(TDivideState& s) {
  // Cancelling does not pass through DivideAsk, whose leaving branch would otherwise reset the
  // cursor echo.
  ResetCursorEcho();
  DivideLeave(s);
}

// ---- Mode 554 -----------------------------------------------------------------------------------

bool PickLine(const TVec3& p, TVec3& start, TVec3& end) {
  TEntityFilter filter;
  InitConstructionPickFilter(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::line));
  TEntityRecord line;
  // On a miss start and end keep their values, and IntersectionStep stays at the same step and
  // asks for that line again.
  if (!PickNearestEntity(line, p, filter, true)) return false;
  EditDisplayPort().DrawEntity(line, kDrawDraw);
  start = line.pt1;
  end = line.pt2;
  return true;
}

void PlaceIntersection(const TIntersectionPointState& s) {
  TVec3 at{};
  // The lines count as endless: (0, 0) to (100, 0) and (50, -50) to (50, -10) meet at (50, 0),
  // beyond the end of the second. Without a crossing the function returns before an undo step is
  // opened.
  if (!IntersectLines(s.firstStart, s.firstEnd, s.secondStart, s.secondEnd, at)) {
    ShowInfoMessage(kParallelLinesMessage);
    return;
  }
  BeginUndoStep();
  TEntityRecord point;
  InitEntityRecord(point, TEntityType::pt);
  // The line ends come from stored records, so the crossing needs no mapping from the view as in
  // AddConstructionPoint. Its height is the base elevation, not that of the lines.
  point.mrkpnt = MakeVec(at.x, at.y, DrawingSettings().DefaultBase());
  if (AddEntity(point, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) {
    EditDisplayPort().DrawEntity(point, kDrawDraw);
    EnsureEntityNumber(point);
    JournalEntityCreated(point);
  } else {
    ReportEntityNotStored();
  }
  EndUndoStep(kIntersectionPointLabel);
}

std::int16_t IntersectionAsk(TIntersectionPointState& s) {
  std::int16_t result = kModeLeave;
  // A key this command does not use itself is handed on as a global command; IntersectionStep
  // returns to the first line afterwards.
  if (s.step == kStepGlobal) {
    RequestGlobalCommand(s.key, s.key, result);
    return result;
  }
  if (s.step != kStepFirstLine && s.step != kStepSecondLine) return kModeLeave;
  ClearKeyMenu();
  SetToggleKeyLabel(kAllLayersKey, kAllLayersLabel, CommandsOnAllLayers(), true);
  ShowExitKey();
  SetMenuNumber(kIntersectionMenuNumber);
  ShowPromptMessage(s.step == kStepFirstLine ? kFirstLinePrompt : kSecondLinePrompt);
  s.request = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.request, result);
  return result;
}

std::int16_t IntersectionStep(TIntersectionPointState& s) {
  if (s.step == kStepGlobal) {
    s.step = kStepFirstLine;
    return IntersectionAsk(s);
  }
  if (s.step != kStepFirstLine && s.step != kStepSecondLine) {
    s.step = kStepLeave;
    return IntersectionAsk(s);
  }
  const TPointRequest& b = s.request;
  if (b.kind == kPointKeyEnded) {
    if (b.functionKey == kAllLayersKey) {
      ToggleCommandsOnAllLayers();
    } else if (b.functionKey == kBackMenuKey) {
      s.step = kStepLeave;
    } else if (s.step == kStepFirstLine) {
      s.key = b.key;
      s.step = kStepGlobal;
    }
  } else if (b.kind == kPointGiven) {
    const TVec3 p = PointOf(b);
    if (s.step == kStepFirstLine) {
      if (PickLine(p, s.firstStart, s.firstEnd)) s.step = kStepSecondLine;
    } else if (PickLine(p, s.secondStart, s.secondEnd)) {
      PlaceIntersection(s);
      // The command starts over with a new pair even when the lines were parallel or the layer
      // refused the point.
      s.step = kStepFirstLine;
    }
  }
  return IntersectionAsk(s);
}

std::int16_t IntersectionEnter(TIntersectionPointState& s) {
  s.step = kStepFirstLine;
  return IntersectionAsk(s);
}

void IntersectionCancel(TIntersectionPointState& s) { s.step = kStepLeave; }

}  // namespace divide_points
}  // namespace

// Changes the caller's record in place, so the same record passed twice in a projected view would
// be mapped twice. It opens no undo step and reports no refusal; both are left to the caller.
bool AddConstructionPoint(TEntityRecord& point) {
  if (IsProjectedView(ViewState().ViewKind())) {
    TMat4 view, inverse;
    CurrentViewMatrices(view, inverse);
    point.mrkpnt = TransformPoint(point.mrkpnt, inverse);
  }
  if (!AddEntity(point, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) return false;
  EditDisplayPort().DrawEntity(point, kDrawDraw);
  JournalEntityCreated(point);
  return true;
}

void DivideSegment(TPointRun& run, const TVec3& s, float dx, float dy, bool golden, bool withEnds) {
  using namespace divide_points;
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  CloseLayerGroup(layer);
  if (withEnds) RunPoint(run, s.x, s.y);
  if (golden) {
    RunPoint(run, s.x + kGoldenSection * dx, s.y + kGoldenSection * dy);
  } else {
    const int n = DivisionCount();
    // Only inner points are made here: a count of 4 over 100 units gives 25, 50 and 75, and a
    // count of 1 gives none. Each position is computed from i, so rounding errors do not add up.
    for (int i = 1; i < n && !run.failed; ++i) {
      const double t = static_cast<double>(i) / n;
      RunPoint(run, s.x + t * dx, s.y + t * dy);
    }
  }
  if (withEnds) RunPoint(run, double{s.x} + dx, double{s.y} + dy);
  CloseLayerGroup(layer);
}

void DivideArc(TPointRun& run, const TVec3& centre, bool withEnd, bool golden, float radius, float endAngle,
               float startAngle) {
  using namespace divide_points;
  // The golden section is not offered on arcs and circles: the message is shown and no point is
  // made.
  if (golden) {
    ShowInfoMessage(kGoldenOnArcMessage);
    return;
  }
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  CloseLayerGroup(layer);
  const int n = DivisionCount();
  const double step = (double{endAngle} - startAngle) / n;
  // Starts at 0, so the start point is included, unlike in DivideSegment. Half a circle with a
  // count of 2 gives 0 and 90 degrees here, and withEnd adds 180.
  for (int e = 0; e < n && !run.failed; ++e) {
    const double a = startAngle + e * step;
    RunPoint(run, centre.x + double{radius} * std::cos(a), centre.y + double{radius} * std::sin(a));
  }
  if (withEnd) {
    RunPoint(run, centre.x + double{radius} * std::cos(endAngle), centre.y + double{radius} * std::sin(endAngle));
  }
  CloseLayerGroup(layer);
}

void RegisterDividePointModes() {
  using namespace divide_points;
  RegisterMode(kDivideMode, DefineMode<TDivideState, void>(DivideEnter, DivideStep, DivideCancel));
  RegisterMode(kIntersectionPointMode,
               DefineMode<TIntersectionPointState, void>(IntersectionEnter, IntersectionStep, IntersectionCancel));
}

}  // namespace kv
