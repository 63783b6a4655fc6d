/*
 * Runs the interactive command that turns a profile and a picked axis line into a stored surface
 * of revolution. It is a step machine: Enter sets up the state, Ask posts the input the current
 * step needs, and Step applies the answer, moves the step on and calls Ask again. The state owns
 * the profile chain until CreateRevolutionSurface takes it, so leaving and cancelling both pass
 * through DropProfile, which erases and frees it. Range, kind, height switch and segment counts
 * sit in the view state, where the keys change them and the new surface reads them.
 */
#include <cmath>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/vectorise.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/tolerance.h"
#include "model3d/commands/command_frame.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/primitives/revolution_surface.h"
#include "model3d/primitives/round_solid_inputs.h"

namespace kv {

// The vertices are rewritten in place before the record is checked, so the caller must not use
// head and tail after this call, whatever it returns.
bool CreateRevolutionSurface(TEntityAddress head, TEntityAddress tail, const TVec3& a, const TVec3& b) {
  const TViewState& v = ViewState();
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::revsurf);
  const float h = PlacementHeight();
  // The angle that turns the axis on to +y: an axis along +y gives 0, one along +x gives HalfPi.
  const float gamma = HalfPi - DirectionAngle(a, b);
  // The turn by -HalfPi about x lays the local z axis along +y, and the turn by -gamma then swings
  // it on to the direction a to b. The translation has to come last, or the turns would move the
  // origin away from a.
  r.modmat = MakeRotation(0, -HalfPi);
  RotateMatrix(r.modmat, 2, -gamma);
  TranslateMatrix(r.modmat, a.x, a.y, h);
  r.firstVertex = head;
  r.lastVertex = tail;
  r.division1 = v.CurveDivision();
  r.division2 = v.CurveDivision2();
  // The range is taken as it stands in the view state. The mode keeps it normalised there with
  // NormaliseRange whenever an angle or a preset changes it.
  r.bang = v.RevolutionStart();
  r.eang = v.RevolutionEnd();
  r.typ = v.RevolutionKind();
  // The axis line becomes the profile's y axis through its origin, the profile lies in its plane.
  TMat4 local = MakeTranslation(-a.x, -a.y, 0);
  // Moving a to the origin comes before the turn. With a = (50, 0) and an axis along +x, the
  // vertex (200, 100) becomes (150, 100) and then (-100, 150).
  RotateMatrix(local, 2, gamma);
  WalkPath(DrawingStore(), head, [&local](const TPathCursor& at) {
    // The cursor handed in is const, so a copy carries the new point back to the same vertex.
    TPathCursor c = at;
    c.pnt = TransformPoint(c.pnt, local);
    c.pnt.z = 0;
    WritePathVertex(c);
    return true;
  });
  // Applied after the placement is complete, so that in a projected view the whole matrix is
  // carried through the inverse view.
  ProjectedPointMapping().Matrix(r.modmat);
  // A surface that is refused or not stored leaves its profile to nobody: the vertices go back to
  // the store rather than stay behind as pieces no record reaches.
  if (!CurvedSolidValid(r) || !StoreNew3DEntity(r, kRevolutionLabel, false)) {
    FreePathChain(DrawingStore(), head, tail);
    return false;
  }
  return true;
}

namespace {
namespace revolution_mode {

// The value says which input is outstanding: Ask uses it to choose the request, Step to choose the
// reader of the answer. kLeave has no case of its own in Ask and falls to the default there, which
// drops the profile and ends the mode.
enum TRevolutionStep : std::int32_t {
  kLeave = 0,
  kProfile = 1,
  kViewDefinition = 3,
  kAxisStart = 4,
  kAxisEnd = 5,
  kSegments = 7,
  kGlobalCommand = 8,
  kStartAngle = 9,
  kEndAngle = 10,
  kSecondSegments = 13,
  kTakePolyline = 14,
};

constexpr std::int16_t kMenuNumber = -47;
constexpr std::int16_t kLastParallelView = 4;
constexpr std::int16_t kOpenKey = 9, kClosedKey = 10, kOpenKey2 = 11;
// The profile step and the axis step have separate menus, so one number can mean two things: 13
// takes a polyline in the first and chooses the base height in the second. A key must therefore be
// read by the handler of its own step.
constexpr std::int16_t kTakeKey = 13;
constexpr std::int16_t kProfileSegmentsKey = 15, kProfileSecondSegmentsKey = 16;
constexpr std::int16_t kLeaveKey = 18;
constexpr std::int16_t kStartKey = 1, kEndKey = 2;
constexpr std::int16_t kBaseKey = 13, kTopKey = 14;
constexpr std::int16_t kAxisSegmentsKey = 16, kAxisSecondSegmentsKey = 17;
// Both tables are indexed by the kind, 0 to 2, in the same order as the keys listed in SetKindKeys
// and KindKey.
constexpr std::int16_t kKindLabels[3] = {Msg(4710), Msg(4602), Msg(4409)};
constexpr std::int16_t kKindTexts[3] = {Msg(5725), Msg(5726), Msg(5727)};

// The request blocks and the typed values are kept here rather than on the stack, because Ask
// hands them to a request and Step reads them in a later call.
struct TRevolutionState {
  // savedStep is the step to return to after an input started through Call.
  std::int32_t step = 0, savedStep = 0;
  TEntityAddress polyline;
  TVec3 axisStart{}, axisEnd{};
  // The ends of the profile chain, owned by this state while they are not nil.
  TEntityAddress head, tail;
  // restart 1 makes the sequence input begin a new path; 0 lets it go on with the chain in head
  // and tail. closed is refilled from the kind before each sequence.
  std::uint8_t restart = 1, closed = 0;
  // 1 while the profile's echo is drawn, so that each draw can be matched by one erase.
  std::uint8_t profileShown = 0;
  float typed = 0;
  std::int16_t count = 0, globalKey = 0;
  TPointSequenceRequest sequence;
  TPointRequest point;
  TIntegerRequest integer;
  TAngleRequest angle;
};
// No destructor may be relied on to release the chain: that is the work of DropProfile, and a
// member that needs destroying would not compile here.
static_assert(std::is_trivially_destructible_v<TRevolutionState>);

bool HoldsProfile(const TRevolutionState& s) { return !IsNilAddress(s.head); }

void DrawProfile(const TRevolutionState& s, int mode) {
  // A temporary record that borrows the chain for the drawing call. It is not stored and does not
  // own the vertices.
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polyline);
  ApplyEntityStyle(CurrentEntityStyle(), r);
  r.firstVertex = s.head;
  r.lastVertex = s.tail;
  r.pclos = ViewState().RevolutionKind() == 1;
  VectoriserPort().DrawEntityUntransformed(r, mode);
}

void ShowProfile(TRevolutionState& s, bool on) {
  // A request to show without a profile counts as a request to hide, so an empty chain is not
  // drawn. Asking for the state already reached does nothing.
  on = on && HoldsProfile(s);
  if ((s.profileShown != 0) == on) return;
  DrawProfile(s, on ? kDrawDraw : kDrawErase);
  s.profileShown = on ? 1 : 0;
}

// After a called mode the screen may have been drawn anew without the profile.
void RedrawProfile(TRevolutionState& s) {
  s.profileShown = 0;
  ShowProfile(s, true);
}

// The erase must come before the free, since drawing the erase walks the same vertices. Calling it
// without a profile is harmless, which lets every leaving path use it.
void DropProfile(TRevolutionState& s) {
  ShowProfile(s, false);
  if (HoldsProfile(s) || !IsNilAddress(s.tail)) FreePathChain(DrawingStore(), s.head, s.tail);
  s.head = s.tail = NilAddress();
  // The old chain is gone, so the next sequence must not try to go on with it.
  s.restart = 1;
}

void NormaliseAndShowRange() {
  TViewState& v = ViewState();
  float start = v.RevolutionStart(), end = v.RevolutionEnd();
  // The normalised angles are written back, so later readers see the corrected range: 0 and 0
  // become 0 to 2 pi, and -pi/2 to pi/2 becomes 3 pi/2 to 5 pi/2.
  NormaliseRange(start, end);
  v.SetRevolutionStart(start);
  v.SetRevolutionEnd(end);
  TShortString text;
  AppendMessageText(text, kShortStringMax, Msg(5238));
  AppendAngle(text, kShortStringMax, false, start);
  AppendMessageText(text, kShortStringMax, Msg(5406));
  AppendAngle(text, kShortStringMax, false, end);
  AppendMessageText(text, kShortStringMax, Msg(5291));
  ShowInfoText(text.View());
}

void SetKindKeys() {
  const std::int16_t kind = ViewState().RevolutionKind();
  const std::int16_t keys[3] = {kOpenKey, kClosedKey, kOpenKey2};
  for (int i = 0; i < 3; ++i) SetToggleKeyLabel(keys[i], kKindLabels[i], kind == i, true);
}

void ShowProfileKeys() {
  ClearKeyMenu();
  SetKindKeys();
  SetKeyLabel(kTakeKey, Msg(4711), true);
  SetKeyLabel(kProfileSegmentsKey, Msg(4470), true);
  SetKeyLabel(kProfileSecondSegmentsKey, Msg(4471), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

void ShowAxisKeys() {
  // The same test as in PlacementHeight: 1 is the base, any other value the top, so exactly one of
  // the two toggles is lit.
  const bool atBase = ViewState().LyingCylHeightMode() == 1;
  ClearKeyMenu();
  SetKeyLabel(kStartKey, Msg(4449), true);
  SetKeyLabel(kEndKey, Msg(4450), true);
  SetKeyLabel(4, Msg(4476), true);
  SetKeyLabel(5, Msg(4473), true);
  SetKeyLabel(6, Msg(4474), true);
  SetKeyLabel(7, Msg(4475), true);
  SetKindKeys();
  SetToggleKeyLabel(kBaseKey, Msg(4717), atBase, true);
  SetToggleKeyLabel(kTopKey, Msg(4718), !atBase, true);
  SetKeyLabel(kAxisSegmentsKey, Msg(4470), true);
  SetKeyLabel(kAxisSecondSegmentsKey, Msg(4471), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

// One saved step is enough, because the steps entered this way put savedStep back when answered
// and do not call a further one.
void Call(TRevolutionState& s, std::int32_t step) {
  s.savedStep = s.step;
  s.step = step;
}

// True when the key was a kind key and has been dealt with; the caller then stops. The position in
// the table is the kind itself, so key 10 sets kind 1.
bool KindKey(int key) {
  const std::int16_t keys[3] = {kOpenKey, kClosedKey, kOpenKey2};
  for (int i = 0; i < 3; ++i) {
    if (key != keys[i]) continue;
    ViewState().SetRevolutionKind(static_cast<std::int16_t>(i));
    ShowInfoMessage(kKindTexts[i]);
    return true;
  }
  return false;
}

void OtherKey(TRevolutionState& s, std::int16_t code) {
  // The key is kept in the state because Ask passes it on once the step has changed.
  s.globalKey = code;
  Call(s, kGlobalCommand);
}

void ProfileKey(TRevolutionState& s, std::int16_t code) {
  const int key = FunctionKeyIndex(code);
  if (KindKey(key)) return;
  switch (key) {
    case kTakeKey: s.step = kTakePolyline; return;
    case kProfileSegmentsKey: Call(s, kSegments); return;
    case kProfileSecondSegmentsKey: Call(s, kSecondSegments); return;
    case kLeaveKey:
    // Setting the step is all that is needed here: the Ask that follows frees the profile.
    case kFrameBackKey: s.step = kLeave; return;
    case kViewDefinitionKey: Call(s, kViewDefinition); return;
    // -1 stands for a key that is no function key; it is offered to the global commands. Function
    // keys without a case are ignored and the same input is asked again.
    case -1: OtherKey(s, code); return;
    default: return;
  }
}

void SetRange(float start, float end, std::int16_t message) {
  NormaliseRange(start, end);
  ViewState().SetRevolutionStart(start);
  ViewState().SetRevolutionEnd(end);
  ShowInfoMessage(message);
}

void AxisKey(TRevolutionState& s, std::int16_t code) {
  const int key = FunctionKeyIndex(code);
  if (KindKey(key)) {
    RedrawProfile(s);
    return;
  }
  switch (key) {
    case kStartKey: Call(s, kStartAngle); return;
    case kEndKey: Call(s, kEndAngle); return;
    case 4: SetRange(0, TwoPi, Msg(5719)); return;
    case 5: SetRange(0, Pi, Msg(5720)); return;
    case 6: SetRange(Pi, TwoPi, Msg(5721)); return;
    // The start below zero is lifted by a whole turn, so the view state receives 3 pi/2 to 5 pi/2.
    case 7: SetRange(-HalfPi, HalfPi, Msg(5722)); return;
    case kBaseKey: ChoosePlacement(1, Msg(5304), Msg(5305)); return;
    case kTopKey: ChoosePlacement(2, Msg(5304), Msg(5305)); return;
    case kAxisSegmentsKey: Call(s, kSegments); return;
    case kAxisSecondSegmentsKey: Call(s, kSecondSegments); return;
    case kViewDefinitionKey: Call(s, kViewDefinition); return;
    case kFrameBackKey:
      // Goes back by one step: from the second axis point to the first, from the first to the
      // profile, which is kept.
      if (s.step == kAxisEnd) {
        NormaliseAndShowRange();
        s.step = kAxisStart;
      } else {
        s.step = kProfile;
      }
      return;
    case -1: OtherKey(s, code); return;
    default: return;
  }
}

// The polyline under the point, on a layer the user may edit, gives its vertices to the profile
// and leaves the drawing, in one undo step.
bool TakePolyline(TRevolutionState& s, const TVec3& p) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  filter.scope = kFilterScopeVisibleLayers;
  filter.editableOnly = true;
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  TEntityRecord r;
  // Nothing has been changed up to here, so a miss leaves both the drawing and the profile held so
  // far as they were.
  if (!PickNearestEntity(r, p, filter, true) || r.type != TEntityType::polyline) return false;
  DropProfile(s);
  BeginUndoStep();
  // Journalled and erased while r still carries its path: undo has to bring the polyline back
  // whole, even after the taken vertices have been freed.
  JournalEntityDeleted(r);
  EditDisplayPort().DrawEntity(r, kDrawErase);
  s.head = r.firstVertex;
  s.tail = r.lastVertex;
  // Ownership passes to the state. The addresses are cleared before DeleteEntity so that the
  // record being deleted no longer leads to the vertices.
  r.firstVertex = r.lastVertex = NilAddress();
  DeleteEntity(r);
  EndUndoStep(Msg(4711));
  s.polyline = NilAddress();
  // Going back to the profile step then continues the taken path instead of starting a new one.
  s.restart = 0;
  return true;
}

std::int16_t AskPoint(TRevolutionState& s, std::int16_t displayMode, std::int16_t prompt) {
  // Leaving is the outcome unless the request sets another one.
  std::int16_t result = kModeLeave;
  ShowPromptMessage(prompt);
  s.point = TPointRequest{};
  RequestGetPoint(displayMode, s.point, result);
  return result;
}

std::int16_t Ask(TRevolutionState& s) {
  std::int16_t result = kModeLeave;
  const TViewState& v = ViewState();
  SetMenuNumber(kMenuNumber);
  switch (s.step) {
    case kProfile:
      // The sequence input draws the path itself while it grows.
      ShowProfile(s, false);
      ResetCursorEcho();
      ShowProfileKeys();
      // Kind 1 is the closed profile, so the sequence is told to close its path to match.
      s.closed = v.RevolutionKind() == 1 ? 1 : 0;
      RequestPointSequenceAlt(Msg(5717), 1, 0, &s.restart, &s.closed, &s.head, &s.tail, kKeepDisplayMode,
                              s.sequence, result);
      return result;
    case kViewDefinition: CallViewDefinition(result); return result;
    case kAxisStart:
      ResetCursorEcho();
      SetDisplayMode(kLastParallelView);
      ShowAxisKeys();
      return AskPoint(s, kLastParallelView, Msg(5632));
    case kAxisEnd:
      ShowAxisKeys();
      // The second point is picked with a line drawn from the first, so axisStart must already be
      // set; AxisGiven does that before it moves to this step.
      SetRubberLineFrom(s.axisStart);
      return AskPoint(s, kLastParallelView, Msg(5633));
    case kSegments: AskCount(s.count, v.CurveDivision(), Msg(5264), s.integer, result); return result;
    case kGlobalCommand: CallGlobalCommand(s.globalKey, s.globalKey, result); return result;
    case kStartAngle:
    case kEndAngle:
      // Preset with the present angle of the end being asked for; Step writes the answer back to
      // that same end.
      s.typed = s.step == kStartAngle ? v.RevolutionStart() : v.RevolutionEnd();
      RequestGetAngle(&s.typed, s.step == kStartAngle ? Msg(5723) : Msg(5724), 0, s.angle, result);
      return result;
    case kSecondSegments: AskCount(s.count, v.CurveDivision2(), Msg(5265), s.integer, result); return result;
    case kTakePolyline:
      ClearKeyMenu();
      ShowExitKey();
      return AskPoint(s, kKeepDisplayMode, Msg(5718));
    default:
      ResetCursorEcho();
      DropProfile(s);
      return kModeLeave;
  }
}

void ProfileGiven(TRevolutionState& s) {
  if (s.sequence.resultKind == kOutlineKeyEnded) {
    ProfileKey(s, s.sequence.key);
    return;
  }
  // An axis needs a profile of at least two vertices. Anything less is dropped and the step stays
  // at kProfile, so a fresh sequence is asked for.
  if (s.sequence.resultKind != kOutlineFinished || CountPathVertices(s.head) < 2) {
    DropProfile(s);
    return;
  }
  ShowProfile(s, true);
  NormaliseAndShowRange();
  s.step = kAxisStart;
}

void AxisGiven(TRevolutionState& s) {
  const TVec3 p = MakeVec(s.point.point[0], s.point.point[1], s.point.point[2]);
  if (s.step == kAxisStart) {
    s.axisStart = p;
    s.step = kAxisEnd;
    return;
  }
  s.axisEnd = p;
  // Measured in plan, without z, as the axis direction is also taken from x and y.
  const double apart = std::hypot(double(p.x) - s.axisStart.x, double(p.y) - s.axisStart.y);
  // Written as a negated comparison so that a distance that is not a number is refused along with
  // one that is too small. Both axis points are then asked again.
  if (!(apart > GeometryState().WorldPixelSize)) {
    NormaliseAndShowRange();
    s.step = kAxisStart;
    return;
  }
  ResetCursorEcho();
  // The echo must go while the vertices still have their drawn positions, because the next call
  // rewrites them relative to the axis.
  ShowProfile(s, false);
  CreateRevolutionSurface(s.head, s.tail, s.axisStart, s.axisEnd);
  // Stored, the profile is the surface's; refused, it went back to the store.
  s.head = s.tail = NilAddress();
  s.restart = 1;
  s.step = kProfile;
}

// Applies the answer to the input posted by the previous Ask, then posts the next one. An answer
// that changes no step has the same input asked again.
std::int16_t Step(TRevolutionState& s) {
  TViewState& v = ViewState();
  switch (s.step) {
    case kProfile: ProfileGiven(s); break;
    case kAxisStart:
    case kAxisEnd:
      if (s.point.kind == kPointKeyEnded) {
        AxisKey(s, s.point.key);
      } else {
        AxisGiven(s);
      }
      break;
    case kViewDefinition:
    case kGlobalCommand:
      RedrawProfile(s);
      s.step = s.savedStep;
      break;
    case kSegments:
      SegmentCountAnswered(s.count);
      s.step = s.savedStep;
      break;
    case kSecondSegments:
      SecondCountAnswered(s.count);
      s.step = s.savedStep;
      break;
    case kStartAngle:
    case kEndAngle:
      // A value that is not finite is ignored and the old angle stays.
      if (std::isfinite(s.typed)) {
        if (s.step == kStartAngle) {
          v.SetRevolutionStart(s.typed);
        } else {
          v.SetRevolutionEnd(s.typed);
        }
      }
      // Normalised after each single angle: with 0 to 2 pi, typing 90 degrees as the start and
      // then as the end gives pi/2 to 5 pi/2.
      NormaliseAndShowRange();
      RedrawProfile(s);
      s.step = s.savedStep;
      break;
    case kTakePolyline:
      if (s.point.kind == kPointKeyEnded) {
        if (FunctionKeyIndex(s.point.key) == kFrameBackKey) s.step = kProfile;
        break;
      }
      // When no polyline is found the step stays, so another point can be picked.
      if (TakePolyline(s, MakeVec(s.point.point[0], s.point.point[1], s.point.point[2]))) {
        ShowProfile(s, true);
        NormaliseAndShowRange();
        s.step = kAxisStart;
      }
      break;
    default: s.step = kLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TRevolutionState& s) {
  s.step = kProfile;
  s.restart = 1;
  s.head = s.tail = s.polyline = NilAddress();
  s.profileShown = 0;
  NormaliseAndShowRange();
  return Ask(s);
}

// The way out when the mode is aborted from outside its own steps. It does the same cleaning up as
// the default case of Ask.
void Cancel(TRevolutionState& s) {
  ResetCursorEcho();
  DropProfile(s);
  s.step = kLeave;
}

}  // namespace revolution_mode
}  // namespace

void RegisterRevolutionMode() {
  using namespace revolution_mode;
  RegisterMode(kRevolutionMode, DefineMode<TRevolutionState, void>(Enter, Step, Cancel));
}

}  // namespace kv
