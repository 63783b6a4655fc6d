/*
 * Runs an interactive mode as a small state machine and holds the geometry of a single trim. Step
 * hands the last answer to Key or Point, which gather the cutting line and the side point and
 * choose the next step; Ask then sets up the labels and prompt of that step and requests the next
 * point. The state struct carries the line, the side and the echo flag between these calls. Once
 * the side is known, walls are picked one after the other, and TrimOne gives each pick an undo
 * step of its own around TrimWallAtLine. That function needs nothing from the mode's state but its
 * arguments.
 */
#include "walls/edit/trim_at_line.h"

#include <type_traits>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/access/screen_world.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/shell.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/symbols/style_info.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/ports/display.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "engine/feedback/rubber_band.h"
#include "geometry/lines.h"
#include "geometry/wall_axis.h"
#include "walls/core/junctions.h"
#include "walls/core/wall_edits.h"
#include "walls/core/wall_joins.h"
#include "walls/edit/wall_cuts.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace trim_at_line {

constexpr std::int16_t kMenuNumber = 397;
constexpr std::int16_t kFirstPointPrompt = Msg(937);
constexpr std::int16_t kSecondPointPrompt = Msg(938);
constexpr std::int16_t kSidePrompt = Msg(940);
constexpr std::int16_t kPickLinePrompt = Msg(941);
constexpr std::int16_t kNotALine = Msg(942);
constexpr std::int16_t kLineKeyLabel = Msg(3296);
constexpr std::int16_t kNewLineKeyLabel = Msg(3404);
constexpr std::int16_t kJunctionColourLabel = Msg(4958);
constexpr std::int16_t kPickWallsPrompt = Msg(4960);
constexpr std::int16_t kAllLayersLabel = Msg(3262);
constexpr std::int16_t kAllLayersOn = Msg(542);
constexpr std::int16_t kAllLayersOff = Msg(543);

// The sets the trim empties before each wall: the picked wall goes into the second.
constexpr int kScratchSet = 14;
constexpr int kPickedSet = 15;

// The thin wall reaches half of this, 0.05, to each side of the line, so an end joined to its face
// stops 0.05 short of the line.
constexpr float kTempWallWidth = 0.1f;
// Drawing the same line a second time in this mode takes it off the screen again; ShowEcho and
// HideEcho depend on that.
constexpr std::int16_t kXorMode = -1;
// The echo's style: colour 8, dashed, its dashes 16 pixels long.
constexpr std::int16_t kEchoColour = 8;
constexpr std::int16_t kEchoLineType = 3;
constexpr float kEchoDashPixels = 16;

// Ask treats kFirstPoint .. kPickWalls as one range of steps that wait for a point, so a new step
// of that sort has to be numbered inside it.
enum TTrimStep : std::int32_t {
  kLeave = 0,
  kFirstPoint = 1,
  kSecondPoint = 2,
  kPickLine = 3,
  kSidePoint = 4,
  kPickWalls = 5,
  kGlobal = 6,
};

struct TTrimState {
  std::int32_t step;
  // The step that Step goes back to after a global command; Key sets it before it changes step to
  // kGlobal.
  std::int32_t returnStep;
  TEntityRecord cuttingLine;
  TEntityRecord tempWall;
  // Must agree with what is on the screen: a wrong value makes the next ShowEcho or HideEcho do
  // the opposite of its name.
  std::uint8_t lineShown;
  std::uint8_t firstRound;
  // Set when the line is an entity of the drawing, which can change or vanish between picks and is
  // therefore read again before use. A line made from two points has no stored record to read.
  std::uint8_t edgeIsEntity;
  TVec3 sidePoint, point1, point2;
  TPointRequest request;
  std::int16_t pendingKey;
  std::int16_t globalWord;
};
// No destructor may be needed for the state, so a member such as std::vector or std::string stops
// the build here.
static_assert(std::is_trivially_destructible_v<TTrimState>);

bool IsCuttingLineType(TEntityType t) {
  return t == TEntityType::line || t == TEntityType::line3 || t == TEntityType::auxline;
}

// The line as shown: an entity of the drawing read again (not drawn when it is gone).
void DrawEcho(const TTrimState& s) {
  // The style is changed on a copy; the line kept in the state, which the trim uses later, stays
  // as it was.
  TEntityRecord echo = s.cuttingLine;
  if (s.edgeIsEntity && !ReadEntity(echo, s.cuttingLine.addr)) return;
  echo.color = kEchoColour;
  echo.linetype = kEchoLineType;
  echo.width = 1;
  float factor = 0;
  // The dash length is turned from pixels into drawing units at the current view, so the dashes
  // look equally long at any zoom.
  ScreenToWorldLength(factor, kEchoDashPixels);
  echo.factor = factor;
  echo.ovrshut = 0;
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::screen);
  EchoDrawPort().DrawEntityInMode(context, echo, kXorMode, false);
}

// The guard matters, since a second drawing would erase the echo instead of showing it.
void ShowEcho(TTrimState& s) {
  if (s.lineShown) return;
  DrawEcho(s);
  s.lineShown = 1;
}

void HideEcho(TTrimState& s) {
  if (!s.lineShown) return;
  DrawEcho(s);
  s.lineShown = 0;
}

// The switch is turned in a local copy and has to be written back before the bar is updated, or
// the bar would show the old setting.
void ToggleAllLayers() {
  bool on = CommandsOnAllLayers();
  ToggleWithMessage(on, kAllLayersOn, kAllLayersOff);
  SetCommandsOnAllLayers(on);
  LayerStatusPort().UpdateSwitchesBar();
}

TVec3 PointOf(const TPointRequest& r) { return MakeVec(r.point[0], r.point[1], r.point[2]); }

// When nothing is hit, or something other than a line, the step stays at kPickLine and Ask prompts
// for the same pick again.
void PickCuttingLine(TTrimState& s, const TVec3& p) {
  TEntityFilter f;
  InitEntityFilterAllLayers(f);
  SetFilterEditableOnly(f);
  TEntityRecord picked;
  if (!PickNearestEntity(picked, p, f, true)) return;
  // The type is tested after the pick and not in the filter, so a nearer entity of another type
  // brings a message instead of a line further away being taken silently.
  if (!IsCuttingLineType(picked.type)) {
    ShowInfoMessage(kNotALine);
    return;
  }
  s.cuttingLine = picked;
  s.edgeIsEntity = 1;
  s.lineShown = 0;
  ShowEcho(s);
  s.step = kSidePoint;
}

void TrimOne(TTrimState& s, const TVec3& p) {
  BeginUndoStepClearScratch();
  ClearSelectionSet(kPickedSet);
  TEntityFilter f;
  InitEntityFilter(f);
  FilterAllowType(f, static_cast<int>(TEntityType::wall));
  TEntityRecord wall;
  if (PickNearestEntity(wall, p, f, true)) {
    AddToSelectionSet(kPickedSet, wall);
    // The pick marks the part to keep. A pick on the same side of the line as the side point is
    // refused with a message and the wall is not touched.
    if (SameSideOfLine(s.cuttingLine.pt1, s.cuttingLine.pt2, p, s.sidePoint) == 1) {
      ShowInfoMessage(kPickOnCutSide);
    } else {
      RereadWall(wall);
      TrimWallAtLine(wall, s.cuttingLine, p, s.tempWall, s.sidePoint);
      ShowSelectedCountMessage(1);
    }
  }
  // Reached on each path, also when no wall was hit; an early return above would leave the undo
  // step open.
  EndUndoStep(kTrimAtLineLabel);
}

std::int16_t Ask(TTrimState& s) {
  std::int16_t result = kModeLeave;
  if (s.step == kGlobal) {
    // The pending key goes on to the global command without a prompt; when that is done, Step
    // restores returnStep.
    RequestGlobalCommand(s.pendingKey, s.globalWord, result);
    return result;
  }
  if (s.step < kFirstPoint || s.step > kPickWalls) {
    HideEcho(s);
    ResetCursorEcho();
    s.step = kLeave;
    return kModeLeave;
  }
  SetMenuNumber(kMenuNumber);
  ClearKeyMenu();
  // The reset must come before the switch, which may start a rubber line from the first point for
  // the second.
  ResetCursorEcho();
  switch (s.step) {
    case kFirstPoint:
      SetKeyLabel(1, kLineKeyLabel, true);
      SetToggleKeyLabel(11, kJunctionColourLabel, JunctionColourFollowsWall(), true);
      ShowPromptMessage(kFirstPointPrompt);
      break;
    case kSecondPoint:
      ShowPromptMessage(kSecondPointPrompt);
      SetRubberLineFrom(s.point1);
      break;
    case kPickLine:
      SetToggleKeyLabel(6, kAllLayersLabel, CommandsOnAllLayers(), true);
      ShowPromptMessage(kPickLinePrompt);
      break;
    case kSidePoint: ShowPromptMessage(kSidePrompt); break;
    case kPickWalls:
      s.firstRound = 0;
      SetKeyLabel(8, kNewLineKeyLabel, true);
      ShowPromptMessage(kPickWallsPrompt);
      break;
    default: break;
  }
  ShowExitKey();
  // Emptied so that the kind and key of the previous answer cannot be taken for the new one.
  s.request = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.request, result);
  return result;
}

void Key(TTrimState& s, std::int16_t key) {
  const bool back = key == kBackKey;
  switch (s.step) {
    case kFirstPoint:
      if (key == FunctionKeyCode(1)) s.step = kPickLine;
      if (key == FunctionKeyCode(11)) SetJunctionColourFollowsWall(!JunctionColourFollowsWall());
      if (back) s.step = s.firstRound ? kPickWalls : kLeave;
      return;
    case kSecondPoint:
      if (back) s.step = kFirstPoint;
      return;
    case kPickLine:
      if (key == FunctionKeyCode(6)) {
        ToggleAllLayers();
      } else if (back) {
        s.step = kFirstPoint;
      } else {
        // Other keys are left to the global commands. From step 3 this sets returnStep to 3 and
        // step to 6, and the next call of Step goes back to 3.
        s.returnStep = s.step;
        s.pendingKey = key;
        s.step = kGlobal;
      }
      return;
    case kSidePoint:
      if (back) {
        // The echo goes before the step changes, because the next line starts with lineShown
        // cleared and the old echo would then stay on the screen.
        HideEcho(s);
        s.step = kFirstPoint;
      }
      return;
    case kPickWalls:
      if (key == FunctionKeyCode(8) || back) {
        HideEcho(s);
        s.step = back ? kLeave : kFirstPoint;
      } else if (IsTransparentKey(key)) {
        // The key redrew the screen: the echo is drawn again on the new picture.
        DrawEcho(s);
        s.lineShown = 1;
      }
      return;
    default: return;
  }
}

void Point(TTrimState& s, const TVec3& p) {
  switch (s.step) {
    case kFirstPoint:
      s.point1 = p;
      s.step = kSecondPoint;
      return;
    case kSecondPoint:
      s.point2 = p;
      InitEntityRecord(s.cuttingLine, TEntityType::line);
      // The line counts in plan only, so the heights of the two points are dropped.
      s.cuttingLine.pt1 = {s.point1.x, s.point1.y, 0};
      s.cuttingLine.pt2 = {s.point2.x, s.point2.y, 0};
      s.edgeIsEntity = 0;
      s.lineShown = 0;
      ShowEcho(s);
      s.step = kSidePoint;
      return;
    case kPickLine: PickCuttingLine(s, p); return;
    case kSidePoint:
      s.sidePoint = p;
      s.step = kPickWalls;
      return;
    case kPickWalls:
      if (s.edgeIsEntity) {
        TEntityRecord line;
        // Read again for each pick, so a line moved in the meantime cuts at its new place. If it
        // is gone or no longer a line, the user starts again from the first point.
        if (!ReadEntity(line, s.cuttingLine.addr) || !IsCuttingLineType(line.type)) {
          s.lineShown = 0;
          s.step = kFirstPoint;
          return;
        }
        s.cuttingLine = line;
      }
      TrimOne(s, p);
      return;
    default: return;
  }
}

std::int16_t Step(TTrimState& s) {
  // Tested first: after a global command the request still holds the earlier answer, which must
  // not be handled twice.
  if (s.step == kGlobal) {
    s.step = s.returnStep;
    if (s.step == kPickWalls) s.lineShown = 0;
  } else if (s.request.kind == kPointKeyEnded) {
    Key(s, s.request.key);
  } else {
    Point(s, PointOf(s.request));
  }
  return Ask(s);
}

std::int16_t Enter(TTrimState& s) {
  ClearSelectionSet(kPickedSet);
  s.step = kFirstPoint;
  s.lineShown = 0;
  s.firstRound = 1;
  s.edgeIsEntity = 0;
  return Ask(s);
}

// No Ask follows a cancel, so the echo and the cursor are cleaned up here.
void Cancel(TTrimState& s) {
  HideEcho(s);
  ResetCursorEcho();
  s.step = kLeave;
}

}  // namespace trim_at_line
}  // namespace

void TrimWallAtLine(TEntityRecord& wall, const TEntityRecord& line, const TVec3& pickPoint, TEntityRecord& tempWall,
                    const TVec3& sidePoint) {
  JournalEntityBeforeChange(wall);
  if (wall.type != TEntityType::wall) return;
  InitEntityRecord(tempWall, TEntityType::wall);
  tempWall.Bound = InitAxis();
  MakeLineAxis(tempWall.Bound, {line.pt1.x, line.pt1.y, 0}, {line.pt2.x, line.pt2.y, 0});
  tempWall.Bound.width = trim_at_line::kTempWallWidth;
  // The thin wall takes the wall's base and height, so both stand over the same range of heights.
  tempWall.Bound.base = wall.Bound.base;
  tempWall.Bound.hite = wall.Bound.hite;
  TEntityStyle style = CurrentEntityStyle();
  style.color = 0;
  // Nothing has been erased or changed so far, so a failure here leaves the wall as it stood.
  if (!AddEntity(tempWall, style, DrawingSettings().CurrentLayer())) return;
  EnsureEntityNumber(tempWall);
  // The thin wall is journalled from its making to its deletion, so that Undo passes over it.
  JournalEntityCreated(tempWall);
  RereadWall(tempWall);
  RereadWall(wall);
  EraseWall(wall);
  // Brings the side point onto the wall's carrier, keeping just its position along the wall. It is
  // worked out anew for each join, because the wall's axis changes in between.
  const auto sidePointOnWall = [&] {
    const TVec3 local = AxisWorldToLocal(wall.Bound, sidePoint);
    return AxisLocalToWorld(wall.Bound, {wall.Bound.dis, local.y, wall.Bound.base});
  };
  if (JoinWallToWallSide(wall, tempWall, sidePointOnWall(), false, true)) {
    StoreWall(wall);
    StoreWall(tempWall);
    RereadWall(wall);
    RereadWall(tempWall);
    // TrimWallToWall writes the new end into its point, so it gets a copy.
    TVec3 pick = pickPoint;
    TrimWallToWall(wall, tempWall, pick, true);
    RereadWall(wall);
    RereadWall(tempWall);
    // The trim has moved the wall's end, so the join is made a second time to shape that end
    // against the thin wall.
    if (JoinWallToWallSide(wall, tempWall, sidePointOnWall(), false, true)) {
      StoreWall(wall);
      StoreWall(tempWall);
      RereadWall(wall);
      // The junctions that named the thin wall name the wall itself; the others keep their partners.
      for (TEntityRecord junction : WallItemsOf(wall, TEntityType::walljunc)) {
        TEntityRecord partner;
        // The thin wall is deleted below, and a junction still naming it would point at a wall
        // that no longer exists.
        if (!FindJunctionPartnerWall(junction, partner) || !SameRecord(partner, tempWall)) continue;
        SetJunctionPartner(junction, wall);
        WriteEntityPieces(junction);
      }
      RereadWall(wall);
      StoreWall(wall);
    }
  }
  RereadWall(wall);
  DrawWall(wall);
  // The joins may have changed the thin wall, so its stored state is read before the deletion is
  // journalled, and the journal entry comes while the wall is still there.
  RereadWall(tempWall);
  JournalEntityDeleted(tempWall);
  DeleteEntity(tempWall);
}

void RegisterTrimWallsAtLineMode() {
  using namespace trim_at_line;
  RegisterMode(kTrimWallsAtLineMode, DefineMode<TTrimState, void>(Enter, Step, Cancel));
}

}  // namespace kv
