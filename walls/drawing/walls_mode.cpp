/*
 * Runs the draw-walls mode as a state machine: Enter saves the settings it changes and asks the
 * first question, Step takes the answer to the current step, and Ask prepares the next question.
 * Control goes back to the dispatcher between question and answer, so what must survive lives in
 * TWallsState. Point answers build a line or arc axis, StoreWall hands it to the wall chain, and
 * the start point moves on only if the wall was stored. Leave puts the saved settings back, on a
 * normal end as well as on Cancel.
 */
#include "walls/drawing/walls_mode.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "commands2d/constructions/circle_store.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/layers/zone_layer_mode.h"
#include "database/layers/zone_layers.h"
#include "database/ports/catalogue.h"
#include "database/ports/shell.h"
#include "database/records/entity_init.h"
#include "database/undo/undo_journal.h"
#include "engine/commands/line_drawing.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/angles.h"
#include "geometry/construction.h"
#include "geometry/vectors.h"
#include "geometry/wall_axis.h"
#include "walls/core/junctions.h"
#include "walls/core/wall_joins.h"
#include "walls/drawing/wall_chain.h"

namespace kv {
namespace {
namespace walls_mode {

constexpr std::int16_t kWallsMode = 1105;
constexpr std::int16_t kWallEditMenuMode = 1111;
constexpr std::int16_t kElementBankMode = 592;

constexpr std::int16_t kWallsLabel = Msg(2904);

// Function keys as the point request numbers them: F1..F10, then Shift+F1..Shift+F10.
enum TWallsKey : std::int16_t {
  kKeyCentreArc = 1,
  kKeyThreePointArc = 2,
  kKeyTangentArc = 3,
  kKeyWidth = 5,
  kKeyCentred = 6,
  kKeyPlusHalf = 7,
  kKeyMinusHalf = 8,
  kKeyCustom = 9,
  kKeyAutoJoin = 10,
  kKeyJunctionColour = 11,
  kKeyZone = 12,
  kKeyElementBank = 17,
  kKeyEditMenu = 18,
  kKeyTakeBack = 19,
  kKeyBack = 20,
};
// These arrive in the answer's `key` field, not in `functionKey`. StandardKey maps them to the
// actions of Shift+F9, F10 and F5; the width key also presses the wall switch.
constexpr std::int16_t kProgramTakeBack = 520;
constexpr std::int16_t kProgramAutoJoin = 524;
constexpr std::int16_t kProgramWallWidth = 528;

// Steps 1 to 6 and 11 ask for a point and share pointBlock, 7 and 8 ask for a length, and 9, 10,
// 12 and 13 hand over to another command or mode.
enum TWallsStep : std::int32_t {
  kStepLeave = 0,
  kStepFirstPoint = 1,
  kStepNextPoint = 2,
  kStepArcEnd = 3,
  kStepArcThrough = 4,
  kStepArcCentre = 5,
  kStepArcDirection = 6,
  kStepWidth = 7,
  kStepCustomOffset = 8,
  kStepGlobalCommand = 9,
  kStepZoneLayer = 10,
  kStepTangentArc = 11,
  kStepEditMenu = 12,
  kStepElementBank = 13,
};

// An alignment factor this near a named one shows as that one.
constexpr double kAlignmentTolerance = 1e-6;

// The frame of mode 1105: plain data, dropped without a destructor.
struct TWallsState {
  std::int32_t step;
  std::int32_t returnStep;  // after a request or a key of the standard keys
  std::int16_t commandWord;
  TShortString title;  // the menu title at entry, and the menu that showed it
  std::int16_t menuNumber;
  std::uint8_t saved;  // the switches below hold what entry took
  std::uint8_t linkingAtEntry;
  std::uint8_t switchableAtEntry;
  TComponentKindCode kindAtEntry;
  TVec3 start;
  TVec3 arcEnd;     // step 4's end point, step 6's centre
  std::uint8_t counterClockwise;
  std::uint8_t widthByProgramKey;
  float typed;      // the width or the custom offset being typed
  TWallChainHistory chain;
  TWallZoneWatch zone;
  // The request calls get references to these blocks and Step reads the answers on a later call,
  // so they cannot be locals.
  TPointRequest pointBlock;
  TLengthRequest lengthBlock;
  TZoneLayerRequest zoneBlock;
};
static_assert(std::is_trivially_destructible_v<TWallsState>);

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }
float WallWidth() { return DrawingSettings().DoubleLineSpacing(); }
float Alignment() { return ViewState().WallAxisFactor(); }
bool NearAlignment(double f) { return std::abs(Alignment() - f) <= kAlignmentTolerance; }

void SetSysPoint(float (&target)[3], const TVec3& p) {
  target[0] = p.x;
  target[1] = p.y;
  target[2] = p.z;
}

void PressWallSwitch() {
  DrawingSettings().SetDoubleLineMode(1);
  LayerStatusPort().UpdateSwitchesBar();
}

// ---- Building the walls --------------------------------------------------------------------------

TEntityRecord NewWall() {
  TEntityRecord w;
  InitEntityRecord(w, TEntityType::wall);
  w.Bound = InitAxis();
  return w;
}

// The width as set now, then the chain's checks; one undo step either way.
bool StoreWall(TWallsState& s, TEntityRecord& w) {
  SetAxisWidth(w.Bound, WallWidth());
  BeginUndoStep();
  const bool added = AddChainWall(s.chain, s.zone, w, s.start);
  EndUndoStep(kWallsLabel);
  return added;
}

void StraightWall(TWallsState& s, const TVec3& p) {
  TEntityRecord w = NewWall();
  MakeLineAxis(w.Bound, s.start, p);
  if (StoreWall(s, w)) s.start = p;
}

// Angles from the centre to a and b, b beyond a; clockwise turns it back below a.
void ArcAngles(const TVec3& centre, const TVec3& a, const TVec3& b, bool clockwise, float& from, float& to) {
  from = std::atan2(a.y - centre.y, a.x - centre.x);
  to = std::atan2(b.y - centre.y, b.x - centre.x);
  NormaliseArcAngles(from, to);
  // With a at 0 and b at 90 degrees the counter-clockwise arc runs from 0 to 90. Clockwise, taking
  // off a full turn gives 0 to -270, which reaches the same point the other way round.
  if (clockwise) to -= static_cast<float>(2 * std::numbers::pi);
}

// Start (0, 0), end (2, 0) and a third point (1, 1) give the centre (1, 0). The third point lies
// left of the line from start to end, so the arc is clockwise: it runs from 180 degrees down to 0
// and passes 90, where the third point is. When no circle can be found the message is shown and
// the start stays.
void ArcThroughWall(TWallsState& s, const TVec3& onArc) {
  TVec3 centre{};
  float radius = 0;
  if (!CircleThrough3Points(s.start, s.arcEnd, onArc, centre, radius)) {
    ShowInfoMessage(Msg(739));
    return;
  }
  float from = 0, to = 0;
  ArcAngles(centre, s.start, s.arcEnd, Orientation2D(s.start, s.arcEnd, onArc) > 0, from, to);
  TEntityRecord w = NewWall();
  MakeArcAxis(w.Bound, centre, radius, from, to);
  if (StoreWall(s, w)) s.start = s.arcEnd;
}

// Here s.arcEnd holds the centre. The start fixes the radius and p gives only the direction: with
// centre (0, 0), start (1000, 0) and p (0, 250) the arc ends at (0, 1000). The next wall has to
// begin there, not at p, to touch the arc.
void ArcAboutCentreWall(TWallsState& s, const TVec3& p) {
  const TVec3& centre = s.arcEnd;
  const double radius = std::hypot(double(s.start.x) - centre.x, double(s.start.y) - centre.y);
  float from = 0, to = 0;
  ArcAngles(centre, s.start, p, s.counterClockwise == 0, from, to);
  TEntityRecord w = NewWall();
  MakeArcAxis(w.Bound, centre, static_cast<float>(radius), from, to);
  const double dx = double(p.x) - centre.x, dy = double(p.y) - centre.y, d = std::hypot(dx, dy);
  const TVec3 end = MakeVec(static_cast<float>(centre.x + dx / d * radius),
                            static_cast<float>(centre.y + dy / d * radius), p.z);
  if (StoreWall(s, w)) s.start = end;
}

// The unit tangent of the chain's newest wall at the start point; false without one.
bool ChainTangent(const TWallsState& s, TVec3& t) {
  TEntityRecord previous;
  if (!ReadNewestChainWall(s.chain, previous)) return false;
  t = GetAxisTangent(previous.Bound, s.start);
  return true;
}

// The centre lies on the normal at the start, at the signed distance k that makes it equally far
// from p and q, which is b / (2c). With p (0, 0), tangent (1, 0) and q (1000, 1000), b is 2000000
// and c is 1000, so k is 1000 and the centre (0, 1000). A negative c puts the centre on the right,
// and the arc runs clockwise.
void TangentArcWall(TWallsState& s, const TVec3& q) {
  const TVec3& p = s.start;
  TVec3 t{};
  TEntityRecord w = NewWall();
  const bool tangent = ChainTangent(s, t);
  const double nx = -t.y, ny = t.x;
  const double qx = double(q.x) - p.x, qy = double(q.y) - p.y;
  const double b = qx * qx + qy * qy, c = qx * nx + qy * ny;
  // When c is near 0, q lies on the tangent line and the radius would grow without bound, so a
  // straight axis is used. The same happens when no previous wall gives a tangent.
  if (tangent && std::abs(c) > 1e-6) {
    const double k = b / c / 2;
    const TVec3 centre = MakeVec(static_cast<float>(p.x + nx * k), static_cast<float>(p.y + ny * k), p.z);
    float from = 0, to = 0;
    ArcAngles(centre, p, q, c <= 0, from, to);
    MakeArcAxis(w.Bound, centre, static_cast<float>(std::abs(k)), from, to);
  } else {
    MakeLineAxis(w.Bound, p, q);
  }
  if (StoreWall(s, w)) s.start = q;
}

// Shift+F10 in the next-point step: with auto-join the chain's last end meets what stands there.
void EndChain(TWallsState& s) {
  TEntityRecord last;
  if (DrawingSettings().AutoJoinWalls() == 1 && ReadNewestChainWall(s.chain, last)) {
    BeginUndoStep();
    JoinWallEndUnchecked(last, true, 1);
    EndUndoStep(kWallsLabel);
    CheckWallZone(s.zone, true);
  }
  // The chain is not cleared here but by the next first point, so Shift+F9 can still take its
  // walls back from the first-point step.
  s.step = kStepFirstPoint;
}

// ---- Keys ------------------------------------------------------------------------------------------

void SetAlignment(float f, std::int16_t message) {
  ViewState().SetWallAxisFactor(f);
  ShowInfoMessage(message);
}

void FlipAutoJoin() {
  const std::int16_t on = DrawingSettings().AutoJoinWalls() == 1 ? 0 : 1;
  DrawingSettings().SetAutoJoinWalls(on);
  ShowInfoMessage(on ? Msg(3206) : Msg(3207));
}

// A sub-command that is not there yet is reported and the step stays: the chain is never lost
// for it.
bool SubModeThere(std::int16_t mode) {
  if (IsModeAvailable(mode)) return true;
  ReportUnknownMode(mode);
  return false;
}

void StartWidthInput(TWallsState& s, bool byProgramKey) {
  s.widthByProgramKey = byProgramKey ? 1 : 0;
  s.typed = WallWidth();
  s.step = kStepWidth;
}

void StandardKey(TWallsState& s, const TPointRequest& b) {
  // Saved before the step can change: width, custom offset, zone, element bank and global command
  // come back to this step.
  s.returnStep = s.step;
  switch (b.functionKey) {
    case kKeyWidth: StartWidthInput(s, false); return;
    case kKeyCentred: SetAlignment(0, Msg(2727)); return;
    case kKeyPlusHalf: SetAlignment(0.5f, Msg(2728)); return;
    case kKeyMinusHalf: SetAlignment(-0.5f, Msg(2729)); return;
    case kKeyCustom:
      s.typed = WallWidth() * Alignment();
      s.step = kStepCustomOffset;
      return;
    case kKeyAutoJoin: FlipAutoJoin(); return;
    case kKeyJunctionColour: SetJunctionColourFollowsWall(!JunctionColourFollowsWall()); return;
    case kKeyZone: s.step = kStepZoneLayer; return;
    case kKeyElementBank:
      // With linking off the key has no label, and `break` passes it on to the switch over `key`
      // below.
      if (!ViewState().LinkNewEntities()) break;
      if (SubModeThere(kElementBankMode)) {
        // `before` is not kept, because Enter has already saved the kind to restore in
        // kindAtEntry. Step calls SwitchComponentKindA when the element bank returns.
        TComponentKindCode before;
        SwitchComponentKindB(before);
        s.step = kStepElementBank;
      }
      return;
    case kKeyTakeBack: UndoLastChainWall(s.chain, s.start); return;
    default: break;
  }
  switch (b.key) {
    case kProgramAutoJoin: FlipAutoJoin(); return;
    case kProgramTakeBack: UndoLastChainWall(s.chain, s.start); return;
    case kProgramWallWidth:
      PressWallSwitch();
      StartWidthInput(s, true);
      return;
    default:
      s.commandWord = b.key;
      s.step = kStepGlobalCommand;
      return;
  }
}

// Shift+F10 goes back one level: from the second question of an arc to its first, then to the next
// point, the first point and out of the mode. Keys a step does not claim go to StandardKey, except
// in the second arc questions, where an unclaimed key leaves the mode.
void KeyAnswered(TWallsState& s, const TPointRequest& b) {
  const std::int16_t k = b.functionKey;
  switch (s.step) {
    case kStepFirstPoint:
      if (k == kKeyBack) {
        s.step = kStepLeave;
      } else if (k == kKeyEditMenu) {
        if (SubModeThere(kWallEditMenuMode)) s.step = kStepEditMenu;
      } else {
        StandardKey(s, b);
      }
      return;
    case kStepNextPoint:
      if (k == kKeyBack) {
        EndChain(s);
      } else if (k == kKeyCentreArc) {
        s.step = kStepArcCentre;
      } else if (k == kKeyThreePointArc) {
        s.step = kStepArcEnd;
      } else if (k == kKeyTangentArc) {
        s.step = kStepTangentArc;
      } else {
        StandardKey(s, b);
      }
      return;
    case kStepArcEnd:
    case kStepTangentArc:
      if (k == kKeyBack) {
        s.step = kStepNextPoint;
      } else {
        StandardKey(s, b);
      }
      return;
    case kStepArcCentre:
      if (k == kKeyBack || k == kKeyCentreArc) {
        s.step = kStepNextPoint;
      } else {
        StandardKey(s, b);
      }
      return;
    case kStepArcThrough: s.step = k == kKeyBack ? kStepArcEnd : kStepLeave; return;
    case kStepArcDirection:
      if (k == kKeyCentreArc) {
        s.counterClockwise = s.counterClockwise ? 0 : 1;
      } else {
        s.step = k == kKeyBack ? kStepArcCentre : kStepLeave;
      }
      return;
    default: s.step = kStepLeave; return;
  }
}

// The arc steps alternate between their two questions whether or not the wall was stored, and the
// next-point and tangent steps stay where they are, so walls can be added until a key ends the
// loop.
void PointAnswered(TWallsState& s, const TVec3& p) {
  switch (s.step) {
    case kStepFirstPoint:
      s.start = p;
      ClearWallChain(s.chain);
      CheckWallZone(s.zone, false);
      s.step = kStepNextPoint;
      return;
    case kStepNextPoint: StraightWall(s, p); return;
    case kStepArcEnd:
      s.arcEnd = p;
      s.step = kStepArcThrough;
      return;
    case kStepArcThrough:
      ArcThroughWall(s, p);
      s.step = kStepArcEnd;
      return;
    case kStepArcCentre:
      s.arcEnd = p;
      s.step = kStepArcDirection;
      return;
    case kStepArcDirection:
      // ArcAboutCentreWall divides by the distance from the centre to p, so a point on the centre
      // has to be stopped here. The step stays and the direction is asked again.
      if (p.x == s.arcEnd.x && p.y == s.arcEnd.y) {
        ShowInfoMessage(Msg(442));
        return;
      }
      ArcAboutCentreWall(s, p);
      s.step = kStepArcCentre;
      return;
    case kStepTangentArc: TangentArcWall(s, p); return;
    default: s.step = kStepLeave; return;
  }
}

// ---- Asking ------------------------------------------------------------------------------------

void StandardKeys(const TWallsState& s) {
  SetKeyLabel(kKeyWidth, Msg(3194), true);
  SetToggleKeyLabel(kKeyCentred, Msg(3195), NearAlignment(0), true);
  SetToggleKeyLabel(kKeyPlusHalf, Msg(3196), NearAlignment(0.5), true);
  SetToggleKeyLabel(kKeyMinusHalf, Msg(3197), NearAlignment(-0.5), true);
  SetToggleKeyLabel(kKeyCustom, Msg(3198), !NearAlignment(0) && !NearAlignment(0.5) && !NearAlignment(-0.5), true);
  SetToggleKeyLabel(kKeyAutoJoin, Msg(3199), DrawingSettings().AutoJoinWalls() == 1, true);
  SetToggleKeyLabel(kKeyJunctionColour, Msg(4958), JunctionColourFollowsWall(), true);
  SetKeyLabel(kKeyZone, Msg(3104), true);
  if (ViewState().LinkNewEntities()) SetKeyLabel(kKeyElementBank, Msg(6064), true);
  // The label is hidden on an empty chain, but StandardKey still answers the key, and
  // UndoLastChainWall then turns to the current layer's last entity.
  if (!WallChainEmpty(s.chain)) SetKeyLabel(kKeyTakeBack, Msg(3200), true);
}

void RubberFrom(const TVec3& anchor, bool line) {
  ResetCursorEcho();
  SetSysPoint(Sys().basePoint, anchor);
  Sys().basePointSet = 1;
  Sys().lineFromBase = line ? 1 : 0;
}

void WallBand(const TWallsState& s) {
  // The two sides add up to the width: for 300 the rectangle gets 150 and 150 when centred, and 0
  // and 300 at factor 0.5.
  const float w = WallWidth(), f = Alignment();
  // The body lies (0.5 + f) x W on the right of the clicked line, where a positive offset moves it.
  SetRubberBandRectangle(s.start, (0.5f - f) * w, (0.5f + f) * w, 0, 0, CurrentEntityStyle().color, false);
  SetSysPoint(Sys().basePoint, s.start);
  Sys().basePointSet = 1;
}

std::int16_t AskPoint(TWallsState& s, std::int16_t prompt) {
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  s.pointBlock.options = 0;
  return result;
}

// Ask and Cancel both come here. Clearing `saved` before the restore lets it run once, so a later
// call cannot overwrite settings changed since.
void Leave(TWallsState& s) {
  s.step = kStepLeave;
  if (!s.saved) return;
  s.saved = 0;
  ResetCursorEcho();
  TShortString now;
  GetMenuTitle(now);
  if (now.View() != s.title.View()) SetMenuNumber(s.menuNumber);
  SetBuildingModeSwitchable(s.switchableAtEntry);
  if (ViewState().LinkNewEntities() != (s.linkingAtEntry != 0)) {
    ViewState().SetLinkNewEntities(s.linkingAtEntry != 0);
    ShowInfoMessage(s.linkingAtEntry ? Msg(2215) : Msg(2216));
    CataloguePort().ShowCurrentComponentInfo();
  }
  RestoreComponentKind(s.kindAtEntry);
}

// Prepares the question for s.step and returns the mode value for the dispatcher. Steps that clear
// the key menu label it anew, so the toggles show what the last answer changed.
std::int16_t Ask(TWallsState& s) {
  std::int16_t result = kModeLeave;
  if (s.step != kStepLeave) ShowMenuTitle(kWallsLabel);
  switch (s.step) {
    case kStepFirstPoint:
      ClearKeyMenu();
      StandardKeys(s);
      if (FindMode(kWallEditMenuMode)) SetKeyLabel(kKeyEditMenu, Msg(6046), true);
      ShowExitKey();
      ResetCursorEcho();
      return AskPoint(s, Msg(3107));
    case kStepNextPoint:
      ClearKeyMenu();
      SetKeyLabel(kKeyCentreArc, Msg(3201), true);
      SetKeyLabel(kKeyThreePointArc, Msg(3202), true);
      if (!WallChainEmpty(s.chain)) SetKeyLabel(kKeyTangentArc, Msg(3203), true);
      StandardKeys(s);
      ShowExitKey();
      // This has to come before WallBand, which draws the band at the width set at that moment.
      TakeWallWidthFromCatalogue();
      WallBand(s);
      return AskPoint(s, Msg(2818));
    case kStepArcEnd:
    case kStepArcCentre:
      ClearKeyMenu();
      StandardKeys(s);
      ShowExitKey();
      RubberFrom(s.start, true);
      SetSysPoint(Sys().referencePoint, s.start);
      return AskPoint(s, s.step == kStepArcEnd ? Msg(458) : Msg(454));
    case kStepArcThrough:
      SetSysPoint(Sys().referencePoint, s.start);
      SetEchoArcThrough(s.start, s.start, s.arcEnd, false);
      return AskPoint(s, Msg(459));
    case kStepArcDirection:
      ClearKeyMenu();
      SetToggleKeyLabel(kKeyCentreArc, Msg(3204), s.counterClockwise == 0, true);
      ShowExitKey();
      SetEchoArcAboutCentre(s.start, s.start, s.arcEnd, s.counterClockwise == 0, false);
      SetSysPoint(Sys().referencePoint, s.arcEnd);
      return AskPoint(s, Msg(456));
    case kStepTangentArc: {
      ClearMenuShowExitKey();
      TVec3 t{};
      if (ChainTangent(s, t)) {
        // A point one unit back along the tangent. The angle passed with it is that of the left
        // normal (-t.y, t.x): for a tangent of (1, 0) it is 90 degrees.
        const TVec3 behind = MakeVec(s.start.x - t.x, s.start.y - t.y, 0);
        SetEchoTangentArc(s.start, s.start, behind, std::atan2(t.x, -t.y), false);
      } else {
        RubberFrom(s.start, true);
      }
      SetSysPoint(Sys().basePoint, s.start);
      SetSysPoint(Sys().referencePoint, s.start);
      return AskPoint(s, Msg(734));
    }
    case kStepWidth:
      RequestGetLength(&s.typed, Msg(521), 1, s.lengthBlock, result);
      return result;
    case kStepCustomOffset:
      RequestGetLength(&s.typed, Msg(2726), 0, s.lengthBlock, result);
      return result;
    case kStepGlobalCommand:
      RequestGlobalCommand(s.commandWord, s.commandWord, result);
      return result;
    case kStepZoneLayer:
      ShowPromptMessage(Msg(3105));
      RequestZoneLayerMode(s.zoneBlock, result);
      return result;
    case kStepEditMenu:
      ModeParameterPointer() = nullptr;
      return kWallEditMenuMode;
    case kStepElementBank:
      ModeParameterPointer() = nullptr;
      return kElementBankMode;
    default:
      Leave(s);
      return kModeLeave;
  }
}

// ---- The mode ----------------------------------------------------------------------------------

void ZoneAnswered(TWallsState& s) {
  // Ending the zone request without a choice leaves the whole mode, even when the zone key was
  // pressed in mid-chain.
  if (s.zoneBlock.resultKind != kZoneChosen) {
    s.step = kStepLeave;
    return;
  }
  if (!ActivateZoneConstructionLayer(s.zoneBlock.zone.View())) return;  // asked again
  SwitchZoneLayers(false);
  CheckWallZone(s.zone, false);
  s.step = s.returnStep;
}

std::int16_t Step(TWallsState& s) {
  switch (s.step) {
    case kStepWidth:
      // An end key other than 13 keeps the old width. The sign is dropped: a typed -300 becomes
      // 300.
      if (s.lengthBlock.endKey == 13) DrawingSettings().SetDoubleLineSpacing(std::abs(s.typed));
      if (s.widthByProgramKey) PressWallSwitch();
      s.step = s.returnStep;
      break;
    case kStepCustomOffset:
      if (s.lengthBlock.endKey == 13) {
        const float w = WallWidth();
        // The offset is kept as a factor of the width with its sign: 60 on 300 gives 0.2, so a
        // later width of 400 moves the wall by 80. A width near 0 gives factor 0 instead of a
        // division by it.
        ViewState().SetWallAxisFactor(w > kAlignmentTolerance ? s.typed / w : 0);
      }
      s.step = s.returnStep;
      break;
    case kStepGlobalCommand:
      TakeWallWidthFromCatalogue();
      s.step = s.returnStep;
      break;
    case kStepZoneLayer: ZoneAnswered(s); break;
    case kStepEditMenu: s.step = kStepFirstPoint; break;
    case kStepElementBank: {
      TComponentKindCode before;
      SwitchComponentKindA(before);
      s.step = s.returnStep;
      break;
    }
    default:
      if (s.pointBlock.kind == kPointKeyEnded) {
        KeyAnswered(s, s.pointBlock);
      } else {
        PointAnswered(s, PointOf(s.pointBlock.point));
      }
      break;
  }
  return Ask(s);
}

// The menu title and number are taken before Ask shows the mode's own title, and `saved` is set
// once the entry values are in the frame. A request with its flag set begins the chain at its
// point. When the zone check fails, the zone is asked first and the first point after it.
std::int16_t Enter(TWallsState& s, const TMode1105Request* io) {
  GetMenuTitle(s.title);
  s.menuNumber = GetMenuNumber();
  s.counterClockwise = 1;
  if (io) s.start = PointOf(io->point);
  ClearWallChain(s.chain);
  s.switchableAtEntry = TakeBuildingModeSwitchable();
  s.linkingAtEntry = LinkNewEntitiesOn();
  SwitchComponentKindA(s.kindAtEntry);
  s.saved = 1;
  if (DrawingSettings().DoubleLineMode() == 0) PressWallSwitch();
  // Zeros cannot equal a blank-padded name, so this watch matches no zone until CheckWallZone has
  // filled it.
  std::memset(s.zone.zone, 0, sizeof s.zone.zone);
  if (!CheckWallZone(s.zone, true)) {
    s.returnStep = kStepFirstPoint;
    s.step = kStepZoneLayer;
  } else {
    s.step = io && io->flag ? kStepNextPoint : kStepFirstPoint;
  }
  return Ask(s);
}

void Cancel(TWallsState& s, const TMode1105Request*) { Leave(s); }

}  // namespace walls_mode
}  // namespace

// Ties the mode number to Enter, Step and Cancel. The lambda drops the request pointer, which Step
// does not need: Enter has already copied the point and acted on the flag.
void RegisterWallsMode() {

  RegisterMode(walls_mode::kWallsMode,
               DefineMode<walls_mode::TWallsState, TMode1105Request*>(
                   walls_mode::Enter, [](walls_mode::TWallsState& s, const TMode1105Request*) { return walls_mode::Step(s); }, walls_mode::Cancel));
}

}  // namespace kv
