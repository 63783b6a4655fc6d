/*
 * Runs the interactive command that puts doors, windows and recesses into walls and turns openings
 * already there. It is a state machine: Enter saves the surrounding settings and asks for the
 * first point, then Step reads the answer to the request named by the current step, chooses the
 * next step and lets Ask issue the next request. Between two calls everything lives in
 * TOpeningsState, including the request blocks in which answers come back. Openings are placed
 * either by two points picked on a wall or by a cursor that is moved along the wall by typed
 * distances; both ways meet in the side point step, which does the insertion. The parameters are
 * also kept in the drawing, so Ask writes them before the main point requests and Step reads them
 * again afterwards. Leave undoes the temporary settings.
 */
#include "walls/openings/openings_mode.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "commands2d/constructions/circle_store.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/ports/catalogue.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_file.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/wall_axis.h"
#include "walls/core/wall_references.h"
#include "walls/core/wall_selection.h"
#include "walls/openings/opening_cursor.h"
#include "walls/openings/opening_insertion.h"
#include "walls/openings/opening_parameters.h"

namespace kv {
namespace {
namespace openings_mode {

// Selection set used as scratch space by the flip step; FlipSelection empties it before each pick,
// so nothing may be kept in it across a flip.
constexpr int kFlipSet = 15;
constexpr std::int16_t kCatalogueMode = 602;
// Below this size a typed distance counts as zero, which in the two cursor steps means "accept the
// present position" instead of "move".
constexpr float kTiny = 1e-6f;

constexpr std::int16_t kKeyDown = 336;
constexpr std::int16_t kKeyPageUp = 329;
constexpr std::int16_t kKeyPageDown = 337;
constexpr std::int16_t kKeyBackspace = 8;
constexpr std::int16_t kKeyDelete = 127;
constexpr std::int16_t kKeyCatalogueRefresh = 270;
constexpr std::int16_t kKeyLinkSwitch = 6053;

constexpr std::int16_t kElementKindMessage = Msg(6065);
constexpr std::int16_t kWallKindMessage = Msg(5857);
constexpr std::int16_t kWallGoneMessage = Msg(6599);
constexpr std::int16_t kFloorOffOffMessage = Msg(5856);
constexpr std::int16_t kPlacementTitle = Msg(6286);
constexpr std::int16_t kPlacementSuffix = Msg(6285);
constexpr std::int16_t kFlipPrompt = Msg(2691);
constexpr std::int16_t kJambFoundStart = Msg(6396);
constexpr std::int16_t kJambFoundEnd = Msg(6397);

// Each value names the request being waited for, so Ask and Step must both have a case for a new
// one. A value without a case ends the command: Step turns it into kLeave and Ask answers by
// calling Leave.
enum TOpeningsStep : std::int32_t {
  kLeave = 0,
  kWallPoint = 1,
  kSecondPoint = 3,
  kSill = 4,
  kHead = 5,
  kOtherDepth = 6,
  kDepth = 8,
  kFlip = 9,
  kFloorOffset = 10,
  kCatalogue = 11,
  kGlobalCommand = 12,
  kReferencePoint = 20,
  kCursorWall = 21,
  kFirstOffset = 22,
  kWidth = 23,
  kZoom = 29,
  kRepeat = 30,
  kRepeatCount = 31,
  kRepeatGap = 33,
  kRepeatPitch = 34,
  kSidePoint = 300,
};

// The frame of mode 1106: plain data, dropped without a destructor.
struct TOpeningsState {
  TOpeningParameters params;
  std::int32_t step;
  // Where a side step goes when it is finished. There is one level only: a second GoTo before the
  // return overwrites it, which is why the repeat sub-steps assign step directly.
  std::int32_t returnStep;
  // Key handed to the global command step; GlobalCommandDone looks at it again afterwards to
  // decide what has to be shown anew.
  std::int16_t pendingKey;
  TVec3 first, second, third;
  TVec3 reference;
  // Working copy for the sill, head and depth requests. The parameters take it over only when Step
  // handles the answer.
  float value;
  TEntityRecord wall;
  // Layer name and number together identify the picked wall, so CheckPickedWall can find it again.
  // The layer is a plain array because a string member would break the assertion below the struct.
  char wallLayer[kLayerNameLength];
  std::int32_t wallNumber;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  // The four kept fields hold what Enter found; Leave compares with them or puts them back.
  TComponentKindCode keptKind;
  std::int16_t keptColour;
  TEntityAddress keptLayer;
  std::uint8_t keptLinking;
  // Last width reported by the catalogue calls. It is handed to the insertion and taken back from
  // it, as the run may change it.
  float catalogueWidth;
  TOpeningCursor cursor;
  // Nonzero while the cursor holds a placement. DropPlacement tests it, so dropping twice does no
  // harm.
  std::uint8_t cursorSet;
  // Receives the number typed in the offset and width steps. It is loaded with the cursor's last
  // offset or width before the matching step is entered.
  float field;
  std::uint8_t repeatPending;
  // Set once a page key was passed on during a placement; DropPlacement then no longer passes true
  // to DropCursor, even with the zoom option on.
  std::uint8_t pageKeyUsed;
  // The request blocks sit in the frame because a request is only started by Ask; its answer is
  // read in the following Step, when Ask's local variables are gone.
  TPointRequest pointBlock;
  TLengthRequest lengthBlock;
  TLengthFieldRequest fieldBlock;
  TIntegerRequest integerBlock;
  TSelectionMessageRequest selectionBlock;
  TMode511Request zoomBlock;
  std::int16_t globalBlock;
};
static_assert(std::is_trivially_destructible_v<TOpeningsState>);

bool DoorKind(std::int16_t kind) { return kind == kOpeningDoor || kind == kOpeningDoubleDoor; }
bool DoorOrWindow(std::int16_t kind) { return DoorKind(kind) || kind == kOpeningWindow; }
bool RecessVariant(std::int16_t kind) { return kind == kOpeningRecessA || kind == kOpeningRecessB; }
bool Linking() { return ViewState().LinkNewEntities(); }

// ---- Prompts by kind -------------------------------------------------------------------------------

struct TKindPrompts {
  std::int16_t first, second, sill, head;
};

TKindPrompts PromptsOf(std::int16_t kind) {
  if (DoorKind(kind)) return {Msg(2682), Msg(2683), Msg(2671), Msg(2674)};
  if (kind == kOpeningWindow) return {Msg(2684), Msg(2685), Msg(2672), Msg(2675)};
  if (kind == kOpeningRecess) return {Msg(2680), Msg(2681), Msg(6376), Msg(6375)};
  if (RecessVariant(kind)) return {Msg(2678), Msg(2679), Msg(6377), Msg(6378)};
  // Any other kind has no point prompts: message 0 makes ShowPointPrompt return without showing
  // anything.
  return {0, 0, Msg(2673), Msg(2676)};
}

// The prompt, with the measured placement's suffix in its steps.
void ShowPointPrompt(std::int16_t message, bool placement) {
  if (message == 0) return;
  if (!placement) {
    ShowPromptMessage(message);
    return;
  }
  TShortString text;
  AssignMessageText(text, kShortStringMax, message);
  AppendText(text, kShortStringMax, " ");
  AppendMessageText(text, kShortStringMax, kPlacementSuffix);
  AppendText(text, kShortStringMax, " ");
  ShowInputLine(text.View());
}

// ---- The block, the kind and its colour ------------------------------------------------------------

// The block in the drawing is the truth while the command waits in its main steps.
void ReadBlock(TOpeningsState& s) {
  // This replaces the whole copy in the frame, so a change not yet written to the drawing would be
  // lost. The steps that call it rely on Ask having written the parameters before the request.
  s.params = ReadOpeningParameters();
  SelectOpeningComponentKind(s.params);
}

void StoreStyleColour(TOpeningsState& s) {
  KindColour(s.params, s.params.kind) = CurrentEntityStyle().color;
}

// The colour of the current layer and of the style; 0 and below name no colour.
void SetLayerAndStyleColour(std::int16_t colour) {
  if (colour <= 0) return;
  CurrentEntityStyle().color = colour;
  TLayerRecord layer;
  if (!ReadCurrentLayer(layer)) return;
  layer.color = colour;
  if (WriteLayer(layer)) LayerStatusPort().ShowLayerStatus(layer);
}

void ApplyGroupColour(TOpeningsState& s) { SetLayerAndStyleColour(KindColour(s.params, s.params.kind)); }

void ShowInfoLine(TOpeningsState& s) { s.catalogueWidth = ShowOpeningInfoLine(s.params); }

void ChangeKind(TOpeningsState& s, std::int16_t kind, bool catalogueInfo) {
  // The order matters: the style's colour is saved under the old kind before the kind changes, and
  // the new kind's colour is applied last. Going from door to window thus files the present colour
  // with the door and brings up the window's own.
  StoreStyleColour(s);
  s.params.kind = kind;
  ShowInfoLine(s);
  SelectOpeningComponentKind(s.params);
  ApplyGroupColour(s);
  if (catalogueInfo) ShowOpeningCatalogueInfo(s.params);
}

// ---- The picked wall -------------------------------------------------------------------------------

// Openings go into walls of the current layer.
bool PickWall(TOpeningsState& s, const TVec3& point) {
  InitEntityFilterAllLayers(s.filter);
  FilterAllowType(s.filter, static_cast<int>(TEntityType::wall));
  SetFilterScope(s.filter, kFilterScopeLayer);
  SetFilterLayer(s.filter, DrawingSettings().CurrentLayer());
  TEntityRecord wall;
  if (!PickNearestEntity(wall, point, s.filter, false)) return false;
  // The frame's wall is replaced only after a hit, so a miss leaves the previous wall and its
  // reference as they were.
  s.wall = wall;
  GetEntityReference(s.wall, s.wallLayer, s.wallNumber);
  // The wall's own component link decides which jambs fit it.
  TDbLink link;
  const bool linked = ReadEntityDbLink(s.wall, link, FetchMessage(kWallKindMessage, false));
  // A wall without a link sets an empty key, so the key of a wall picked earlier does not stay in
  // force.
  CataloguePort().SetCurrentWallLinkKey(linked ? std::string(link.key.View()) : std::string());
  // The click may lie anywhere near the wall; the stored first point is moved onto the face near
  // it.
  s.first = ProjectToNearFace(s.wall, point);
  return true;
}

void DropPlacement(TOpeningsState& s) {
  if (!s.cursorSet) return;
  DropCursor(s.cursor, s.params.zoomToWall != 0 && !s.pageKeyUsed);
  s.cursorSet = 0;
}

// The picked wall read again by its reference: it may have been deleted or renumbered meanwhile
// (an undo, a global command). Gone: message 6599 and back to the first step.
bool CheckPickedWall(TOpeningsState& s) {
  TEntityRecord wall;
  if (FindEntityByReference(wall, s.wallLayer, s.wallNumber) && wall.type == TEntityType::wall) {
    s.wall = wall;
    return true;
  }
  // Callers must stop work on the wall when this returns false. The step is already set to the
  // first one, so Ask only has to go round its loop and Step only has to fall through to Ask.
  ShowInfoMessage(kWallGoneMessage);
  DropPlacement(s);
  s.step = kWallPoint;
  return false;
}

// ---- Keys ------------------------------------------------------------------------------------------

void ShowOpeningsKeys(const TOpeningsState& s) {
  const TOpeningParameters& p = s.params;
  const std::int16_t k = p.kind;
  float jamb = 0;
  // When the jamb chosen in the catalogue supplies a depth, key 11 gets no label for doors and
  // windows, as the depth is not a free choice then.
  const bool jambDepth = DoorOrWindow(k) && JambDepth(JambKindMessage(k), jamb);
  SetToggleKeyLabel(1, Msg(3175), DoorKind(k), true);
  SetToggleKeyLabel(2, Msg(3176), k == kOpeningWindow, true);
  SetToggleKeyLabel(3, Msg(3178), k == kOpeningRecess, true);
  SetToggleKeyLabel(4, Msg(3177), RecessVariant(k), true);
  SetToggleKeyLabel(6, Msg(6384), p.centred != 0, true);
  SetToggleKeyLabel(7, Msg(6334), s.repeatPending != 0, true);
  SetKeyLabel(8, Msg(3180), true);
  SetKeyLabel(9, Msg(3181), true);
  SetToggleKeyLabel(10, Msg(4661), p.floorOffset > 0, true);
  if (DoorKind(k)) {
    if (!jambDepth) SetKeyLabel(11, Msg(3185), true);
    SetToggleKeyLabel(12, Msg(3183), k == kOpeningDoubleDoor, true);
    SetKeyLabel(15, Msg(3191), true);
  } else if (k == kOpeningWindow) {
    if (!jambDepth) SetKeyLabel(11, Msg(3185), true);
    SetToggleKeyLabel(12, Msg(6382), p.keepSillRule != 0, true);
  } else if (k == kOpeningRecess) {
    SetKeyLabel(11, Msg(3182), true);
  } else if (RecessVariant(k)) {
    SetKeyLabel(11, Msg(3182), p.through == 0);
    SetToggleKeyLabel(12, Msg(6049), p.through == 0, true);
    SetToggleKeyLabel(13, Msg(5884), p.through != 0, true);
    SetToggleKeyLabel(14, Msg(3184), k == kOpeningRecessB, true);
  }
  if (Linking()) {
    SetKeyLabel(17, Msg(6064), true);
    if (DoorOrWindow(k)) SetKeyLabel(18, Msg(6047), true);
  }
}

void GoTo(TOpeningsState& s, std::int32_t step) {
  // The step being left is remembered, so this must be called while s.step still names the place
  // to come back to.
  s.returnStep = s.step;
  s.step = step;
}

void GlobalCommand(TOpeningsState& s, std::int16_t key) {
  s.pendingKey = key;
  GoTo(s, kGlobalCommand);
}

// The catalogue step when the catalogue knows the kind chosen.
void SelectKindForCatalogue(TOpeningsState& s, std::string_view code) {
  // If the catalogue does not know the code, the step stays as it is and the same question is
  // asked again.
  if (CataloguePort().SelectComponentKind(code)) GoTo(s, kCatalogue);
}

void SelectJambKind(TOpeningsState& s) {
  const std::int16_t jamb = JambKindMessage(s.params.kind);
  // A kind without a jamb has message 0 and leaves the step unchanged.
  if (jamb != 0) SelectKindForCatalogue(s, FetchMessage(jamb, false));
}

void HandleOpeningsKey(TOpeningsState& s, std::int16_t key) {
  TOpeningParameters& p = s.params;
  const std::int16_t k = p.kind;
  switch (key) {
    case FunctionKeyCode(1): ChangeKind(s, kOpeningDoor, true); break;
    case FunctionKeyCode(2): ChangeKind(s, kOpeningWindow, true); break;
    case FunctionKeyCode(3): ChangeKind(s, kOpeningRecess, true); break;
    case FunctionKeyCode(4): ChangeKind(s, kOpeningRecessA, true); break;
    case FunctionKeyCode(5):
      // The flag is set ahead of ChangeKind because the info line drawn there is built from the
      // parameters.
      p.through = 255;
      ChangeKind(s, kOpeningRecessA, false);
      break;
    case FunctionKeyCode(6): p.centred = p.centred != 0 ? 0 : 255; break;
    case FunctionKeyCode(7):
      // A waiting repeat is switched off at once; otherwise the repeat menu opens and decides on
      // leaving whether a repeat is pending.
      if (s.repeatPending) {
        s.repeatPending = 0;
      } else {
        GoTo(s, kRepeat);
      }
      break;
    case FunctionKeyCode(8):
      // The present value goes into the request as its start, and comes back through s.value to
      // the kSill case of Step.
      s.value = KindSill(p, k);
      GoTo(s, kSill);
      break;
    case FunctionKeyCode(9):
      s.value = KindHead(p, k);
      GoTo(s, kHead);
      break;
    case FunctionKeyCode(10):
      // Off keeps the value negated, so that on again starts from it.
      p.floorOffset = -p.floorOffset;
      if (p.floorOffset < -kTiny) {
        ShowInfoMessage(kFloorOffOffMessage);
      } else {
        GoTo(s, kFloorOffset);
      }
      break;
    case FunctionKeyCode(11):
      if (k == kOpeningOther) break;
      s.value = ComputedDepth(p, DrawingSettings().DoubleLineSpacing());
      // Doors and windows keep a depth for each kind, while the recess kinds share otherDepth; the
      // two steps differ in where Step stores the answer.
      GoTo(s, DoorOrWindow(k) ? kDepth : kOtherDepth);
      break;
    case FunctionKeyCode(12):
      if (k == kOpeningWindow) {
        p.keepSillRule = p.keepSillRule != 0 ? 0 : 255;
      } else if (DoorKind(k)) {
        ChangeKind(s, k == kOpeningDoor ? kOpeningDoubleDoor : kOpeningDoor, true);
      } else if (RecessVariant(k)) {
        p.through = 0;
      }
      break;
    case FunctionKeyCode(13):
      if (RecessVariant(k)) p.through = 255;
      break;
    case FunctionKeyCode(14):
      if (RecessVariant(k)) ChangeKind(s, k == kOpeningRecessA ? kOpeningRecessB : kOpeningRecessA, true);
      break;
    case FunctionKeyCode(15): GoTo(s, kFlip); break;
    case FunctionKeyCode(17): SelectKindForCatalogue(s, FetchMessage(kElementKindMessage, false)); break;
    case FunctionKeyCode(18): SelectJambKind(s); break;
    case FunctionKeyCode(19): GoTo(s, kReferencePoint); break;
    case kBackKey:
      // Leaving is only noted here. Ask meets kLeave after this method returns and calls Leave,
      // which does the restoring.
      StoreStyleColour(s);
      s.step = kLeave;
      break;
    // Keys without a meaning here go to the global command step, which comes back to the step they
    // were pressed in.
    default: GlobalCommand(s, key); break;
  }
  ShowInfoLine(s);
}

// ---- Flipping --------------------------------------------------------------------------------------

std::vector<TEntityRecord> SetRecords(int set) {
  std::vector<TEntityRecord> records;
  TSelectionCursor cursor{TEntityAddress{0, 0}};
  TEntityRecord r;
  for (TEntityAddress a = FirstSelectionMember(set, cursor); !IsNilAddress(a); a = NextSelectionMember(cursor))
    if (ReadEntity(r, a)) records.push_back(r);
  return records;
}

void FlipSelection(TOpeningsState& s) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  // The step is not changed here or in Step after a flip, so openings can be turned one pick after
  // another until the back key is pressed.
  ClearSelectionSet(kFlipSet);
  SelectWallItemsAt(s.filter, b.pickedPoint, kFlipSet, false, true, TWallItemPick{});
  FlipOpeningsOfSet(kFlipSet);
}

// ---- Measured placement ----------------------------------------------------------------------------

void ZoomToWall(TOpeningsState& s, std::int16_t& result) {
  // The extremes start reversed, so the first sample sets all four plane limits. Both edges are
  // sampled, half the width either side of the axis, at 17 evenly spaced places from back to
  // front: with back 0 and front 8 that is every 0.5. The places between the ends count where the
  // mapping to world coordinates is not straight.
  float lo[3] = {1e30f, 1e30f, 0}, hi[3] = {-1e30f, -1e30f, 0};
  const TWallAxis& axis = s.wall.Bound;
  constexpr int kSamples = 16;
  for (const float side : {-0.5f, 0.5f}) {
    for (int i = 0; i <= kSamples; ++i) {
      const float along = axis.back + (axis.front - axis.back) * static_cast<float>(i) / kSamples;
      const TVec3 w = AxisLocalToWorld(axis, MakeVec(axis.dis + side * axis.width, along, axis.base));
      lo[0] = std::min(lo[0], w.x), lo[1] = std::min(lo[1], w.y);
      hi[0] = std::max(hi[0], w.x), hi[1] = std::max(hi[1], w.y);
    }
  }
  RequestMode511(lo, hi, s.zoomBlock, result);
}

void MoveFirstOffset(TOpeningsState& s, float x) {
  MoveCursor(s.cursor, x);
  DrawCursorMarks(s.cursor, false);
  // The offset is written to the drawing at every move, so the next placement's cursor starts from
  // it.
  s.params.lastOffset = x;
  WriteOpeningParameters(s.params);
}

void MoveWidth(TOpeningsState& s, float x) {
  MoveCursorWidth(s.cursor, x);
  DrawCursorMarks(s.cursor, true);
  s.params.lastWidth = x;
  WriteOpeningParameters(s.params);
}

void FirstOffsetAnswered(TOpeningsState& s) {
  const TLengthFieldRequest& b = s.fieldBlock;
  const bool number = b.resultKind == kInputDone;
  const std::int16_t key = number ? 0 : b.endKey;
  // A nonzero number only moves the cursor, and the same step asks again. Typing 0.75 shifts the
  // marks to 0.75; a following 0, or key 19, accepts that position as the first point and goes on
  // to the width.
  if ((number && std::fabs(s.field) >= kTiny)) {
    MoveFirstOffset(s, s.field);
  } else if (number || key == FunctionKeyCode(19)) {
    s.first = CursorPoint(s.cursor);
    s.field = s.cursor.LastWidth;
    s.step = kWidth;
  } else if (key == kKeyDown) {
    // Mirrors the distance to the other side of its origin: 0.75 becomes -0.75, and the marks
    // follow at once.
    s.field = -s.field;
    MoveFirstOffset(s, s.field);
  } else if (key == kBackKey) {
    DropPlacement(s);
    s.step = kWallPoint;
  } else if (key == kKeyPageUp || key == kKeyPageDown) {
    s.pageKeyUsed = 1;
    GlobalCommand(s, key);
  } else {
    // The remaining keys act as they do in the first step, so the kind or the heights can be
    // changed while the cursor stands. WidthAnswered has no such branch, which keeps the kind
    // fixed between the two ends.
    HandleOpeningsKey(s, key);
  }
}

void WidthAnswered(TOpeningsState& s) {
  const TLengthFieldRequest& b = s.fieldBlock;
  const bool number = b.resultKind == kInputDone;
  const std::int16_t key = number ? 0 : b.endKey;
  if (number && std::fabs(s.field) >= kTiny) {
    MoveWidth(s, s.field);
  } else if (number || key == FunctionKeyCode(19)) {
    DrawCursorMarks(s.cursor, true);
    // The width has to be committed before the point is read: CursorPoint gave the first end
    // before the commit and is asked for the second one after it.
    CommitCursorWidth(s.cursor);
    s.second = CursorPoint(s.cursor);
    s.field = s.cursor.LastOffset;
    // After the insertion the command returns to the offset step, so several openings can be
    // measured along the same wall without picking it again.
    s.returnStep = kFirstOffset;
    s.step = kSidePoint;
  } else if (key == kKeyDown) {
    s.field = -s.field;
    MoveWidth(s, s.field);
  } else if (key == kBackKey) {
    // Back gives up only the width question: the cursor stays, and its last offset is offered
    // again.
    s.step = kFirstOffset;
    s.field = s.cursor.LastOffset;
    CommitCursorWidth(s.cursor);
    DrawCursorMarks(s.cursor, false);
  } else if (key == kKeyPageUp || key == kKeyPageDown) {
    s.pageKeyUsed = 1;
    GlobalCommand(s, key);
  }
}

// ---- Insertion -------------------------------------------------------------------------------------

void SidePointGiven(TOpeningsState& s, const TVec3& side) {
  s.third = side;
  TOpeningInsertion run;
  run.wall = s.wall;
  run.first = s.first;
  run.second = s.second;
  run.side = s.third;
  run.params = &s.params;
  run.catalogueWidth = s.catalogueWidth;
  run.repeatPending = s.repeatPending != 0;
  // All openings of one run, repeats included, lie in a single undo step.
  BeginUndoStep();
  InsertOpenings(run);
  EndUndoStep(kOpeningsLabel);
  // The run works on its own copies of these two values, so they are taken back here; a repeat
  // that was used up would otherwise stay pending.
  s.catalogueWidth = run.catalogueWidth;
  s.repeatPending = run.repeatPending ? 1 : 0;
  s.step = s.returnStep;
  // In a measured placement the marks are drawn again after the insertion; with two picked points
  // there is no cursor to draw.
  if (s.step == kFirstOffset && s.cursorSet) DrawCursorMarks(s.cursor, false);
}

// ---- Asking ----------------------------------------------------------------------------------------

std::int16_t AskPoint(TOpeningsState& s) {
  // The preset result ends the mode if the request does not supply one. The block is cleared first
  // so that Step cannot take an earlier answer for the new one; the other Ask helpers follow the
  // same pattern.
  std::int16_t result = kModeLeave;
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  return result;
}

// The target must outlive this call, since the length arrives after Ask has returned. The callers
// pass fields of the frame for that reason.
std::int16_t AskLength(TOpeningsState& s, float* target, std::int16_t prompt, bool nonNegative) {
  std::int16_t result = kModeLeave;
  s.lengthBlock = TLengthRequest{};
  RequestGetLength(target, prompt, nonNegative ? 1 : 0, s.lengthBlock, result);
  return result;
}

std::int16_t AskField(TOpeningsState& s) {
  std::int16_t result = kModeLeave;
  s.fieldBlock = TLengthFieldRequest{};
  RequestNumberField(&s.field, s.fieldBlock, result);
  return result;
}

void ShowRepeatInfo(const TOpeningParameters& p) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(6326));
  AppendInteger(text, kShortStringMax, p.repeatCount);
  // Only the measure in force is shown: the pitch when pitchSpacing is set, otherwise the gap.
  if (p.pitchSpacing != 0) {
    AppendMessageText(text, kShortStringMax, Msg(6328));
    AppendLength(text, kShortStringMax, p.repeatPitch);
  } else {
    AppendMessageText(text, kShortStringMax, Msg(6327));
    AppendLength(text, kShortStringMax, p.repeatGap);
  }
  ShowInfoText(text.View());
}

// Declared ahead because Ask ends the command through it.
std::int16_t Leave(TOpeningsState& s);

std::int16_t Ask(TOpeningsState& s) {
  // The loop serves steps that need no answer from the user: they change s.step and go round
  // again. Every other step returns the result of its request, and the next thing to happen is a
  // call of Step.
  for (;;) {
    TOpeningParameters& p = s.params;
    const TKindPrompts prompts = PromptsOf(p.kind);
    std::int16_t result = kModeLeave;
    switch (s.step) {
      case kWallPoint:
        WriteOpeningParameters(p);
        ClearKeyMenu();
        ShowMenuTitle(kOpeningsLabel);
        ShowOpeningsKeys(s);
        SetKeyLabel(19, kPlacementTitle, true);
        ShowExitKey();
        ResetCursorEcho();
        ShowPointPrompt(prompts.first, false);
        return AskPoint(s);
      case kSecondPoint:
        WriteOpeningParameters(p);
        ClearMenuShowExitKey();
        if (DoorOrWindow(p.kind) && Linking()) SetKeyLabel(18, Msg(6047), true);
        ShowPointPrompt(prompts.second, false);
        SetRubberLineFrom(s.first);
        return AskPoint(s);
      case kSidePoint:
        WriteOpeningParameters(p);
        ResetCursorEcho();
        if (!DoorOrWindow(p.kind)) {
          // Holes and recesses face no side: the first point stands for it.
          if (CheckPickedWall(s)) SidePointGiven(s, s.first);
          continue;
        }
        ClearMenuShowExitKey();
        ShowPromptMessage(p.kind == kOpeningWindow ? Msg(6344) : Msg(6345));
        return AskPoint(s);
      case kSill:
        return AskLength(s, &s.value, prompts.sill, false);
      case kHead:
        return AskLength(s, &s.value, prompts.head, true);
      case kOtherDepth:
        return AskLength(s, &s.value, Msg(2677), false);
      case kDepth:
        return AskLength(s, &s.value, Msg(2686), true);
      case kFloorOffset:
        // This request writes straight into the parameters, so its case in Step has no value to
        // copy.
        return AskLength(s, &p.floorOffset, Msg(4662), true);
      case kFlip:
        ClearMenuShowExitKey();
        InitEntityFilter(s.filter);
        s.selectionBlock = TSelectionMessageRequest{};
        RequestSelection(kFlipPrompt, &s.filter, &s.polygon, s.selectionBlock, result);
        return result;
      case kCatalogue:
        if (!IsModeAvailable(kCatalogueMode)) {
          // The catalogue's selection is not there: the command goes on without it.
          ReportUnknownMode(kCatalogueMode);
          s.step = s.returnStep;
          continue;
        }
        ModeParameterPointer() = nullptr;
        return kCatalogueMode;
      case kGlobalCommand:
        s.globalBlock = s.pendingKey;
        RequestGlobalCommand(s.pendingKey, s.globalBlock, result);
        return result;
      case kReferencePoint:
      // Both picks share menu and answer handling; the step number selects the prompt here and the
      // meaning of the point in ReferencePointAnswered.
      case kCursorWall:
        WriteOpeningParameters(p);
        ClearKeyMenu();
        SetToggleKeyLabel(6, Msg(6333), p.zoomToWall != 0, true);
        ShowExitKey();
        if (s.step == kReferencePoint) ShowMenuTitle(kPlacementTitle);
        ResetCursorEcho();
        ShowPromptMessage(s.step == kReferencePoint ? Msg(6282) : Msg(6283));
        return AskPoint(s);
      case kZoom:
        // The wall is read again right before its outline is measured, so the zoom follows its
        // present shape.
        if (!CheckPickedWall(s)) continue;
        ZoomToWall(s, result);
        return result;
      case kFirstOffset:
        if (!CheckPickedWall(s)) continue;
        ClearKeyMenu();
        ShowOpeningsKeys(s);
        SetKeyLabel(19, Msg(6383), true);
        ShowExitKey();
        ShowPointPrompt(prompts.first, true);
        ShowCursorDistance(s.cursor, false);
        return AskField(s);
      case kWidth:
        if (!CheckPickedWall(s)) continue;
        ClearKeyMenu();
        SetKeyLabel(19, Msg(6383), true);
        ShowExitKey();
        ShowPointPrompt(prompts.second, true);
        ShowCursorDistance(s.cursor, true);
        return AskField(s);
      case kRepeat:
        ClearKeyMenu();
        SetKeyLabel(1, Msg(6323), true);
        SetToggleKeyLabel(3, Msg(6324), p.pitchSpacing == 0, true);
        SetToggleKeyLabel(4, Msg(6325), p.pitchSpacing != 0, true);
        ShowExitKey();
        ShowRepeatInfo(p);
        ShowPromptMessage(Msg(6332));
        return AskPoint(s);
      case kRepeatCount:
        s.integerBlock = TIntegerRequest{};
        RequestGetInteger(&p.repeatCount, 4, Msg(6329), 1, s.integerBlock, result);
        return result;
      case kRepeatGap:
        return AskLength(s, &p.repeatGap, Msg(6330), true);
      case kRepeatPitch:
        return AskLength(s, &p.repeatPitch, Msg(6331), true);
      default:
        return Leave(s);
    }
  }
}

// ---- Answers ---------------------------------------------------------------------------------------

bool PointGiven(const TOpeningsState& s) { return s.pointBlock.kind == kPointGiven; }
TVec3 GivenPoint(const TOpeningsState& s) {
  return MakeVec(s.pointBlock.point[0], s.pointBlock.point[1], s.pointBlock.point[2]);
}

void ReferencePointAnswered(TOpeningsState& s) {
  if (!PointGiven(s)) {
    const std::int16_t key = s.pointBlock.key;
    if (key == FunctionKeyCode(6)) {
      // The step stays the same, so the menu is drawn again with the switch in its new state.
      s.params.zoomToWall = s.params.zoomToWall != 0 ? 0 : 1;
      WriteOpeningParameters(s.params);
    } else if (key == kBackKey) {
      s.step = kWallPoint;
    } else {
      GlobalCommand(s, key);
    }
    return;
  }
  const TVec3 point = GivenPoint(s);
  if (s.step == kReferencePoint) {
    TEntityFilter any;
    InitEntityFilter(any);
    SetFilterScope(any, kFilterScopeVisibleLayers);
    TEntityRecord found;
    // A click that hits nothing leaves the step unchanged and the point is asked for again. On a
    // hit the point itself becomes the reference, not a point of the entity found.
    if (!PickNearestEntity(found, point, any, false)) return;
    s.reference = point;
    s.step = kCursorWall;
    return;
  }
  TEntityFilter walls;
  // No layer is set in this filter, so a measured placement also accepts walls outside the current
  // layer, unlike PickWall.
  InitEntityFilterAllLayers(walls);
  FilterAllowType(walls, static_cast<int>(TEntityType::wall));
  TEntityRecord wall;
  if (!PickNearestEntity(wall, point, walls, false)) return;
  s.wall = wall;
  GetEntityReference(s.wall, s.wallLayer, s.wallNumber);
  InitOpeningCursor(s.cursor, s.reference, point, s.params.lastOffset, s.params.lastWidth, s.wall);
  s.cursorSet = 1;
  s.pageKeyUsed = 0;
  s.field = s.cursor.LastOffset;
  if (s.params.zoomToWall != 0) {
    // The marks wait until the zoom is finished: the kZoom case of Step draws them and then goes
    // to the offset step.
    s.step = kZoom;
    return;
  }
  DrawCursorMarks(s.cursor, false);
  s.step = kFirstOffset;
}

void RepeatAnswered(TOpeningsState& s) {
  TOpeningParameters& p = s.params;
  if (!PointGiven(s)) {
    switch (s.pointBlock.key) {
      // Plain assignment, not GoTo: returnStep must go on naming the step from which the repeat
      // menu was opened.
      case FunctionKeyCode(1): s.step = kRepeatCount; break;
      case FunctionKeyCode(3): s.step = kRepeatGap; break;
      case FunctionKeyCode(4): s.step = kRepeatPitch; break;
      case kBackKey:
        // A count of 1 is a single opening, so nothing is marked as pending; from 2 upwards the
        // next insertion repeats.
        if (p.repeatCount > 1) s.repeatPending = 1;
        s.step = s.returnStep;
        break;
      default: break;
    }
    return;
  }
  if (p.repeatCount > 1) s.repeatPending = 1;
  WriteOpeningParameters(p);
  ShowInfoLine(s);
  // A point given in the repeat menu already serves as the wall pick, which saves a step. If it
  // misses, the command asks for the wall in the ordinary way.
  s.step = PickWall(s, GivenPoint(s)) ? kSecondPoint : kWallPoint;
}

void GlobalCommandDone(TOpeningsState& s) {
  ShowInfoLine(s);
  const std::int16_t key = s.pendingKey;
  // After these keys the catalogue information is shown again. After the link switch it is shown
  // only if linking is now on; if it was turned off, the text screen is cleared instead.
  if (key == kKeyBackspace || key == kKeyDelete || key == kKeyCatalogueRefresh) {
    ShowOpeningCatalogueInfo(s.params);
  } else if (key == kKeyLinkSwitch) {
    if (Linking()) {
      ShowOpeningCatalogueInfo(s.params);
    } else {
      TextConsolePort().ResetCrtScreen(kCrtClearScreen);
    }
  }
  s.step = s.returnStep;
}

void CatalogueDone(TOpeningsState& s) {
  float depth = 0;
  // A jamb that carries a depth sets the depth of the opening, and the user is told the value.
  // Without one the parameters stay as they were.
  if (DoorOrWindow(s.params.kind) && JambDepth(JambKindMessage(s.params.kind), depth)) {
    ApplyJambDepth(s.params);
    TShortString text;
    AssignMessageText(text, kShortStringMax, kJambFoundStart);
    AppendLength(text, kShortStringMax, depth);
    AppendMessageText(text, kShortStringMax, kJambFoundEnd);
    ShowInfoText(text.View());
  }
  SelectOpeningComponentKind(s.params);
  ShowOpeningCatalogueInfo(s.params);
  s.step = s.returnStep;
}

std::int16_t Step(TOpeningsState& s) {
  TOpeningParameters& p = s.params;
  switch (s.step) {
    case kWallPoint:
      ReadBlock(s);
      if (!PointGiven(s)) {
        HandleOpeningsKey(s, s.pointBlock.key);
      } else if (PickWall(s, GivenPoint(s))) {
        s.step = kSecondPoint;
      }
      break;
    case kSecondPoint:
      ReadBlock(s);
      if (!CheckPickedWall(s)) break;
      // Catalogue values are applied after the wall is picked, because the wall's link key set by
      // PickWall affects which components fit.
      s.catalogueWidth = ApplyCatalogueValues(p, CatalogueKeepsSill(p));
      if (PointGiven(s)) {
        s.second = ProjectToNearFace(s.wall, GivenPoint(s));
        // Two picked points lead back to the wall pick, so the next opening may go into another
        // wall.
        s.returnStep = kWallPoint;
        s.step = kSidePoint;
      } else if (s.pointBlock.key == kBackKey) {
        s.step = kWallPoint;
      } else if (s.pointBlock.key == FunctionKeyCode(18)) {
        SelectJambKind(s);
      }
      break;
    case kSidePoint:
      ReadBlock(s);
      if (!CheckPickedWall(s)) break;
      if (PointGiven(s)) {
        SidePointGiven(s, GivenPoint(s));
      } else if (s.pointBlock.key == kBackKey) {
        s.step = s.returnStep;
      }
      break;
    case kSill:
      KindSill(p, p.kind) = s.value;
      // The flag is true here so that the sill just typed survives the catalogue's values; after a
      // typed head it is false.
      ApplyCatalogueValues(p, true);
      ShowInfoLine(s);
      s.step = s.returnStep;
      break;
    case kHead:
      KindHead(p, p.kind) = s.value;
      ApplyCatalogueValues(p, false);
      ShowInfoLine(s);
      s.step = s.returnStep;
      break;
    case kOtherDepth:
      p.otherDepth = s.value;
      ShowInfoLine(s);
      s.step = s.returnStep;
      break;
    case kDepth:
      KindDepth(p, p.kind) = s.value;
      ShowInfoLine(s);
      s.step = s.returnStep;
      break;
    case kFloorOffset:
      ShowInfoLine(s);
      s.step = s.returnStep;
      break;
    case kFlip:
      if (s.selectionBlock.resultKind == kSelectionMade) {
        FlipSelection(s);
      } else if (s.selectionBlock.resultKey == kBackKey) {
        s.step = s.returnStep;
      }
      break;
    case kCatalogue: CatalogueDone(s); break;
    case kGlobalCommand: GlobalCommandDone(s); break;
    case kReferencePoint:
    case kCursorWall:
      ReadBlock(s);
      ReferencePointAnswered(s);
      break;
    case kZoom:
      DrawCursorMarks(s.cursor, false);
      s.step = kFirstOffset;
      break;
    case kFirstOffset:
      if (CheckPickedWall(s)) FirstOffsetAnswered(s);
      break;
    case kWidth:
      if (CheckPickedWall(s)) WidthAnswered(s);
      break;
    case kRepeat: RepeatAnswered(s); break;
    case kRepeatCount: s.step = kRepeat; break;
    case kRepeatGap:
    case kRepeatPitch:
      // Typing a value also chooses the measure: whichever of gap and pitch was answered last
      // governs the spacing.
      p.pitchSpacing = s.step == kRepeatPitch ? 255 : 0;
      WriteOpeningParameters(p);
      s.step = kRepeat;
      break;
    default: s.step = kLeave; break;
  }
  return Ask(s);
}

// ---- Entering and leaving --------------------------------------------------------------------------

// A zone with a construction layer: the openings go there, at its workspace's heights.
void EnterZoneConstructionLayer() {
  TShortString zone, kind;
  // Without a current zone, or without such a layer in it, the current layer stays and the command
  // works there.
  if (!GetCurrentZone(zone, kind) || zone.Empty()) return;
  TLayerRecord layer;
  if (!FindZoneLayer(layer, zone.View(), LayerKindCON(), false)) return;
  ActivateZoneConstructionLayer(zone.View());
}

std::int16_t Enter(TOpeningsState& s) {
  ShellPort().SaveCrtState();
  // This may change the current layer, so it has to come before keptLayer and keptColour are read:
  // they must describe the layer on which the command works.
  EnterZoneConstructionLayer();
  s.params = ReadOpeningParameters();
  s.repeatPending = 0;
  s.pageKeyUsed = 0;
  s.cursorSet = 0;
  s.keptLinking = LinkNewEntitiesOn();
  s.catalogueWidth = 0;
  // The component kind in force is put into keptKind before the opening's own kind is selected;
  // the other way round Leave would restore the opening's kind.
  SwitchComponentKindB(s.keptKind);
  SelectOpeningComponentKind(s.params);
  // Read before ApplyGroupColour overwrites the style's colour.
  s.keptColour = CurrentEntityStyle().color;
  s.keptLayer = DrawingSettings().CurrentLayer();
  ApplyGroupColour(s);
  ShowInfoLine(s);
  ShowOpeningCatalogueInfo(s.params);
  s.step = kWallPoint;
  s.returnStep = kWallPoint;
  return Ask(s);
}

// Leaving by any way gives back what entering took.
std::int16_t Leave(TOpeningsState& s) {
  DropPlacement(s);
  ResetCursorEcho();
  // The style still carries the colour of the opening kind here. It must be filed with that kind
  // and written before the old colour is put back further down.
  StoreStyleColour(s);
  WriteOpeningParameters(s.params);
  if (ViewState().LinkNewEntities() != (s.keptLinking != 0)) {
    SetLinkNewEntities(s.keptLinking);
    CataloguePort().ShowCurrentComponentInfo();
  }
  RestoreComponentKind(s.keptKind);
  // The colour is given back only if the layer is still the one from the start; otherwise it would
  // be written onto a different layer.
  if (SameAddress(DrawingSettings().CurrentLayer(), s.keptLayer)) SetLayerAndStyleColour(s.keptColour);
  ShellPort().RestoreCrtState();
  CataloguePort().SetCurrentWallLinkKey({});
  s.step = kLeave;
  return kModeLeave;
}

void Cancel(TOpeningsState& s) {
  // Leave sets the step to kLeave, so a command that has already ended is not wound up a second
  // time.
  if (s.step != kLeave) Leave(s);
}

}  // namespace openings_mode
}  // namespace

using namespace openings_mode;

int FlipOpeningsOfSet(int set) {
  // Only openings turn; their walls join the set to be journalled, erased and drawn.
  std::vector<TEntityRecord> openings;
  for (TEntityRecord& r : SetRecords(set)) {
    if (r.type != TEntityType::wallOpen) {
      // Removing members here is possible because the loop runs over the copy made by SetRecords.
      RemoveFromSelectionSet(set, r);
      continue;
    }
    openings.push_back(r);
  }
  std::vector<TEntityRecord> walls;
  for (const TEntityRecord& o : openings) {
    TEntityRecord wall;
    if (!ReadEntity(wall, o.ownerWall) || wall.type != TEntityType::wall) continue;
    const bool known = std::any_of(walls.begin(), walls.end(),
                                   [&](const TEntityRecord& w) { return SameAddress(w.addr, wall.addr); });
    // Two openings in one wall would otherwise have it journalled, erased and drawn twice.
    if (known) continue;
    AddToSelectionSet(set, wall);
    walls.push_back(wall);
  }
  BeginUndoStep();
  for (TEntityRecord& w : walls) {
    // The walls are journalled and erased while the records still hold the old state, before any
    // opening is written.
    JournalEntityBeforeChange(w);
    EditDisplayPort().DrawEntity(w, kDrawErase);
  }
  int flipped = 0;
  for (TEntityRecord& o : openings) {
    // Only the two lowest bits turn, in the cycle 0, 1, 2, 3, 0; the higher bits are kept. A hinge
    // of 5 becomes 6, and 7 becomes 4.
    o.Bound.hinge = static_cast<std::uint16_t>((o.Bound.hinge & ~3u) | ((o.Bound.hinge + 1u) & 3u));
    if (WriteEntityPieces(o)) ++flipped;
  }
  for (const TEntityRecord& w : walls) {
    TEntityRecord fresh;
    // The wall is read afresh for drawing, since the copy held here dates from before the openings
    // were written.
    if (ReadEntity(fresh, w.addr)) EditDisplayPort().DrawEntity(fresh, kDrawDraw);
  }
  EndUndoStep(kOpeningsLabel);
  // Counts the openings actually written, which may be fewer than the set contained.
  return flipped;
}

void RegisterWallOpeningsMode() {
  RegisterMode(kWallOpeningsMode, DefineMode<TOpeningsState, void>(Enter, Step, Cancel));
}

}  // namespace kv
