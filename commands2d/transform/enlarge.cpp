/*
 * Scales selected entities about a base point, in place or as scaled copies, and runs the dialogue
 * that collects the base and the factors. Enter and Step settle the current step, Ask shows its
 * menu and issues one request, and the answer waits in the state for the next Step. The factors,
 * the last base and the copy switch are kept outside that state and outlast the command, while the
 * z switch starts off in each run. ScaleSelection does the work as one undo step and relies only
 * on its arguments and the stored settings, not on the dialogue.
 */
#include "commands2d/transform/enlarge.h"

#include <cmath>
#include <type_traits>
#include <vector>

#include "commands2d/transform/mirror.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_transform.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_run.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/selection/selection_modes.h"
#include "foundation/core/context.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace enlarge {

constexpr std::int16_t kMenuNumber = 10;
constexpr std::int16_t kFactorMenuNumber = 14;
constexpr std::int16_t kCommonMenuNumber = 340;
// How a point request reports the back key. A selection request reports kBackKey instead, so the
// two kinds of step compare with different constants.
constexpr std::int16_t kBackMenuKey = 20;
constexpr std::int16_t kRealLength = 10;

// Selection requests answer with key codes such as these; point requests answer with the plain key
// number, 1 for F1.
constexpr std::int16_t kKeyF8 = FunctionKeyCode(8);
constexpr std::int16_t kKeyF9 = FunctionKeyCode(9);
constexpr std::int16_t kKeyF10 = FunctionKeyCode(10);
constexpr std::int16_t kKeyShiftF2 = FunctionKeyCode(12);
constexpr std::int16_t kKeyShiftF3 = FunctionKeyCode(13);

// The step is the question now open. Step reads it to know which answer has arrived, then sets it
// to the question Ask has to put next.
enum TEnlargeStep : std::int32_t {
  kLeave = 0,
  kBase = 1,
  kSelect = 2,
  kFactorX = 3,
  kFactorY = 4,
  kBaseHeight = 5,
  kFactorZ = 6,
  kMultiplier = 7,
  kFactorMenu = 8,
  kCommon = 9,
};

struct TEnlargeState {
  std::int32_t step;
  // Where the z factor input goes back to: the selection when the z switch opened it, the factor
  // menu when F3 did.
  std::int32_t returnStep;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selectionBlock;
  std::uint8_t withZ;
  std::uint8_t showFactors;  // also marks the first pass of the base point
  TVec3 base;
  float common;
  float typed;  // what a factor input writes; taken over when the input ends
  // The request blocks belong to the state because their answers are read in the next Step, after
  // Ask has returned.
  TPointRequest pointBlock;
  TRealRequest realBlock;
  TLengthRequest lengthBlock;
};
// A member that needs a destructor, such as a string or a vector, stops the build here.
static_assert(std::is_trivially_destructible_v<TEnlargeState>);

void Draw(const TEntityRecord& r, int mode) { EditDisplayPort().DrawEntity(r, mode); }

// The hatch is kept out of the scaling (it follows its boundary when redrawn) and the flag comes
// back afterwards.
void ScaleRecord(TEntityRecord& r, const TVec3& base, const TVec3& factors, float lineType) {
  const bool hatched = r.hatched;
  r.hatched = false;
  ScaleEntity(r, base, factors);
  r.hatched = hatched;
  // The line type multiplier acts on top of the entity's own factor: a factor of 2 with a
  // multiplier of 3 becomes 6.
  r.factor *= lineType;
}

// Makes stored x, y and z factors usable before they are first shown. The line type multiplier is
// left alone here; ScaleSelection replaces a 0 there by 1.
void RepairZeroFactors() {
  TEnlargeFactors f = EnlargeFactors();
  f.x = UsableFactor(f.x);
  f.y = UsableFactor(f.y);
  f.z = UsableFactor(f.z);
  SetEnlargeFactors(f);
}

std::int16_t AskPoint(TPointRequest& block) {
  std::int16_t result = kModeLeave;
  // Cleared so that no key or point from an earlier question can be read as the new answer.
  block = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, block, result);
  return result;
}

std::int16_t AskReal(TEnlargeState& s, float value, std::int16_t prompt) {
  // The request writes into typed and not into the settings, so a value counts only once Step has
  // taken it over.
  s.typed = value;
  std::int16_t result = kModeLeave;
  RequestGetReal(&s.typed, kRealLength, prompt, 0, s.realBlock, result);
  return result;
}

std::int16_t Leave() { return kModeLeave; }

// Runs after every Step, also when the step has not changed. A key that a step does not handle
// therefore just puts the same question again.
std::int16_t Ask(TEnlargeState& s) {
  SetMenuNumber(s.step == kFactorMenu ? kFactorMenuNumber : s.step == kCommon ? kCommonMenuNumber : kMenuNumber);
  const TEnlargeFactors f = EnlargeFactors();
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kBase:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3912), true);
      ShowExitKey();
      ShowPromptMessage(Msg(331));
      return AskPoint(s.pointBlock);
    case kSelect:
      ClearKeyMenu();
      SetKeyLabel(8, Msg(3409), true);
      SetKeyLabel(9, Msg(4256), true);
      SetKeyLabel(10, Msg(3410), true);
      SetToggleKeyLabel(12, Msg(4856), CopyOnEnlarge(), true);
      SetToggleKeyLabel(13, Msg(3843), s.withZ != 0, true);
      ShowExitKey();
      if (s.showFactors) {
        ShowScaleFactors(s.withZ != 0);
        // Clearing the flag also ends the first pass: from here on, the back key at the base point
        // returns to the selection instead of leaving.
        s.showFactors = 0;
      }
      RequestSelection(Msg(334), &s.filter, &s.polygon, s.selectionBlock, result);
      return result;
    case kFactorX: return AskReal(s, f.x, Msg(415));
    case kFactorY: return AskReal(s, f.y, Msg(416));
    case kBaseHeight:
      // The height typed here replaces the z of the base point, starting from 0 each time. The
      // request writes straight into the base, so Step has nothing to take over.
      s.base.z = 0;
      RequestGetLength(&s.base.z, Msg(1261), 0, s.lengthBlock, result);
      return result;
    case kFactorZ: return AskReal(s, f.z, Msg(1260));
    case kMultiplier: return AskReal(s, f.lineType, Msg(1538));
    case kFactorMenu:
      ShowScaleFactors(s.withZ != 0);
      ClearKeyMenu();
      SetKeyLabel(1, Msg(4424), true);
      SetKeyLabel(2, Msg(4425), true);
      SetKeyLabel(3, Msg(4426), true);
      SetKeyLabel(4, Msg(3908), true);
      SetKeyLabel(6, Msg(3587), true);
      ShowExitKey();
      ShowPromptMessage(Msg(1792));
      return AskPoint(s.pointBlock);
    case kCommon:
      // The x factor is offered as the starting value for all four.
      s.common = f.x;
      return AskReal(s, s.common, Msg(1791));
    default: return Leave();
  }
}

void BaseAnswered(TEnlargeState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind != kPointKeyEnded) {
    s.base = MakeVec(b.point[0], b.point[1], b.point[2]);
    // Remembered so that F1 can offer the same base in a later run.
    SetLastEnlargeBase(s.base);
    s.step = kSelect;
    return;
  }
  if (b.functionKey == 1) {
    s.base = LastEnlargeBase();
    s.step = kSelect;
  } else if (b.functionKey == kBackMenuKey) {
    // On the first pass there is no selection step to return to, so the command ends.
    s.step = s.showFactors ? kLeave : kSelect;
  }
}

// Once a selection is scaled the step stays at the selection, so more entities can be scaled with
// the same base and factors.
void SelectAnswered(TEnlargeState& s) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  if (b.resultKind == kSelectionMade) {
    ClearSelectionSet(kEnlargeWorkSet);
    ScaleSelection(s.filter, s.base, s.withZ != 0);
    return;
  }
  switch (b.resultKey) {
    case kKeyF8: s.step = kFactorMenu; return;
    case kKeyF9: {
      // Turns all four factors round, z too when its switch is off. A selection enlarged by 2 goes
      // back to its size when scaled again by 0.5 about the same base.
      TEnlargeFactors f = EnlargeFactors();
      InvertFactor(f.x);
      InvertFactor(f.y);
      InvertFactor(f.z);
      InvertFactor(f.lineType);
      SetEnlargeFactors(f);
      s.showFactors = 1;
      return;
    }
    case kKeyF10: s.step = kBase; return;
    case kKeyShiftF2: {
      bool on = CopyOnEnlarge();
      ToggleWithMessage(on, Msg(1463), Msg(1464));
      SetCopyOnEnlarge(on);
      return;
    }
    case kKeyShiftF3:
      s.withZ = s.withZ ? 0 : 1;
      // Switching z on leads through the base height and the z factor and then back to the
      // selection. Switching it off asks nothing and keeps the stored z factor.
      if (s.withZ) {
        s.returnStep = kSelect;
        s.step = kBaseHeight;
      }
      s.showFactors = 1;
      return;
    case kBackKey: s.step = kLeave; return;
    default: return;
  }
}

void FactorMenuAnswered(TEnlargeState& s) {
  const TPointRequest& b = s.pointBlock;
  // The menu uses a point request only for its keys; a point given here is ignored and the menu is
  // shown again.
  if (b.kind != kPointKeyEnded) return;
  switch (b.functionKey) {
    case 1: s.step = kFactorX; return;
    case 2: s.step = kFactorY; return;
    case 3:
      // This sets the z factor without touching the z switch, so heights still scale only while
      // the switch is on.
      s.returnStep = kFactorMenu;
      s.step = kBaseHeight;
      return;
    case 4: s.step = kMultiplier; return;
    case 6: s.step = kCommon; return;
    case kBackMenuKey: s.step = kSelect; return;
    default: return;
  }
}

std::int16_t Step(TEnlargeState& s) {
  // Each input case changes its own fields in this copy and stores all four, so the others keep
  // their values.
  TEnlargeFactors f = EnlargeFactors();
  switch (s.step) {
    case kBase: BaseAnswered(s); break;
    case kSelect: SelectAnswered(s); break;
    case kFactorX:
      // The x factor sets y as well, so unequal factors need x first: x 2 gives 2 and 2, then y 3
      // gives 2 and 3. Entering x again makes them equal once more.
      f.x = f.y = UsableFactor(s.typed);
      SetEnlargeFactors(f);
      s.step = kFactorMenu;
      break;
    case kFactorY:
      f.y = UsableFactor(s.typed);
      SetEnlargeFactors(f);
      s.step = kFactorMenu;
      break;
    case kBaseHeight: s.step = kFactorZ; break;
    case kFactorZ:
      f.z = UsableFactor(s.typed);
      SetEnlargeFactors(f);
      s.showFactors = 1;
      s.step = s.returnStep;
      break;
    case kMultiplier:
      // Stored as typed, even 0, which ScaleSelection replaces by 1 before use.
      f.lineType = s.typed;
      SetEnlargeFactors(f);
      s.showFactors = 1;
      s.step = kFactorMenu;
      break;
    case kFactorMenu: FactorMenuAnswered(s); break;
    case kCommon:
      // A typed 0 leaves all four factors as they were.
      if (s.typed != 0) {
        f.x = f.y = f.z = f.lineType = s.typed;
        SetEnlargeFactors(f);
      }
      s.step = kFactorMenu;
      break;
    default: s.step = kLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TEnlargeState& s) {
  ClearSelectionSet(kEnlargeWorkSet);
  s.step = kBase;
  s.withZ = 0;
  s.showFactors = 1;
  // Must come before Ask, which may show the factors or offer them as starting values.
  RepairZeroFactors();
  return Ask(s);
}

// No undo step can be open here, since ScaleSelection opens and closes its own within one call.
// Factors already taken over stay stored.
void Cancel(TEnlargeState& s) {
  s.step = kLeave;
}

}  // namespace enlarge
}  // namespace

// ---- Settings ----------------------------------------------------------------------------------

TEnlargeFactors EnlargeFactors() {
  const TDrawingSettings& d = DrawingSettings();
  return TEnlargeFactors{d.Real(enlarge_at::kFactorX), d.Real(enlarge_at::kFactorY), d.Real(enlarge_at::kFactorZ),
                         d.Real(enlarge_at::kLineTypeMultiplier)};
}
void SetEnlargeFactors(const TEnlargeFactors& f) {
  TDrawingSettings& d = DrawingSettings();
  d.SetReal(enlarge_at::kFactorX, f.x);
  d.SetReal(enlarge_at::kFactorY, f.y);
  d.SetReal(enlarge_at::kFactorZ, f.z);
  d.SetReal(enlarge_at::kLineTypeMultiplier, f.lineType);
}
namespace {
// Kept for the program's run: no byte of the drawing is free to hold it.
struct TEnlargeLastBase {
  TVec3 point;
};
}  // namespace
TVec3 LastEnlargeBase() { return Ctx().State<TEnlargeLastBase>().point; }
void SetLastEnlargeBase(const TVec3& p) { Ctx().State<TEnlargeLastBase>().point = p; }
bool CopyOnEnlarge() { return ViewState().Flag(enlarge_at::kCopyOnEnlarge); }
void SetCopyOnEnlarge(bool on) { ViewState().SetFlag(enlarge_at::kCopyOnEnlarge, on); }

// Zero, infinity and NaN become 1, which leaves sizes unchanged. Negative factors pass through as
// they are.
float UsableFactor(float f) { return f == 0 || !std::isfinite(f) ? 1.0f : f; }

void InvertFactor(float& f) {
  // A tiny factor would invert to infinity, which the store cuts back to 0 coordinates.
  f = UsableFactor(f);
  // 0.25 gives 4. A factor of 1e-40 would give 1e40, beyond the range of float, and ends as 1.
  f = UsableFactor(static_cast<float>(1.0 / double{f}));
}

void ShowScaleFactors(bool withZ) {
  const TEnlargeFactors f = EnlargeFactors();
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(332));
  AppendReal(text, kShortStringMax, f.x);
  AppendMessageText(text, kShortStringMax, Msg(333));
  AppendReal(text, kShortStringMax, f.y);
  // The z factor is shown only while it acts.
  if (withZ) {
    AppendMessageText(text, kShortStringMax, Msg(333));
    AppendReal(text, kShortStringMax, f.z);
  }
  AppendMessageText(text, kShortStringMax, Msg(1778));
  AppendReal(text, kShortStringMax, f.lineType);
  ShowInfoText(text.View());
}

// Returns the count from the selection run, which is also shown to the user.
std::int32_t ScaleSelection(const TEntityFilter& selection, const TVec3& base, bool withZ) {
  using namespace enlarge;
  TEntityFilter filter = selection;
  TEnlargeFactors f = EnlargeFactors();
  // A zero multiplier is corrected in the settings too, while unusable x, y and z values are
  // replaced only for this run.
  if (f.lineType == 0) {
    f.lineType = 1;
    SetEnlargeFactors(f);
  }
  // Heights scale only with the z switch: a z factor left from an earlier run must not act unseen.
  const TVec3 factors = MakeVec(UsableFactor(f.x), UsableFactor(f.y), withZ ? UsableFactor(f.z) : 1.0f);
  const float lineType = UsableFactor(f.lineType);
  const bool copy = CopyOnEnlarge();

  // Every change below must fall between this and EndUndoStep, or one undo would not take the
  // whole scaling back. Nothing returns from the function in between.
  BeginUndoStep();
  EditDisplayPort().BeginDeviceDraw();
  if (copy) CloseAllLayerGroups();
  TSelectionRunOptions options;
  options.copy = copy;
  TSelectionRun run(options);
  // Carried from one copy to the next through the whole run, so it has to live outside the
  // callback.
  std::int32_t lastNumber = 0;
  const std::int32_t count = run.Run(filter, [&](TEntityRecord& r) {
    if (!copy) {
      // Called while the record still has its old shape. The erase comes before the scaling for
      // the same reason: afterwards it would be drawn at the new size and leave the old picture
      // behind.
      run.Changing(r);
      Draw(r, kDrawErase);
      ScaleRecord(r, base, factors, lineType);
      UpdateEntity(r);
      Draw(r, kDrawDraw);
      return TRunStep::kDone;
    }
    TEntityRecord c;
    // The original stays untouched; only the new record is scaled. If it cannot be added, the
    // entity is refused before anything is scaled or drawn.
    if (!AddEntityWithChildren(r, c, false, true)) return TRunStep::kRefused;
    // The copy's links are dealt with before it is scaled and written back.
    FreeWallDimLinks(c);
    ScaleRecord(c, base, factors, lineType);
    UpdateEntity(c);
    RenumberCopiedEntity(r, c, lastNumber);
    run.Copied(c);
    Draw(c, kDrawDraw);
    return TRunStep::kDone;
  });
  if (copy) CloseAllLayerGroups();
  EditDisplayPort().EndDeviceDraw();
  EndUndoStep(kEnlargeLabel);
  ShowSelectedCountMessage(count);
  return count;
}

void RegisterEnlargeMirrorModes() {
  using namespace enlarge;
  // The mode takes no request block; everything it needs comes from the dialogue and the stored
  // settings.
  RegisterMode(kEnlargeMode, DefineMode<TEnlargeState, void>(Enter, Step, Cancel));
  RegisterMirrorMode();
}

}  // namespace kv
