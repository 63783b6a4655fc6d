/*
 * Runs four interactive commands as step machines. Each entry function asks a first question, and
 * its step function then reads the answer from the command's state record, acts on it, and either
 * asks again or returns kModeLeave. The angle command turns picks, edges and line pairs into an
 * angle that ends in OrthoTurnTo, which writes the shared frame in Sys(). The readout keeps the
 * previous point and can define a coordinate offset stored in the drawing settings. The other two
 * add point entities inside undo steps and edit the height-range word and heights of the view
 * state.
 */
#include "engine/commands/ortho_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/calculator.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/entity_record.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor_snap.h"
#include "engine/feedback/highlight.h"
#include "engine/feedback/hit_tests.h"
#include "engine/prompts/input_modes.h"
#include "engine/feedback/object_snap.h"
#include "engine/ports/display.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

constexpr double kOrthoPi = std::numbers::pi;
// One step of 72 is 5 degrees, the finest the frame takes; the 4 plain steps below are quarter
// turns.
constexpr int kOrthoMaxSteps = 72;
constexpr int kOrthoPlainSteps = 4;
// This value is compared with ViewKind, while kOrthoPlanDisplay below is passed to point requests
// as the display mode. Both are 0 but they are not interchangeable in meaning.
constexpr std::int16_t kOrthoPlanView = 0;
constexpr std::int16_t kOrthoPlanDisplay = 0;
constexpr std::uint8_t kOrthoShiftSnapOnly = 2;  // button 6 only snaps: no nested readout
constexpr std::int16_t kOrthoEnterKey = 13;
// Wide enough for single-precision rounding: pi stored as a float lies about 9e-8 above pi, well
// inside this margin.
constexpr double kOrthoFoldTolerance = 1e-6;  // radians

// ---- Texts ------------------------------------------------------------------------------------

constexpr std::int16_t kOrthoInfoAngle = Msg(1623);
constexpr std::int16_t kOrthoInfoStep = Msg(6219);
constexpr std::int16_t kOrthoInfoEnd = Msg(924);
constexpr std::int16_t kOrthoNothingFound = Msg(1057);
constexpr std::int16_t kOrthoSwitchedOff = Msg(6220);
constexpr std::int16_t kOrthoNotALine = Msg(447);
constexpr std::int16_t kOrthoParallel = Msg(516);
constexpr std::int16_t kOrthoStepShown = Msg(212);
constexpr std::int16_t kOrthoTooManySteps = Msg(211);
constexpr std::int16_t kReadoutX = Msg(2937);
constexpr std::int16_t kReadoutY = Msg(2938);
constexpr std::int16_t kReadoutZ = Msg(2939);
constexpr std::int16_t kReadoutDistance = Msg(2940);

TVec3 OrthoVec(const float (&p)[3]) { return TVec3{p[0], p[1], p[2]}; }
void OrthoPut(float (&p)[3], const TVec3& v) {
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
}

// Brought into (-pi, pi] in double, so a huge angle cannot keep a loop going. A single-precision
// half turn lies a hair beyond pi; it stays the half turn rather than flipping to -pi.
double OrthoHalfTurnRange(double a) {
  if (!std::isfinite(a)) return 0;
  a = std::remainder(a, 2 * kOrthoPi);
  // std::remainder can return either end of [-pi, pi], so the lower end is moved to +pi here. A
  // float half turn, 3.14159274, comes out of it as about -pi + 9e-8 and is returned as pi too.
  if (a <= -kOrthoPi + kOrthoFoldTolerance) a = kOrthoPi;
  return a;
}

// The common part of SetOrthoAngle and SetOrthoAngleAndGrid, which differ in what they do
// afterwards. Angle, on flag, step count and direction are written together, and ShowOrthoInfo
// comes last because it prints the stored angle. The switches bar is left to the caller.
void OrthoTurnTo(float angle) {
  TSystemVariables& sys = Sys();
  const double a = OrthoHalfTurnRange(angle);
  sys.fixedOrthoAngle = static_cast<float>(a);
  sys.fixedOrtho = 1;
  sys.fixedOrthoCount = OrthoFrameStepCount();
  sys.orthoDirection[0] = static_cast<float>(std::cos(a));
  sys.orthoDirection[1] = static_cast<float>(std::sin(a));
  ShowOrthoInfo();
}

// Takes a point from view coordinates back to world coordinates. The matrices are fetched on each
// call, so the result belongs to the view current at that moment, not to the one in which the
// point was given.
TVec3 ViewInverse(const TVec3& p) {
  TViewMatrices matrices;
  ViewDisplayPort().GetViewMatrices(matrices);
  return TransformPoint(p, matrices.inverse);
}

float OrthoWorkingElevation() { return DrawingSettings().DefaultBase(); }

// A temporary entity shown on the screen only: a point marking a place, an edge flashing.
void DrawTemporary(TEntityRecord& record) {
  // The record is neither added to the drawing nor journaled here. The erase pass precedes the
  // draw pass, and both stay within one begin/end pair.
  TEditDisplayPort& display = EditDisplayPort();
  display.BeginDeviceDraw();
  display.DrawEntity(record, kDrawErase);
  display.DrawEntity(record, kDrawDraw);
  display.EndDeviceDraw();
}

void MarkTemporaryPoint(const TVec3& p) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::pt);
  r.mrkpnt = p;
  DrawTemporary(r);
}

// Every layer, the filter's types only when some are given.
TEntityFilter OrthoPickFilter(std::initializer_list<int> types) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeAllLayers);
  for (int t : types) FilterAllowType(filter, t);
  return filter;
}

void Unhighlight(TEntityAddress& address) {
  // A negative block stands for nothing highlighted, so calling this twice does no harm. The
  // address is reset even when the entity can no longer be read, which keeps a stale address from
  // being used again.
  if (address.block < 0) return;
  TEntityRecord r;
  if (ReadEntity(r, address)) DrawEntityHighlight(false, r, false, true);
  address = NilAddress();
}

// ---- Mode 569: the ortho angle ----------------------------------------------------------------

enum : std::int16_t {
  kOrthoPick = 1,
  kOrthoSteps = 2,
  kOrthoFirstLine = 3,
  kOrthoSecondLine = 4,
};

// What the angle command remembers between two answers. The requests and the count live here, not
// in locals, because they are filled in after the asking function has returned and are read by the
// next step. The first line's angle and end points wait here until the second line is picked.
struct TOrthoAngleState {
  std::int16_t step;
  float firstAngle;
  TVec3 firstStart, firstEnd;
  float savedLast[3];
  TEntityAddress lastPicked;  // repeated picks at one place go on after it
  TVec3 lastPickAt;
  TEntityAddress highlighted[2];
  std::int16_t count;
  TPointRequest point;
  TIntegerRequest integer;
};
static_assert(std::is_trivially_destructible_v<TOrthoAngleState>);

// Asks the question that belongs to s.step and returns the request's result. Callers therefore
// choose the next question by setting the step first; a step without a case of its own falls back
// to the pick question.
std::int16_t AskOrtho(TOrthoAngleState& s) {
  std::int16_t result = 0;
  switch (s.step) {
    case kOrthoSteps:
      ClearMenuShowExitKey();
      SetMenuNumber(204);
      // Starts from the count in force, already limited to 1..72, so an unchanged answer keeps it.
      s.count = OrthoFrameStepCount();
      RequestGetInteger(&s.count, 2, Msg(210), 1, s.integer, result);
      return result;
    case kOrthoFirstLine:
    case kOrthoSecondLine:
      ClearMenuShowExitKey();
      SetMenuNumber(534);
      ShowPromptMessage(s.step == kOrthoFirstLine ? Msg(514) : Msg(515));
      RequestGetPoint(kOrthoPlanDisplay, s.point, result);
      return result;
    default:
      s.step = kOrthoPick;
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3781), true);
      SetKeyLabel(2, Msg(3451), true);
      // Keys 3 and 5 are offered only while the frame is on; OrthoPickAnswered tests the same
      // flag, so the two must change together.
      if (Sys().fixedOrtho) {
        SetKeyLabel(3, Msg(6221), true);
        SetKeyLabel(5, Msg(4233), true);
      }
      ShowExitKey();
      SetMenuNumber(541);
      ShowPromptMessage(Msg(1157));
      RequestGetPoint(kKeepDisplayMode, s.point, result);
      return result;
  }
}

// Pointing at entities for an angle is not meant to move the current point, so the value saved on
// entry is put back after each pick answer and again on leaving.
void RestoreOrthoLast(const TOrthoAngleState& s) {
  std::copy(s.savedLast, s.savedLast + 3, Sys().currentPoint);
}

std::int16_t LeaveOrtho(TOrthoAngleState& s) {
  // Takes back what the command changed for its own use: the current point and up to two
  // highlights. The ortho angle itself stays as set.
  RestoreOrthoLast(s);
  Unhighlight(s.highlighted[0]);
  Unhighlight(s.highlighted[1]);
  return kModeLeave;
}

// The direction a picked entity gives at the cursor; false for a type that gives none.
bool EntityDirectionAt(const TEntityRecord& r, const TVec3& cursor, float& angle) {
  float quality = 0;
  switch (r.type) {
    case TEntityType::line:
    case TEntityType::line3:
    case TEntityType::auxline: angle = LineDirectionToCursor(r.pt1, r.pt2, cursor, quality); return true;
    case TEntityType::circle:
    case TEntityType::arc: angle = CircleDirectionToCursor(r.Center, r.Radius, cursor, quality); return true;
    case TEntityType::wall: {
      const TVec3 t = GetAxisTangent(r.Bound, cursor);
      angle = static_cast<float>(std::atan2(double(t.y), double(t.x)));
      // A tangent that yields no finite angle counts as no direction, so the caller leaves the
      // frame as it was.
      return std::isfinite(angle);
    }
    case TEntityType::polyline: {
      bool found = false;
      float best = 0;
      WalkPath(RecordStoreOf(r), r.firstVertex, [&](const TPathCursor& segment) {
        // The last segment of an open polyline is not measured; returning false reports nothing
        // for it and stops the walk. A closed one has it compared like the others.
        if (segment.last && !r.pclos) return false;
        float q = 0, a = 0;
        TArcOfBulge arc;
        // A bulged segment whose arc cannot be built is measured along its chord instead.
        if (IsArcSegment(segment) && ArcFromBulge(segment.pnt, segment.nextPnt, segment.bulge, arc)) {
          a = CircleDirectionToCursor(arc.centre, arc.radius, cursor, q);
        } else {
          a = LineDirectionToCursor(segment.pnt, segment.nextPnt, cursor, q);
        }
        // The smallest quality wins. The comparison is strict, so of two equally near segments the
        // earlier one keeps its angle.
        if (!found || q < best) {
          found = true;
          best = q;
          angle = a;
        }
        return true;
      });
      return found;
    }
    default: return false;
  }
}

// Plan: the nearest entity that gives a direction, the next one under the cursor on a repeated pick.
void OrthoFromEntity(TOrthoAngleState& s, const TVec3& p) {
  const TEntityFilter filter = OrthoPickFilter({1, 31, 8, 4, 2, 32, 25});
  // The place counts as the same only when both coordinates are exactly equal. The last entity is
  // then handed to the search, so repeated picks step through entities lying on top of each other;
  // a pick anywhere else starts afresh.
  const bool samePlace = s.lastPicked.block >= 0 && p.x == s.lastPickAt.x && p.y == s.lastPickAt.y;
  TEntityRecord r;
  if (!PickNearestEntityIn(r, p, filter, false, samePlace ? s.lastPicked : NilAddress())) return;
  s.lastPicked = r.addr;
  s.lastPickAt = p;
  // The old highlight goes before the new one is drawn, so at most one picked entity stays marked.
  Unhighlight(s.highlighted[0]);
  DrawEntityHighlight(true, r, false, false);
  s.highlighted[0] = r.addr;
  float angle = 0;
  // Folding makes the frame independent of how the entity was drawn: a line at 100 degrees gives
  // 10, and so does one at 190. An entity without a direction is highlighted but changes no angle.
  if (EntityDirectionAt(r, p, angle)) SetOrthoAngle(FoldQuarter(angle));
}

// A projected view: the drawn edge nearest to the cursor, seen through the view.
void OrthoFromEdge(const TVec3& p) {
  const TEntityFilter filter = OrthoPickFilter({});
  TVec3 a{}, b{};
  float quality = 0, angle = 0;
  bool found = FindNearestSegment(filter, p, a, b);
  if (found) {
    TViewMatrices matrices;
    ViewDisplayPort().GetViewMatrices(matrices);
    // The search returns the edge in drawing coordinates while the cursor is in view coordinates,
    // so both ends go through the view before the angle and distance are taken.
    angle = LineDirectionToCursor(TransformPoint(a, matrices.effective), TransformPoint(b, matrices.effective), p, quality);
    // The nearest edge of the whole drawing is under the cursor only within the pick aperture.
    const double reach = double(PickAperture()) * CursorViewPort().CursorView().pixelSize;
    // The quality is a squared distance, hence the squared reach: an aperture of 10 pixels at 0.5
    // units each reaches 5 units, so qualities up to 25 pass. A reach of zero or less switches the
    // limit off.
    found = reach <= 0 || quality <= reach * reach;
  }
  if (!found) {
    ShowInfoMessage(kOrthoNothingFound);
    return;
  }
  TEntityRecord edge;
  InitEntityRecord(edge, TEntityType::line3);
  // The flashing edge uses the untransformed ends, whereas the angle was measured on the
  // transformed ones. Unlike the plan pick, this angle is not folded, so the edge's own sense is
  // kept.
  edge.pt1 = a;
  edge.pt2 = b;
  DrawTemporary(edge);
  SetOrthoAngle(angle);
}

std::int16_t OrthoPickAnswered(TOrthoAngleState& s) {
  // Done before the answer is looked at, so it holds for keys as well as for points.
  RestoreOrthoLast(s);
  TSystemVariables& sys = Sys();
  if (s.point.kind != kPointGiven) {
    switch (FunctionKeyIndex(s.point.key)) {
      case 1: s.step = kOrthoFirstLine; break;
      case 2: s.step = kOrthoSteps; break;
      case 3:
        if (!sys.fixedOrtho) break;
        ShowInfoMessage(kOrthoSwitchedOff);
        sys.fixedOrtho = 0;
        LayerStatusPort().UpdateSwitchesBar();
        break;
      case 5:
        // Adding a quarter turn may pass the half turn; SetOrthoAngle brings it back into range,
        // so 135 degrees becomes -135 and not 225.
        if (sys.fixedOrtho) SetOrthoAngle(static_cast<float>(double(sys.fixedOrthoAngle) + kOrthoPi / 2));
        break;
      case 20:
        if (!sys.fixedOrtho) LayerStatusPort().UpdateSwitchesBar();
        return LeaveOrtho(s);
      default: break;
    }
    return AskOrtho(s);
  }
  const TVec3 p = OrthoVec(s.point.point);
  // Entities are read directly in plan only. In other view kinds their plan direction would not
  // match what is seen on the screen, so the drawn edge is used there.
  if (ViewState().ViewKind() != kOrthoPlanView) {
    OrthoFromEdge(p);
  } else {
    OrthoFromEntity(s, p);
  }
  return AskOrtho(s);
}

void OrthoStepsAnswered(TOrthoAngleState& s) {
  // A count of 0 would divide the turn by nothing; it reads as the plain four steps.
  int n = s.count <= 0 ? kOrthoPlainSteps : s.count;
  TShortString line;
  // Too large a count is cut to 72 with a message and the step size is not shown. Otherwise the
  // step is a full turn divided by n, so 8 steps give 45 degrees.
  if (n > kOrthoMaxSteps) {
    n = kOrthoMaxSteps;
    ShowInfoMessage(kOrthoTooManySteps);
  } else {
    AssignMessageText(line, kShortStringMax, kOrthoStepShown);
    AppendAngle(line, kShortStringMax, true, 2 * kOrthoPi / n);
    AppendMessageText(line, kShortStringMax, kOrthoInfoEnd);
    ShowInputLine(line.View());
  }
  // The limited count goes to both places: the settings, from which OrthoFrameStepCount reads it,
  // and the system record. The frame is neither switched on nor turned by this.
  DrawingSettings().SetOrthoStepCount(static_cast<std::int16_t>(n));
  Sys().fixedOrthoCount = static_cast<std::int16_t>(n);
}

std::int16_t OrthoLineAnswered(TOrthoAngleState& s) {
  // The back key leaves the whole command, not just the line question; other keys repeat the
  // question for the same line.
  if (s.point.kind != kPointGiven) {
    if (s.point.key == kBackKey) return LeaveOrtho(s);
    return AskOrtho(s);
  }
  const TVec3 p = OrthoVec(s.point.point);
  TEntityRecord r;
  if (!PickNearestEntity(r, p, OrthoPickFilter({}), false)) return AskOrtho(s);
  // The filter lets other types through on purpose of this test, which can then tell the user that
  // the picked entity is not a line; a pick that finds nothing is repeated without a message.
  if (r.type != TEntityType::line && r.type != TEntityType::line3) {
    ShowInfoMessage(kOrthoNotALine);
    return AskOrtho(s);
  }
  const int which = s.step == kOrthoFirstLine ? 0 : 1;
  Unhighlight(s.highlighted[which]);
  DrawEntityHighlight(true, r, false, false);
  s.highlighted[which] = r.addr;
  // The direction runs from pt2 to pt1, so it depends on the order of the line's ends; the
  // bisector below inherits that.
  const float angle = static_cast<float>(OrthoHalfTurnRange(std::atan2(double(r.pt1.y) - r.pt2.y, double(r.pt1.x) - r.pt2.x)));
  if (which == 0) {
    s.firstAngle = angle;
    s.firstStart = r.pt1;
    s.firstEnd = r.pt2;
    TDrawingSettings& settings = DrawingSettings();
    // Sets one bit of the snap kinds and leaves the others as they are.
    settings.SetWord(snap_at::kKinds, static_cast<std::uint16_t>(settings.Word(snap_at::kKinds) | 0x80));
    s.step = kOrthoSecondLine;
    return AskOrtho(s);
  }
  TVec3 crossing{};
  // Lines that do not cross leave the angle unchanged. Either way the command goes back to the
  // pick question with both highlights removed.
  if (!IntersectLines(s.firstStart, s.firstEnd, r.pt1, r.pt2, crossing)) {
    ShowInfoMessage(kOrthoParallel);
  } else {
    MarkTemporaryPoint(crossing);
    // The mean of the two directions is a bisector: 20 and 80 degrees give 50. If the second line
    // has its ends swapped, its direction is -100 and the mean is -40, the other bisector a
    // quarter turn away.
    SetOrthoAngle(static_cast<float>((double(s.firstAngle) + angle) / 2));
  }
  Unhighlight(s.highlighted[0]);
  Unhighlight(s.highlighted[1]);
  s.step = kOrthoPick;
  return AskOrtho(s);
}

// Handles the answer to the question last asked, so s.step must still name that question when it
// is called.
std::int16_t OrthoAngleStep(TOrthoAngleState& s) {
  switch (s.step) {
    case kOrthoSteps:
      OrthoStepsAnswered(s);
      s.step = kOrthoPick;
      return AskOrtho(s);
    case kOrthoFirstLine:
    case kOrthoSecondLine: return OrthoLineAnswered(s);
    default: return OrthoPickAnswered(s);
  }
}

// ---- Mode 552: the coordinate readout ---------------------------------------------------------

enum : std::int16_t {
  kReadoutPoint = 1,
  kReadoutOrigin = 2,
  kReadoutWantedX = 3,
  kReadoutWantedY = 4,
  kReadoutWantedZ = 5,
  kReadoutGlobal = 6,
};

// State of the readout. The previous point is kept in world coordinates and is valid only once
// hasPrevious is set. The origin and the wanted values belong to the offset being defined and
// reach the drawing settings only after the last of the three lengths.
struct TReadoutState {
  std::int16_t step;
  std::uint8_t relative;
  std::uint8_t offsetFrame;
  std::uint8_t hasPrevious;
  TVec3 previous;
  TVec3 origin;
  float wanted[3];
  std::int16_t key;
  TPointRequest point;
  TLengthRequest length;
};
static_assert(std::is_trivially_destructible_v<TReadoutState>);

std::int16_t AskReadoutPoint(TReadoutState& s) {
  std::int16_t result = 0;
  // The request is reset first, so no answer or key from the last point survives into this one.
  s.point = TPointRequest{};
  if (s.relative) {
    RequestCoordinateSystemMode(s.point, result);
  } else {
    const bool toPlan = s.offsetFrame && ViewState().ViewKind() != kOrthoPlanView;
    RequestGetPointEx(toPlan ? kOrthoPlanDisplay : kKeepDisplayMode, kOrthoShiftSnapOnly, s.point, result);
  }
  // ReadoutKey forwards the keys it does not handle to the global commands itself.
  s.point.globalCommands = 0;
  return result;
}

std::int16_t AskReadout(TReadoutState& s) {
  std::int16_t result = 0;
  switch (s.step) {
    case kReadoutOrigin:
      ClearMenuShowExitKey();
      ShowPromptMessage(Msg(2629));
      return AskReadoutPoint(s);
    case kReadoutWantedX:
    case kReadoutWantedY:
    case kReadoutWantedZ: {
      // The three steps are consecutive, which makes the step an index: kReadoutWantedY, 4, gives
      // axis 1 and the second of three consecutive prompts. Renumbering the steps would break
      // both.
      const int axis = s.step - kReadoutWantedX;
      s.length = TLengthRequest{};
      RequestGetLength(&s.wanted[axis], static_cast<std::int16_t>(Msg(2630) + axis), 0, s.length, result);
      return result;
    }
    default:
      s.step = kReadoutPoint;
      ClearKeyMenu();
      SetToggleKeyLabel(1, Msg(4499), s.relative != 0, true);
      // The labels for keys 4 and 5 appear under the same conditions that ReadoutKey checks before
      // acting on them.
      if (ViewState().ViewKind() == kOrthoPlanView) SetKeyLabel(4, Msg(4243), true);
      if (DrawingSettings().UserOffsetValid()) SetToggleKeyLabel(5, Msg(4242), s.offsetFrame != 0, true);
      ShowExitKey();
      SetMenuNumber(605);
      ShowPromptMessage(Msg(1291));
      return AskReadoutPoint(s);
  }
}

void ReadOutPoint(TReadoutState& s) {
  const TVec3 answer = OrthoVec(s.point.point);
  // Coordinate-system answers and points marked as world points are taken as they are; the rest
  // are still in view coordinates and go through the inverse view.
  const TVec3 world = s.relative || s.point.worldPoint ? answer : ViewInverse(answer);
  float distance = 0;
  if (s.hasPrevious) {
    const double dx = double(world.x) - s.previous.x, dy = double(world.y) - s.previous.y,
                 dz = double(world.z) - s.previous.z;
    // The distance is taken between world points, so it holds even if the view changed between the
    // two picks. A step of 3, 4 and 0 reads as 5.
    distance = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  TVec3 shown = answer;
  // The offset changes only what is displayed. The distance above and the calculator constants
  // below do not include it.
  if (s.offsetFrame) {
    const TDrawingSettings& settings = DrawingSettings();
    shown = TVec3{static_cast<float>(shown.x + settings.UserOffset(0)), static_cast<float>(shown.y + settings.UserOffset(1)),
                  static_cast<float>(shown.z + settings.UserOffset(2))};
  }
  ShowPointCoordinates(shown, s.hasPrevious != 0, distance);
  SetCalcConstant(1, answer.x);
  SetCalcConstant(2, answer.y);
  SetCalcConstant(3, answer.z);
  // Replaced only after the distance has been taken, otherwise each distance would be zero.
  s.previous = world;
  s.hasPrevious = 1;
}

std::int16_t ReadoutKey(TReadoutState& s) {
  // Keys the readout knows change its state and ask again. A known key whose condition fails, such
  // as key 4 outside plan, breaks out of the switch and is treated like an unknown one.
  const std::int16_t key = s.point.key;
  const bool plan = ViewState().ViewKind() == kOrthoPlanView;
  switch (FunctionKeyIndex(key)) {
    case 1: {
      bool on = s.relative != 0;
      s.relative = ToggleWithMessage(on, Msg(728), Msg(729)) ? 1 : 0;
      return AskReadout(s);
    }
    case 4:
      if (!plan) break;
      s.step = kReadoutOrigin;
      return AskReadout(s);
    case 5: {
      if (!DrawingSettings().UserOffsetValid()) break;
      bool on = s.offsetFrame != 0;
      s.offsetFrame = ToggleWithMessage(on, Msg(2627), Msg(2628)) ? 1 : 0;
      return AskReadout(s);
    }
    case 20: return kModeLeave;
    default: break;
  }
  // This step makes ReadoutStep take its default branch when the global command is done and return
  // to the point question, rather than read the old request as a new answer.
  s.step = kReadoutGlobal;
  std::int16_t result = 0;
  RequestGlobalCommand(key, s.key, result);
  return result;
}

std::int16_t ReadoutStep(TReadoutState& s) {
  switch (s.step) {
    case kReadoutPoint:
      if (s.point.kind != kPointGiven) return ReadoutKey(s);
      ReadOutPoint(s);
      return AskReadout(s);
    case kReadoutOrigin:
      if (s.point.kind != kPointGiven) {
        if (s.point.key == kBackKey) s.step = kReadoutPoint;
        return AskReadout(s);
      }
      s.origin = OrthoVec(s.point.point);
      MarkTemporaryPoint(s.origin);
      // Each length starts at the origin's own coordinate, so accepting it with Enter leaves that
      // axis without an offset.
      s.wanted[0] = s.origin.x;
      s.wanted[1] = s.origin.y;
      s.wanted[2] = s.origin.z;
      s.step = kReadoutWantedX;
      return AskReadout(s);
    case kReadoutWantedX:
    case kReadoutWantedY:
      // Another key than Enter gives up the offset being defined.
      s.step = s.length.endKey == kOrthoEnterKey ? static_cast<std::int16_t>(s.step + 1) : static_cast<std::int16_t>(kReadoutPoint);
      return AskReadout(s);
    case kReadoutWantedZ:
      // The offset is wanted minus origin: a point at x 120 that should read 20 gives -100, and a
      // later point at 150 then reads 50. It is stored on all three axes at once, so breaking off
      // earlier leaves the former offset untouched. The new offset is applied from the next
      // readout on.
      if (s.length.endKey == kOrthoEnterKey) {
        TDrawingSettings& settings = DrawingSettings();
        settings.SetUserOffset(0, double(s.wanted[0]) - s.origin.x);
        settings.SetUserOffset(1, double(s.wanted[1]) - s.origin.y);
        settings.SetUserOffset(2, double(s.wanted[2]) - s.origin.z);
        settings.SetUserOffsetValid(true);
        s.offsetFrame = 1;
      }
      s.step = kReadoutPoint;
      return AskReadout(s);
    default:
      s.step = kReadoutPoint;
      return AskReadout(s);
  }
}

std::int16_t EnterReadout(TReadoutState& s, TMode552Request* block) {
  s.step = kReadoutPoint;
  if (block != nullptr && block->flag) {
    // The caller's point is read out as if it had been pointed, once.
    s.point = TPointRequest{};
    s.point.kind = kPointGiven;
    std::copy(block->point, block->point + 3, s.point.point);
    // Clearing the flag in the caller's block is what limits this to one time. No question is
    // asked here; the state is left looking like an answered point question, which ReadoutStep
    // handles and then follows with a real one.
    block->flag = 0;
    return kModeStay;
  }
  return AskReadout(s);
}

// ---- Mode 555: point entities -----------------------------------------------------------------

struct TPointEntityState {
  TPointRequest point;
};
static_assert(std::is_trivially_destructible_v<TPointEntityState>);

std::int16_t AskPointEntity(TPointEntityState& s) {
  std::int16_t result = 0;
  ClearMenuShowExitKey();
  ShowPromptMessage(Msg(769));
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// Creates one point entity as one undo step, with the current style and layer.
void AddPointEntity(const TVec3& at) {
  const TDrawingSettings& settings = DrawingSettings();
  BeginUndoStep();
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::pt);
  r.mrkpnt = at;
  // Numbering, journaling and drawing apply only to an entity that was really added. EndUndoStep
  // stands outside the test so that the step opened above is closed after a failed add too.
  if (AddEntity(r, CurrentEntityStyle(), settings.CurrentLayer())) {
    EnsureEntityNumber(r);
    CloseLayerGroup(settings.CurrentLayer());
    JournalEntityCreated(r);
    EditDisplayPort().DrawEntity(r, kDrawDraw);
  }
  EndUndoStep(Msg(3697));
}

std::int16_t PointEntityStep(TPointEntityState& s) {
  if (s.point.kind != kPointGiven) {
    if (s.point.key == kBackKey) return kModeLeave;
    return AskPointEntity(s);
  }
  const std::int16_t view = ViewState().ViewKind();
  // Only plan and projected views can place a point; in other views the answer is refused with a
  // message and the question repeated.
  if (view != kOrthoPlanView && !IsProjectedView(view)) {
    ShowInfoMessage(Msg(923));
    return AskPointEntity(s);
  }
  const TVec3 answer = OrthoVec(s.point.point);
  // The current point receives the answer as pointed, before the elevation or the inverse view is
  // applied to the copy that becomes the entity.
  OrthoPut(Sys().currentPoint, answer);
  TVec3 at = answer;
  // A world point is used unchanged. Otherwise z is replaced by the default base first, and in a
  // projected view the result is then taken back to world coordinates; swapping the two would give
  // another point.
  if (!s.point.worldPoint) {
    at.z = OrthoWorkingElevation();
    if (view != kOrthoPlanView) at = ViewInverse(at);
  }
  AddPointEntity(at);
  return AskPointEntity(s);
}

// ---- Mode 1103: the height range ----------------------------------------------------------------

enum : std::int16_t {
  kHeightKeys = 1,
  kHeightLower = 2,
  kHeightUpper = 3,
};

struct THeightRangeState {
  std::int16_t step;
  float height;
  TPointRequest point;
  TLengthRequest length;
};
static_assert(std::is_trivially_destructible_v<THeightRangeState>);

// Ties one key to one bit of the height-range word, with its label and the messages for on and
// off. AskHeightKeys labels from this table and HeightRangeStep acts on it, so a new switch needs
// only a new row, with a key the switch statement does not use.
struct THeightSwitch {
  int key;
  std::uint16_t bit;
  std::int16_t label, on, off;
};
constexpr THeightSwitch kHeightSwitches[] = {
    {1, 1, Msg(4682), Msg(2666), Msg(2667)},
    {2, 2, Msg(4683), Msg(2658), Msg(2659)},
    {3, 4, Msg(4684), Msg(2660), Msg(2661)},
};
constexpr std::uint16_t kHeightRepaint = 0x100 | 0x40;

std::uint16_t HeightWord() { return ViewState().Word(height_range_at::kWord); }

// Shows the keys with their present states. The prompt is passed in so that the result of the last
// toggle can stand in place of the general question.
std::int16_t AskHeightKeys(THeightRangeState& s, std::int16_t prompt) {
  s.step = kHeightKeys;
  std::int16_t result = 0;
  const std::uint16_t word = HeightWord();
  ClearKeyMenu();
  for (const THeightSwitch& h : kHeightSwitches) SetToggleKeyLabel(h.key, h.label, (word & h.bit) != 0, true);
  SetKeyLabel(6, Msg(4685), true);
  SetKeyLabel(7, Msg(4686), true);
  SetKeyLabel(8, Msg(4687), true);
  ShowExitKey();
  SetMenuNumber(1074);
  ShowPromptMessage(prompt);
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t AskHeight(THeightRangeState& s, std::int16_t step) {
  s.step = step;
  // The length starts from the stored height and is edited in s.height; the view state changes
  // only when HeightRangeStep sees Enter.
  s.height = ViewState().Real(step == kHeightLower ? height_range_at::kLower : height_range_at::kUpper);
  s.length = TLengthRequest{};
  std::int16_t result = 0;
  RequestGetLength(&s.height, step == kHeightLower ? Msg(2663) : Msg(2664), 0, s.length, result);
  return result;
}

std::int16_t HeightRangeStep(THeightRangeState& s) {
  TViewState& view = ViewState();
  // The step tells which request was answered: a length for the two height steps, a point or key
  // otherwise. Leaving a length with another key than Enter keeps the stored height.
  if (s.step == kHeightLower || s.step == kHeightUpper) {
    if (s.length.endKey == kOrthoEnterKey) {
      view.SetReal(s.step == kHeightLower ? height_range_at::kLower : height_range_at::kUpper, s.height);
    }
    return AskHeightKeys(s, Msg(2665));
  }
  // A pointed position has no use here, so the question is simply repeated.
  if (s.point.kind == kPointGiven) return AskHeightKeys(s, Msg(2665));
  const std::int16_t key = FunctionKeyIndex(s.point.key);
  for (const THeightSwitch& h : kHeightSwitches) {
    if (h.key != key) continue;
    // The exclusive or flips one bit and keeps the rest: with the word at 5, key 2 gives 7 and the
    // on message, and pressing it again gives 5 and the off message. The word is stored before the
    // repaint so that the screen is drawn with the new state.
    const std::uint16_t word = static_cast<std::uint16_t>(HeightWord() ^ h.bit);
    view.SetWord(height_range_at::kWord, word);
    ScreenLayoutPort().RefreshScreen(kHeightRepaint);
    return AskHeightKeys(s, (word & h.bit) ? h.on : h.off);
  }
  switch (key) {
    case 6: {
      // Switches both cuts on, whatever their state, without touching the below-ground bit, and
      // resets both heights from the drawing's defaults.
      view.SetWord(height_range_at::kWord, static_cast<std::uint16_t>(HeightWord() | 2 | 4));
      const TDrawingSettings& settings = DrawingSettings();
      view.SetReal(height_range_at::kLower, settings.DefaultBase());
      view.SetReal(height_range_at::kUpper, settings.DefaultHeight());
      ShowInfoMessage(Msg(2662));
      ScreenLayoutPort().RefreshScreen(kHeightRepaint);
      break;
    }
    case 7: return AskHeight(s, kHeightLower);
    case 8: return AskHeight(s, kHeightUpper);
    case 20: return kModeLeave;
    default: break;
  }
  return AskHeightKeys(s, Msg(2665));
}

}  // namespace

// ---- The frame --------------------------------------------------------------------------------

std::int16_t OrthoFrameStepCount() {
  // The result is at least 1, so callers may divide a full turn by it without a test.
  const int n = DrawingSettings().OrthoStepCount();
  if (n <= 0) return kOrthoPlainSteps;
  return static_cast<std::int16_t>(n > kOrthoMaxSteps ? kOrthoMaxSteps : n);
}

void SetOrthoAngle(float angle) {
  OrthoTurnTo(angle);
  LayerStatusPort().UpdateSwitchesBar();
}

void SetOrthoAngleAndGrid(float angle) {
  // The turn must come first, because the grid vector is built from the direction it writes.
  OrthoTurnTo(angle);
  TSystemVariables& sys = Sys();
  const TCursorSettings& cursor = CursorPreferences();
  const double pixels = cursor.fullScreenCrosshair ? kFullScreenCrosshairPixels : cursor.crosshairPixels;
  // Pixels times the size of a pixel give the arm in drawing units: 10 pixels at 0.5 are 5 units,
  // and a direction of (0.6, 0.8) yields the grid vector (3, 4).
  const double length = pixels * CursorViewPort().CursorView().pixelSize;
  sys.gridDirection[0] = static_cast<float>(length * sys.orthoDirection[0]);
  sys.gridDirection[1] = static_cast<float>(length * sys.orthoDirection[1]);
}

void ShowOrthoInfo() {
  const TSystemVariables& sys = Sys();
  TShortString line;
  AssignMessageText(line, kShortStringMax, kOrthoInfoAngle);
  AppendAngle(line, kShortStringMax, false, sys.fixedOrthoAngle);
  AppendMessageText(line, kShortStringMax, kOrthoInfoStep);
  // The step is worked out from the settings' count, not from the count in the system record.
  AppendAngle(line, kShortStringMax, true, 2 * kOrthoPi / OrthoFrameStepCount());
  AppendMessageText(line, kShortStringMax, kOrthoInfoEnd);
  ShowInputLine(line.View());
}

float FoldQuarter(float angle) {
  if (!std::isfinite(angle)) return 0;
  const double quarter = kOrthoPi / 2;
  // The remainder is exact for any size; a direction a hair below the upper end (a line drawn at
  // 45 degrees through single-precision points) counts as the end itself, which folds to the lower.
  double a = std::remainder(double(angle), quarter);
  // Exactly 45 degrees leaves the remainder as 45 and becomes -45 here, while 135 already comes
  // out as -45. Both diagonals therefore give the same frame.
  if (a >= quarter / 2 - kOrthoFoldTolerance) a -= quarter;
  return static_cast<float>(a);
}

float LineDirectionToCursor(const TVec3& a, const TVec3& b, const TVec3& cursor, float& quality) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double len2 = dx * dx + dy * dy;
  // The foot of the perpendicular as a fraction of the segment, held to 0..1 so that beyond an end
  // the distance is measured to that end. A segment of zero length uses its first point and gives
  // the angle 0. Only x and y count.
  double t = len2 > 0 ? ((double(cursor.x) - a.x) * dx + (double(cursor.y) - a.y) * dy) / len2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double ex = a.x + t * dx - cursor.x, ey = a.y + t * dy - cursor.y;
  quality = static_cast<float>(ex * ex + ey * ey);
  const double da = std::hypot(double(cursor.x) - a.x, double(cursor.y) - a.y);
  const double db = std::hypot(double(cursor.x) - b.x, double(cursor.y) - b.y);
  // With a at (0, 0), b at (10, 0) and the cursor at (8, 3), t is 0.8 and the quality 9; b is
  // nearer, so the direction runs back towards a and the angle is pi. At equal distances a is
  // taken as the nearer end.
  const double angle = da <= db ? std::atan2(dy, dx) : std::atan2(-dy, -dx);
  return static_cast<float>(OrthoHalfTurnRange(angle));
}

float CircleDirectionToCursor(const TVec3& centre, float radius, const TVec3& cursor, float& quality) {
  const double dx = double(centre.x) - cursor.x, dy = double(centre.y) - cursor.y;
  const double d2 = dx * dx + dy * dy;
  const double r2 = double(radius) * radius;
  // Zero on the circle and growing to both sides of it: for radius 10, a cursor 12 from the centre
  // gives 44 and one at 8 gives 36.
  quality = static_cast<float>(std::fabs(d2 - r2));
  // The direction from cursor to centre plus a quarter turn is a tangent; outside the circle it is
  // reversed. For a centre at the origin and radius 10, a cursor at (12, 0) gives 90 degrees and
  // one at (8, 0) gives -90, the same line in opposite senses.
  double angle = std::atan2(dy, dx) + kOrthoPi / 2;
  if (d2 > r2) angle += kOrthoPi;
  return static_cast<float>(OrthoHalfTurnRange(angle));
}

void ShowPointCoordinates(const TVec3& point, bool previous, float distance) {
  TShortString line, number;
  // Appends one label and value to the shared line, so the order of the calls below is the order
  // on the screen.
  const auto coordinate = [&](std::int16_t label, float value) {
    AppendMessageText(line, kShortStringMax, label);
    FormatSignedLength(number, value);
    AppendText(line, kShortStringMax, number.View());
  };
  coordinate(kReadoutX, point.x);
  coordinate(kReadoutY, point.y);
  coordinate(kReadoutZ, point.z);
  if (previous) coordinate(kReadoutDistance, distance);
  ShowInputLine(line.View());
}

void RegisterOrthoModes() {
  RegisterMode(kOrthoAngleMode, DefineMode<TOrthoAngleState, void>(
                                    [](TOrthoAngleState& s) {
                                      // The current point must be saved before the first question,
                                      // since LeaveOrtho writes this copy back.
                                      std::copy(Sys().currentPoint, Sys().currentPoint + 3, s.savedLast);
                                      s.step = kOrthoPick;
                                      return AskOrtho(s);
                                    },
                                    OrthoAngleStep, [](TOrthoAngleState& s) { LeaveOrtho(s); }));
  // Only the entry function needs the caller's block; the wrapper drops it for the later steps.
  RegisterMode(kPointReadoutMode, DefineMode<TReadoutState, TMode552Request*>(EnterReadout,
                                                                              [](TReadoutState& s, TMode552Request*) {
                                                                                return ReadoutStep(s);
                                                                              }));
  RegisterMode(kPointEntityMode, DefineMode<TPointEntityState, void>(AskPointEntity, PointEntityStep));
  RegisterMode(kHeightRangeMode, DefineMode<THeightRangeState, void>(
                                     [](THeightRangeState& s) { return AskHeightKeys(s, Msg(2665)); },
                                     HeightRangeStep));
}

}  // namespace kv
