#include "commands2d/constructions/ellipse_modes.h"

#include <cmath>
#include <type_traits>

#include "commands2d/constructions/circle_store.h"
#include "commands2d/constructions/construction_echoes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/access/screen_world.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/redraw.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/lines.h"

namespace kv {

void HandleEllipseKey(std::int16_t key, std::int32_t& state, const TEllipseKeyAnswer& answer, std::int16_t& keyOut,
                      std::int32_t& savedStateOut) {
  if (key == kKeyF1 && answer.toggle) {
    TDrawingSettings& settings = DrawingSettings();
    bool on = settings.RubberBandOn();
    ToggleWithMessage(on, answer.onMessage, answer.offMessage);
    settings.SetRubberBandOn(on);
    return;
  }
  if (key == kBackKey) {
    state = answer.backState;
    return;
  }
  if (!answer.allowGlobal) return;
  savedStateOut = state;
  keyOut = key;
  state = answer.globalState;
}

void SetEllipseKeys(bool withToggle) {
  ClearKeyMenu();
  if (withToggle) SetToggleKeyLabel(1, kRubberBandKeyLabel, DrawingSettings().RubberBandOn(), true);
  ShowExitKey();
}

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace ellipse_modes {

constexpr std::int32_t kStateLeave = 0;

// The rubber-band toggle's messages: the box ellipse has its own pair.
constexpr std::int16_t kEllipseBandOn = Msg(1616);
constexpr std::int16_t kEllipseBandOff = Msg(1617);
constexpr std::int16_t kCircleBandOn = Msg(1161);
constexpr std::int16_t kCircleBandOff = Msg(1162);

// The prompts of the two corners.
constexpr std::int16_t kFirstCornerPrompt = Msg(452);
constexpr std::int16_t kSecondCornerPrompt = Msg(453);

// The flash of a picked line: drawn twice in exclusive-or, a millisecond apart.
constexpr std::int16_t kFlashDrawMode = kXorMode;
constexpr std::int32_t kFlashMilliseconds = 1;

// Below this the arc's middle touch point counts as one of its ends.
constexpr float kArcEndTolerance = 1e-6f;

TVec3 EllipsePointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

// The echo's anchor: the rubber line (and the box) start there, and the reference square marks it.
void AnchorEcho(const TVec3& anchor) {
  TSystemVariables& sys = Sys();
  const float p[3] = {anchor.x, anchor.y, anchor.z};
  for (int i = 0; i < 3; ++i) {
    sys.basePoint[i] = p[i];
    sys.referencePoint[i] = p[i];
  }
}

void EchoLineFrom(const TVec3& anchor) {
  AnchorEcho(anchor);
  Sys().lineFromBase = 1;
}

// A point asked with the mode's own handling of keys: they come back here rather than running as
// global commands inside the point input.
std::int16_t AskEllipsePoint(TPointRequest& block, std::int16_t prompt) {
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  block = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, block, result);
  block.globalCommands = 0;
  return result;
}

std::int16_t AskGlobalCommand(std::int16_t& commandWord) {
  std::int16_t result = kModeLeave;
  RequestGlobalCommand(commandWord, commandWord, result);
  return result;
}

// ---- Mode 368: the ellipse in a box ------------------------------------------------------------

constexpr std::int16_t kEllipseMenu = 44;
constexpr std::int32_t kEllipseFirstCorner = 1;
constexpr std::int32_t kEllipseSecondCorner = 2;
constexpr std::int32_t kEllipseGlobal = 3;

struct TEllipseBoxState {
  std::int32_t state;
  std::int32_t savedState;
  std::int16_t commandWord;
  TVec3 first;
  TPointRequest point;
  TEllipseBoxEcho echo;
};
static_assert(std::is_trivially_destructible_v<TEllipseBoxState>);

// The box's ellipse in one undo step; an ellipse the layer refuses is reported, not lost silently.
void StoreBoxEllipse(const TVec3& a, const TVec3& b) {
  const float minX = std::fmin(a.x, b.x), maxX = std::fmax(a.x, b.x);
  const float minY = std::fmin(a.y, b.y), maxY = std::fmax(a.y, b.y);
  const TDrawingSettings& settings = DrawingSettings();
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::ellipse);
  r.base = settings.DefaultBase();
  r.hite = settings.DefaultHeight();
  r.cent = MakeVec(static_cast<float>((double{minX} + maxX) / 2), static_cast<float>((double{minY} + maxY) / 2), 0);
  r.rads = MakeVec(static_cast<float>((double{maxX} - minX) / 2), static_cast<float>((double{maxY} - minY) / 2), 0);
  r.ang1 = 0;
  r.ang2 = TwoPi;
  r.ang3 = 0;
  const TEntityAddress layer = settings.CurrentLayer();
  BeginUndoStep();
  CloseLayerGroup(layer);
  if (AddEntity(r, CurrentEntityStyle(), layer)) {
    EditDisplayPort().DrawEntity(r, kDrawDraw);
    if (ViewState().LinkNewEntities() && CopyDefaultDbLinkToEntity(r)) ReadEntity(r, r.addr);
    JournalEntityCreatedNote(r);
  } else {
    ReportEntityNotStored();
  }
  CloseLayerGroup(layer);
  EndUndoStep(kEllipseLabel);
}

std::int16_t AskEllipseBox(TEllipseBoxState& s) {
  ResetCursorEcho();
  switch (s.state) {
    case kEllipseFirstCorner:
      SetEllipseKeys(true);
      return AskEllipsePoint(s.point, kFirstCornerPrompt);
    case kEllipseSecondCorner:
      SetEllipseKeys(true);
      AnchorEcho(s.first);
      if (DrawingSettings().RubberBandOn()) {
        s.echo.corner = s.first;
        MakeEllipseBoxEchoCurrent(s.echo);
      } else {
        Sys().basePointSet = 1;  // the plain box from the first corner
      }
      return AskEllipsePoint(s.point, kSecondCornerPrompt);
    case kEllipseGlobal:
      return AskGlobalCommand(s.commandWord);
    default:
      return kModeLeave;
  }
}

std::int16_t EnterEllipseBox(TEllipseBoxState& s) {
  SetMenuNumber(kEllipseMenu);
  s.state = kEllipseFirstCorner;
  return AskEllipseBox(s);
}

std::int16_t StepEllipseBox(TEllipseBoxState& s) {
  switch (s.state) {
    case kEllipseFirstCorner:
    case kEllipseSecondCorner: {
      if (s.point.kind == kPointKeyEnded) {
        const TEllipseKeyAnswer answer{kEllipseBandOn, kEllipseBandOff, s.state - 1, kEllipseGlobal,
                                       s.state == kEllipseSecondCorner, true};
        HandleEllipseKey(s.point.key, s.state, answer, s.commandWord, s.savedState);
        break;
      }
      const TVec3 p = EllipsePointOf(s.point.point);
      if (s.state == kEllipseFirstCorner) {
        s.first = p;
        s.state = kEllipseSecondCorner;
      } else if (p.x == s.first.x || p.y == s.first.y) {
        ShowInfoMessage(kEqualPointsMessage);
      } else {
        ResetCursorEcho();
        StoreBoxEllipse(s.first, p);
        s.state = kEllipseFirstCorner;
      }
      break;
    }
    case kEllipseGlobal:
      s.state = s.savedState;
      break;
    default:
      break;
  }
  return AskEllipseBox(s);
}

void CancelEllipseBox(TEllipseBoxState&) { ResetCursorEcho(); }

// ---- The circle and arc modes: the common frame ----------------------------------------------------

struct TCircleModeWords {
  std::int16_t mode;
  std::int16_t menu;
  std::int16_t prompts[3];
  std::int32_t points;  // the point states are 1..points; points + 1 stores, points + 2 is the global command
};

// The storing of a finished record: the curve wall state is held from entry to the end.
struct TCircleStoring {
  TEntityRecord record;
  TStoreCircleRequest store;
  TCurveWallState wall;
};

std::int16_t StoreFinishedCurve(TCircleStoring& c) {
  std::int16_t result = kModeLeave;
  RequestStoreCircle(c.record, 1, c.store, result);
  return result;
}

std::int16_t LeaveCurveMode(TCircleStoring& c) {
  ResetCursorEcho();
  RestoreCurveWallState(c.wall);
  return kModeLeave;
}

// Act 0 of a curve mode: the curve wall state is taken, then the first point is asked.
template <class TState, class Ask>
std::int16_t EnterCurveMode(const TCircleModeWords& w, TState& s, Ask ask) {
  SaveCurveWallState(s.storing.wall);
  SetMenuNumber(w.menu);
  s.state = 1;
  return ask(w, s);
}

// ---- Modes 369, 370, 371: circles by points ------------------------------------------------------

constexpr TCircleModeWords kCentreWords{kCircleCentreMode, 46, {Msg(464), Msg(465), 0}, 2};
constexpr TCircleModeWords kDiameterWords{kCircleDiameterMode, 47, {Msg(466), Msg(467), 0}, 2};
constexpr TCircleModeWords kThreePointWords{kCircleThreePointMode, 48, {Msg(468), Msg(469), Msg(470)}, 3};

struct TCirclePointsState {
  std::int32_t state;
  std::int32_t savedState;
  std::int16_t commandWord;
  TVec3 points[3];
  TPointRequest point;
  TCircleStoring storing;
};
static_assert(std::is_trivially_destructible_v<TCirclePointsState>);

// The rubber band of the last point, or the rubber line from the point before.
void EchoCirclePoints(const TCircleModeWords& w, const TCirclePointsState& s) {
  const bool band = DrawingSettings().RubberBandOn();
  const TVec3& last = s.points[s.state - 2];
  if (w.mode == kCircleThreePointMode && s.state == 2) {
    EchoLineFrom(last);
    return;
  }
  AnchorEcho(last);
  if (!band) {
    if (w.mode != kCircleThreePointMode) EchoLineFrom(last);
    return;
  }
  const std::int16_t colour = CurrentStyleColour();
  if (w.mode == kCircleCentreMode) {
    SetRubberBandCircle(last, true, colour, false);
  } else if (w.mode == kCircleDiameterMode) {
    SetRubberBandDiameterCircle(last, true, colour, false);
  } else {
    SetRubberBandCircleThrough(s.points[0], s.points[1]);
  }
}

std::int16_t AskCirclePoints(const TCircleModeWords& w, TCirclePointsState& s) {
  ResetCursorEcho();
  if (s.state >= 1 && s.state <= w.points) {
    SetEllipseKeys(true);
    if (s.state > 1) EchoCirclePoints(w, s);
    return AskEllipsePoint(s.point, w.prompts[s.state - 1]);
  }
  if (s.state == w.points + 1) return StoreFinishedCurve(s.storing);
  if (s.state == w.points + 2) return AskGlobalCommand(s.commandWord);
  return LeaveCurveMode(s.storing);
}

// The circle of the given points, in the record; false (with the message shown) when there is none.
bool MakePointsCircle(const TCircleModeWords& w, TCirclePointsState& s) {
  TEntityRecord& r = s.storing.record;
  InitEntityRecord(r, TEntityType::circle);
  const TVec3& a = s.points[0];
  const TVec3& b = s.points[1];
  switch (w.mode) {
    case kCircleCentreMode:
      r.Center = a;
      r.Radius = std::sqrt(DistSq2D(a, b));
      return true;
    case kCircleDiameterMode:
      r.Center = MakeVec(static_cast<float>((double{a.x} + b.x) / 2), static_cast<float>((double{a.y} + b.y) / 2), 0);
      r.Radius = std::sqrt(DistSq2D(a, b)) / 2;
      return true;
    default:
      if (CircleThrough3Points(a, b, s.points[2], r.Center, r.Radius)) return true;
      ShowInfoMessage(kNoCircleMessage);
      return false;
  }
}


std::int16_t StepCirclePoints(const TCircleModeWords& w, TCirclePointsState& s) {
  if (s.state >= 1 && s.state <= w.points) {
    if (s.point.kind == kPointKeyEnded) {
      const TEllipseKeyAnswer answer{kCircleBandOn, kCircleBandOff, s.state - 1, w.points + 2, s.state == w.points,
                                     true};
      HandleEllipseKey(s.point.key, s.state, answer, s.commandWord, s.savedState);
      return AskCirclePoints(w, s);
    }
    const TVec3 p = EllipsePointOf(s.point.point);
    s.points[s.state - 1] = p;
    // Two equal points give no circle; the three-point circle finds that out itself.
    if (w.mode != kCircleThreePointMode && s.state == 2 && p.x == s.points[0].x && p.y == s.points[0].y) {
      ShowInfoMessage(kEqualPointsMessage);
      return AskCirclePoints(w, s);
    }
    if (s.state < w.points) {
      ++s.state;
    } else {
      ResetCursorEcho();
      s.state = MakePointsCircle(w, s) ? w.points + 1 : 1;
    }
    return AskCirclePoints(w, s);
  }
  if (s.state == w.points + 1) {
    s.state = 1;
  } else if (s.state == w.points + 2) {
    s.state = s.savedState;
  }
  return AskCirclePoints(w, s);
}

void CancelCirclePoints(TCirclePointsState& s) { LeaveCurveMode(s.storing); }

// ---- Modes 383 and 384: the circle or arc tangent to three lines ---------------------------------

constexpr TCircleModeWords kThreeLinesCircleWords{kCircleThreeLinesMode, 808, {Msg(2100), Msg(2101), Msg(2102)}, 3};
constexpr TCircleModeWords kThreeLinesArcWords{kArcThreeLinesMode, 840, {Msg(2178), Msg(2179), Msg(2180)}, 3};

struct TThreeLinesState {
  std::int32_t state;
  std::int32_t savedState;
  std::int16_t commandWord;
  TVec3 picks[3];     // where line 1, 2, 3 were picked
  TVec3 ends[3][2];   // their end points
  TVec3 c12, c23, c31;
  TVec3 bisectors[2];  // a point on each of the two bisectors that meet in the centre
  TVec3 centre;
  TVec3 touch[3];  // on line 1, 2, 3
  TPointRequest point;
  TCircleStoring storing;
};
static_assert(std::is_trivially_destructible_v<TThreeLinesState>);

// A point beyond the corner on the bisector of its angle between the directions to y and z
// (external: one of them reversed), the opposite side's length away in scale.
TVec3 BisectorPoint(const TVec3& x, const TVec3& y, const TVec3& z, bool external) {
  const TVec3 u1 = NormaliseVec(SubVec(y, x));
  TVec3 u2 = NormaliseVec(SubVec(z, x));
  if (external) u2 = ScaleVec(u2, -1);
  const float t = std::sqrt(DistSq2D(y, z));
  return AddVec(x, ScaleVec(AddVec(u1, u2), t));
}

// Left of the directed edge for a counter-clockwise triangle, right of it for a clockwise one.
bool OnTriangleSide(const TVec3& from, const TVec3& to, const TVec3& p, bool counterClockwise) {
  const float turn = Orientation2D(from, to, p);
  return counterClockwise ? turn > 0 : turn < 0;
}

// The centre and touch points of the tangent circle the picks select; false when there is none.
// The picked lines are only read: parallel ones are refused as they stand.
bool FitThreeLines(TThreeLinesState& s) {
  const auto& e = s.ends;
  if (!IntersectLines(e[2][0], e[2][1], e[0][0], e[0][1], s.c31)) return false;
  if (!IntersectLines(e[1][0], e[1][1], e[2][0], e[2][1], s.c23)) return false;
  if (!IntersectLines(e[0][0], e[0][1], e[1][0], e[1][1], s.c12)) return false;
  const float turn = Orientation2D(s.c12, s.c23, s.c31);
  if (turn == 0 || !std::isfinite(turn)) return false;  // three lines through one point
  const bool ccw = turn > 0;
  int h = 0;
  if (OnTriangleSide(s.c12, s.c23, s.picks[1], ccw)) h += 1;
  if (OnTriangleSide(s.c23, s.c31, s.picks[2], ccw)) h += 2;
  if (OnTriangleSide(s.c31, s.c12, s.picks[0], ccw)) h += 4;
  switch (h) {
    case 7:  // the in-circle
      s.bisectors[0] = BisectorPoint(s.c12, s.c23, s.c31, false);
      s.bisectors[1] = BisectorPoint(s.c23, s.c31, s.c12, false);
      if (!IntersectLines(s.c12, s.bisectors[0], s.c23, s.bisectors[1], s.centre)) return false;
      break;
    case 3:  // beyond line 1
      s.bisectors[0] = BisectorPoint(s.c12, s.c23, s.c31, true);
      s.bisectors[1] = BisectorPoint(s.c31, s.c12, s.c23, true);
      if (!IntersectLines(s.c12, s.bisectors[0], s.c31, s.bisectors[1], s.centre)) return false;
      break;
    case 5:  // beyond line 3
      s.bisectors[0] = BisectorPoint(s.c23, s.c31, s.c12, true);
      s.bisectors[1] = BisectorPoint(s.c31, s.c12, s.c23, true);
      if (!IntersectLines(s.c23, s.bisectors[0], s.c31, s.bisectors[1], s.centre)) return false;
      break;
    case 6:  // beyond line 2
      s.bisectors[0] = BisectorPoint(s.c23, s.c31, s.c12, true);
      s.bisectors[1] = BisectorPoint(s.c12, s.c23, s.c31, true);
      if (!IntersectLines(s.c23, s.bisectors[0], s.c12, s.bisectors[1], s.centre)) return false;
      break;
    default:
      return false;
  }
  const TVec3 sides[3][2] = {{s.c31, s.c12}, {s.c12, s.c23}, {s.c23, s.c31}};
  for (int n = 0; n < 3; ++n) {
    s.touch[n] = s.centre;
    ProjectPointOnSegment(sides[n][0], sides[n][1], s.touch[n]);
    s.touch[n].z = s.centre.z;
  }
  return true;
}

// The circle (383) or the arc (384) through the touch points, in the record.
bool MakeTangentCurve(const TCircleModeWords& w, TThreeLinesState& s) {
  TEntityRecord& r = s.storing.record;
  const bool arc = w.mode == kArcThreeLinesMode;
  InitEntityRecord(r, arc ? TEntityType::arc : TEntityType::circle);
  if (!CircleThrough3Points(s.touch[2], s.touch[0], s.touch[1], r.Center, r.Radius)) return false;
  if (!arc) return true;
  const auto angleOf = [&r](const TVec3& p) { return AngleOfVector(p.x - r.Center.x, p.y - r.Center.y); };
  const float a1 = angleOf(s.touch[2]), a2 = angleOf(s.touch[0]), a3 = angleOf(s.touch[1]);
  if (AngleInSweep(a3, a1, a2)) {
    r.Startang = a1;
    r.Endang = a2;
  } else {
    r.Startang = a2;
    r.Endang = a1;
  }
  return std::fabs(a3 - a1) >= kArcEndTolerance && std::fabs(a3 - a2) >= kArcEndTolerance;
}

std::int16_t AskThreeLines(const TCircleModeWords& w, TThreeLinesState& s) {
  ResetCursorEcho();
  if (s.state >= 1 && s.state <= 3) {
    SetEllipseKeys(false);
    return AskEllipsePoint(s.point, w.prompts[s.state - 1]);
  }
  if (s.state == 4) return StoreFinishedCurve(s.storing);
  if (s.state == 5) return AskGlobalCommand(s.commandWord);
  return LeaveCurveMode(s.storing);
}

// Line n is picked at p: false (state 1, with the message for an entity that is no line) otherwise.
bool PickTangentLine(TThreeLinesState& s, int n, const TVec3& p) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  TEntityRecord line;
  if (!PickNearestEntity(line, p, filter, false)) return false;
  if (line.type != TEntityType::line && line.type != TEntityType::line3) {
    ShowInfoMessage(kNotALineMessage);
    return false;
  }
  s.picks[n] = p;
  s.ends[n][0] = line.pt1;
  s.ends[n][1] = line.pt2;
  DrawEntity(line, kFlashDrawMode, false);
  DelayMilliseconds(kFlashMilliseconds);
  DrawEntity(line, kFlashDrawMode, false);
  return true;
}


std::int16_t StepThreeLines(const TCircleModeWords& w, TThreeLinesState& s) {
  switch (s.state) {
    case 1:
    case 2:
    case 3: {
      if (s.point.kind == kPointKeyEnded) {
        const TEllipseKeyAnswer answer{0, 0, s.state == 1 ? kStateLeave : 1, 5, s.state == 3, false};
        HandleEllipseKey(s.point.key, s.state, answer, s.commandWord, s.savedState);
        break;
      }
      const int n = s.state - 1;
      if (!PickTangentLine(s, n, EllipsePointOf(s.point.point))) {
        s.state = 1;
        break;
      }
      if (s.state < 3) {
        ++s.state;
        break;
      }
      if (FitThreeLines(s) && MakeTangentCurve(w, s)) {
        s.state = 4;
      } else {
        ShowInfoMessage(w.mode == kArcThreeLinesMode ? kNoTangentArcMessage : kNoTangentCircleMessage);
        s.state = 1;
      }
      break;
    }
    case 4:
      s.state = 1;
      break;
    case 5:
      s.state = s.savedState;
      break;
    default:
      break;
  }
  return AskThreeLines(w, s);
}

void CancelThreeLines(TThreeLinesState& s) { LeaveCurveMode(s.storing); }

void RegisterCirclePointsMode(const TCircleModeWords& w) {
  RegisterMode(w.mode, DefineMode<TCirclePointsState, void>([w](TCirclePointsState& s) { return EnterCurveMode(w, s, AskCirclePoints); },
                                                            [w](TCirclePointsState& s) { return StepCirclePoints(w, s); },
                                                            CancelCirclePoints));
}

void RegisterThreeLinesMode(const TCircleModeWords& w) {
  RegisterMode(w.mode, DefineMode<TThreeLinesState, void>([w](TThreeLinesState& s) { return EnterCurveMode(w, s, AskThreeLines); },
                                                          [w](TThreeLinesState& s) { return StepThreeLines(w, s); },
                                                          CancelThreeLines));
}

}  // namespace ellipse_modes
}  // namespace

void RegisterEllipseModes() {
  using namespace ellipse_modes;
  RegisterMode(kEllipseArcMode, DefineMode<TEllipseBoxState, void>(EnterEllipseBox, StepEllipseBox, CancelEllipseBox));
  RegisterCirclePointsMode(kCentreWords);
  RegisterCirclePointsMode(kDiameterWords);
  RegisterCirclePointsMode(kThreePointWords);
  RegisterThreeLinesMode(kThreeLinesCircleWords);
  RegisterThreeLinesMode(kThreeLinesArcWords);
}

}  // namespace kv
