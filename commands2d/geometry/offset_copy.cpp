/*
 * Runs the offset command as a chain of steps. Ask shows the keys and starts the input for the
 * current step; Step passes the answer to KeyAnswered or PointAnswered, which choose the next
 * step, and then asks again. A picked entity waits in the state until the side or through point
 * arrives, when RunOffset reads it afresh and selects the line, round or ellipse arithmetic. These
 * functions shape their copy through MakeCopy. The through-point switch lives in the settings, not
 * in the state, and governs both the echo and the arithmetic.
 */
#include "commands2d/geometry/offset_copy.h"

#include <cmath>

#include "commands2d/constructions/construction_echoes.h"
#include "commands2d/geometry/geometry_settings.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/highlight.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/bit_sets.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/angles.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace offset_copy {

constexpr std::int16_t kMenuNumber = 583;
constexpr std::int16_t kMenuPrompt = Msg(1414);
constexpr std::int16_t kSecondPointPrompt = Msg(1415);
constexpr std::int16_t kPickPrompt = Msg(1416);
constexpr std::int16_t kSidePrompt = Msg(1417);
constexpr std::int16_t kWrongTypeMessage = Msg(1418);
constexpr std::int16_t kDistancePrompt = Msg(1421);
constexpr std::int16_t kThroughLabel = Msg(4812);
constexpr std::int16_t kDistanceLabel = Msg(3810);
constexpr std::int16_t kPickLabel = Msg(3870);
constexpr std::int16_t kMenuLabel = Msg(4310);
constexpr std::int16_t kAllLayersLabel = Msg(3262);
constexpr std::int16_t kProtectedMessage = Msg(2245);
constexpr std::int16_t kProtectedUser0 = 100;
constexpr int kAllLayersKey = 6;
constexpr int kBackMenuKey = 20;
// The axis direction of the ellipse echo is drawn out to a point this far from the centre.
constexpr float kEllipseReach = 100;
// The top bit says that automatic selection is on, and the low byte has one bit for each of the
// eight named sets: 0x8008 is on, with set 3.
constexpr std::uint16_t kCollectOn = 0x8000;
constexpr int kNamedSets = 8;

// The two pick steps differ only in F2, which kStepPickAfterDistance offers for typing another
// distance. After a copy at a distance the command goes on with kStepPick.
enum TOffsetStep : std::int32_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepPick = 2,
  kStepDistance = 3,
  kStepSide = 4,
  kStepPickAfterDistance = 5,
  kStepSecondPoint = 6,
  kStepGlobal = 7,
};

// A type added here also needs a case in ShowSideEcho and in RunOffset; without the latter the
// user's point would make no copy.
bool Offsettable(TEntityType t) {
  return t == TEntityType::line || t == TEntityType::line3 || t == TEntityType::circle || t == TEntityType::arc ||
         t == TEntityType::ellipse;
}

TVec3 PointOf(const TPointRequest& b) { return MakeVec(b.point[0], b.point[1], b.point[2]); }

// Measures in x and y only; a difference in z does not count.
double PlanDistance(const TVec3& a, const TVec3& b) { return std::sqrt(double{DistSq2D(a, b)}); }

// Stores the distance and sets the step, no more. The highlight and the echo are cleared by the
// last branch of Ask or by Cancel.
void LeaveWithDistance(TOffsetState& s) {
  SetOffsetDistanceSetting(s.distance);
  s.step = kStepLeave;
}

// ---- The offset step ----------------------------------------------------------------------------

// Writes, draws, numbers and journals a copy.
void StoreCopy(TOffsetState& s, const TEntityRecord& original, TEntityRecord& copy) {
  // The journal is told last, when the copy has both its final shape and its number. The counter
  // in the state runs on through all copies of one run of the command.
  UpdateEntity(copy);
  EditDisplayPort().DrawEntity(copy, kDrawDraw);
  RenumberCopiedEntity(original, copy, s.copyCounter);
  JournalEntityCreated(copy);
}

// A copy of the original on the current layer, shaped by the caller; false (told) when the layer
// refuses it.
template <class Shape>
bool MakeCopy(TOffsetState& s, const TEntityRecord& original, TEntityRecord& copy, Shape shape) {
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  CloseLayerGroup(layer);
  // The copy starts with the original's geometry, which the shape function then alters in place.
  // After a refusal nothing is shaped, drawn, numbered or journalled.
  if (!AddEntityWithChildren(original, copy, true, true)) {
    ReportEntityNotStored();
    return false;
  }
  shape(copy);
  StoreCopy(s, original, copy);
  CloseLayerGroup(layer);
  return true;
}

// Moves both ends by one vector that points from the foot of the perpendicular to the given point;
// z stays. For a line from (0, 0) to (100, 0), distance 10 and point (50, 30), the foot is (50, 0)
// and the vector (0, 10), so the copy runs from (0, 10) to (100, 10).
bool OffsetLine(TOffsetState& s, const TEntityRecord& e, const TVec3& p, bool through, TEntityRecord& copy) {
  const TVec3 foot = ProjectPointOnSegmentCopy(e.pt1, e.pt2, p);
  const float theta = DirectionAngle(foot, p);
  // Only lines change the state's distance in this way; through-point copies of circles, arcs and
  // ellipses leave it as it was.
  if (through) s.distance = static_cast<float>(PlanDistance(foot, p));
  float dx = 0, dy = 0;
  PolarToXY(s.distance, theta, dx, dy);
  return MakeCopy(s, e, copy, [&](TEntityRecord& c) {
    c.pt1.x += dx;
    c.pt1.y += dy;
    c.pt2.x += dx;
    c.pt2.y += dy;
  });
}

// Changes the radius alone, so an arc keeps its centre and angles. With radius 50 and distance 10,
// a point 20 from the centre gives 40 and a point 80 away gives 60. A point exactly on the curve
// counts as outside.
bool OffsetRound(TOffsetState& s, const TEntityRecord& e, const TVec3& p, bool through, TEntityRecord& copy) {
  const double fromCentre = PlanDistance(e.Center, p);
  if (through) {
    return MakeCopy(s, e, copy, [&](TEntityRecord& c) { c.Radius = static_cast<float>(fromCentre); });
  }
  double side = 1;
  if (fromCentre < e.Radius) {
    side = -1;
    // The distance must be strictly below the radius: 50 into a radius of 50 would leave 0.
    // Written as a negation, the test also refuses a distance that is not a number.
    if (!(s.distance < e.Radius)) {
      ShowInfoMessage(kOffsetTooLargeMessage);
      return false;
    }
  }
  return MakeCopy(s, e, copy,
                  [&](TEntityRecord& c) { c.Radius = static_cast<float>(e.Radius + side * s.distance); });
}

bool OffsetEllipse(TOffsetState& s, const TEntityRecord& e, const TVec3& p, bool through, TEntityRecord& copy) {
  if (through) {
    // The reference comes from the echo: 0 when it found no point of the ellipse to scale from.
    // Dividing by it would give semi-axes that are no numbers.
    if (!(s.reference > PointToleranceSq()) || !std::isfinite(s.reference)) {
      ShowInfoMessage(kOffsetTooLargeMessage);
      return false;
    }
    TVec3 reach = e.cent;
    // The point is projected on the echo's axis, and the scale compares lengths along that axis.
    // With semi-axes 40 and 20, axis angle 0, reference 1600 and point (80, 3), the foot is (80,
    // 0), the factor is sqrt(6400 / 1600) = 2 and the copy gets 80 and 40.
    AddPolar(e.cent, kEllipseReach, s.axisAngle, reach.x, reach.y);
    const TVec3 foot = ProjectPointOnSegmentCopy(e.cent, reach, p);
    const double k = std::sqrt(double{DistSq2D(e.cent, foot)} / s.reference);
    return MakeCopy(s, e, copy, [&](TEntityRecord& c) {
      c.rads.x = static_cast<float>(c.rads.x * k);
      c.rads.y = static_cast<float>(c.rads.y * k);
    });
  }
  bool allowed = false;
  const int side = EllipseSide(e, p, s.distance, allowed);
  if (!allowed) {
    ShowInfoMessage(kOffsetTooLargeMessage);
    return false;
  }
  return MakeCopy(s, e, copy, [&](TEntityRecord& c) {
    // The side is +1 or -1, so both semi-axes grow or shrink by the full distance: 40 and 20 with
    // 5 inward become 35 and 15.
    c.rads.x = static_cast<float>(c.rads.x + side * double{s.distance});
    c.rads.y = static_cast<float>(c.rads.y + side * double{s.distance});
  });
}

// ---- Asking -------------------------------------------------------------------------------------

std::int16_t AskPoint(TOffsetState& s, std::int16_t prompt) {
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  // Cleared so that Step cannot take the kind or key of the previous answer for a new one.
  s.request = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.request, result);
  return result;
}

void ShowSideEcho(TOffsetState& s) {
  const TEntityRecord& e = s.entity;
  switch (e.type) {
    case TEntityType::line:
    case TEntityType::line3: SetOffsetLineEcho(e.pt1, e.pt2); return;
    case TEntityType::arc: SetOffsetArcEcho(e.Center, e.Startang, e.Endang); return;
    case TEntityType::circle: SetOffsetCircleEcho(e.Center); return;
    // More than drawing: this call fills in the axis angle and the squared reference that
    // OffsetEllipse needs, so the side step has to be asked before a through point can be used on
    // an ellipse.
    case TEntityType::ellipse: SetOffsetEllipseEcho(e, s.first, s.axisAngle, s.reference); return;
    default: ResetCursorEcho(); return;
  }
}

std::int16_t Ask(TOffsetState& s) {
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  switch (s.step) {
    case kStepMenu:
      ResetCursorEcho();
      SetKeyLabel(1, kThroughLabel, true);
      SetKeyLabel(2, kDistanceLabel, true);
      SetKeyLabel(5, kPickLabel, true);
      ShowExitKey();
      return AskPoint(s, kMenuPrompt);
    case kStepPick:
    case kStepPickAfterDistance:
      ResetCursorEcho();
      if (s.step == kStepPickAfterDistance) SetKeyLabel(2, kDistanceLabel, true);
      SetToggleKeyLabel(kAllLayersKey, kAllLayersLabel, CommandsOnAllLayers(), true);
      SetKeyLabel(8, kMenuLabel, true);
      ShowExitKey();
      return AskPoint(s, kPickPrompt);
    case kStepDistance: {
      std::int16_t result = kModeLeave;
      // The remembered distance is the starting value. Both it and the length block belong to the
      // state, since Step reads them after this function has returned.
      s.typedDistance = GeometrySettings().offsetDistance;
      RequestGetLength(&s.typedDistance, kDistancePrompt, 1, s.lengthBlock, result);
      return result;
    }
    case kStepSide:
      ShowExitKey();
      // The echo is shown only for a through point; at a fixed distance the cursor carries none.
      if (GeometrySettings().throughPoint)
        ShowSideEcho(s);
      else
        ResetCursorEcho();
      return AskPoint(s, kSidePrompt);
    case kStepSecondPoint:
      ShowExitKey();
      SetRubberLineFrom(s.first);
      return AskPoint(s, kSecondPointPrompt);
    case kStepGlobal: {
      std::int16_t result = kModeLeave;
      RequestGlobalCommand(s.key, s.key, result);
      return result;
    }
    default:
      // Reached when the step is kStepLeave: the screen is tidied before the mode ends.
      ResetCursorEcho();
      RedrawSelectionHighlight(true, true);
      ClearSelectionSet(kHighlightSelectionSet);
      return kModeLeave;
  }
}

// ---- Answers ------------------------------------------------------------------------------------

void Pick(TOffsetState& s, const TVec3& p) {
  TEntityFilter filter;
  InitConstructionPickFilter(filter);
  TEntityRecord r;
  // Nothing found, or an entity refused below, leaves the step unchanged, and Ask puts the pick
  // prompt up again.
  if (!PickNearestEntity(r, p, filter, true)) return;
  if (r.user0 == kProtectedUser0) {
    ShowInfoMessage(kProtectedMessage);
    return;
  }
  if (!Offsettable(r.type)) {
    ShowInfoMessage(kWrongTypeMessage);
    return;
  }
  DrawEntityHighlight(true, r, true, false);
  s.entity = r;
  // The pick point is kept because the ellipse echo works out its reference from it.
  s.first = p;
  s.highlightShown = 1;
  // Zeroed so that the values of an ellipse picked earlier cannot scale this one; OffsetEllipse
  // refuses a reference of 0.
  s.reference = 0;
  s.axisAngle = 0;
  s.step = kStepSide;
}

void KeyAnswered(TOffsetState& s, const TPointRequest& b) {
  const int n = b.functionKey;
  switch (s.step) {
    case kStepMenu:
      if (n == 1) {
        // Enter and each way back to the menu turn the switch off first, so here the toggle turns
        // it on.
        SetThroughPointSetting(!GeometrySettings().throughPoint);
        s.step = kStepPick;
      } else if (n == 2) {
        SetThroughPointSetting(false);
        s.step = kStepDistance;
      } else if (n == 5) {
        SetThroughPointSetting(false);
        s.step = kStepPickAfterDistance;
      } else if (n == kBackMenuKey) {
        if (GeometrySettings().throughPoint) SetOffsetDistanceSetting(s.distance);
        s.step = kStepLeave;
      }
      return;
    case kStepPick:
    case kStepPickAfterDistance:
      if (n == kAllLayersKey) {
        ToggleCommandsOnAllLayers();
      } else if (n == 2 && s.step == kStepPickAfterDistance) {
        SetThroughPointSetting(false);
        s.step = kStepDistance;
      } else if (n == 8) {
        SetThroughPointSetting(false);
        s.step = kStepMenu;
      } else if (n == kBackMenuKey) {
        // A through-point copy of a line changes the distance in the state alone, so it is written
        // to the settings on the way out.
        if (GeometrySettings().throughPoint) SetOffsetDistanceSetting(s.distance);
        s.step = kStepLeave;
      }
      return;
    case kStepSide:
      s.returnState = kStepSide;
      if (n == kBackMenuKey) {
        s.highlightShown = 0;
        RedrawSelectionHighlight(true, true);
        s.step = kStepPick;
      } else {
        // Any other key is handed to the global command. When that ends, Step returns to the side
        // step with the same entity still picked.
        s.key = b.key;
        s.step = kStepGlobal;
      }
      return;
    case kStepSecondPoint:
      if (n == kBackMenuKey) LeaveWithDistance(s);
      return;
    default: return;
  }
}

void PointAnswered(TOffsetState& s, const TVec3& p) {
  switch (s.step) {
    case kStepMenu:
      s.first = p;
      s.step = kStepSecondPoint;
      return;
    case kStepPick:
    case kStepPickAfterDistance: Pick(s, p); return;
    case kStepSide: RunOffset(s, p); return;
    case kStepSecondPoint:
      s.second = p;
      // The points (0, 0) and (30, 40) give 50. The distance is stored at once and used for the
      // picks that follow.
      s.distance = static_cast<float>(PlanDistance(s.first, s.second));
      SetOffsetDistanceSetting(s.distance);
      s.step = kStepPickAfterDistance;
      return;
    default: return;
  }
}

// An answer that is neither a key nor a point changes nothing, and the same step is asked again.
std::int16_t Step(TOffsetState& s) {
  switch (s.step) {
    case kStepMenu:
    case kStepPick:
    case kStepPickAfterDistance:
    case kStepSide:
    case kStepSecondPoint:
      if (s.request.kind == kPointKeyEnded)
        KeyAnswered(s, s.request);
      else if (s.request.kind == kPointGiven)
        PointAnswered(s, PointOf(s.request));
      break;
    case kStepDistance:
      // Only an end key of 13 accepts the typed length; any other ending goes back to the menu and
      // leaves the stored distance alone.
      if (s.lengthBlock.endKey == 13) {
        SetOffsetDistanceSetting(s.typedDistance);
        s.distance = GeometrySettings().offsetDistance;
        s.step = kStepPickAfterDistance;
      } else {
        s.step = kStepMenu;
      }
      break;
    case kStepGlobal: s.step = kStepSide; break;
    default: LeaveWithDistance(s); break;
  }
  return Ask(s);
}

std::int16_t Enter(TOffsetState& s) {
  s.highlightShown = 0;
  s.distance = s.startDistance = GeometrySettings().offsetDistance;
  s.savedCollect = 0;
  s.copyCounter = 0;
  s.reference = 0;
  s.axisAngle = 0;
  s.step = kStepMenu;
  // The switch is remembered in the drawing, so it has to be turned off here for a run to begin
  // with copies at the distance.
  SetThroughPointSetting(false);
  return Ask(s);
}

// Does its own tidying, because Ask, whose last branch does it on a normal exit, is not called
// here.
void Cancel(TOffsetState& s) {
  if (s.highlightShown) RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kHighlightSelectionSet);
  ResetCursorEcho();
  LeaveWithDistance(s);
}

}  // namespace offset_copy
}  // namespace

int EllipseSide(const TEntityRecord& ellipse, const TVec3& point, float distance, bool& allowed) {
  const double a = ellipse.rads.x, b = ellipse.rads.y;
  const double dx = double{point.x} - ellipse.cent.x, dy = double{point.y} - ellipse.cent.y;
  const double cs = std::cos(-double{ellipse.ang3}), sn = std::sin(-double{ellipse.ang3});
  // Turning by -ang3 brings the point into the ellipse's frame, with the first semi-axis along x.
  const double x = dx * cs - dy * sn;
  double y = dx * sn + dy * cs;
  // Stretching y by a / b makes the ellipse a circle of radius a. With semi-axes 40 and 20, a
  // point 25 out along the second axis becomes 50, which is beyond 40 and so outside.
  if (b != 0) y *= a / b;
  // A second semi-axis of 0 has no inside, so such an ellipse can only grow.
  if (std::hypot(x, y) >= a || b == 0) {
    allowed = true;
    return 1;
  }
  // Both semi-axes must stay above 0: with 40 and 20, a distance of 30 is refused although it is
  // below the first.
  allowed = distance < a && distance < b;
  return -1;
}

void RunOffset(TOffsetState& s, const TVec3& point) {
  using namespace offset_copy;
  const bool through = GeometrySettings().throughPoint;
  s.highlightShown = 0;
  if (!through) RedrawSelectionHighlight(true, true);
  TEntityRecord e;
  // The record in the state dates from the pick, and global commands may have run since, so the
  // entity is read again. If that fails, the return comes before an undo step is opened.
  if (!ReadEntity(e, s.entity.addr)) {
    s.step = kStepPick;
    return;
  }
  BeginUndoStep();
  TDrawingSettings& settings = DrawingSettings();
  const std::uint16_t collect = settings.AutoSelection();
  const bool suspended = (collect & kCollectOn) != 0;
  // With the word at 0 while the copy is made, automatic selection cannot act on it as well; the
  // copy is put into its set once, below.
  if (suspended) {
    s.savedCollect = collect;
    settings.SetAutoSelection(0);
  }
  TEntityRecord copy;
  bool made = false;
  switch (e.type) {
    case TEntityType::line:
    case TEntityType::line3: made = OffsetLine(s, e, point, through, copy); break;
    case TEntityType::circle:
    case TEntityType::arc: made = OffsetRound(s, e, point, through, copy); break;
    case TEntityType::ellipse: made = OffsetEllipse(s, e, point, through, copy); break;
    default: break;
  }
  if (suspended) {
    // Restored whether or not a copy was made, so a refused offset does not leave automatic
    // selection off.
    settings.SetAutoSelection(s.savedCollect);
    const std::uint16_t low = s.savedCollect & 0xFF;
    // For the word 0x8008 the low byte is 8 and the set is 3. An empty low byte gives -1, and the
    // copy joins no set.
    const std::int16_t set = low != 0 ? SingleBitIndex16(low) : std::int16_t{-1};
    if (made && set >= 0 && set < kNamedSets) AddToSelectionSet(set, copy);
  }
  // With the switch on, the same entity stays picked for further through points; at a fixed
  // distance a new pick follows. A refused copy takes the same path, so the undo step is closed
  // then too.
  s.step = through ? kStepSide : kStepPick;
  EndUndoStep(kOffsetLabel);
}

void RegisterOffsetMode() {
  using namespace offset_copy;
  RegisterMode(kOffsetMode, DefineMode<TOffsetState, void>(Enter, Step, Cancel));
}

}  // namespace kv
