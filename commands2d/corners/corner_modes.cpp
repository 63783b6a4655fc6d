/*
 * Runs three interactive modes as small state machines: rounding a corner, cutting a corner, and a
 * key menu that starts these and other modes. An enter function sets the first step and issues a
 * request; the engine then calls the step function, which reads the answer left in the state
 * record, moves the step on and issues the next request, or returns kModeLeave. So whatever a
 * request writes to must live in the state record, not on the stack. The corner modes share the
 * trim and all-layers switches, and open and close an undo step within one call.
 */
#include "commands2d/corners/corner_modes.h"

#include <cmath>
#include <type_traits>

#include "commands2d/corners/corner_geometry.h"
#include "commands2d/corners/corner_settings.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/core/mode_engine.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/text_builders.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace corner_modes {

constexpr std::int16_t kF1 = FunctionKeyCode(1);
constexpr std::int16_t kF2 = FunctionKeyCode(2);
constexpr std::int16_t kF3 = FunctionKeyCode(3);
constexpr std::int16_t kF6 = FunctionKeyCode(6);

constexpr std::int16_t kProtectedUser0 = 100;
constexpr std::int16_t kWrongTypeMessage = Msg(447);
constexpr std::int16_t kProtectedMessage = Msg(2245);
constexpr std::int16_t kSameEntityMessage = Msg(776);
constexpr std::int16_t kRadiusMessage = Msg(448);
constexpr std::int16_t kTrimOnMessage = Msg(197);
constexpr std::int16_t kTrimOffMessage = Msg(198);
constexpr std::int16_t kAllLayersOnMessage = Msg(542);
constexpr std::int16_t kAllLayersOffMessage = Msg(543);
constexpr std::int16_t kAllLayersLabel = Msg(3262);
constexpr std::int16_t kTrimLabel = Msg(3329);

// ---- Shared ------------------------------------------------------------------------------------

TVec3 PointOf(const TPointRequest& b) { return MakeVec(b.point[0], b.point[1], b.point[2]); }

// Compares addresses, not contents, so two records of one entity read at different times still
// count as the same.
bool SameEntity(const TEntityRecord& a, const TEntityRecord& b) { return AddressKey(a.addr) == AddressKey(b.addr); }

bool IsCurve(const TEntityRecord& r) { return r.type == TEntityType::arc || r.type == TEntityType::circle; }

// The nearest entity on the editable layers the commands work on (every one of them with the
// all-layers switch): a line, or for the fillet also an arc or circle, not of a protected group.
bool PickCornerEntity(const TVec3& point, TEntityRecord& entity, bool fillet) {
  // The filter does not look at the type, so the nearest editable entity decides: with a circle
  // nearer than a line, the chamfer refuses the pick instead of reaching for the line behind it.
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  SetFilterEditableOnly(filter);
  TEntityRecord r;
  if (!PickNearestEntity(r, point, filter, true)) return false;
  if (!(r.type == TEntityType::line || (fillet && IsCurve(r)))) {
    ShowInfoMessage(kWrongTypeMessage);
    return false;
  }
  if (r.user0 == kProtectedUser0) {
    ShowInfoMessage(kProtectedMessage);
    return false;
  }
  entity = r;
  return true;
}

// The fillet and the chamfer share this switch, so trimming turned off in one mode is off in the
// other too. The flip happens in a local copy and has to be written back.
void ToggleTrim() {
  bool on = TrimAfterFillet();
  ToggleWithMessage(on, kTrimOnMessage, kTrimOffMessage);
  SetTrimAfterFillet(on);
}

void ToggleAllLayers() {
  bool on = CommandsOnAllLayers();
  ToggleWithMessage(on, kAllLayersOnMessage, kAllLayersOffMessage);
  SetCommandsOnAllLayers(on);
  LayerStatusPort().UpdateSwitchesBar();
}

void ShowMessageText(std::int16_t message) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, message);
  ShowInfoText(text.View());
}

void ShowLength(std::int16_t message, float length) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, message);
  AppendLength(text, kShortStringMax, length);
  AppendText(text, kShortStringMax, ".");
  ShowInfoText(text.View());
}

// Returns the mode that fetches the point; the answer arrives in the block after this returns, and
// the next step call reads it. The block is cleared first so that no kind or key of the previous
// answer is left in it.
std::int16_t AskPoint(TPointRequest& block, std::int16_t prompt) {
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  block = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, block, result);
  return result;
}

// The entered length is written to the target after this function has returned, so the target must
// be a member of the mode's state; a local variable would be gone by then.
std::int16_t AskLength(float& target, TLengthRequest& block, std::int16_t prompt) {
  std::int16_t result = kModeLeave;
  block = TLengthRequest{};
  RequestGetLength(&target, prompt, 0, block, result);
  return result;
}

bool LengthEntered(const TLengthRequest& block) { return block.endKey == 13 || block.endKey == 0; }

// ---- Fillet (541) ------------------------------------------------------------------------------

constexpr std::int16_t kFilletMenuNumber = 45;
constexpr std::int16_t kRadiusMenuNumber = 40;
constexpr std::int16_t kRadiusLabel = Msg(3287);
constexpr std::int16_t kCircleLabel = Msg(4803);
constexpr std::int16_t kRadiusPrompt = Msg(446);
constexpr std::int16_t kFirstPrompt = Msg(449);
constexpr std::int16_t kSecondPrompt = Msg(450);
constexpr std::int16_t kThirdPrompt = Msg(869);

// The result codes the fillet shows when it found no radius of its own.
constexpr std::int32_t kShowNothing = -1;
constexpr std::int32_t kCodeMade = 0;
constexpr std::int32_t kCodeNoCorner = 3;
constexpr std::int32_t kCodeTwoCircles = 4;

// The first, second and third steps wait for points. Radius and global are detours: they go back
// to returnStep, so a first entity already picked survives them.
enum TFilletStep : std::int32_t {
  kFilletLeave = 0,
  kFilletFirst = 1,
  kFilletSecond = 2,
  kFilletThird = 3,
  kFilletRadius = 4,
  kFilletGlobal = 5,
};

struct TFilletState {
  std::int32_t resultCode;
  float foundRadius;
  std::uint8_t circleSwitch;
  std::int32_t step;
  TVec3 pick1, pick2;
  std::int32_t returnStep;
  TEntityRecord first, second;
  TPointRequest request;
  TLengthRequest lengthBlock;
  float radius;
  std::int16_t pendingKey;
  std::int16_t globalWord;
};
// A member that owns memory, such as a std::string, stops the build here. Cancelling only resets
// the step and would not release it.
static_assert(std::is_trivially_destructible_v<TFilletState>);

// A radius found while filling a gap takes precedence over the result code: it becomes the fillet
// radius for later corners and is shown in place of the code's message.
void ShowFilletResult(TFilletState& s) {
  // The tolerance is kept squared, so its root is taken to compare it with a length; a radius at
  // or below it counts as none found.
  if (s.foundRadius > std::sqrt(PointToleranceSq())) {
    SetFilletRadius(s.foundRadius);
    ShowLength(kRadiusMessage, s.foundRadius);
  } else {
    switch (s.resultCode) {
      case kCodeMade: ShowMessageText(Msg(2477)); break;
      case 1: ShowMessageText(Msg(6339)); break;
      case 2: ShowMessageText(Msg(6340)); break;
      case kCodeNoCorner: ShowInfoMessage(Msg(451)); break;
      case kCodeTwoCircles: ShowInfoMessage(Msg(6530)); break;
      default: break;
    }
  }
  s.foundRadius = 0;
}

// An entity that was not stored has been reported already, so that result is mapped to the silent
// code; other results pass through as they are.
std::int32_t CodeOf(int result) { return result == kFilletNotStored ? kShowNothing : result; }

// The second pick: the corner of the two entities, or for two curves the wait for the side.
void FilletSecond(TFilletState& s, const TVec3& p) {
  // The step is set back at the start so that the early returns for a lost, refused or repeated
  // entity begin the corner again with a new first pick. Two curves override it.
  s.step = kFilletFirst;
  s.pick2 = p;
  TEntityRecord fresh;
  // The first entity may have been deleted or changed while the mode waited. If it is gone the
  // pick is dropped without a message; otherwise its present contents replace the old copy.
  if (!ReadEntity(fresh, s.first.addr)) return;
  if (!PickCornerEntity(p, s.second, true) || !EntityStillThere(s.first)) return;
  s.first = fresh;
  if (SameEntity(s.first, s.second)) {
    ShowInfoMessage(kSameEntityMessage);
    return;
  }
  s.resultCode = kCodeMade;
  s.foundRadius = 0;
  const bool firstLine = s.first.type == TEntityType::line, secondLine = s.second.type == TEntityType::line;
  // Two curves have more than one possible fillet, so both records stay in the state and nothing
  // is journalled here until the third point chooses.
  if (!firstLine && !secondLine) {
    DrawEntityHighlight(true, s.second, true, false);
    // Nothing is shown for an arc picked first: the corner is only made at the third point.
    if (s.first.type == TEntityType::circle) ShowInfoMessage(Msg(6530));
    s.step = kFilletThird;
    return;
  }
  // The highlight goes before the entities are journalled, so that an undo brings back no mark of it.
  RedrawSelectionHighlight(true, true);
  // Both are read again because the redraw took the highlight off; the copies from before could
  // still carry its mark into the journal.
  ReadEntity(s.first, s.first.addr);
  ReadEntity(s.second, s.second.addr);
  BeginUndoStep();
  JournalEntityBeforeChange(s.first);
  JournalEntityBeforeChange(s.second);
  CloseLayerGroup(DrawingSettings().CurrentLayer());
  if (firstLine && secondLine) {
    const int result = FilletLineLine(s.first, s.second, s.pick1, 0, false, s.pick2);
    // Three outcomes: not stored stays silent, done gives code 0, and anything else counts as no
    // corner, code 3.
    s.resultCode = result == kFilletNotStored ? kShowNothing : result != kFilletDone ? kCodeNoCorner : kCodeMade;
  } else if (firstLine) {
    s.resultCode = CodeOf(FilletLineArc(s.first, s.second, s.pick1, s.pick2, 1, s.circleSwitch != 0,
                                        s.foundRadius, false, 0));
  } else {
    // The line is passed first whichever entity was picked first, and the two pick points are
    // swapped along with it; the 2 instead of 1 tells the pick order.
    s.resultCode = CodeOf(FilletLineArc(s.second, s.first, s.pick2, s.pick1, 2, s.circleSwitch != 0,
                                        s.foundRadius, false, 0));
  }
  ShowFilletResult(s);
  CloseLayerGroup(DrawingSettings().CurrentLayer());
  EndUndoStep(kFilletLabel);
}

// The third point of two curves: the fillet on its side, one undo step of its own.
void FilletThird(TFilletState& s, const TVec3& p) {
  s.step = kFilletFirst;
  if (!EntityStillThere(s.first) || !EntityStillThere(s.second)) return;
  BeginUndoStep();
  CloseLayerGroup(DrawingSettings().CurrentLayer());
  FilletArcArc(s.first, s.second, p);
  CloseLayerGroup(DrawingSettings().CurrentLayer());
  EndUndoStep(kFilletLabel);
}

void FilletKey(TFilletState& s, std::int16_t key) {
  switch (key) {
    case kF1:
      s.returnStep = s.step;
      s.step = kFilletRadius;
      return;
    case kF2:
      ToggleTrim();
      // A full tangent circle and trimming exclude each other, so F2 turns the circle off
      // whichever way trimming went; both can then be off.
      s.circleSwitch = 0;
      return;
    case kF3:
      // With trimming on, F3 switches it off and the circle on in one press; with trimming off it
      // flips the circle alone and trimming stays off.
      if (TrimAfterFillet()) {
        SetTrimAfterFillet(false);
        s.circleSwitch = 1;
      } else {
        s.circleSwitch = s.circleSwitch ? 0 : 1;
      }
      return;
    case kF6: ToggleAllLayers(); return;
    case kBackKey: s.step = s.step == kFilletFirst ? kFilletLeave : kFilletFirst; return;
    default:
      s.returnStep = s.step;
      s.pendingKey = key;
      s.step = kFilletGlobal;
      return;
  }
}

std::int16_t FilletAsk(TFilletState& s) {
  if (s.step != kFilletRadius) SetMenuNumber(kFilletMenuNumber);
  switch (s.step) {
    case kFilletFirst:
    case kFilletSecond:
      // Asking for the first entity also takes off highlights left by a corner that was refused,
      // given up or finished; at the second prompt the first entity has to stay marked.
      if (s.step == kFilletFirst) RedrawSelectionHighlight(true, true);
      ClearKeyMenu();
      SetKeyLabel(1, kRadiusLabel, true);
      SetToggleKeyLabel(2, kTrimLabel, TrimAfterFillet(), true);
      SetToggleKeyLabel(3, kCircleLabel, s.circleSwitch != 0, true);
      SetToggleKeyLabel(6, kAllLayersLabel, CommandsOnAllLayers(), true);
      ShowExitKey();
      return AskPoint(s.request, s.step == kFilletFirst ? kFirstPrompt : kSecondPrompt);
    case kFilletThird:
      ClearMenuShowExitKey();
      return AskPoint(s.request, kThirdPrompt);
    case kFilletRadius:
      SetMenuNumber(kRadiusMenuNumber);
      s.radius = FilletRadius();
      return AskLength(s.radius, s.lengthBlock, kRadiusPrompt);
    case kFilletGlobal: {
      std::int16_t result = kModeLeave;
      RequestGlobalCommand(s.pendingKey, s.globalWord, result);
      return result;
    }
    default: RedrawSelectionHighlight(true, true); return kModeLeave;
  }
}

std::int16_t FilletStep(TFilletState& s) {
  switch (s.step) {
    case kFilletFirst:
    case kFilletSecond:
    case kFilletThird: {
      const TPointRequest& b = s.request;
      if (b.kind == kPointKeyEnded) {
        FilletKey(s, b.key);
        break;
      }
      const TVec3 p = PointOf(b);
      if (s.step == kFilletFirst) {
        s.pick1 = p;
        // A refused pick leaves the step unchanged, so the same prompt comes back.
        if (PickCornerEntity(p, s.first, true)) {
          DrawEntityHighlight(true, s.first, true, false);
          s.step = kFilletSecond;
        }
      } else if (s.step == kFilletSecond) {
        FilletSecond(s, p);
      } else {
        FilletThird(s, p);
      }
      break;
    }
    case kFilletRadius:
      if (LengthEntered(s.lengthBlock)) {
        SetFilletRadius(s.radius);
        ShowLength(kRadiusMessage, s.radius);
      }
      s.step = s.returnStep;
      break;
    case kFilletGlobal: s.step = s.returnStep; break;
    default: s.step = kFilletLeave; break;
  }
  return FilletAsk(s);
}

std::int16_t FilletEnter(TFilletState& s) {
  s.step = kFilletFirst;
  s.foundRadius = 0;
  // The circle switch starts as the opposite of trimming, so the two are not on together from the
  // first prompt onwards.
  s.circleSwitch = TrimAfterFillet() ? 0 : 1;
  ShowLength(kRadiusMessage, FilletRadius());
  return FilletAsk(s);
}

void FilletCancel(TFilletState& s) { s.step = kFilletLeave; }

// ---- Chamfer (542) -----------------------------------------------------------------------------

constexpr std::int16_t kChamferMenuNumber = 396;
constexpr std::int16_t kDistancesLabel = Msg(3649);
constexpr std::int16_t kFirstLinePrompt = Msg(931);
constexpr std::int16_t kSecondLinePrompt = Msg(932);
constexpr std::int16_t kDistance1Prompt = Msg(933);
constexpr std::int16_t kDistance2Prompt = Msg(934);

enum TChamferStep : std::int32_t {
  kChamferLeave = 0,
  kChamferFirst = 1,
  kChamferSecond = 2,
  kChamferDistance1 = 3,
  kChamferDistance2 = 4,
  kChamferGlobal = 5,
};

// Just the first entity is kept: the second is picked and used within one call of RunChamfer, with
// no request in between. The distance member serves both length requests in turn.
struct TChamferState {
  std::int32_t step;
  std::int32_t returnStep;
  TEntityRecord first;
  TVec3 pick1, pick2;
  TPointRequest request;
  TLengthRequest lengthBlock;
  float distance;
  std::int16_t pendingKey;
  std::int16_t globalWord;
};
static_assert(std::is_trivially_destructible_v<TChamferState>);

void ShowChamferDistances() {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(952));
  AppendLength(text, kShortStringMax, ChamferDistance1());
  AppendMessageText(text, kShortStringMax, Msg(953));
  AppendLength(text, kShortStringMax, ChamferDistance2());
  ShowInfoText(text.View());
}

// The chamfer line goes in before the lines are cut: a line the layer refuses leaves the corner
// as it was.
void RunChamfer(TChamferState& s) {
  TEntityRecord second;
  if (!PickCornerEntity(s.pick2, second, false) || !EntityStillThere(s.first)) return;
  if (SameEntity(s.first, second)) {
    ShowInfoMessage(kSameEntityMessage);
    return;
  }
  RedrawSelectionHighlight(true, true);
  // Read again without its highlight mark for the journal. The second entity was not highlighted,
  // so the record from the pick will do.
  if (!ReadEntity(s.first, s.first.addr)) return;
  BeginUndoStep();
  JournalEntityBeforeChange(s.first);
  JournalEntityBeforeChange(second);
  TLineCorner k;
  if (LineLineCorner(s.first, second, s.pick1, s.pick2, k)) {
    const float d1 = ChamferDistance1(), d2 = ChamferDistance2();
    // The cut points are measured back from the corner against DirA and DirB, angles in radians
    // that point along the lines towards it. With the corner at (100, 0), DirA 0 and d1 30,
    // onFirst is (70, 0); with DirB at minus a quarter turn and d2 10, onSecond is (100, 10).
    const TVec3 onFirst = MakeVec(k.Corner.x - d1 * std::cos(k.DirA), k.Corner.y - d1 * std::sin(k.DirA), 0);
    const TVec3 onSecond = MakeVec(k.Corner.x - d2 * std::cos(k.DirB), k.Corner.y - d2 * std::sin(k.DirB), 0);
    bool stored = true;
    // With both distances zero there is no line to add; stored stays true, and the two lines are
    // still brought to the corner itself.
    if (d1 != 0 || d2 != 0) {
      TEntityRecord line;
      InitEntityRecord(line, TEntityType::line);
      line.pt1 = MakeVec(onFirst.x, onFirst.y, DrawingSettings().DefaultBase());
      line.pt2 = MakeVec(onSecond.x, onSecond.y, DrawingSettings().DefaultHeight());
      const TEntityAddress layer = DrawingSettings().CurrentLayer();
      CloseLayerGroup(layer);
      stored = AddEntity(line, CurrentEntityStyle(), layer);
      if (stored) {
        // The number is given after the entity is stored, so a second write saves it before the
        // journal notes the new entity.
        EnsureEntityNumber(line);
        UpdateEntity(line);
        JournalEntityCreatedNote(line);
        CloseLayerGroup(layer);
      } else {
        ReportEntityNotStored();
      }
      if (stored) EditDisplayPort().DrawEntity(line, kDrawDraw);
    }
    if (stored) MoveLineEnds(s.first, second, k.MoveSecondA, k.MoveSecondB, onFirst, onSecond, TrimAfterFillet());
  }
  EndUndoStep(kChamferLabel);
}

// The circle switch belongs to the fillet, so F3 is not claimed here: it falls to the default and
// goes out as a global command like other unclaimed keys.
void ChamferKey(TChamferState& s, std::int16_t key) {
  switch (key) {
    case kF1:
      s.returnStep = s.step;
      s.step = kChamferDistance1;
      return;
    case kF2: ToggleTrim(); return;
    case kF6: ToggleAllLayers(); return;
    case kBackKey: s.step = s.step == kChamferFirst ? kChamferLeave : kChamferFirst; return;
    default:
      s.returnStep = s.step;
      s.pendingKey = key;
      s.step = kChamferGlobal;
      return;
  }
}

std::int16_t ChamferAsk(TChamferState& s) {
  SetMenuNumber(kChamferMenuNumber);
  switch (s.step) {
    case kChamferFirst:
    case kChamferSecond:
      if (s.step == kChamferFirst) RedrawSelectionHighlight(true, true);
      ClearKeyMenu();
      SetKeyLabel(1, kDistancesLabel, true);
      SetToggleKeyLabel(2, kTrimLabel, TrimAfterFillet(), true);
      SetToggleKeyLabel(6, kAllLayersLabel, CommandsOnAllLayers(), true);
      ShowExitKey();
      return AskPoint(s.request, s.step == kChamferFirst ? kFirstLinePrompt : kSecondLinePrompt);
    case kChamferDistance1:
      s.distance = ChamferDistance1();
      return AskLength(s.distance, s.lengthBlock, kDistance1Prompt);
    case kChamferDistance2:
      s.distance = ChamferDistance2();
      return AskLength(s.distance, s.lengthBlock, kDistance2Prompt);
    case kChamferGlobal: {
      std::int16_t result = kModeLeave;
      RequestGlobalCommand(s.pendingKey, s.globalWord, result);
      return result;
    }
    default: RedrawSelectionHighlight(true, true); return kModeLeave;
  }
}

std::int16_t ChamferStep(TChamferState& s) {
  switch (s.step) {
    case kChamferFirst:
    case kChamferSecond: {
      const TPointRequest& b = s.request;
      if (b.kind == kPointKeyEnded) {
        ChamferKey(s, b.key);
        break;
      }
      const TVec3 p = PointOf(b);
      if (s.step == kChamferFirst) {
        s.pick1 = p;
        if (PickCornerEntity(p, s.first, false)) {
          DrawEntityHighlight(true, s.first, true, false);
          s.step = kChamferSecond;
        }
      } else {
        TEntityRecord fresh;
        // Just a check that the first entity still exists; RunChamfer reads its contents itself
        // after the highlight is off. If it is gone the pick is dropped silently.
        if (ReadEntity(fresh, s.first.addr)) {
          s.pick2 = p;
          RunChamfer(s);
        }
        s.step = kChamferFirst;
      }
      break;
    }
    case kChamferDistance1:
      if (LengthEntered(s.lengthBlock)) {
        // The second distance starts as the first: a symmetric chamfer needs one number.
        SetChamferDistance1(s.distance);
        SetChamferDistance2(s.distance);
        s.step = kChamferDistance2;
      } else {
        s.step = s.returnStep;
      }
      break;
    case kChamferDistance2:
      // Given up here, the second distance stays equal to the first, as the step before wrote
      // both: after 5 and 7, a stored 30 followed by giving up leaves 30 and 30.
      if (LengthEntered(s.lengthBlock)) SetChamferDistance2(s.distance);
      s.step = s.returnStep;
      ShowChamferDistances();
      break;
    case kChamferGlobal: s.step = s.returnStep; break;
    default: s.step = kChamferLeave; break;
  }
  return ChamferAsk(s);
}

std::int16_t ChamferEnter(TChamferState& s) {
  s.step = kChamferFirst;
  ShowChamferDistances();
  return ChamferAsk(s);
}

void ChamferCancel(TChamferState& s) { s.step = kChamferLeave; }

// ---- Modify menu (540) -------------------------------------------------------------------------

constexpr std::int16_t kModifyMenuNumber = 392;
constexpr std::int16_t kModifyPrompt = Msg(929);
constexpr int kBackMenuKey = 20;

// The table kModifyKeys fills the steps 2 to 11, and 30 stays outside it, which is how ModifyStep
// tells the wall edit run from a menu command.
enum TModifyStep : std::int32_t {
  kModifyLeave = 0,
  kModifyMenu = 1,
  kModifyWallEdit = 30,
};

// One row ties a menu key to its label, to the step that is current while the command runs, and to
// the mode started. Keys and steps must be unique, since ModifyStep and ModifyKeyOfStep search by
// them.
struct TModifyKey {
  int key;  // 1..20
  std::int16_t label;
  std::int32_t step;
  std::int16_t mode;
};

constexpr TModifyKey kModifyKeys[] = {
    {1, kFilletLabel, 2, kFilletMode}, {2, kChamferLabel, 3, kChamferMode}, {4, Msg(3644), 4, 546},
    {5, Msg(3645), 5, 543},            {7, Msg(3571), 6, 544},              {8, Msg(3753), 7, 584},
    {10, Msg(3666), 8, 547},           {11, Msg(3667), 9, 548},             {12, Msg(3911), 10, 582},
    {15, Msg(3952), 11, 589},
};
// The gap closing is asked for with its option byte 0.
constexpr std::int16_t kGapMode = 584;

const TModifyKey* ModifyKeyOfStep(std::int32_t step) {
  for (const TModifyKey& k : kModifyKeys)
    if (k.step == step) return &k;
  return nullptr;
}

struct TModifyMenuState {
  std::int32_t step;
  TKeyOrPointRequest request;
  TMode584Request gapRequest;
};
static_assert(std::is_trivially_destructible_v<TModifyMenuState>);

std::int16_t ModifyShowMenu(TModifyMenuState& s) {
  SetMenuNumber(kModifyMenuNumber);
  ClearKeyMenu();
  for (const TModifyKey& k : kModifyKeys) {
    SetKeyLabel(k.key, k.label, true);
    SetKeyMode(k.key, k.mode);
  }
  ShowExitKey();
  ShowPromptMessage(kModifyPrompt);
  std::int16_t result = kModeLeave;
  s.request = TKeyOrPointRequest{};
  RequestKeyOrPoint(0, s.request, result);
  return result;
}

std::int16_t ModifyCall(std::int16_t mode, void* block) {
  ModeParameterPointer() = block;
  return mode;
}

std::int16_t ModifyShow(TModifyMenuState& s) {
  if (s.step == kModifyMenu) return ModifyShowMenu(s);
  if (s.step == kModifyWallEdit) {
    if (IsModeAvailable(kWallEditMenuMode)) return ModifyCall(kWallEditMenuMode, nullptr);
    // Unlike a missing menu command, a missing wall edit menu does not bring up the key menu: the
    // step becomes leave, no row is found below and the mode ends.
    ReportUnknownMode(kWallEditMenuMode);
    s.step = kModifyLeave;
  }
  const TModifyKey* key = ModifyKeyOfStep(s.step);
  if (key == nullptr) {
    // Tells the engine that the menu itself was left; the enter and step functions set it to 0
    // first, so 1 means the last call ended here.
    ModeEngine().menuLeft = 1;
    return kModeLeave;
  }
  // A command that is not there yet is reported and the menu stays.
  if (!IsModeAvailable(key->mode)) {
    ReportUnknownMode(key->mode);
    s.step = kModifyMenu;
    return ModifyShowMenu(s);
  }
  if (key->mode == kGapMode) {
    std::int16_t result = kModeLeave;
    // The request block lies in the state because mode 584 reads it after this function has
    // returned.
    RequestMode584(0, s.gapRequest, result);
    return result;
  }
  return ModifyCall(key->mode, nullptr);
}

// A step other than the menu means a started mode has come back: a row of the table leads to the
// menu again, the wall edit step to leaving.
std::int16_t ModifyStep(TModifyMenuState& s) {
  ModeEngine().menuLeft = 0;
  if (s.step == kModifyMenu) {
    const int n = FunctionKeyIndex(s.request.key);
    if (n == kBackMenuKey) s.step = kModifyLeave;
    // A key with no row, such as F3, leaves the step at the menu, which is then shown again
    // without a message.
    for (const TModifyKey& k : kModifyKeys)
      if (k.key == n) s.step = k.step;
  } else if (ModifyKeyOfStep(s.step) != nullptr) {
    s.step = kModifyMenu;
  } else {
    s.step = kModifyLeave;
  }
  return ModifyShow(s);
}

std::int16_t ModifyEnter(TModifyMenuState& s) {
  ModeEngine().menuLeft = 0;
  s.step = ViewState().BuildingMode() ? kModifyWallEdit : kModifyMenu;
  return ModifyShow(s);
}

void ModifyCancel(TModifyMenuState& s) { s.step = kModifyLeave; }

}  // namespace corner_modes
}  // namespace

// Must run before one of the three modes is started. The void parameter type fits them: none reads
// a parameter block, and their handlers take just the state.
void RegisterCornerModes() {
  using namespace corner_modes;
  RegisterMode(kFilletMode, DefineMode<TFilletState, void>(FilletEnter, FilletStep, FilletCancel));
  RegisterMode(kChamferMode, DefineMode<TChamferState, void>(ChamferEnter, ChamferStep, ChamferCancel));
  RegisterMode(kModifyMenuMode, DefineMode<TModifyMenuState, void>(ModifyEnter, ModifyStep, ModifyCancel));
}

}  // namespace kv
