/*
 * Copies selected entities into rectangular or polar arrays, asking for the values in two
 * interactive modes. A mode keeps its current question as a step in its state: the Ask function
 * puts that question, and the Step function takes the answer, moves the step on and asks again. At
 * the selection step the gathered values go to a run, which lists the originals, places their
 * copies through one shared function and closes the work as a single undo step. The mode then
 * stays at the selection, so further entities can be arrayed with the same values. The progress
 * switch is shared through a settings blob, with a fallback in the context state.
 */
#include "commands2d/transform/array_copies.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "commands2d/transform/copy_by_vector.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/id_blobs.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_run.h"
#include "database/selection/selection_sets.h"
#include "database/store/entity_address.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/rubber_band.h"
#include "engine/selection/selection_modes.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/matrices.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace array_copies {

constexpr std::uint8_t kArraySettingsVersion = 1;
constexpr std::int16_t kScratchSet = 14;
// Point requests report the way back as this number in functionKey, while selections report
// kBackKey in resultKey. The two are not interchangeable in the handlers below.
constexpr std::int16_t kBackMenuKey = 20;
constexpr std::int16_t kCountDigits = 5;
constexpr std::int32_t kGaugeFlashEvery = 20;
// Caps the number derived from the step angle; a count typed by the user does not pass through
// this limit.
constexpr std::int32_t kMostPolarItems = 32767;
// Below this step (radians) a full turn holds no measurable number of items.
constexpr double kSmallestPolarStep = 1e-6;
constexpr double kFullTurn = 6.283185307179586;

constexpr std::int16_t kKeyF8 = FunctionKeyCode(8);
constexpr std::int16_t kKeyF9 = FunctionKeyCode(9);
constexpr std::int16_t kKeyF10 = FunctionKeyCode(10);
constexpr std::int16_t kKeyShiftF1 = FunctionKeyCode(11);
constexpr std::int16_t kKeyShiftF2 = FunctionKeyCode(12);
constexpr std::int16_t kKeyShiftF3 = FunctionKeyCode(13);

// A refused write of the settings blob keeps the switch for the run.
struct TKeptArraySettings {
  // While this is set, ArrayProgress answers from the field below and does not read the blob.
  bool kept = false;
  bool progress = false;
};
TKeptArraySettings& KeptArraySettings() { return Ctx().State<TKeptArraySettings>(); }

std::int32_t Magnitude(std::int32_t n) { return n < 0 ? -n : n; }

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

// Clears the rubber band and its base point, so that the band of an earlier question does not hang
// on the next one.
void ArrayEchoOff() {
  TSystemVariables& sys = Sys();
  sys.echoKind = 0;
  sys.lineFromBase = 0;
  sys.basePointSet = 0;
}

// Base and reference point are set to the same place; `line` chooses whether a line is drawn from
// the base to the cursor.
void SetEchoBase(const TVec3& p, bool line) {
  TSystemVariables& sys = Sys();
  const float v[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) {
    sys.basePoint[i] = v[i];
    sys.referencePoint[i] = v[i];
  }
  sys.basePointSet = 1;
  sys.lineFromBase = line ? 1 : 0;
}

// The answer arrives after this function has returned, so the block must live in the mode's state
// and not on the stack. It is reset first, so no key or point of the previous question is left in
// it. The caller must return the result to the mode loop.
std::int16_t AskPoint(TPointRequest& block) {
  std::int16_t result = kModeLeave;
  block = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, block, result);
  return result;
}

// The selected entities, read once: the copies the run appends never join them.
std::vector<TEntityRecord> Originals(const TEntityFilter& filter) {
  // The walk runs on a copy of the filter, leaving the caller's as it was. Members are added to
  // the originals set without clearing it, so the run empties that set beforehand.
  std::vector<TEntityRecord> out;
  TEntityFilter walk = filter;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(walk); ReadEntity(r, a); a = NextFilteredEntity(r, walk)) {
    AddToSelectionSet(kArrayOriginalsSet, r);
    out.push_back(r);
  }
  return out;
}

bool AskBreak() { return BreakPort().CheckBreak() != kBreakNone; }

// What every run does before its first copy and after its last.
struct TArrayRun {
  // Begin and End must be paired: they open and close the device drawing, the undo step and the
  // held automatic selection. A run that stops early therefore still goes through End.
  THeldAutoSelection held;
  std::int32_t counter = 0;
  // Handed by reference to the renumbering of each copy, so its value carries through the whole
  // run and starts again at 0 with the next.
  std::int32_t runningNumber = 0;
  bool refused = false;

  void Begin() {
    EditDisplayPort().BeginDeviceDraw();
    BeginUndoStep();
    ShowPromptMessage(Msg(1270));
    SetGaugeHighlight(true);
    ClearSelectionSet(kScratchSet);
    ClearSelectionSet(kArrayCopiesSet);
    // The held word decides for the whole run whether copies are collected; Collect reads it and
    // End releases it.
    held = HoldAutoSelection(true);
  }
  bool Collect() const { return held.held; }
  bool Place(const TEntityRecord& source, bool rotate, float h1, float h2, std::int32_t j, std::int32_t i,
             TVec3 vector, TEntityRotation& rotation) {
    // A refused copy is reported here and gives false, on which the runs stop. Copies placed
    // before it stay in the drawing and in the count.
    if (PlaceArrayCopy(source, rotate, runningNumber, Collect(), counter, h1, h2, j, i, vector, rotation)) return true;
    refused = true;
    ReportEntityNotStored();
    return false;
  }
  void End(std::int16_t label) {
    ClearSelectionSet(kArrayOriginalsSet);
    CloseAllLayerGroups();
    // Must come before the copies set is cleared, because the addresses are read from that set.
    CollectCopies();
    ClearSelectionSet(kArrayCopiesSet);
    ShowCopiedCount(counter);
    SetGaugeHighlight(false);
    EndUndoStep(label);
    EditDisplayPort().EndDeviceDraw();
  }
  // The copies of set 15 join the set the held word names.
  void CollectCopies() {
    if (!held.held) return;
    // The addresses are listed before the release, so the release works on a fixed list and not on
    // a set being walked.
    std::vector<TEntityAddress> copies;
    copies.reserve(static_cast<std::size_t>(SelectionSetCount(kArrayCopiesSet)));
    TSelectionCursor cursor;
    for (TEntityAddress a = FirstSelectionMember(kArrayCopiesSet, cursor); !IsNilAddress(a);
         a = NextSelectionMember(cursor))
      copies.push_back(a);
    ReleaseAutoSelection(held, copies, -1, true);
  }
};

// ---- Mode 513 ----------------------------------------------------------------------------------

enum TGridStep : std::int32_t {
  // The value in the state is the question now open. GridStep reads it as the question just
  // answered, and GridAsk as the one to put next.
  kGridLeave = 0,
  kGridFirst = 1,
  kGridSecond = 2,
  kGridCountX = 4,
  kGridCountY = 5,
  kGridSelect = 6,
  kGridHeightX = 7,
  kGridHeightY = 8,
  kGridDirectionFirst = 9,
  kGridDirectionSecond = 10,
  kGridTurnedSpacing = 11,
};

struct TGridState {
  std::int32_t step;
  std::uint8_t turned;
  // 1 until a spacing has been given. Until then Back at the first point leaves the mode;
  // afterwards it returns to the selection with the spacing already known.
  std::uint8_t firstPass;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  float heightStepX, heightStepY;
  std::int16_t countX, countY;
  TVec3 spacing;
  TVec3 first;
  float angle;
  TSelectionMessageRequest selectionBlock;
  TPointRequest pointBlock;
  TIntegerRequest integerBlock;
  TLengthRequest lengthBlock;
};
// Keeps members that own memory, such as vectors or strings, out of the state.
static_assert(std::is_trivially_destructible_v<TGridState>);

// Turns an answered point question into the next step. A key without a meaning here leaves the
// step unchanged, so GridAsk puts the same question again.
void GridPointAnswered(TGridState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    const std::int16_t key = b.functionKey;
    switch (s.step) {
      case kGridFirst:
        // Key 1 is the label offered with the first point: it switches to the turned array, whose
        // direction is given by two points before the spacing.
        if (key == 1) s.step = kGridDirectionFirst;
        if (key == kBackMenuKey) s.step = s.firstPass ? kGridLeave : kGridSelect;
        return;
      default:
        if (key == kBackMenuKey) s.step = kGridFirst;
        return;
    }
  }
  const TVec3 p = PointOf(b.point);
  switch (s.step) {
    case kGridFirst:
      s.first = p;
      s.step = kGridSecond;
      return;
    case kGridSecond:
      // The run uses x and y of this difference; heights come from the two height steps instead.
      s.spacing = SubVec(p, s.first);
      s.firstPass = 0;
      s.step = kGridCountX;
      return;
    case kGridDirectionFirst:
      s.first = p;
      s.step = kGridDirectionSecond;
      return;
    case kGridDirectionSecond:
      s.angle = DirectionAngle(s.first, p);
      SetEchoBase(s.first, false);
      s.step = kGridTurnedSpacing;
      return;
    default: {
      // The spacing is measured along the turned axes.
      const TVec3 q = TransformPoint(p, MakeRotationAbout(s.first, 2, -s.angle));
      // Turning the point back by the angle makes its offsets plain x and y. With the first point
      // at (10,10), a direction of 90 degrees and the answer (10,30), the turned-back point is
      // (30,10) and the spacing (20,0): 20 along the drawn direction. The run turns it forward
      // again.
      s.spacing = MakeVec(q.x - s.first.x, q.y - s.first.y, 0);
      s.turned = 1;
      s.firstPass = 0;
      s.step = kGridCountX;
      return;
    }
  }
}

// Handles a selection that ended with a key. F8 starts the points again, which also leads through
// both counts; the height keys return straight to the selection.
void GridSelectKey(TGridState& s, std::int16_t key) {
  switch (key) {
    case kKeyF8:
      s.step = kGridFirst;
      s.turned = 0;
      return;
    case kKeyF9: s.step = kGridHeightX; return;
    case kKeyF10: s.step = kGridHeightY; return;
    case kKeyShiftF2: {
      // The step stays at the selection, so the following GridAsk redraws the key label with the
      // new setting.
      bool on = ArrayProgress();
      ToggleWithMessage(on, Msg(1826), Msg(1827));
      SetArrayProgress(on);
      return;
    }
    case kBackKey: s.step = kGridLeave; return;
    default: return;
  }
}

void GridSelectionAnswered(TGridState& s) {
  if (s.selectionBlock.resultKind != kSelectionMade) {
    GridSelectKey(s, s.selectionBlock.resultKey);
    return;
  }
  TRectangularArray array;
  array.countX = s.countX;
  array.countY = s.countY;
  array.spacingX = s.spacing.x;
  array.spacingY = s.spacing.y;
  array.heightStepX = s.heightStepX;
  array.heightStepY = s.heightStepY;
  array.turned = s.turned != 0;
  array.angle = s.angle;
  // The step is left at the selection, so after the run the next selection is asked with the same
  // spacing, counts and heights.
  RunRectangularArray(s.filter, array);
}

// Puts the question of the current step and returns the code the request gave, which the mode must
// pass on. A step without a question switches the echo off and leaves.
std::int16_t GridAsk(TGridState& s) {
  SetMenuNumber(169);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kGridFirst:
      ArrayEchoOff();
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3756), true);
      ShowExitKey();
      ShowPromptMessage(Msg(344));
      // The turn is dropped whenever the first point is asked; the answer to the turned spacing
      // sets it again.
      s.turned = 0;
      return AskPoint(s.pointBlock);
    case kGridSecond:
      ClearMenuShowExitKey();
      ShowPromptMessage(Msg(358));
      SetEchoBase(s.first, false);
      SetEchoMode(kEchoAxisParts, false);
      return AskPoint(s.pointBlock);
    case kGridCountX:
      ArrayEchoOff();
      RequestGetInteger(&s.countX, kCountDigits, Msg(342), 3, s.integerBlock, result);
      return result;
    case kGridCountY:
      RequestGetInteger(&s.countY, kCountDigits, Msg(343), 3, s.integerBlock, result);
      return result;
    case kGridSelect:
      ArrayEchoOff();
      ClearKeyMenu();
      SetKeyLabel(8, Msg(3413), true);
      SetKeyLabel(9, Msg(3658), true);
      SetKeyLabel(10, Msg(3659), true);
      SetToggleKeyLabel(12, Msg(3933), ArrayProgress(), true);
      ShowExitKey();
      RequestSelection(Msg(349), &s.filter, &s.polygon, s.selectionBlock, result);
      return result;
    case kGridHeightX:
      RequestGetLength(&s.heightStepX, Msg(966), 0, s.lengthBlock, result);
      return result;
    case kGridHeightY:
      RequestGetLength(&s.heightStepY, Msg(967), 0, s.lengthBlock, result);
      return result;
    case kGridDirectionFirst:
      ArrayEchoOff();
      ClearMenuShowExitKey();
      ShowPromptMessage(Msg(344));
      return AskPoint(s.pointBlock);
    case kGridDirectionSecond:
      ClearMenuShowExitKey();
      ShowPromptMessage(Msg(531));
      SetEchoBase(s.first, false);
      SetEchoMode(kEchoArrow, true);
      return AskPoint(s.pointBlock);
    case kGridTurnedSpacing:
      ClearMenuShowExitKey();
      ShowPromptMessage(Msg(532));
      SetEchoAxisArrows(s.first, s.angle, false);
      return AskPoint(s.pointBlock);
    default: ArrayEchoOff(); return kModeLeave;
  }
}

// Counts and height steps were written straight into the state through the pointers given to their
// requests, so here those answers just move the step on.
std::int16_t GridStep(TGridState& s) {
  switch (s.step) {
    case kGridFirst:
    case kGridSecond:
    case kGridDirectionFirst:
    case kGridDirectionSecond:
    case kGridTurnedSpacing: GridPointAnswered(s); break;
    case kGridCountX: s.step = kGridCountY; break;
    case kGridCountY:
    case kGridHeightX:
    case kGridHeightY: s.step = kGridSelect; break;
    case kGridSelect: GridSelectionAnswered(s); break;
    default: s.step = kGridLeave; break;
  }
  return GridAsk(s);
}

std::int16_t GridEnter(TGridState& s) {
  s.step = kGridFirst;
  s.firstPass = 1;
  s.heightStepX = s.heightStepY = 0;
  // Counts include the original, so 1 by 1 makes no copy.
  s.countX = s.countY = 1;
  s.spacing = MakeVec(0, 0, 0);
  s.turned = 0;
  s.angle = 0;
  return GridAsk(s);
}

void GridCancel(TGridState& s) {
  ArrayEchoOff();
  s.step = kGridLeave;
}

// ---- Mode 514 ----------------------------------------------------------------------------------

enum TPolarStep : std::int32_t {
  kPolarLeave = 0,
  kPolarCentre = 1,
  kPolarReference = 2,
  kPolarAngle = 3,
  kPolarCount = 4,
  kPolarSelect = 6,
  kPolarHeight = 7,
};

struct TPolarState {
  std::int32_t step;
  float heightStep;
  float secondHeightStep;
  float stepAngle;
  // Number of items with the original counted; 0 lets PolarItemCount derive it from the step
  // angle.
  std::int16_t count;
  std::uint8_t rotateCopies;
  // 1 while the values are being asked in sequence: centre, reference, angle, count. After the
  // count it is 0, and a changed value returns directly to the selection.
  std::uint8_t firstPass;
  TVec3 centre;
  TVec3 reference;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selectionBlock;
  TPointRequest pointBlock;
  TAngleRequest angleBlock;
  TIntegerRequest integerBlock;
  TLengthRequest lengthBlock;
};
static_assert(std::is_trivially_destructible_v<TPolarState>);

// On the first pass a point leads to the next question; later it replaces one value and goes back
// to the selection. Back leaves the mode on the first pass and otherwise keeps the old point.
void PolarPointAnswered(TPolarState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    if (b.functionKey == kBackMenuKey) s.step = s.firstPass ? kPolarLeave : kPolarSelect;
    return;
  }
  const TVec3 p = PointOf(b.point);
  if (s.step == kPolarCentre) {
    s.centre = p;
    s.step = s.firstPass ? kPolarReference : kPolarSelect;
    return;
  }
  s.reference = p;
  s.step = s.firstPass ? kPolarAngle : kPolarSelect;
}

// Unlike the grid, each value has its own key here, so one can be changed without asking the
// others again.
void PolarSelectKey(TPolarState& s, std::int16_t key) {
  switch (key) {
    case kKeyF8: s.step = kPolarCentre; return;
    case kKeyF9: s.step = kPolarReference; return;
    case kKeyF10: s.step = kPolarAngle; return;
    case kKeyShiftF1: s.step = kPolarCount; return;
    case kKeyShiftF2: s.step = kPolarHeight; return;
    case kKeyShiftF3: {
      bool on = s.rotateCopies != 0;
      ToggleWithMessage(on, Msg(800), Msg(801));
      s.rotateCopies = on ? 1 : 0;
      return;
    }
    case kBackKey: s.step = kPolarLeave; return;
    default: return;
  }
}

void PolarSelectionAnswered(TPolarState& s) {
  if (s.selectionBlock.resultKind != kSelectionMade) {
    PolarSelectKey(s, s.selectionBlock.resultKey);
    return;
  }
  TPolarArray array;
  array.count = s.count;
  array.stepAngle = s.stepAngle;
  array.heightStep = s.heightStep;
  array.rotateCopies = s.rotateCopies != 0;
  array.centre = s.centre;
  array.reference = s.reference;
  RunPolarArray(s.filter, array);
}

std::int16_t PolarAsk(TPolarState& s) {
  SetMenuNumber(214);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kPolarCentre:
      ArrayEchoOff();
      ClearMenuShowExitKey();
      ShowPromptMessage(Msg(795));
      return AskPoint(s.pointBlock);
    case kPolarReference:
      ClearMenuShowExitKey();
      ShowPromptMessage(Msg(799));
      // Draws the line from the centre, so the user sees the radius to the reference point.
      SetEchoBase(s.centre, true);
      return AskPoint(s.pointBlock);
    case kPolarAngle:
      ArrayEchoOff();
      RequestGetAngle(&s.stepAngle, Msg(796), 1, s.angleBlock, result);
      return result;
    case kPolarCount:
      ArrayEchoOff();
      RequestGetInteger(&s.count, kCountDigits, Msg(802), 2, s.integerBlock, result);
      return result;
    case kPolarSelect:
      ArrayEchoOff();
      ClearKeyMenu();
      SetKeyLabel(8, Msg(3464), true);
      SetKeyLabel(9, Msg(3589), true);
      SetKeyLabel(10, Msg(3462), true);
      SetKeyLabel(11, Msg(3591), true);
      SetKeyLabel(12, Msg(3592), true);
      SetToggleKeyLabel(13, Msg(3463), s.rotateCopies != 0, true);
      ShowExitKey();
      RequestSelection(Msg(348), &s.filter, &s.polygon, s.selectionBlock, result);
      return result;
    case kPolarHeight:
      RequestGetLength(&s.heightStep, Msg(803), 0, s.lengthBlock, result);
      return result;
    default: ArrayEchoOff(); return kModeLeave;
  }
}

std::int16_t PolarStep(TPolarState& s) {
  switch (s.step) {
    case kPolarCentre:
    case kPolarReference: PolarPointAnswered(s); break;
    case kPolarAngle: s.step = s.firstPass ? kPolarCount : kPolarSelect; break;
    case kPolarCount:
      // The count is the last question of the first pass; from here on Back no longer leaves the
      // mode from a point question.
      s.firstPass = 0;
      s.step = kPolarSelect;
      break;
    case kPolarHeight: s.step = kPolarSelect; break;
    case kPolarSelect: PolarSelectionAnswered(s); break;
    default: s.step = kPolarLeave; break;
  }
  return PolarAsk(s);
}

std::int16_t PolarEnter(TPolarState& s) {
  s.step = kPolarCentre;
  s.heightStep = s.secondHeightStep = 0;
  // A quarter turn with count 0 gives four items: the original and three copies.
  s.stepAngle = static_cast<float>(kFullTurn / 4);
  s.count = 0;
  s.rotateCopies = 1;
  s.firstPass = 1;
  return PolarAsk(s);
}

void PolarCancel(TPolarState& s) {
  ArrayEchoOff();
  s.step = kPolarLeave;
}

}  // namespace array_copies
}  // namespace

// ---- Settings ----------------------------------------------------------------------------------

bool ArrayProgress() {
  using namespace array_copies;
  // A switch kept after a refused write wins over the blob, which still holds the older value.
  if (KeptArraySettings().kept) return KeptArraySettings().progress;
  std::array<std::uint8_t, 1> blob{};
  // A blob that cannot be read at this version counts as off.
  return ReadIdBlobVersion(kArraySettingsBlob, kArraySettingsVersion, blob) && blob[0] != 0;
}

void SetArrayProgress(bool on) {
  using namespace array_copies;
  const std::array<std::uint8_t, 1> blob{static_cast<std::uint8_t>(on ? 1 : 0)};
  TKeptArraySettings& kept = KeptArraySettings();
  if (WriteIdBlob(kArraySettingsBlob, kArraySettingsVersion, blob)) {
    // A write that succeeds ends the fallback, and reading goes back to the blob.
    kept.kept = false;
    return;
  }
  // Reported on the first refusal; further ones in a row stay quiet until a write has succeeded.
  if (!kept.kept) ReportEntityNotStored();
  kept.kept = true;
  kept.progress = on;
}

// ---- The runs ----------------------------------------------------------------------------------

bool PlaceArrayCopy(const TEntityRecord& source, bool rotate, std::int32_t& runningNumber, bool collect,
                    std::int32_t& counter, float h1, float h2, std::int32_t j, std::int32_t i, TVec3& vector,
                    TEntityRotation& rotation) {
  // Overwrites the z the caller passed. Indices start at 1 for the original's place: with i 3, j
  // 2, h1 100 and h2 50 the copy rises by 2 * 100 + 1 * 50 = 250.
  vector.z = static_cast<float>(double(i - 1) * h1 + double(j - 1) * h2);
  TEntityRecord copy;
  // Fails before the counter, the copies set or the display is touched.
  if (!AddEntityWithChildren(source, copy, false, true)) return false;
  // A copied wall keeps no claim on the original's dimensions.
  FreeWallDimLinks(copy);
  // The turn must come before the move: its centre is given at the original's place, and a copy
  // moved first would swing around that distant point.
  if (rotate) RotateEntity(copy, rotation);
  MoveEntity(copy, vector);
  UpdateEntity(copy);
  RenumberCopiedEntity(source, copy, runningNumber);
  JournalEntityCreatedNote(copy);
  if (collect) AddToSelectionSet(kArrayCopiesSet, copy);
  EditDisplayPort().DrawEntity(copy, kDrawDraw);
  ++counter;
  return true;
}

// A count other than 0 is returned as it is, sign included; the run takes its magnitude. Otherwise
// the items are those that fit a full turn, rounded: a step of 90 degrees gives 4, 100 degrees
// gives 3.6 and so 4, and 270 degrees gives 1, which means no copy.
std::int32_t PolarItemCount(std::int32_t count, float stepAngle) {
  if (count != 0) return count;
  const double step = std::fabs(double(stepAngle));
  // Written as a negated comparison so that a step that is not a number also ends here with 1.
  if (!(step >= array_copies::kSmallestPolarStep)) return 1;
  const double fit = std::round(array_copies::kFullTurn / step);
  // The limit is tested on the double, before the conversion to an integer.
  return fit >= array_copies::kMostPolarItems ? array_copies::kMostPolarItems : static_cast<std::int32_t>(fit);
}

std::int32_t RunRectangularArray(const TEntityFilter& filter, const TRectangularArray& a) {
  using namespace array_copies;
  TArrayRun run;
  run.Begin();
  CloseAllLayerGroups();
  ClearSelectionSet(kArrayOriginalsSet);
  // The sign of a count has no effect on the places; direction comes from the sign of the spacing.
  // The progress text still shows the count as given.
  const std::int32_t nx = Magnitude(a.countX), ny = Magnitude(a.countY);
  const bool progress = ArrayProgress();
  const TMat4 turn = MakeRotation(2, a.angle);
  // Gives the offset of a place in drawing axes, turned by the array's angle when asked. Its z
  // stays 0, since PlaceArrayCopy fills in the height.
  const auto along = [&](double x, double y) {
    TVec3 v = MakeVec(static_cast<float>(x), static_cast<float>(y), 0);
    if (a.turned) {
      const TVec3 t = TransformPoint(v, turn);
      v = MakeVec(t.x, t.y, 0);
    }
    return v;
  };
  TEntityRotation none;
  bool stop = false;
  std::vector<TEntityRecord> originals;
  // Without a second row there is nothing to place while reading, so the originals are just
  // listed.
  if (ny < 2) {
    originals = Originals(filter);
  } else {
    // The first pass gathers the originals and places the second row with them.
    if (progress) ShowArrayProgress(1, 2, a.countX, a.countY);
    TEntityFilter walk = filter;
    TEntityRecord r;
    for (TEntityAddress at = FirstFilteredEntity(walk); !stop && ReadEntity(r, at);
         at = NextFilteredEntity(r, walk)) {
      AddToSelectionSet(kArrayOriginalsSet, r);
      originals.push_back(r);
      // The copy is placed before the break is asked, so a break takes effect after a finished
      // copy. The list of originals may then be incomplete, but `stop` also keeps the loops below
      // from using it.
      stop = !run.Place(r, false, a.heightStepX, a.heightStepY, 2, 1, along(0, a.spacingY), none) || AskBreak();
    }
  }
  for (std::int32_t i = 1; !stop && i <= nx; ++i) {
    // In the first column j starts at 3, because place 1 is the original and place 2 was filled by
    // the pass above. For 3 by 2 that pass gives one copy per original and columns 2 and 3 give
    // two each, five in all.
    for (std::int32_t j = i == 1 ? 3 : 1; !stop && j <= ny; ++j) {
      if (progress) ShowArrayProgress(i, j, a.countX, a.countY);
      const TVec3 v = along(double(i - 1) * a.spacingX, double(j - 1) * a.spacingY);
      for (const TEntityRecord& r : originals) {
        if (!run.Place(r, false, a.heightStepX, a.heightStepY, j, i, v, none) || AskBreak()) {
          stop = true;
          break;
        }
      }
    }
  }
  // Reached after a break or a refusal too, so one undo takes back whatever was placed.
  run.End(kRectangularArrayLabel);
  return run.counter;
}

std::int32_t RunPolarArray(const TEntityFilter& filter, const TPolarArray& a) {
  using namespace array_copies;
  TArrayRun run;
  run.Begin();
  AskBreak();  // a break pending from before the run is no break of it
  const std::int32_t items = Magnitude(PolarItemCount(a.count, a.stepAngle));
  CloseAllLayerGroups();
  ClearSelectionSet(kArrayOriginalsSet);
  const std::vector<TEntityRecord> originals = Originals(filter);
  bool stop = false;
  // Item 1 is the original, so the copies start at 2 and number one less than the items.
  for (std::int32_t k = 2; !stop && k <= items; ++k) {
    // The highlight changes at multiples of 20: off at item 20, on at 40, off at 60.
    if (k % kGaugeFlashEvery == 0) SetGaugeHighlight((k / kGaugeFlashEvery) % 2 == 0);
    // Computed afresh from the item number instead of adding up steps, so rounding errors do not
    // build up around the circle.
    const double theta = double(k - 1) * a.stepAngle;
    TEntityRotation rotation;
    // The cosine and sine belong to the negative angle while `angle` keeps the positive one.
    // RotateEntity is given both forms, so a change of sign in one must not be made alone.
    rotation.cosine = static_cast<float>(std::cos(-theta));
    rotation.sine = static_cast<float>(std::sin(-theta));
    rotation.centre = a.reference;
    rotation.angle = static_cast<float>(theta);
    const double rx = double(a.reference.x) - a.centre.x, ry = double(a.reference.y) - a.centre.y;
    const double c = std::cos(theta), s = std::sin(theta);
    // The move takes the reference point to its place on the circle. With centre (0,0), reference
    // (100,0) and 90 degrees the vector is (-100,100), landing at (0,100). Together with the turn
    // about the reference point this equals a turn about the centre; without that turn the copies
    // keep their orientation.
    TVec3 v = MakeVec(static_cast<float>(a.centre.x + c * rx - s * ry - a.reference.x),
                      static_cast<float>(a.centre.y + s * rx + c * ry - a.reference.y), 0);
    for (const TEntityRecord& r : originals) {
      // With j 1 and a second height step of 0, item k rises by (k - 1) times the height step.
      if (!run.Place(r, a.rotateCopies, a.heightStep, 0, 1, k, v, rotation) || AskBreak()) {
        stop = true;
        break;
      }
    }
  }
  run.End(kPolarArrayLabel);
  return run.counter;
}

// Shows column and column count, then row and row count; message 948 stands between number and
// count in both pairs.
void ShowArrayProgress(std::int32_t i, std::int32_t j, std::int32_t countX, std::int32_t countY) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(946));
  AppendInteger(text, kShortStringMax, i);
  AppendMessageText(text, kShortStringMax, Msg(948));
  AppendInteger(text, kShortStringMax, countX);
  AppendMessageText(text, kShortStringMax, Msg(947));
  AppendInteger(text, kShortStringMax, j);
  AppendMessageText(text, kShortStringMax, Msg(948));
  AppendInteger(text, kShortStringMax, countY);
  ShowInfoText(text.View());
}

void RegisterArrayCopyModes() {
  using namespace array_copies;
  // Both modes are defined without a caller's parameter, so their results are the copies in the
  // drawing. The cancel functions clear the echo, since a cancelled mode does not pass through its
  // Ask function's leaving branch.
  RegisterMode(kRectangularArrayMode, DefineMode<TGridState, void>(GridEnter, GridStep, GridCancel));
  RegisterMode(kPolarArrayMode, DefineMode<TPolarState, void>(PolarEnter, PolarStep, PolarCancel));
}

}  // namespace kv
