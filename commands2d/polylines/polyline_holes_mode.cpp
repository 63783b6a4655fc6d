/*
 * A small state machine: Ask issues the request that belongs to the current step, and Step takes
 * the answer, moves the step on and calls Ask again. The picked outer polyline is kept both in the
 * state record and as the single member of kOuterPolylineSet, from which a hole pick reads it
 * afresh. HoleOperation decides whether the outer pick leads on to a selection or to a hole pick.
 * The hatching switch is off while a selection is pending, so the saved value has to go back
 * before the mode continues, leaves or is cancelled.
 */
#include "commands2d/polylines/polyline_holes_mode.h"

#include <type_traits>

#include "commands2d/holes/polyline_holes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/records/child_records.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace polyline_holes_mode {

constexpr std::int16_t kF8 = FunctionKeyCode(8);
constexpr std::int16_t kF9 = FunctionKeyCode(9);
constexpr std::int16_t kF10 = FunctionKeyCode(10);
// Code 19 matches slot 19, under which the menus below label this key.
constexpr std::int16_t kShiftF9 = FunctionKeyCode(19);
constexpr std::int16_t kViewMode = 1001;
constexpr std::int16_t kSelectWord = -434;
constexpr std::int16_t kMenuTitle = Msg(4385);
constexpr std::int16_t kCloseLabel = Msg(4385);
constexpr std::int16_t kAddLabel = Msg(5858);
constexpr std::int16_t kDeleteLabel = Msg(4481);
constexpr std::int16_t kReleaseLabel = Msg(4482);

// kSelect and kPickHole need a stored outer polyline; kView is a detour that returns to savedStep.
enum TStep : std::int32_t { kLeave = 0, kOuter = 1, kSelect = 2, kView = 3, kPickHole = 4 };

// The requests fill request and selection after Ask has returned, and Step reads them on the next
// call, so they have to live here and not on the stack.
struct THolesState {
  std::int32_t step;
  std::int32_t savedStep;
  TEntityRecord outer;
  TEntityFilter selectFilter;
  TSelectionPolygon polygon;
  std::uint8_t hatchSwitch;
  std::int16_t addedCount;
  TPointRequest request;
  TSelectionMessageRequest selection;
};
// A member that needs a destructor, such as a std::string, stops the build here.
static_assert(std::is_trivially_destructible_v<THolesState>);

std::uint8_t Hatching() { return DrawingSettings().Byte(settings_at::kHatchingSwitch); }
void SetHatching(std::uint8_t on) { DrawingSettings().SetByte(settings_at::kHatchingSwitch, on); }

// The outer polyline among the visible layers the user may edit.
bool PickOuter(const TVec3& p, TEntityRecord& outer) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  filter.scope = kFilterScopeVisibleLayers;
  filter.editableOnly = true;
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  // The hit goes into a local record, so a miss leaves the caller's outer polyline untouched.
  TEntityRecord r;
  if (!PickNearestEntity(r, p, filter, false) || r.type != TEntityType::polyline) return false;
  outer = r;
  return true;
}

// A refused pick returns with the step still kOuter, so Ask puts the same question again.
void OuterPicked(THolesState& s, const TVec3& p) {
  if (!PickOuter(p, s.outer)) {
    ShowInfoMessage(Msg(5861));
    return;
  }
  if (!s.outer.pclos) {
    BeginUndoStep();
    // The journal has to see the record while it is still open; after pclos is set there would be
    // no open state to undo to.
    JournalEntityBeforeChange(s.outer);
    s.outer.pclos = true;
    UpdateEntity(s.outer);
    EndUndoStep(kCloseLabel);
    ReadEntity(s.outer, s.outer.addr);
    ShowInfoMessage(Msg(5866));
  }
  DrawEntityHighlight(true, s.outer, true, false);
  // Emptied first, because the hole picks accept the set only with a single member.
  ClearSelectionSet(kOuterPolylineSet);
  if (!AddToSelectionSet(kOuterPolylineSet, s.outer)) {
    ReportEntityNotStored();
    return;
  }
  s.step = HoleOperation() == 0 ? kSelect : kPickHole;
}

// Serves the selection and the hole pick; the outer step handles its own keys in Step, where back
// leaves the mode. Any other key changes nothing and the request is repeated.
void Key(THolesState& s, std::int16_t key) {
  switch (key) {
    case kShiftF9:
      s.savedStep = s.step;
      s.step = kView;
      return;
    case kBackKey: {
      TEntityRecord only;
      if (SingleMember(kOuterPolylineSet, only)) RedrawSelectionHighlight(true, true);
      s.step = kOuter;
      return;
    }
    case kF8:
      HoleOperation() = 0;
      s.step = kSelect;
      return;
    case kF9:
    case kF10:
      HoleOperation() = key == kF9 ? 1 : 2;
      s.step = kPickHole;
      return;
    default: return;
  }
}

void Selected(THolesState& s) {
  // Restored before the answer is looked at, so a key, a failed read and a finished selection all
  // continue with the user's hatching.
  SetHatching(s.hatchSwitch);
  if (s.selection.resultKind == kSelectionKeyEnded) {
    Key(s, s.selection.resultKey);
    return;
  }
  if (!ReadEntity(s.outer, s.outer.addr)) {
    ShowInfoMessage(Msg(1602));
    return;
  }
  // One undo step spans the whole selection, and it is closed even when no hole was attached.
  BeginUndoStep();
  SetFilterEditableOnly(s.selectFilter);
  int count = 0;
  AttachHoles(s.outer, s.selectFilter, count);
  s.addedCount = static_cast<std::int16_t>(count);
  if (count > 0) ShowHoleCount(count);
  EndUndoStep(kAddLabel);
}

// Takes the outer polyline from the set and not from the state: if the set no longer holds exactly
// one member, the pick is refused before a hole is looked for.
void HolePicked(THolesState& s, const TVec3& p) {
  TEntityRecord outer;
  if (!SingleMember(kOuterPolylineSet, outer)) {
    ShowInfoMessage(Msg(1602));
    return;
  }
  s.outer = outer;
  TEntityRecord hole;
  if (!FindHoleNear(s.outer, p, hole)) {
    ShowInfoMessage(Msg(5870));
    return;
  }
  if (HoleOperation() == 1) {
    BeginUndoStep();
    RemoveHole(s.outer, hole, true);
    UpdateHoleTexts(s.outer, true);
    EndUndoStep(kDeleteLabel);
    ShowInfoMessage(Msg(5864));
    return;
  }
  BeginUndoStep();
  const bool released = DetachHole(s.outer, hole, true, 0, false);
  UpdateHoleTexts(s.outer, !IsNilAddress(s.outer.attrHead));
  EndUndoStep(kReleaseLabel);
  // A refused release has told the user already; nothing was released.
  if (released) ShowInfoMessage(Msg(5865));
}

std::int16_t AskPoint(THolesState& s, std::int16_t prompt) {
  ShowPromptMessage(prompt);
  // Leaving is the preset answer, so a request that sets no result ends the mode.
  std::int16_t result = kModeLeave;
  // Cleared so that the kind or key of the previous answer cannot be taken for the new one.
  s.request = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.request, result);
  return result;
}

// Built again at each request, so the marked toggle follows a choice just made in Key: slots 8, 9
// and 10 stand for operations 0, 1 and 2.
void HoleMenu() {
  ClearKeyMenu();
  ShowMenuTitle(Msg(1079));
  SetToggleKeyLabel(8, Msg(5858), HoleOperation() == 0, true);
  SetToggleKeyLabel(9, Msg(5859), HoleOperation() == 1, true);
  SetToggleKeyLabel(10, Msg(5860), HoleOperation() == 2, true);
  SetKeyLabel(19, Msg(4377), true);
  ShowExitKey();
  ShowMenuTitle(kMenuTitle);
}

std::int16_t Ask(THolesState& s) {
  switch (s.step) {
    case kOuter:
      ClearSelectionSet(kOuterPolylineSet);
      RedrawSelectionHighlight(true, true);
      ClearKeyMenu();
      SetKeyLabel(19, Msg(4377), true);
      ShowExitKey();
      ShowMenuTitle(kMenuTitle);
      return AskPoint(s, Msg(5887));
    case kSelect: {
      HoleMenu();
      // Save first, then switch off; the other way round would save 0 and lose the user's setting.
      s.hatchSwitch = Hatching();
      SetHatching(0);
      InitEntityFilter(s.selectFilter);
      s.selection = TSelectionMessageRequest{};
      std::int16_t result = kModeLeave;
      RequestSelection(kSelectWord, &s.selectFilter, &s.polygon, s.selection, result);
      return result;
    }
    case kView: {
      if (!IsModeAvailable(kViewMode)) {
        ReportUnknownMode(kViewMode);
        s.step = s.savedStep;
        // This recursion goes one level deep, as savedStep is only ever set to kOuter, kSelect or
        // kPickHole, never to kView.
        return Ask(s);
      }
      std::int16_t result = kModeLeave;
      SetNextMode1001(result);
      return result;
    }
    case kPickHole:
      HoleMenu();
      return AskPoint(s, HoleOperation() == 1 ? Msg(5310) : Msg(5311));
    // kLeave ends here: the switch, the set and the highlight are put back before the mode is
    // left.
    default:
      SetHatching(s.hatchSwitch);
      ClearSelectionSet(kOuterPolylineSet);
      RedrawSelectionHighlight(true, true);
      return kModeLeave;
  }
}

TVec3 PointOf(const TPointRequest& r) { return MakeVec(r.point[0], r.point[1], r.point[2]); }

std::int16_t Step(THolesState& s) {
  switch (s.step) {
    case kOuter:
      if (s.request.kind == kPointKeyEnded) {
        if (s.request.key == kShiftF9) {
          s.savedStep = kOuter;
          s.step = kView;
        } else if (s.request.key == kBackKey) {
          s.step = kLeave;
        }
      } else {
        OuterPicked(s, PointOf(s.request));
      }
      break;
    case kSelect: Selected(s); break;
    case kView: s.step = s.savedStep; break;
    case kPickHole:
      if (s.request.kind == kPointKeyEnded) {
        Key(s, s.request.key);
      } else {
        HolePicked(s, PointOf(s.request));
      }
      break;
    default: s.step = kLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(THolesState& s) {
  s = THolesState{};
  s.step = kOuter;
  // Read already here, because leaving writes hatchSwitch back even if no selection was ever asked
  // for; the zero from the reset would turn hatching off.
  s.hatchSwitch = Hatching();
  return Ask(s);
}

void Cancel(THolesState& s) {
  // The cancel may come while a selection is pending and the switch is at 0.
  SetHatching(s.hatchSwitch);
  s.step = kLeave;
}

}  // namespace polyline_holes_mode
}  // namespace

std::int16_t& HoleOperation() {
  // Starts at 0, so the first outer pick of a run leads to selecting holes.
  static std::int16_t operation = 0;
  return operation;
}

void RegisterPolylineHolesMode() {
  using namespace polyline_holes_mode;
  RegisterMode(20, DefineMode<THolesState, void>(Enter, Step, Cancel));
}

}  // namespace kv
