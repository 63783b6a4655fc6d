/*
 * Turns selected entities, or copies of them, about a centre, either by a stored angle or by an
 * angle shown with two points. The mode is a loop of steps: RotateAsk puts the question for the
 * current step, and RotateStep takes the answer, chooses the next step and asks again. With
 * dragging off, a selection is turned at once; with it on, the picks gather in a set, then a
 * reference point and a new direction give the angle. Both ways end in RotateSelection, which does
 * the work in one undo step. Turned walls gather in a second set, kept until the mode ends, for
 * updating junctions and for wall editing.
 */
#include "commands2d/transform/rotate.h"

#include <cmath>
#include <type_traits>

#include "commands2d/transform/move_copy.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/ports/walls.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_transform.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_run.h"
#include "database/selection/selection_sets.h"
#include "database/store/entity_address.h"
#include "database/undo/entity_journal.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/highlight.h"
#include "engine/ports/display.h"
#include "engine/ports/selection.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/engine.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace rotate {

constexpr std::int16_t kRotateMenuNumber = 26;
constexpr std::int16_t kThresholdDigits = 5;

constexpr std::int16_t kKeyF1 = FunctionKeyCode(1);
constexpr std::int16_t kKeyF8 = FunctionKeyCode(8);
constexpr std::int16_t kKeyF9 = FunctionKeyCode(9);
constexpr std::int16_t kKeyF10 = FunctionKeyCode(10);
// Numbers above 10 are the shifted keys: Shift+F2 is 12 and Shift+F8 is 18. The key labels in
// RotateSelectKeys use the same numbers, so a label and its key must be changed together.
constexpr std::int16_t kKeyShiftF2 = FunctionKeyCode(12);
constexpr std::int16_t kKeyShiftF3 = FunctionKeyCode(13);
constexpr std::int16_t kKeyShiftF4 = FunctionKeyCode(14);
constexpr std::int16_t kKeyShiftF5 = FunctionKeyCode(15);
constexpr std::int16_t kKeyShiftF7 = FunctionKeyCode(17);
constexpr std::int16_t kKeyShiftF8 = FunctionKeyCode(18);

// Names the question being asked. A new step needs a case both in RotateAsk, which asks, and in
// RotateStep, which reads the answer; a step without one falls to the default and leaves the mode.
enum TRotateStep : std::int32_t {
  kRotateLeave = 0,
  kRotateCentre = 1,
  kRotateSelect = 3,
  kRotateAngle = 4,
  kRotateNewDirection = 5,
  kRotateGlobal = 6,
  kRotateReference = 7,
  kRotateThreshold = 8,
  kRotateWallEdit = 9,
};

// Lives across the calls of the mode. The request blocks are members, not locals, because a
// request is only started in RotateAsk and its answer is read from the block in a later
// RotateStep.
struct TRotateState {
  std::int32_t step;
  // Where to go on after a global command; set whenever the step becomes kRotateGlobal.
  std::int32_t returnStep;
  // Size of the pick set when it was last counted; RotateSetEcho compares it with the echo limit.
  std::int32_t pickedTotal;
  // Direction in radians from the centre to the reference point; the turn is the new direction
  // minus this.
  float referenceAngle;
  TVec3 extentsMin, extentsMax;
  TVec3 centre;
  // Lasts for one run of the mode and starts off, unlike the copy and dragging switches, which are
  // kept in the view state.
  std::uint8_t severalPicks;
  // A request to show the angle once: RotateSelectKeys shows it at the next selection and clears
  // the flag.
  std::uint8_t showAngle;
  std::int16_t pendingKey;
  std::int16_t globalWord;
  std::int16_t threshold;
  float angleValue;
  // First filled by the selection request. When dragging, RotateFilterOnPicks replaces it with a
  // filter on the pick set, which the echo and the turn then use.
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selectionBlock;
  TVec3 corners[4];  // the extents rectangle the rubber band turns
  TPointRequest pointBlock;
  TAngleRequest angleBlock;
  TIntegerRequest integerBlock;
  TMode1117Request wallEditBlock;
};
// Fails the build if a member that needs a destructor, such as a string or vector, is added to the
// state.
static_assert(std::is_trivially_destructible_v<TRotateState>);

std::int32_t RotatePicks() { return SelectionSetCount(kRotatePickSet); }
bool RotateWallsTurned() { return SelectionSetCount(kMoveCopyWallSet) > 0; }
TVec3 RotatePointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

// Radians, measured from the x axis towards y; heights are ignored. A point straight above the
// centre in y gives pi / 2.
float RotateAngleFromCentre(const TVec3& c, const TVec3& p) {
  return static_cast<float>(ArcTan2(double(p.y) - c.y, double(p.x) - c.x));
}

// Takes down the echo and the line from the base point, so that the next question does not drag
// the turning picture of the previous one.
void RotateEchoOff() {
  TSystemVariables& sys = Sys();
  sys.echoKind = 0;
  sys.lineFromBase = 0;
  sys.basePointSet = 0;
}

// Openings, junctions and wall dimensions turn with their walls, which carry them; alone they
// would leave their walls.
bool RotateTurnsAlone(const TEntityRecord& r) {
  switch (r.type) {
    case TEntityType::wallOpen:
    case TEntityType::walljunc:
    case TEntityType::wallDim:
    case TEntityType::wallDimLink: return false;
    // An entity without a layer is not turned either.
    default: return !IsNilAddress(r.layer);
  }
}

// Drops the picks with their highlight, so that an abandoned run's picks never turn with the next.
void RotateDropPicks() {
  // The redraw comes before the pick set is emptied and is skipped when neither set has members,
  // so an unneeded repaint is avoided on entering and leaving.
  if (RotatePicks() > 0 || SelectionSetCount(kHighlightSelectionSet) > 0) RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kRotatePickSet);
}

// Every pick highlighted and marked in set 10, in one batch of drawing.
void RotateHighlightPicks() {
  TEchoDrawPort& draw = EchoDrawPort();
  draw.BeginDraw();
  TEntityFilter members;
  InitEntityFilter(members);
  SetFilterSelectionSet(members, kRotatePickSet);
  TEntityRecord r;
  // The walk ends when an address can no longer be read, which is also how an empty set ends it at
  // once. The next address is found from the record just read.
  for (TEntityAddress a = FirstFilteredEntity(members); ReadEntity(r, a); a = NextFilteredEntity(r, members))
    DrawEntityHighlight(true, r, true, false);
  draw.EndDraw();
}

// Makes the pick set the thing to be turned and measures it for the echo. To be called after the
// last pick, as the corners are not updated when the set grows.
void RotateFilterOnPicks(TRotateState& s) {
  InitEntityFilter(s.filter);
  SetFilterSelectionSet(s.filter, kRotatePickSet);
  // The measuring walk gets its own copy, leaving s.filter as set up here for the echo and the
  // turn.
  TEntityFilter walk = s.filter;
  GetEntityExtents(walk, s.extentsMin, s.extentsMax);
  // The corners go round the rectangle, so neighbours in the array are joined by a side. Heights
  // are set to 0, as the echo is flat.
  s.corners[0] = MakeVec(s.extentsMin.x, s.extentsMin.y, 0);
  s.corners[1] = MakeVec(s.extentsMin.x, s.extentsMax.y, 0);
  s.corners[2] = MakeVec(s.extentsMax.x, s.extentsMax.y, 0);
  s.corners[3] = MakeVec(s.extentsMax.x, s.extentsMin.y, 0);
}

void RotateShowAngle() {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(328));
  TShortString angle;
  FormatAngle(angle, true, true, RotationAngle());
  AppendText(text, kShortStringMax, angle.View());
  ShowInfoText(text.View());
}

// Labels are shown under the same conditions that RotateSelectKey tests, so the menu does not
// offer a key that would do nothing. Change both together.
void RotateSelectKeys(TRotateState& s) {
  ClearKeyMenu();
  const bool dragging = RotateByDragging();
  SetKeyLabel(8, Msg(3406), true);
  SetKeyLabel(9, Msg(3411), true);
  SetKeyLabel(10, Msg(3407), true);
  SetToggleKeyLabel(12, Msg(4854), RotateCopy(), true);
  SetToggleKeyLabel(13, Msg(3780), dragging, true);
  if (dragging) {
    SetKeyLabel(14, Msg(3841), true);
    // The several-picks keys follow the pick set, as the keys themselves test it.
    if (RotatePicks() == 0) SetToggleKeyLabel(15, Msg(3896), s.severalPicks != 0, true);
  }
  if (RotateWallsTurned()) SetKeyLabel(17, Msg(3081), true);
  if (RotatePicks() > 0 && s.severalPicks) SetKeyLabel(18, Msg(3372), true);
  ShowExitKey();
  if (s.showAngle) {
    RotateShowAngle();
    s.showAngle = 0;
  }
}

// The filter may refer to the pick set, so the set is emptied only after the turn has walked it.
void RotateRun(TRotateState& s, float angle, bool dragged) {
  RotateSelection(s.filter, angle, s.centre, dragged);
  ClearSelectionSet(kRotatePickSet);
}

// Adds a selection to the pick set, with the walls' junctions and openings if the selection asked
// for them. With several picks on, the step stays at selecting until Shift+F8; otherwise it goes
// straight on to the reference point.
void RotatePicked(TRotateState& s) {
  // Counted before collecting so that the message can give both numbers: from 3 picks to 5, it
  // reports 2 new and 5 in all.
  const std::int32_t before = RotatePicks();
  const TSelectionMessageRequest& b = s.selectionBlock;
  WallSelectionPort().CollectWallSelection(s.filter, b.pickedPoint, kRotatePickSet, b.junctions != 0,
                                           b.openings != 0, TWallItemPick{});
  RotateHighlightPicks();
  s.pickedTotal = RotatePicks();
  // Nothing was caught: the step is unchanged, so the selection is asked for again.
  if (s.pickedTotal == 0) return;
  if (s.severalPicks) {
    ShowSelectedCounts(s.pickedTotal - before, s.pickedTotal);
    return;
  }
  RotateFilterOnPicks(s);
  ShowSelectedCountMessage(s.pickedTotal);
  s.step = kRotateReference;
}

// Handles a key that ended the selection. A key that leaves the step alone, such as a switch or an
// unknown key, leads back to the same selection with the menu redrawn.
void RotateSelectKey(TRotateState& s, std::int16_t key) {
  const bool dragging = RotateByDragging();
  switch (key) {
    case kKeyF8: s.step = kRotateAngle; return;
    case kKeyF9:
      SetRotationAngle(-RotationAngle());
      s.showAngle = 1;
      return;
    case kKeyF10:
      s.step = kRotateCentre;
      s.showAngle = 1;
      return;
    case kKeyShiftF2: {
      bool on = RotateCopy();
      ToggleWithMessage(on, Msg(1465), Msg(1466));
      SetRotateCopy(on);
      return;
    }
    case kKeyShiftF3: {
      bool on = dragging;
      ToggleWithMessage(on, Msg(1657), Msg(1658));
      SetRotateByDragging(on);
      return;
    }
    case kKeyShiftF4:
      // The limit only decides how the dragged echo is drawn, so the key does nothing while
      // dragging is off.
      if (dragging) s.step = kRotateThreshold;
      return;
    case kKeyShiftF5:
      // Locked once something is picked: switching several picks off half way would disable
      // Shift+F8, the key that finishes them.
      if (RotatePicks() == 0 && dragging) {
        bool on = s.severalPicks != 0;
        ToggleWithMessage(on, Msg(1603), Msg(1604));
        s.severalPicks = on ? 1 : 0;
      }
      return;
    case kKeyShiftF7:
      if (RotateWallsTurned()) s.step = kRotateWallEdit;
      return;
    case kKeyShiftF8:
      // Ends the collecting. The set is counted and measured here, because RotatePicked returns
      // before measuring while several picks are on.
      if (s.severalPicks && RotatePicks() > 0) {
        s.pickedTotal = RotatePicks();
        RotateFilterOnPicks(s);
        s.step = kRotateReference;
      }
      return;
    case kBackKey: s.step = kRotateLeave; return;
    default: return;
  }
}

// A key goes to the key handler. A selection is either gathered for dragging or turned immediately
// by the stored angle; in the second case the step stays put, so further selections turn by the
// same angle.
void RotateSelectionAnswered(TRotateState& s) {
  if (s.selectionBlock.resultKind != kSelectionMade) {
    RotateSelectKey(s, s.selectionBlock.resultKey);
    return;
  }
  if (RotateByDragging()) {
    RotatePicked(s);
    return;
  }
  RotateRun(s, RotationAngle(), false);
}

// Shared by the three steps that ask for a point. Keys are dealt with first, and what they do
// depends on the step; a point then means the centre, the reference or the new direction.
void RotatePointAnswered(TRotateState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    if (s.step == kRotateCentre) {
      // Reuses the last centre, so a centre can be kept without pointing at it again.
      if (b.key == kKeyF1) {
        s.centre = LastRotationCentre();
        s.step = kRotateSelect;
      } else if (b.key == kBackKey) {
        s.step = kRotateLeave;
      } else {
        // Any other key is treated as a global command, after which the centre is asked for again.
        s.pendingKey = b.key;
        s.returnStep = kRotateCentre;
        s.step = kRotateGlobal;
      }
      return;
    }
    // While dragging, back gives up the picks and returns to the selection; it does not leave the
    // mode.
    if (b.key == kBackKey) {
      RotateDropPicks();
      s.step = kRotateSelect;
      return;
    }
    s.pendingKey = b.key;
    s.returnStep = s.step;
    s.step = kRotateGlobal;
    return;
  }
  const TVec3 p = RotatePointOf(b.point);
  switch (s.step) {
    case kRotateCentre:
      s.centre = p;
      // Stored at once, so F1 offers this centre even if nothing is turned afterwards.
      SetLastRotationCentre(p);
      s.step = kRotateSelect;
      return;
    case kRotateReference:
      s.referenceAngle = RotateAngleFromCentre(s.centre, p);
      s.step = kRotateNewDirection;
      return;
    default:
      // The new direction is given. The echo goes first, so that its picture is off before the
      // entities change. With the reference at (5, 0) and the new point at (0, 5) around a centre
      // of (0, 0), the angle is pi / 2 - 0.
      RotateEchoOff();
      RotateRun(s, RotateAngleFromCentre(s.centre, p) - s.referenceAngle, true);
      // RotateRun has emptied the pick set by now, so the repaint comes after the turn.
      RedrawSelectionHighlight(true, true);
      s.step = kRotateSelect;
      return;
  }
}

// After a global command the picks come back highlighted, as the command may have repainted.
void RotateGlobalReturned(TRotateState& s) {
  if (RotatePicks() > 0) RotateHighlightPicks();
  s.step = s.returnStep;
}

// Sets up the moving picture for the new direction: a line from the centre, plus either the picks
// themselves or just their rectangle. Both are drawn relative to the reference angle.
void RotateSetEcho(const TRotateState& s) {
  TSystemVariables& sys = Sys();
  const float c[3] = {s.centre.x, s.centre.y, s.centre.z};
  for (int i = 0; i < 3; ++i) {
    sys.basePoint[i] = c[i];
    sys.referencePoint[i] = c[i];
  }
  sys.basePointSet = 1;
  const TVec3 none{};
  // Strictly more than the limit: with a limit of 3, three picks are drawn as they are and four as
  // a rectangle. A limit of 0 gives the rectangle for any picks.
  if (s.pickedTotal > static_cast<std::int32_t>(EchoEntityLimit())) {
    SetRubberBandText(s.corners, 0, 3, true, s.centre, none, s.centre, false, s.referenceAngle,
                      CurrentStyleColour(), false);
  } else {
    SetEchoRotateEntities(s.filter, s.centre, none, s.centre, s.referenceAngle);
  }
}

// The block is reset before each request, so that an old point or key is not taken for the new
// answer.
std::int16_t RotateAskPoint(TPointRequest& block) {
  std::int16_t result = kModeLeave;
  block = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, block, result);
  return result;
}

// Clean-up shared by the normal exit and the cancel: echo, highlighted picks and the set of turned
// walls.
std::int16_t RotateLeave() {
  RotateEchoOff();
  RotateDropPicks();
  ClearSelectionSet(kMoveCopyWallSet);
  return kModeLeave;
}

// Sets up the screen and starts the request for the current step. The returned value is the mode
// to run next, or kModeLeave when the run is over.
std::int16_t RotateAsk(TRotateState& s) {
  SetMenuNumber(kRotateMenuNumber);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kRotateCentre:
      RotateEchoOff();
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3912), true);
      ShowExitKey();
      ShowPromptMessage(Msg(327));
      return RotateAskPoint(s.pointBlock);
    case kRotateSelect:
      RotateEchoOff();
      RotateSelectKeys(s);
      RequestSelection(Msg(329), &s.filter, &s.polygon, s.selectionBlock, result);
      return result;
    case kRotateAngle: {
      RotateEchoOff();
      // The present angle goes in as the starting value, and RotateStep stores whatever stands
      // here afterwards, so an unchanged value keeps the angle.
      s.angleValue = RotationAngle();
      RequestGetAngle(&s.angleValue, Msg(330), 1, s.angleBlock, result);
      return result;
    }
    case kRotateNewDirection:
      ClearMenuShowExitKey();
      // A different message for two or more picks than for one.
      ShowPromptMessage(RotatePicks() >= 2 ? Msg(1836) : Msg(1837));
      RotateSetEcho(s);
      return RotateAskPoint(s.pointBlock);
    case kRotateGlobal:
      RotateEchoOff();
      RequestGlobalCommand(s.pendingKey, s.globalWord, result);
      return result;
    case kRotateReference:
      RotateEchoOff();
      ClearMenuShowExitKey();
      ShowPromptMessage(Msg(1659));
      return RotateAskPoint(s.pointBlock);
    case kRotateThreshold:
      s.threshold = static_cast<std::int16_t>(EchoEntityLimit());
      RequestGetInteger(&s.threshold, kThresholdDigits, Msg(1255), 3, s.integerBlock, result);
      return result;
    // Passes the number of the wall set, so the set must stay filled until the called mode
    // returns; it is emptied only on entering and leaving.
    case kRotateWallEdit: RequestMode1117(kMoveCopyWallSet, s.wallEditBlock, result); return result;
    default: return RotateLeave();
  }
}

std::int16_t RotateStep(TRotateState& s) {
  switch (s.step) {
    case kRotateCentre:
    case kRotateReference:
    case kRotateNewDirection: RotatePointAnswered(s); break;
    case kRotateSelect: RotateSelectionAnswered(s); break;
    case kRotateAngle:
      SetRotationAngle(s.angleValue);
      s.showAngle = 1;
      s.step = kRotateSelect;
      break;
    case kRotateGlobal: RotateGlobalReturned(s); break;
    case kRotateThreshold:
      // A negative entry becomes 0, so it does not wrap to a huge limit when cast to unsigned: -1
      // would otherwise turn into 65535.
      SetEchoEntityLimit(static_cast<std::uint16_t>(s.threshold < 0 ? 0 : s.threshold));
      s.step = kRotateSelect;
      break;
    case kRotateWallEdit: s.step = kRotateSelect; break;
    default: s.step = kRotateLeave; break;
  }
  return RotateAsk(s);
}

// Both sets are emptied, as they belong to the drawing and not to this state and may still hold
// members from elsewhere. The centre is asked for first; the angle is shown with the first
// selection.
std::int16_t RotateEnter(TRotateState& s) {
  ClearSelectionSet(kMoveCopyWallSet);
  RotateDropPicks();
  s.step = kRotateCentre;
  s.showAngle = 1;
  s.severalPicks = 0;
  return RotateAsk(s);
}

// Cleans up without asking another question, as the mode is being ended from outside.
void RotateCancel(TRotateState& s) {
  RotateLeave();
  s.step = kRotateLeave;
}

}  // namespace rotate
}  // namespace

// ---- Settings ----------------------------------------------------------------------------------

float RotationAngle() { return DrawingSettings().Real(rotate_at::kRotationAngle); }
// In radians, like the value RotateSelection passes to the cosine and sine.
void SetRotationAngle(float radians) { DrawingSettings().SetReal(rotate_at::kRotationAngle, radians); }
TVec3 LastRotationCentre() { return DrawingSettings().Point(rotate_at::kRotationCentre); }
void SetLastRotationCentre(const TVec3& centre) { DrawingSettings().SetPoint(rotate_at::kRotationCentre, centre); }
bool RelativeRotationAngle() { return DrawingSettings().Flag(rotate_at::kRelativeAngle); }
// Reverses the sense of turns by the stored angle; dragged turns ignore it, see RotateSelection.
void SetRelativeRotationAngle(bool on) { DrawingSettings().SetFlag(rotate_at::kRelativeAngle, on); }
bool RotateCopy() { return ViewState().Flag(rotate_at::kRotateCopy); }
void SetRotateCopy(bool on) { ViewState().SetFlag(rotate_at::kRotateCopy, on); }
bool RotateByDragging() { return ViewState().Flag(rotate_at::kRotateDragging); }
void SetRotateByDragging(bool on) { ViewState().SetFlag(rotate_at::kRotateDragging, on); }

// ---- The turn ----------------------------------------------------------------------------------

std::int32_t RotateSelection(const TEntityFilter& filter, float angle, const TVec3& centre, bool dragged) {
  using namespace rotate;
  // With the relative switch on, a stored angle of 0.5 turns by -0.5. A dragged angle already
  // follows the two points shown, so its sign is left alone.
  const float a = RelativeRotationAngle() && !dragged ? -angle : angle;
  TEntityRotation turn;
  turn.cosine = std::cos(a);
  turn.sine = std::sin(a);
  // The turn takes place in the plane, so the centre's own height is left out.
  turn.centre = MakeVec(centre.x, centre.y, 0);
  turn.angle = a;
  const bool copy = RotateCopy();
  TEditDisplayPort& display = EditDisplayPort();
  display.BeginDeviceDraw();
  // Opened before the first change and closed after the junctions, with no return between, so one
  // undo reverses the whole turn.
  BeginUndoStep();
  TSelectionRunOptions options;
  options.copy = copy;
  // A wall turns its openings with it: they are journalled with everything else first.
  options.journalFirst = true;
  TSelectionRun run(options);
  // Outlives the single entity because RenumberCopiedEntity gets it again for each copy; inside
  // the lambda it would start from 0 every time.
  std::int32_t lastNumber = 0;
  const std::int32_t count = run.Run(filter, [&](TEntityRecord& r) {
    if (!RotateTurnsAlone(r)) return TRunStep::kPassed;
    // Works on a second record, which becomes the copy when copying, while r keeps the original as
    // it was read.
    TEntityRecord e = r;
    if (copy) {
      TEntityRecord c;
      // The original stays as it was: nothing of it was journalled for a change.
      if (!AddEntityWithChildren(r, c, false, true)) return TRunStep::kRefused;
      // The copy is stored again after its dimension links are freed and before it is renumbered,
      // so it does not stay tied to the original's links.
      FreeWallDimLinks(c);
      UpdateEntity(c);
      RenumberCopiedEntity(r, c, lastNumber);
      run.Copied(c);
      e = c;
    } else {
      // Erased at the old place, so this has to come before the turn. When copying, the original
      // stays on the screen and nothing is erased.
      display.DrawEntity(e, kDrawErase);
    }
    RotateEntity(e, turn);
    // When copying, this is the copied wall, not the original. The set grows over several turns in
    // one run of the mode, and Shift+F7 passes it to wall editing.
    if (e.type == TEntityType::wall) AddToSelectionSet(kMoveCopyWallSet, e);
    UpdateEntity(e);
    display.DrawEntity(e, kDrawDraw);
    return TRunStep::kDone;
  });
  CloseAllLayerGroups();
  // Only copies need this here. It must come after all walls are stored, and before the undo step
  // ends so that the junction changes are undone along with the copies.
  if (copy) WallServicesPort().UpdateAllWallJunctions(kMoveCopyWallSet);
  EndUndoStep(kRotateLabel);
  display.EndDeviceDraw();
  ShowSelectedCountMessage(count);
  return count;
}

void RegisterRotateMode() {
  using namespace rotate;
  // The mode takes no parameter block, hence void; the cancel handler is given as well so that the
  // sets and the echo are cleared when the mode is broken off.
  RegisterMode(kRotateMode, DefineMode<TRotateState, void>(RotateEnter, RotateStep, RotateCancel));
}

}  // namespace kv
