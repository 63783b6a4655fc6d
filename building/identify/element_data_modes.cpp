/*
 * Three interactive modes work on the named sets and the data sheet of an identified element. The
 * two that wait for input follow one pattern: Enter fills the state, Show draws keys and prompt
 * and requests a point, and Step handles the answer and calls Show again until a step value tells
 * it to leave. The update mode walks a selection set with a cursor kept in its state, writes
 * members in a loop and stops only where an opening or a room label needs a point. Selecting by
 * criteria finishes inside its Enter call. The sheet and the set number come from the caller's
 * request block.
 */
#include "building/identify/element_data_modes.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "building/identify/identify_modes.h"
#include "building/rooms/room_label_settings.h"
#include "database/records/sub_contours.h"
#include "database/store/record_store.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/selection/selection_sets.h"
#include "foundation/core/system_variables.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/highlight.h"
#include "engine/ports/global_commands.h"
#include "engine/selection/element_search.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "walls/core/wall_edits.h"
#include "walls/data_sheet/sheet_updates.h"

namespace kv {
namespace {

// ---- Mode 1126: one of the element's named sets becomes the current set ------------------------

constexpr std::int16_t kChooseSetPrompt = Msg(2969);
constexpr std::uint8_t kChooseSetPointOptions = 5;
// The bit of the auto-selection word that survives a change of the current set; the chosen set
// fills the rest.
constexpr std::uint16_t kNewEntitiesJoinSet = 0x8000;

struct TChooseSetState {
  std::int32_t step;  // 1 choose, 0 leave
  std::int16_t count;
  int sets[8];
  TPointRequest request;
};
static_assert(std::is_trivially_destructible_v<TChooseSetState>);

// Runs on entry and after every answer, so the labels are rebuilt each time. Key k + 1 stands for
// sets[k]: an element in sets 1 and 5 gets set 1 on F1 and set 5 on F2.
std::int16_t ShowChooseSet(TChooseSetState& s) {
  if (s.step != 1) return kModeLeave;
  SetMenuNumber(kChooseSetMenuNumber);
  ClearKeyMenu();
  for (int k = 0; k < s.count; ++k) {
    char name[kSelectionSetNameLength];
    DrawingSettings().SelectionSetName(s.sets[k], name);
    SetKeyLabelText(k + 1, std::string_view(name, kSelectionSetNameLength));
  }
  ShowExitKey();
  ShowPromptMessage(kChooseSetPrompt);
  s.request = TPointRequest{};
  std::int16_t result = 0;
  RequestGetPointEx(kKeepDisplayMode, kChooseSetPointOptions, s.request, result);
  return result;
}

// A null element gives a count of 0, so the menu then offers no set, only the exit key.
std::int16_t EnterChooseSet(TChooseSetState& s, TEntityRecord* element) {
  s.step = 1;
  s.count = element != nullptr ? static_cast<std::int16_t>(ElementNamedSets(*element, s.sets)) : 0;
  return ShowChooseSet(s);
}

// A key carrying a set makes it current (the join bit kept); a point does nothing.
std::int16_t StepChooseSet(TChooseSetState& s, TEntityRecord*) {
  if (s.request.kind == kPointKeyEnded) {
    const std::int16_t key = s.request.key;
    const int n = FunctionKeyIndex(key);
    if (key == kBackKey) {
      s.step = 0;
    } else if (n >= 1 && n <= 8 && n <= s.count) {
      // The word is replaced, not added to, so one set is current afterwards. With 0x8001 and set
      // 5 chosen, 0x8000 is kept and 1 << 5 added, giving 0x8020.
      const std::uint16_t word = DrawingSettings().AutoSelection();
      DrawingSettings().SetAutoSelection(
          static_cast<std::uint16_t>((word & kNewEntitiesJoinSet) | (1u << s.sets[n - 1])));
      GlobalShellPort().ShowSelectionSetStatus();
    }
  }
  return ShowChooseSet(s);
}

// ---- Mode 1133: select by the sheet's criteria ---------------------------------------------------

// One shot: the given element heads the set, the sheet's operators narrow it to the matches.
std::int16_t SelectByData(char&, TMode1133Request* io) {
  // The set is not emptied here, so whatever the caller left in it is still there when the search
  // starts.
  if (io == nullptr) return kModeLeave;
  const int set = io->word;
  TCompareOperators operators{};
  ParseCompareOperators(operators);
  RedrawSelectionHighlight(true, true);
  if (auto* element = static_cast<TEntityRecord*>(io->pointer); element != nullptr) {
    // The record is read afresh by its address, so the set receives the stored state and not the
    // caller's copy. If there is no element or the read fails, the search still runs.
    TEntityRecord stored;
    if (ReadEntity(stored, element->addr)) AddToSelectionSet(set, stored);
  }
  SelectByElementData(operators, set);
  return kModeLeave;
}

// ---- Mode 1127: the changed data written into every member of the set -------------------------

constexpr std::int16_t kOpeningPointPrompt = Msg(3051);
constexpr std::int16_t kUpdateKey18Label = Msg(4679);
constexpr std::int16_t kUpdateKey20Label = Msg(4680);
// Ends the whole update at either point step, while kBackKey skips just the member being asked
// about. Members already written stay written.
constexpr std::int16_t kKeyShiftF8Leave = 347;

constexpr std::int16_t kCloserLinesLabel = Msg(3160);
constexpr std::int16_t kWiderLinesLabel = Msg(3161);

// kUpdateNext keeps the loop in ShowUpdate going; the two point steps last across an input request
// and tell StepUpdate whose answer has arrived.
enum TUpdateStep : std::int32_t {
  kUpdateLeave = 0,
  kUpdateNext = 10,
  kUpdateOpeningPoint = 21,
  kUpdateLabelPoint = 30
};

// Lives across the point requests, so element still holds the member that was asked about when the
// answer comes. The sheet is borrowed from the request block and must outlive the mode.
struct TUpdateState {
  std::int32_t step;
  std::uint8_t first;  // no member highlighted yet
  TSelectionCursor cursor;
  TEntityAddress member;
  TEntityRecord element;
  TPointRequest request;
  const TDataSheet* sheet;
  std::int16_t set;
  TVec3 labelOffset;  // from the point given to where the room's label starts
};
static_assert(std::is_trivially_destructible_v<TUpdateState>);

// The box of a room's new label follows the cursor in the highlight colour.
class TLabelBoxEcho final : public TEchoObject {
 public:
  // Corner offsets from the cursor, x and y only: an offset of (200, 50) at the point (1000, 1500)
  // draws the corner at (1200, 1550).
  TVec3 box[4]{};
  void DrawEcho(const TVec3& point, bool) override {
    TVec3 at[4];
    for (int i = 0; i < 4; ++i) at[i] = TVec3{point.x + box[i].x, point.y + box[i].y, point.z};
    DrawEchoPolygon(Dev().hiliteColor, at, 4, true);
  }
};

// One shared object that outlives the mode's state. It must be released on every way out of the
// label step, or the box would go on following the cursor.
TLabelBoxEcho& LabelBoxEcho() {
  static TLabelBoxEcho echo;
  return echo;
}
void StopLabelBoxEcho() { ReleaseEchoObject(&LabelBoxEcho()); }

// The member waits for its point drawn highlighted; the set's highlight goes the first time.
void AwaitPoint(TUpdateState& s, TUpdateStep step) {
  if (s.first) RedrawSelectionHighlight(false, true);
  s.first = 0;
  DrawEntityHighlight(true, s.element, false, false);
  s.step = step;
}

// Tries the record as an entity first, then as a sub-contour. A nil address, which marks the end
// of the set, gives false, and the callers then leave the mode.
bool ReadUpdateMember(TEntityAddress at, TEntityRecord& e) {
  return !IsNilAddress(at) && (ReadEntity(e, at) || ReadSubContour(e, at, DrawingStore()));
}

// Openings, walls and polylines all go through this pair, despite the wall functions underneath.
void EraseElement(const TEntityRecord& e) { EraseWall(e); }
void DrawElement(const TEntityRecord& e) { DrawWall(e); }

// One member: written at once, or the step that asks for its point.
void UpdateMember(TUpdateState& s) {
  // Leaves s.step at kUpdateNext when the member is written or skipped, or at a point step when it
  // must wait. Erasing comes before the update because it needs the old geometry, which the update
  // replaces. A type without a case, such as a line, passes unchanged.
  TEntityRecord& e = s.element;
  const TDataSheet& sheet = *s.sheet;
  switch (e.type) {
    case TEntityType::wallOpen:
      if (OpeningNeedsAnchor(e, sheet)) {
        AwaitPoint(s, kUpdateOpeningPoint);
        return;
      }
      EraseElement(e);
      UpdateOpeningFromSheet(e, sheet, false, TVec3{});
      DrawElement(e);
      break;
    case TEntityType::wall:
      EraseElement(e);
      UpdateWallFromSheet(e, sheet);
      DrawElement(e);
      break;
    case TEntityType::polyline:
      // Other polyline kinds are skipped before anything is erased. Of the three handled, only
      // kind 1 can ask for a label point.
      if (e.Typ < 1 || e.Typ > 3) break;
      if (e.Typ == 1 && RoomLabelsNeedPoint(e, sheet)) {
        AwaitPoint(s, kUpdateLabelPoint);
        return;
      }
      EraseElement(e);
      if (e.Typ == 1) UpdateRoomPolylineFromSheet(e, sheet, false, TVec3{});
      if (e.Typ == 2) UpdateSlabPolylineFromSheet(e, sheet);
      if (e.Typ == 3) UpdateSectionPolylineFromSheet(e, sheet);
      DrawElement(e);
      break;
    default: break;
  }
  s.step = kUpdateNext;
}

// Puts the set's highlight back only if AwaitPoint took it away. It also serves as the mode's
// closing callback, so it must cope with any step.
std::int16_t LeaveUpdate(TUpdateState& s) {
  StopLabelBoxEcho();
  if (!s.first) RedrawSelectionHighlight(true, true);
  s.step = kUpdateLeave;
  return kModeLeave;
}

// The members are written one after the other until one needs a point or none is left.
std::int16_t ShowUpdate(TUpdateState& s) {
  // Skipped when the step already waits for a point, so a key without a meaning asks again for the
  // same member instead of moving on.
  while (s.step == kUpdateNext) {
    s.member = NextSelectionMember(s.cursor);
    if (!ReadUpdateMember(s.member, s.element)) return LeaveUpdate(s);
    UpdateMember(s);
  }
  if (s.step == kUpdateOpeningPoint) {
    ShowPromptMessage(kOpeningPointPrompt);
    ClearKeyMenu();
  } else if (s.step == kUpdateLabelPoint) {
    ClearKeyMenu();
    SetKeyLabel(7, kCloserLinesLabel, true);
    SetKeyLabel(8, kWiderLinesLabel, true);
    TLabelBoxEcho& echo = LabelBoxEcho();
    // Worked out at each show, after F7 or F8 has stored a new spacing; it also sets the offset
    // that StepLabelPoint adds to the point.
    RoomUpdateLabelBox(s.element, *s.sheet, echo.box, s.labelOffset);
    SetEchoObject(&echo);
  } else {
    return LeaveUpdate(s);
  }
  SetKeyLabel(18, kUpdateKey18Label, true);
  SetKeyLabel(20, kUpdateKey20Label, true);
  s.request = TPointRequest{};
  std::int16_t result = 0;
  RequestGetPointEx(kKeepDisplayMode, 0, s.request, result);
  return result;
}

// The fields LeaveUpdate reads are set before the first return. The first member is handled here
// because it comes from FirstSelectionMember; the loop in ShowUpdate fetches the rest.
std::int16_t EnterUpdate(TUpdateState& s, TMode1127Request* io) {
  s.first = 1;
  s.step = kUpdateLeave;
  s.labelOffset = TVec3{};
  s.sheet = io != nullptr ? static_cast<const TDataSheet*>(io->pointer) : nullptr;
  s.set = io != nullptr ? io->word : 0;
  if (s.sheet == nullptr) return kModeLeave;
  s.member = FirstSelectionMember(s.set, s.cursor);
  if (!ReadUpdateMember(s.member, s.element)) return LeaveUpdate(s);
  UpdateMember(s);
  return ShowUpdate(s);
}

// F7 and F8 draw the room labels' lines closer or wider apart, by the labels' spacing step.
void ChangeLabelSpacing(bool wider) {
  RoomLabelSettings settings;
  ReadRoomLabelSettings(settings);
  // Closer stops at zero: with a step of 0.5, F7 at 0 stays at 0, F8 twice gives 1.0 and F7 then
  // gives 0.5. The value goes into the settings at once, so it remains even if the room is then
  // skipped.
  settings.extraSpacing =
      wider ? settings.extraSpacing + settings.spacingStep : std::max(0.0F, settings.extraSpacing - settings.spacingStep);
  WriteRoomLabelSettings(settings);
}

// The room's label point: its labels start there; Shift+F10 leaves the room as it is.
std::int16_t StepLabelPoint(TUpdateState& s) {
  const TPointRequest& r = s.request;
  if (r.kind == kPointKeyEnded) {
    if (r.key == kKeyShiftF8Leave) return LeaveUpdate(s);
    if (r.key == FunctionKeyCode(7) || r.key == FunctionKeyCode(8)) {
      ChangeLabelSpacing(r.key == FunctionKeyCode(8));
      return ShowUpdate(s);
    }
    if (r.key != kBackKey) return ShowUpdate(s);
    StopLabelBoxEcho();
    DrawEntityHighlight(false, s.element, false, true);
  } else {
    StopLabelBoxEcho();
    // The last argument differs from the skipping branch, where the room stays as drawn; here an
    // erase and a redraw follow.
    DrawEntityHighlight(false, s.element, false, false);
    EraseElement(s.element);
    // The user places the box, but the label starts at an offset from it: the point (1000, 1500)
    // with an offset of (0, 40) starts the label at (1000, 1540).
    const TVec3 p{r.point[0] + s.labelOffset.x, r.point[1] + s.labelOffset.y, r.point[2] + s.labelOffset.z};
    UpdateRoomPolylineFromSheet(s.element, *s.sheet, true, p);
    DrawElement(s.element);
  }
  s.step = kUpdateNext;
  return ShowUpdate(s);
}

// Handles the opening's point itself and passes the label's on. Both end by setting kUpdateNext,
// which lets ShowUpdate continue with the members after this one.
std::int16_t StepUpdate(TUpdateState& s, TMode1127Request*) {
  if (s.step == kUpdateLabelPoint) return StepLabelPoint(s);
  if (s.step != kUpdateOpeningPoint) return LeaveUpdate(s);
  const TPointRequest& r = s.request;
  if (r.kind == kPointKeyEnded) {
    if (r.key == kKeyShiftF8Leave) return LeaveUpdate(s);
    if (r.key != kBackKey) return ShowUpdate(s);
    // Shift+F10 leaves this opening as it is.
    DrawEntityHighlight(false, s.element, false, true);
  } else {
    DrawEntityHighlight(false, s.element, false, false);
    EraseElement(s.element);
    UpdateOpeningFromSheet(s.element, *s.sheet, true, TVec3{r.point[0], r.point[1], r.point[2]});
    DrawElement(s.element);
  }
  s.step = kUpdateNext;
  return ShowUpdate(s);
}

}  // namespace

// Looks at bits 0 to 7 alone, so higher sets are ignored. For ss = 0x22 it writes 1 and 5 and
// returns 2; entries past the count are left untouched.
int ElementNamedSets(const TEntityRecord& element, int (&sets)[8]) {
  int count = 0;
  for (int n = 0; n < 8; ++n) {
    if ((element.ss >> n) & 1u) sets[count++] = n;
  }
  return count;
}

void RegisterElementDataModes() {
  RegisterMode(kChooseSelectionSetMode, DefineMode<TChooseSetState, TEntityRecord*>(
                                            EnterChooseSet, StepChooseSet,
                                            [](TChooseSetState&, TEntityRecord*) {}));
  RegisterMode(kUpdateElementsMode, DefineMode<TUpdateState, TMode1127Request*>(
                                        EnterUpdate, StepUpdate,
                                        [](TUpdateState& s, TMode1127Request*) { LeaveUpdate(s); }));
  // The work is done on entry, which already returns kModeLeave, so the step function merely
  // leaves as well.
  RegisterMode(kSelectByDataMode, DefineMode<char, TMode1133Request*>(
                                      SelectByData, [](char&, TMode1133Request*) { return kModeLeave; }));
}

}  // namespace kv
