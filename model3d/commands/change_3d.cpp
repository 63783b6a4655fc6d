/*
 * Runs an interactive mode that changes attributes and shape settings of selected 3D entities.
 * Function keys turn switches on, each switch asks for its value, and a completed selection then
 * receives all the switched-on values in one undo step. The state lives in TChangeState between
 * calls: Enter presets it, Ask issues the request that belongs to the current step, and Step reads
 * the answer, chooses the next step and calls Ask again. ApplyChange3D and the field table behind
 * it decide which entity types take which change, and do not depend on the mode's state.
 */
#include "model3d/commands/change_3d.h"

#include <array>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/selection/selection_run.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_messages.h"
#include "display/pipeline/vectorise.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "model3d/commands/command_frame.h"

namespace kv {
namespace {
namespace change_3d {

constexpr std::int16_t kChangeMenu = 282;
constexpr std::int16_t kChangeLabel = Msg(3529);
constexpr std::int16_t kSelectPrompt = Msg(5261);
constexpr std::int16_t kNothingSwitchedOn = Msg(1612);
constexpr std::int16_t kRefusedChanges = Msg(6356);
constexpr std::int16_t kOneChangedCode = 1355;  // message 6355
constexpr std::int16_t kLineTypePrompt = Msg(5239);
constexpr std::int16_t kLineTypeFirstPage = 15;
constexpr std::int16_t kYesNoKeys = 0;

// The step names the request that is outstanding: Ask issues it, and the next call of Step
// interprets its result under the same value.
enum TChangeStep : std::int32_t {
  kLeave = 0,
  kSelect = 1,
  kViewDefinition = 2,
  kColour = 3,
  kLineType = 4,
  kWidth = 5,
  kFactor = 6,
  kOvershoot = 7,
  kDivision1 = 8,
  kDivision2 = 9,
  kClosed = 11,
  kStiffness = 12,
};

// A switch's key, its label and the state that asks for its value.
struct TChangeKey {
  std::int16_t key;
  std::int16_t label;
  TChange3D change;
  TChangeStep step;
};
// Drives both the menu labels and the key handling, so a new switch needs a row here, a case in
// Ask and one in ApplyChange3D. A missing row would not stop the build; it would leave a zeroed
// entry.
constexpr std::array<TChangeKey, kChange3DCount> kKeys = {{
    {8, Msg(3471), TChange3D::lineType, kLineType},
    {9, Msg(3476), TChange3D::width, kWidth},
    {10, Msg(3473), TChange3D::colour, kColour},
    {11, Msg(3472), TChange3D::factor, kFactor},
    {12, Msg(3657), TChange3D::overshoot, kOvershoot},
    {13, Msg(4470), TChange3D::division1, kDivision1},
    {14, Msg(4471), TChange3D::division2, kDivision2},
    {15, Msg(4548), TChange3D::stiffness, kStiffness},
    {16, Msg(4700), TChange3D::closed, kClosed},
}};

// Requests are given pointers to members of this state and are answered after Ask has returned, so
// the state must stay in place while one is outstanding.
struct TChangeState {
  std::int32_t step = 0, saved = 0;
  bool on[kChange3DCount] = {};
  TChange3DValues values;
  std::int16_t linePick = 0, linePage = 0, closedWord = 0;
  TSavedKeyMenu listKeys;
  TSelectionMessageRequest selection;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TColourRequest colour;
  TListPickRequest list;
  TIntegerRequest integer;
  TLengthRequest length;
  TRealRequest real;
  TYesNoRequest yesNo;
};
static_assert(std::is_trivially_destructible_v<TChangeState>);

// The enumerator's value is the index into on; ApplyToSelection relies on the same match when it
// casts the index back.
bool& Switch(TChangeState& s, TChange3D c) { return s.on[static_cast<int>(c)]; }
bool IsOn(const TChangeState& s, TChange3D c) { return s.on[static_cast<int>(c)]; }

bool AnySwitchOn(const TChangeState& s) {
  for (bool on : s.on)
    if (on) return true;
  return false;
}

// One entity changed: its type named; refused changes: their count.
void Report(std::int32_t changed, std::int32_t refused, TEntityType lastType) {
  // Refusals are mentioned only when exactly one entity changed. With changed = 1 and refused = 2
  // the text is the number 2 followed by the message; with changed = 5 just the count of 5 is
  // shown.
  if (changed != 1) {
    ShowCountInfo(changed);
  } else if (refused == 0) {
    ReportEntityError(kOneChangedCode, lastType);
  } else {
    TShortString text;
    AppendInteger(text, kShortStringMax, refused);
    AppendMessageText(text, kShortStringMax, kRefusedChanges);
    ShowInfoText(text.View());
  }
}

// Returns before the undo step is opened when no switch is on, so an idle selection leaves no step
// behind.
void ApplyToSelection(TChangeState& s) {
  if (!AnySwitchOn(s)) {
    ShowInfoMessage(kNothingSwitchedOn);
    return;
  }
  // The restriction goes on a copy, because s.filter is handed to the selection request again and
  // should keep the user's own setting.
  TEntityFilter filter = s.filter;
  SetFilterEditableOnly(filter);
  BeginUndoStep();
  TSelectionRun run(TSelectionRunOptions{});
  TEditDisplayPort& display = EditDisplayPort();
  std::int32_t changed = 0, refused = 0;
  TEntityType lastType = TEntityType::none;
  run.Run(filter, [&](TEntityRecord& r) {
    // Erased before any field changes, while the record still has the look it was drawn with; the
    // second draw shows the new values.
    display.DrawEntity(r, kDrawErase);
    run.Changing(r);
    for (int c = 0; c < kChange3DCount; ++c) {
      if (!s.on[c]) continue;
      // A refusal does not stop the other changes. With colour and first division on, an entity
      // type without a division still takes the colour, adds one to refused and counts as changed
      // once stored.
      if (!ApplyChange3D(r, static_cast<TChange3D>(c), s.values)) ++refused;
    }
    const bool stored = UpdateEntity(r);
    display.DrawEntity(r, kDrawDraw);
    // An entity that could not be stored is passed over: it enters neither the count nor the type
    // that Report names.
    if (!stored) return TRunStep::kPassed;
    lastType = r.type;
    ++changed;
    return TRunStep::kDone;
  });
  EndUndoStep(kChangeLabel);
  Report(changed, refused, lastType);
}

// Rebuilt whenever Ask returns to the selection, which is how a switch that was just turned on or
// off shows in its label.
void ShowChangeKeys(const TChangeState& s) {
  ClearKeyMenu();
  for (const TChangeKey& k : kKeys) SetToggleKeyLabel(k.key, k.label, IsOn(s, k.change), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
  SetMenuNumber(kChangeMenu);
}

// A key of the selection: a switch turned on asks for its value, turned off asks nothing.
void ChangeKey(TChangeState& s, std::int16_t key) {
  for (const TChangeKey& k : kKeys) {
    if (k.key != key) continue;
    bool& on = Switch(s, k.change);
    on = !on;
    if (on) {
      // The list starts at its first page each time the switch is turned on; later page changes
      // keep linePage, as they do not come through here.
      if (k.change == TChange3D::lineType) s.linePage = 0;
      s.step = k.step;
    }
    return;
  }
  if (key == kViewDefinitionKey) {
    // Step returns to saved once the view definition is finished.
    s.saved = kSelect;
    s.step = kViewDefinition;
  }
  // A key that matches nothing leaves the step at kSelect, so the selection is simply asked again.
  if (key == kFrameBackKey) s.step = kLeave;
}

std::int16_t AskLineType(TChangeState& s) {
  std::int16_t result = kModeLeave;
  ClearMenuShowExitKey();
  // Saved after the menu has been cleared, so listKeys does not hold the switch labels. The
  // request keeps a pointer to it through laterKeys.
  SaveKeyMenu(s.listKeys);
  RequestListPick(&s.linePick, &s.linePage, kLineTypePrompt, kLineTypeFirstPage, s.list, result);
  s.list.laterKeys = &s.listKeys;
  return result;
}

// Issues the request for the current step without changing the step. The value requests get the
// address of the field in s.values, so an answer lands there directly and Step has nothing to copy
// for them. The result starts as kModeLeave, which is also what kLeave returns through the default
// case.
std::int16_t Ask(TChangeState& s) {
  std::int16_t result = kModeLeave;
  TChange3DValues& v = s.values;
  if (s.step != kSelect && s.step != kViewDefinition && s.step != kLeave) SetMenuNumber(kChangeMenu);
  switch (s.step) {
    case kSelect:
      ShowChangeKeys(s);
      // Reset so that Step cannot mistake the previous selection or key for the new answer.
      s.selection = TSelectionMessageRequest{};
      RequestSelection(kSelectPrompt, &s.filter, &s.polygon, s.selection, result);
      return result;
    case kViewDefinition: CallViewDefinition(result); return result;
    case kColour: RequestGetColour(&v.colour, Msg(5240), s.colour, result); return result;
    case kLineType: return AskLineType(s);
    case kWidth: RequestGetInteger(&v.width, 6, Msg(5243), 1, s.integer, result); return result;
    case kFactor: RequestGetLength(&v.factor, Msg(5241), 1, s.length, result); return result;
    case kOvershoot: RequestGetLength(&v.overshoot, Msg(5242), 1, s.length, result); return result;
    case kDivision1:
      RequestGetInteger(&v.division1, kSegmentCountDigits, Msg(5264), 0, s.integer, result);
      return result;
    case kDivision2:
      RequestGetInteger(&v.division2, kSegmentCountDigits, Msg(5265), 0, s.integer, result);
      return result;
    case kStiffness: RequestGetReal(&v.stiffness, 8, Msg(5412), 0, s.real, result); return result;
    case kClosed:
      ShowPromptMessage(Msg(5577));
      RequestYesNo(kYesNoKeys, s.yesNo, result);
      return result;
    default: return kModeLeave;
  }
}

std::int16_t Step(TChangeState& s) {
  switch (s.step) {
    case kSelect:
      // Applying leaves the step at kSelect, so the same switches and values can be used on
      // another selection.
      if (s.selection.resultKind == kSelectionMade) {
        ApplyToSelection(s);
      } else {
        ChangeKey(s, FunctionKeyIndex(s.selection.resultKey));
      }
      break;
    case kViewDefinition: s.step = s.saved; break;
    case kLineType:
      if (s.list.resultKind == 1) break;  // another page
      // Only a pick above 0 is taken as a line type. The back key returns to the selection with
      // the earlier value and the switch still on; any other result breaks out with the step
      // unchanged, and the list is shown again.
      if (s.list.resultKind == 0 && s.linePick > 0) {
        s.values.lineType = s.linePick;
      } else if (s.list.resultKind != 2 || s.linePick != kFrameBackKey) {
        break;  // asked again
      }
      s.step = kSelect;
      break;
    case kDivision1:
      // The request limits only the number of digits, so the range is enforced here, before the
      // value can reach an entity.
      s.values.division1 = ClampSegmentCount(s.values.division1);
      s.step = kSelect;
      break;
    case kDivision2:
      s.values.division2 = ClampSegmentCount(s.values.division2);
      s.step = kSelect;
      break;
    case kClosed:
      s.values.closed = s.yesNo.answer != 0;
      s.step = kSelect;
      break;
    case kLeave: break;
    // Colour, width, factor, overshoot and stiffness end here, their answers already being in
    // s.values.
    default: s.step = kSelect; break;
  }
  return Ask(s);
}

// Starts with all switches off and the values preset from the current style and view, so a newly
// turned-on switch offers the current setting.
std::int16_t Enter(TChangeState& s) {
  s = TChangeState{};
  const TEntityStyle& style = CurrentEntityStyle();
  const TViewState& v = ViewState();
  s.values.colour = style.color;
  s.values.lineType = style.linetype;
  s.values.width = style.width;
  s.values.factor = style.factor;
  s.values.overshoot = style.ovrshut;
  s.values.division1 = v.CurveDivision();
  s.values.division2 = v.CurveDivision2();
  s.values.stiffness = v.ContourStiffness();
  s.values.closed = v.SolidClosed();
  s.step = kSelect;
  return Ask(s);
}

// Only marks the state; a following Step falls through to Ask, which then returns kModeLeave.
void Cancel(TChangeState& s) { s.step = kLeave; }

// The curved solids and surfaces, by type code: 13, 16-21, 24, 26.
constexpr TChange3DFields kFields[] = {
    {TEntityType::arc3d, &TEntityRecord::division, nullptr, true, false},
    {TEntityType::cylin3d, &TEntityRecord::division, nullptr, true, false},
    {TEntityType::cone3d, &TEntityRecord::division, nullptr, true, false},
    {TEntityType::contour, &TEntityRecord::cdivs, nullptr, false, true},
    {TEntityType::torus3d, &TEntityRecord::division1, &TEntityRecord::division2, true, false},
    {TEntityType::dome3d, &TEntityRecord::division1, &TEntityRecord::division2, true, false},
    {TEntityType::bezsurf, &TEntityRecord::sdiv, &TEntityRecord::tdiv, false, false},
    {TEntityType::trunc3d, &TEntityRecord::division, nullptr, true, false},
    {TEntityType::revsurf, &TEntityRecord::division1, &TEntityRecord::division2, false, false},
};

}  // namespace change_3d
}  // namespace

// The table has static storage, so the span, and the row pointers from Change3DFieldsOf, stay
// valid for the whole run.
std::span<const TChange3DFields> Change3DFieldTable() { return change_3d::kFields; }

const TChange3DFields* Change3DFieldsOf(TEntityType type) {
  for (const TChange3DFields& f : change_3d::kFields)
    if (f.type == type) return &f;
  return nullptr;
}

// Changes only the record in memory; the caller has to store and redraw it. The first five changes
// suit any type, while the other four need a table row that allows them. A contour, for example,
// takes division1 into cdivs and accepts a stiffness, but refuses division2 because its second
// pointer is null. False means that the record was not touched.
bool ApplyChange3D(TEntityRecord& r, TChange3D change, const TChange3DValues& v) {
  const TChange3DFields* f = Change3DFieldsOf(r.type);
  switch (change) {
    case TChange3D::colour: r.color = v.colour; return true;
    case TChange3D::lineType: r.linetype = v.lineType; return true;
    case TChange3D::width: r.width = v.width; return true;
    case TChange3D::overshoot: r.ovrshut = v.overshoot; return true;
    case TChange3D::factor: r.factor = v.factor; return true;
    case TChange3D::division1:
      if (f == nullptr || f->division1 == nullptr) return false;
      r.*(f->division1) = v.division1;
      return true;
    case TChange3D::division2:
      if (f == nullptr || f->division2 == nullptr) return false;
      r.*(f->division2) = v.division2;
      return true;
    case TChange3D::closed:
      if (f == nullptr || !f->closed) return false;
      r.clos = v.closed;
      return true;
    case TChange3D::stiffness:
      if (f == nullptr || !f->stiffness) return false;
      r.cstiff = v.stiffness;
      return true;
  }
  // Reached only by a value outside the enumeration, since each case above returns.
  return false;
}

void RegisterChange3DMode() {
  using namespace change_3d;
  RegisterMode(kChange3DMode, DefineMode<TChangeState, void>(Enter, Step, Cancel));
}

}  // namespace kv
