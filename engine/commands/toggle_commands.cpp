// The toggle commands: display switches with their incremental redraw, the step actions of the
// global commands, the erase of the last entity or group, and the regeneration of the display.
#include "engine/commands/toggle_commands.h"

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/line_types.h"
#include "database/drawing/pen_tables.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/records/entity_record.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "engine/prompts/choice_inputs.h"
#include "engine/commands/menu_modes.h"
#include "engine/prompts/point_input.h"
#include "engine/ports/display.h"
#include "engine/ports/global_commands.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// Selection sets used here by number: entities found in set 10 are redrawn highlighted, set 15
// collects the group to be erased, and set 12 goes to its deletion as the second set.
constexpr int kHighlightSetForToggles = 10;
constexpr int kEraseScratchSet = 12;
constexpr int kEraseGroupSet = 15;
constexpr std::int16_t kCannotReadMessage = Msg(6);
constexpr std::int16_t kEraseLabel = kDeleteWallsLabel;

// A nonzero byte of any value counts as on, while the setter writes exactly 1 or 0.
bool SettingsSwitch(int at) { return DrawingSettings().Byte(at) != 0; }
void SetSettingsSwitch(int at, bool on) { DrawingSettings().SetByte(at, on ? 1 : 0); }

// The walk of every visible layer's entities that `affects` names: each is erased as it looked
// under `before` and drawn as it looks under `after`. A break key stops the walk.
template <class Affects, class Before, class After>
void RedrawAffected(Affects affects, Before before, After after, bool erase, bool draw) {
  // One context serves the whole walk, so whatever `before` and `after` write into it is still
  // there for the next step and the next entity. Two looks that differ in a field must therefore
  // both write that field.
  TDisplayContext ctx;
  VectoriserPort().InitDisplayContext(ctx, TDisplayContextKind::screen);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeVisibleLayers);
  // With this setting on the filter is narrowed further, so the walk may cover fewer entities than
  // the visible layers hold.
  if (DrawingSettings().Byte(settings_at::kCommandsOnAllLayers)) SetFilterEditableOnly(filter);
  TEntityRecord record;
  // A failed read ends the loop, which covers both the end of the walk and an empty result.
  // NextFilteredEntity steps on from `record`, so the body must leave the record as it was read.
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(record, a); a = NextFilteredEntity(record, filter)) {
    if (!affects(record)) continue;
    // The break key is polled only for affected entities. The callers store their switch whether
    // or not the walk ran to its end, so a break cuts the redraw short but does not cancel the
    // toggle.
    if (BreakPort().CheckBreak() != kBreakNone) break;
    ctx.highlight = IsInSelectionSet(kHighlightSetForToggles, record) ? 1 : 0;
    // The erase has to use the look the entity was last drawn with; strokes that exist only in the
    // old look would otherwise stay on the screen. That is why it comes before `after` changes the
    // context.
    if (erase) {
      before(ctx);
      EchoDrawPort().DrawEntityInMode(ctx, record, kDrawErase, false);
    }
    if (draw) {
      after(ctx);
      EchoDrawPort().DrawEntityInMode(ctx, record, kDrawDraw, true);
    }
  }
}

bool IsAnyOf(const TEntityRecord& r, std::initializer_list<TEntityType> types) {
  for (TEntityType t : types)
    if (r.type == t) return true;
  return false;
}

// A switch whose context field follows the settings byte one to one (`inverse`: the byte is the
// context switch's inverse).
template <class Affects>
bool FlipWithRedraw(int at, std::uint8_t TDisplayContext::*field, bool inverse, Affects affects, bool writeFirst) {
  // Flips the settings byte at `at` and returns the new value of the context switch, not of the
  // byte, so that the caller's message fits what is seen. The old value is read first because both
  // looks are derived from it.
  const bool was = SettingsSwitch(at);
  const bool now = !was;
  // Turns a byte value into a function that sets the context field. The value is worked out here
  // and captured, so the later write of the settings byte does not change a look already built.
  const auto look = [field, inverse](bool byte) {
    return [field, v = static_cast<std::uint8_t>((byte != inverse) ? 1 : 0)](TDisplayContext& c) { c.*field = v; };
  };
  // With `writeFirst` the byte holds its new value during both the erase and the draw, and the
  // write after the walk only repeats it. Otherwise the walk runs under the old byte and the
  // context alone carries the difference. Only the hatching switch asks for the early write.
  if (writeFirst) SetSettingsSwitch(at, now);
  RedrawAffected(affects, look(was), look(now), true, true);
  SetSettingsSwitch(at, now);
  LayerStatusPort().UpdateSwitchesBar();
  return now != inverse;
}

// The view state's fill display switch.
constexpr int kFillDisplayAt = 692;

}  // namespace

// This switch is kept in the view state, not in the drawing settings as the switches flipped by
// FlipWithRedraw are, so SettingsSwitch cannot read it.
bool FillDisplayOn() { return ViewState().Byte(kFillDisplayAt) != 0; }
void SetFillDisplay(bool on) { ViewState().SetByte(kFillDisplayAt, on ? 1 : 0); }

// The values live in the context and not in the state of mode 549, so what was entered there is
// still available after the mode has left and is offered again the next time.
TToggleSwitchValues& ToggleSwitchValues() { return Ctx().State<TToggleSwitchValues>(); }

void ReportSwitch(bool on, std::int16_t messageOn, std::int16_t messageOff) {
  ShowInfoMessage(on ? messageOn : messageOff);
}

// The byte says "texts as text", the opposite of the context's textBoxes. When the byte goes from
// 1 to 0, the old look has textBoxes 0 and the new one 1, and the result is true, so the first
// message, for placeholders on, is shown.
void ToggleTextsAsPlaceholders() {
  const bool on = FlipWithRedraw(
      settings_at::kTextsAsText, &TDisplayContext::textBoxes, true,
      [](const TEntityRecord& r) { return IsAnyOf(r, {TEntityType::chars, TEntityType::disTxt, TEntityType::symbol}); },
      false);
  ReportSwitch(on, Msg(1342), Msg(1343));
}

// `which` 0 flips the dimension points and any other value the measuring points. In both cases the
// settings byte is on while the walk runs: it is set before the drawing when switching on, and
// cleared only after the walk when switching off.
void ToggleDimensionPoints(int which) {
  const auto dims = [](const TEntityRecord& r) { return IsAnyOf(r, {TEntityType::disTxt, TEntityType::wallDim}); };
  const auto none = [](TDisplayContext&) {};
  if (which == 0) {
    const bool now = !SettingsSwitch(settings_at::kDimensionPoints);
    if (now) {
      SetSettingsSwitch(settings_at::kDimensionPoints, true);
      // Switching on only draws and switching off only erases, so the unused side gets the empty
      // look. The look that matters is the same in both directions, the one with drawingFlagD set.
      RedrawAffected(dims, none, [](TDisplayContext& c) { c.drawingFlagD = 1; }, false, true);
    } else {
      RedrawAffected(dims, [](TDisplayContext& c) { c.drawingFlagD = 1; }, none, true, false);
      SetSettingsSwitch(settings_at::kDimensionPoints, false);
    }
    LayerStatusPort().UpdateSwitchesBar();
    ReportSwitch(now, Msg(1344), Msg(1345));
    return;
  }
  const bool now = !SettingsSwitch(settings_at::kMeasuringPoints);
  if (now) {
    SetSettingsSwitch(settings_at::kMeasuringPoints, true);
    RedrawAffected(dims, none, [](TDisplayContext& c) { c.drawingFlagD = c.drawingFlagG = 1; }, false, true);
  } else {
    RedrawAffected(
        dims, [](TDisplayContext& c) { c.drawingFlagD = c.drawingFlagG = 1; },
        [](TDisplayContext& c) {
          // Both flags are written although only drawingFlagG changes. The context is shared with
          // the erase just before, so without the explicit 0 the 1 set there would still hold and
          // the measuring points would be drawn again.
          c.drawingFlagD = 1;
          c.drawingFlagG = 0;
        },
        true, true);
    SetSettingsSwitch(settings_at::kMeasuringPoints, false);
  }
  LayerStatusPort().UpdateSwitchesBar();
  ReportSwitch(now, Msg(1631), Msg(1632));
}

void ToggleHatching() {
  // Hatches come from entities of line attribute 1 and from the contents of symbol inserts.
  const bool on = FlipWithRedraw(
      settings_at::kHatchingSwitch, &TDisplayContext::hatching, false,
      [](const TEntityRecord& r) { return r.attr == 1 || r.type == TEntityType::symbol; }, true);
  ReportSwitch(on, Msg(1346), Msg(1347));
}

void ToggleLineWidths() {
  const bool on = FlipWithRedraw(
      settings_at::kWidthCopiesSwitch, &TDisplayContext::widthCopies, false,
      [](const TEntityRecord& r) {
        // Widths up to 1 are passed over. A dimension text carries two weights of its own, so one
        // with width 1 and ticwgt 2 is still redrawn.
        return r.width > 1 || (r.type == TEntityType::disTxt && (r.dmtxtwt > 1 || r.ticwgt > 1));
      },
      false);
  ReportSwitch(on, Msg(668), Msg(669));
}

void ToggleLineTypes() {
  const bool on = FlipWithRedraw(settings_at::kLineTypesSwitch, &TDisplayContext::lineTypes, false,
                                 [](const TEntityRecord& r) { return r.linetype > 1; }, false);
  ReportSwitch(on, Msg(208), Msg(209));
}

void ToggleOvershoot() {
  const bool on = FlipWithRedraw(
      settings_at::kOvershootSwitch, &TDisplayContext::overshoot, false,
      [](const TEntityRecord& r) { return r.type == TEntityType::line && r.ovrshut != 0; }, false);
  ReportSwitch(on, Msg(960), Msg(961));
}

void ToggleSymbolInsertMarks() {
  const bool on = FlipWithRedraw(settings_at::kSymbolInsertMarks, &TDisplayContext::symbolInsertMark, false,
                                 [](const TEntityRecord& r) { return r.type == TEntityType::symbol; }, false);
  ReportSwitch(on, Msg(1428), Msg(1429));
}

void ToggleAttributeTexts() {
  // An entity whose attribute chain is empty has nothing this switch could show or hide, so it is
  // skipped.
  const bool on = FlipWithRedraw(settings_at::kAttributeTextsSwitch, &TDisplayContext::attributeTexts, false,
                                 [](const TEntityRecord& r) { return !IsNilAddress(r.attrHead); }, false);
  ReportSwitch(on, Msg(1569), Msg(1570));
}

void ToggleArcCentres() {
  const bool on = FlipWithRedraw(
      settings_at::kArcCentreMarks, &TDisplayContext::drawingFlagH, false,
      [](const TEntityRecord& r) { return IsAnyOf(r, {TEntityType::arc, TEntityType::circle, TEntityType::ellipse}); },
      false);
  ReportSwitch(on, Msg(1472), Msg(1473));
}

void ToggleFillDisplay() {
  // Fills are laid under the entities by the repaint and no entity's erase takes them away, so
  // the window is painted anew.
  TViewState& view = ViewState();
  const bool now = view.Byte(kFillDisplayAt) == 0;
  view.SetByte(kFillDisplayAt, now ? 1 : 0);
  LayerDisplayPort().RepaintDrawing(1);
  LayerStatusPort().UpdateSwitchesBar();
  ReportSwitch(now, Msg(6591), Msg(6592));
}

void ToggleSwitch142() {
  // A reference into the shared values, so the flip is stored at once. No entity is redrawn for
  // this switch; only the message and the switches bar follow it.
  bool& on = ToggleSwitchValues().switch142;
  on = !on;
  ReportSwitch(on, Msg(142), Msg(143));
  LayerStatusPort().UpdateSwitchesBar();
}

void SetRelativeInputKind(int kind) {
  // Six kinds in 3D input, four in the plan; any other is refused and changes nothing.
  const bool in3D = PointInput3D();
  // The upper limit depends on the input in use at this moment: kind 4 is accepted in 3D input and
  // refused in the plan. The check stands before the first write, so a refusal leaves both stored
  // values alone.
  if (kind < 0 || kind > (in3D ? 5 : kRelativeFromOrigin)) {
    ShowInfoMessage(Msg(2719));
    return;
  }
  PointInputPreferences().relativeKind = static_cast<std::int16_t>(kind);
  // The 3D kinds are the coordinate input's modes, which the drawing keeps.
  if (in3D) ViewState().SetShort(view_at::kCoordinateInputMode, static_cast<std::int16_t>(kind));
  // The coordinate display first: while the heights are not shown it empties the info line, which
  // would take the name of the new kind with it.
  LayerShellPort().ShowCoordinateStatus();
  // The names of the kinds are consecutive messages, so the kind serves as the offset: kind 2
  // shows the second message after 978 in the plan and the second after 5640 in 3D.
  ShowInfoMessage(static_cast<std::int16_t>((in3D ? Msg(5640) : Msg(978)) + kind));
}

namespace {
// Undoing erases entities in the background colour, which also takes the pixels of whatever
// crossed them: the window is drawn afresh, as Esc draws it.
void RedrawAfterUndoStep() {
  ScreenLayoutPort().RefreshScreen(Sys().displayListMode == kDisplayListActive ? 320 : 384);
}
}  // namespace

void UndoLastCommand() {
  Undo();
  RedrawAfterUndoStep();
}

void RedoLastCommand() {
  Redo();
  RedrawAfterUndoStep();
}

void EraseLastEntity() {
  TLayerRecord layer;
  TEntityRecord last;
  // Both reads must succeed before the undo step is begun, so a layer without a readable last
  // entity ends in the message and leaves no open step behind. The second read depends on the
  // first, which supplies layer.last.
  if (!ReadCurrentLayer(layer) || !ReadEntity(last, layer.last)) {
    ShowInfoMessage(kCannotReadMessage);
    return;
  }
  // From here on each path must end the step exactly once: the wall path through
  // DeleteWallUndoable, the other through EndUndoStep. Ending it again after the wall would break
  // that pairing.
  BeginUndoStepClearScratch();
  if (last.type == TEntityType::wall) {
    // The wall's deletion ends the step it joins with its own label.
    DeleteWallUndoable(last);
    return;
  }
  EditDisplayPort().BeginDeviceDraw();
  DeleteEntityUndoable(last, true);
  EditDisplayPort().EndDeviceDraw();
  EndUndoStep(kEraseLabel);
}

void EraseLastGroup() {
  TLayerRecord layer;
  TEntityRecord last;
  if (!ReadCurrentLayer(layer) || !ReadEntity(last, layer.last)) {
    ShowInfoMessage(kCannotReadMessage);
    return;
  }
  // Members left from an earlier use would be deleted along with the group, so the set is emptied
  // before it is filled, and again after the deletion.
  ClearSelectionSet(kEraseGroupSet);
  TEntityFilter group;
  InitEntityFilter(group);
  SetFilterGroup(group, last);
  TEntityRecord r;
  // The whole group is collected before anything is deleted, so the filter's walk never has to
  // step on from an entity that is already gone.
  for (TEntityAddress a = FirstFilteredEntity(group); ReadEntity(r, a); a = NextFilteredEntity(r, group))
    AddToSelectionSet(kEraseGroupSet, r);
  // One step of its own, begun and ended by the deletion of the set.
  DeleteSelectedWalls(kEraseGroupSet, kEraseScratchSet);
  ClearSelectionSet(kEraseGroupSet);
}

void StepLineWidth(bool up) {
  TEntityStyle& style = CurrentEntityStyle();
  style.width = static_cast<std::int16_t>(up ? style.width + 1 : style.width - 1);
  // Stepping down stops at 1 and does not wrap: from width 1 the step gives 0, which is put back
  // to 1.
  if (style.width < 1) style.width = 1;
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(910));
  AppendSmallInt(text, kShortStringMax, style.width);
  AppendText(text, kShortStringMax, ".");
  ShowInfoText(text.View());
}

void StepLineType(bool up) {
  TEntityStyle& style = CurrentEntityStyle();
  // The numbers run from 1 to four more than the count of loaded types, and the step wraps at both
  // ends. With 3 loaded the highest is 7: up from 7 gives 8 and so 1, down from 1 gives 0 and so
  // 7.
  const int highest = LoadedLineTypeCount() + 4;
  int t = up ? style.linetype + 1 : style.linetype - 1;
  if (t > highest) t = 1;
  if (t < 1) t = highest;
  style.linetype = static_cast<std::int16_t>(t);
  TShortString name, text;
  GetLineTypeName(name, t);
  AssignMessageText(text, kShortStringMax, Msg(139));
  AppendText(text, kShortStringMax, name.View());
  AppendText(text, kShortStringMax, ".");
  ShowInfoText(text.View());
  LayerStatusPort().UpdateSwitchesBar();
}

void StepLayerColour(bool up) {
  TLayerRecord layer;
  if (!ReadCurrentLayer(layer)) return;
  int c = up ? layer.color + 1 : layer.color - 1;
  // Stepping up wraps to 1 from 15 as well as from 255, so the colours 1 to 15 form a ring of
  // their own. A layer already at 16 or above steps on up to 255 before it wraps. Downwards, 16
  // leads to 15 and into the ring, and 1 leads back to 15.
  if (up && (layer.color == 15 || layer.color >= 255)) c = 1;
  if (!up && layer.color <= 1) c = 15;
  layer.color = static_cast<std::int16_t>(c);
  // MakeLayerCurrent is given only the address, so the record with the new colour must be stored
  // before that call.
  WriteLayer(layer);
  MakeLayerCurrent(layer.addr, false);
  TShortString name, text;
  StyleInfoPort().GetColourNameText(layer.color, true, name);
  AssignMessageText(text, kShortStringMax, Msg(618));
  AppendText(text, kShortStringMax, name.View());
  AppendText(text, kShortStringMax, ".");
  ShowInfoText(text.View());
  if (ReadCurrentLayer(layer)) LayerStatusPort().ShowLayerStatus(layer);
}

// Flips nothing: it reads the current layer's snapgrid as it stands and reports it, so a caller
// has to change the value before calling.
void ReportLayerSwitch() {
  TLayerRecord layer;
  if (!ReadCurrentLayer(layer)) return;
  ReportSwitch(layer.snapgrid, Msg(140), Msg(141));
  LayerStatusPort().UpdateSwitchesBar();
}

void RegenerateDrawing() {
  // Through the header and the store's file and back, so that what is shown is what a reload gives.
  SavePenTablesToAttributes();
  // The pen tables go into the attributes before this write and are loaded back after the read, so
  // they make the same round trip as the header. If the write fails, the flush and the read are
  // skipped and the header in memory stays, but the tables are still reloaded and the display is
  // handled as usual.
  if (WriteDrawingHeader()) {
    FlushRecordStores();
    std::int16_t version = 0;
    ReadDrawingHeader(version);
  }
  LoadPenTablesFromAttributes();
  // With the display list active the function ends here, after the reload but without updating the
  // window or repainting.
  if (Sys().displayListMode == kDisplayListActive) return;
  DrawingWindowPort().UpdateViewWindow();
  LayerDisplayPort().RepaintDrawing(1);
}

void ZoomPreviousView() { GlobalViewPort().RestorePreviousView(); }



// ---- Mode 549: the display switches -------------------------------------------------------------

namespace {

constexpr std::int16_t kSwitchMenuNumber = 440;
constexpr std::int16_t kColourMenuNumber = 131;
constexpr std::int16_t kOrderMenuNumber = 676;

// The step names the question being waited for, and its answer chooses the next one. Steps 11, 12,
// 13, 15 and 17 return to the switch menu; step 18 is reached from the list menu and returns
// there.
enum TSwitchStep : std::int32_t {
  kSwitchLeave = 0,
  kSwitchMenu = 1,
  kSwitchWord11 = 11,
  kSwitchColour12 = 12,
  kSwitchWord13 = 13,
  kSwitchList = 14,
  kSwitchReal15 = 15,
  kSwitchOrder = 17,
  kSwitchListWord = 18,
};

// The request blocks are kept here because the asking function returns before its input has been
// answered, and the answer is read from them afterwards. `realPrompt` is kept so that a refused
// value can be asked for again with a different prompt.
struct TDisplaySwitchState {
  std::int32_t step;
  TKeyOrPointRequest menu;
  TIntegerRequest integer;
  TColourRequest colour;
  TRealRequest real;
  std::int16_t realPrompt;
};
// Stops the build if a member that needs a destructor, such as an owning string, is added to the
// state.
static_assert(std::is_trivially_destructible_v<TDisplaySwitchState>);

bool DisplayListInUse() { return Sys().displayListMode == kDisplayListActive; }

void ToggleKey(int n, std::int16_t label, bool on) { SetToggleKeyLabel(n, Msg(label), on, true); }

// The menu is built anew for each question, so after a toggle the marks show the values just
// stored.
std::int16_t AskSwitchMenu(TDisplaySwitchState& s) {
  const TDrawingSettings& d = DrawingSettings();
  const bool dims = d.Byte(settings_at::kDimensionPoints) != 0;
  ClearKeyMenu();
  // This mark is inverted: the key stands for placeholders, which are on while the byte is 0.
  ToggleKey(1, 3267, d.Byte(settings_at::kTextsAsText) == 0);
  ToggleKey(2, 3688, dims);
  ToggleKey(3, 3824, d.Byte(settings_at::kHatchingSwitch) != 0);
  ToggleKey(4, 3527, d.Byte(settings_at::kWidthCopiesSwitch) != 0);
  ToggleKey(5, 3328, d.Byte(settings_at::kLineTypesSwitch) != 0);
  ToggleKey(6, 4263, d.Byte(settings_at::kOvershootSwitch) != 0);
  ToggleKey(7, 3811, d.Byte(settings_at::kSymbolInsertMarks) != 0);
  ToggleKey(8, 3887, d.Byte(settings_at::kAttributeTextsSwitch) != 0);
  ToggleKey(9, 3759, d.Byte(settings_at::kArcCentreMarks) != 0);
  if (dims) ToggleKey(10, 3907, d.Byte(settings_at::kMeasuringPoints) != 0);
  ToggleKey(11, 6593, ViewState().Byte(kFillDisplayAt) != 0);
  SetKeyLabel(12, Msg(3569), true);
  SetKeyLabel(13, Msg(3568), true);
  SetKeyLabel(14, Msg(3842), true);
  SetKeyLabel(15, Msg(3813), true);
  SetKeyLabel(16, Msg(3923), true);
  if (DisplayListInUse()) SetKeyLabel(18, Msg(4264), true);
  ShowExitKey();
  ShowPromptMessage(Msg(1024));
  // Leaving is the default; RequestKeyOrPoint gets the variable to put the mode to go to next in
  // it.
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

// This menu is entered only with the display list active, but its own F1 can switch the list off
// while it is open. Then just that key and the exit remain.
std::int16_t AskListMenu(TDisplaySwitchState& s) {
  const bool on = DisplayListInUse();
  ClearKeyMenu();
  ToggleKey(1, 4064, on);
  if (on) {
    ToggleKey(3, 3910, DrawingSettings().ZoomAskLeavingList());
    SetKeyLabel(4, Msg(3930), true);
    SetKeyLabel(6, Msg(3931), true);
  }
  ShowExitKey();
  ShowPromptMessage(Msg(1052));
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

// What step `s.step` asks; every call shows the menu's number first.
std::int16_t AskDisplaySwitches(TDisplaySwitchState& s) {
  SetMenuNumber(kSwitchMenuNumber);
  TToggleSwitchValues& v = ToggleSwitchValues();
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kSwitchMenu: return AskSwitchMenu(s);
    case kSwitchList: return AskListMenu(s);
    case kSwitchWord11:
      ShowInfoMessage(Msg(761));
      RequestGetInteger(&v.word11, 3, Msg(5762), 1, s.integer, result);
      return result;
    case kSwitchColour12: {
      // Replaces the number set at the top of the function for this question only; the next
      // question sets the switch menu's number again.
      SetMenuNumber(kColourMenuNumber);
      TShortString text;
      AssignMessageText(text, kShortStringMax, Msg(759));
      // 0 stands for no colour chosen, so there is no name to add to the text. The answer step
      // turns the input's 20 into this 0.
      if (v.colour12 != 0) {
        TShortString name;
        AppendMessageText(text, kShortStringMax, Msg(618));
        StyleInfoPort().GetColourNameText(v.colour12, true, name);
        AppendText(text, kShortStringMax, name.View());
      }
      ShowInfoText(text.View());
      RequestGetColour(&v.colour12, Msg(5760), s.colour, result);
      return result;
    }
    case kSwitchWord13:
      ShowInfoMessage(Msg(1257));
      RequestGetInteger(&v.word13, 3, Msg(6258), 1, s.integer, result);
      return result;
    case kSwitchReal15:
      RequestGetReal(&v.real15, 5, s.realPrompt, 1, s.real, result);
      return result;
    case kSwitchOrder: SetNextMode585(result); return result;
    case kSwitchListWord:
      RequestGetInteger(&v.listWord18, 1, Msg(1780), 1, s.integer, result);
      return result;
    default: return kModeLeave;
  }
}

void FlipDisplayList() {
  bool on = DisplayListInUse();
  ToggleWithMessage(on, Msg(2370), Msg(2371));
  // Off is stored as 1, not 0. The checks in this code compare with kDisplayListActive only, so a
  // test for nonzero would take the switched-off state for on.
  Sys().displayListMode = on ? kDisplayListActive : 1;
  ScreenLayoutPort().RefreshScreen(384);
}

void ShowListMemory() {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(1817));
  AppendInteger(text, kShortStringMax, Sys().device2Ems);
  AppendText(text, kShortStringMax, "K        ");
  AppendMessageText(text, kShortStringMax, Msg(1818));
  AppendInteger(text, kShortStringMax, Sys().device2Hd);
  AppendText(text, kShortStringMax, "K");
  ShowInfoText(text.View());
}

// The answer of the step asked last.
std::int16_t AnswerDisplaySwitches(TDisplaySwitchState& s) {
  // Handles the answer to the step asked last, sets the next step and asks it at the end. A branch
  // that leaves `step` alone, such as a toggle or an unknown key, therefore shows the same menu
  // again with its current marks.
  TToggleSwitchValues& v = ToggleSwitchValues();
  switch (s.step) {
    case kSwitchMenu:
      // Label n of the menu answers as kKeyF1 + n - 1 up to 10 and as kKeyShiftF1 + n - 11 from
      // there on: label 18, the display list, arrives as kKeyShiftF1 + 7.
      switch (s.menu.key) {
        case kKeyF1: ToggleTextsAsPlaceholders(); break;
        case kKeyF1 + 1: ToggleDimensionPoints(0); break;
        case kKeyF1 + 2: ToggleHatching(); break;
        case kKeyF1 + 3: ToggleLineWidths(); break;
        case kKeyF1 + 4: ToggleLineTypes(); break;
        case kKeyF1 + 5: ToggleOvershoot(); break;
        case kKeyF1 + 6: ToggleSymbolInsertMarks(); break;
        case kKeyF1 + 7: ToggleAttributeTexts(); break;
        case kKeyF1 + 8: ToggleArcCentres(); break;
        case kKeyF1 + 9:
          // The label is shown only while the dimension points are on, but the key can be pressed
          // without it, so the condition is tested again here. The display list keys do the same.
          if (DrawingSettings().Byte(settings_at::kDimensionPoints)) ToggleDimensionPoints(1);
          break;
        case kKeyShiftF1: ToggleFillDisplay(); break;
        case kKeyShiftF1 + 1: s.step = kSwitchWord11; break;
        case kKeyShiftF1 + 2: s.step = kSwitchColour12; break;
        case kKeyShiftF1 + 3: s.step = kSwitchWord13; break;
        case kKeyShiftF1 + 4:
          s.step = kSwitchReal15;
          s.realPrompt = Msg(1055);
          break;
        case kKeyShiftF1 + 5: s.step = kSwitchOrder; break;
        case kKeyShiftF1 + 7:
          if (DisplayListInUse()) s.step = kSwitchList;
          break;
        case kBackKey: return kModeLeave;
        default: break;
      }
      break;
    case kSwitchWord11:
      // The input has already written into the shared value, so the range is enforced afterwards.
      // A number outside 0 to 10 is reset to 0 and not moved to the nearest limit: 11 gives 0.
      if (v.word11 < 0 || v.word11 > 10) v.word11 = 0;
      s.step = kSwitchMenu;
      break;
    case kSwitchColour12:
      if (v.colour12 == 20) v.colour12 = 0;
      s.step = kSwitchMenu;
      break;
    case kSwitchWord13:
      if (v.word13 < 0) v.word13 = 0;
      s.step = kSwitchMenu;
      break;
    case kSwitchReal15:
      // Written as a negated comparison so that a NaN is refused together with zero and negative
      // values. The step stays as it is, so the question is asked again, now with the negated
      // prompt number, until a positive value comes.
      if (!(v.real15 > 0)) {
        ShowInfoMessage(Msg(1056));
        s.realPrompt = -Msg(1055);
      } else {
        s.step = kSwitchMenu;
      }
      break;
    case kSwitchOrder: s.step = kSwitchMenu; break;
    case kSwitchList:
      switch (s.menu.key) {
        case kKeyF1: FlipDisplayList(); break;
        case kKeyF1 + 2:
          if (DisplayListInUse()) {
            bool ask = DrawingSettings().ZoomAskLeavingList();
            ToggleWithMessage(ask, Msg(1637), Msg(1638));
            DrawingSettings().SetZoomAskLeavingList(ask);
          }
          break;
        case kKeyF1 + 3:
          if (DisplayListInUse()) s.step = kSwitchListWord;
          break;
        case kKeyF1 + 5:
          if (DisplayListInUse()) ShowListMemory();
          break;
        case kBackKey: s.step = kSwitchMenu; break;
        default: break;
      }
      break;
    case kSwitchListWord:
      // Here the value is moved to the nearest limit of 1 to 4: 0 becomes 1 and 9 becomes 4.
      if (v.listWord18 < 1) v.listWord18 = 1;
      if (v.listWord18 > 4) v.listWord18 = 4;
      s.step = kSwitchList;
      break;
    default: return kModeLeave;
  }
  return AskDisplaySwitches(s);
}

// ---- Mode 585: the current layer's place in the repaint order --------------------------------------

struct TLayerOrderState {
  std::int32_t step;
  TKeyOrPointRequest menu;
};
static_assert(std::is_trivially_destructible_v<TLayerOrderState>);

std::int16_t AskLayerOrder(TLayerOrderState& s) {
  // The stored order is expected to be 0, 1 or 2. With any other value no key is marked and no
  // message is shown, and the user can still choose one of the three.
  const std::int16_t order = DrawingSettings().Short(settings_at::kCurrentLayerOrder);
  SetMenuNumber(kOrderMenuNumber);
  ClearKeyMenu();
  for (int n = 0; n < 3; ++n) ToggleKey(n + 1, static_cast<std::int16_t>(3924 + n), order == n);
  ShowExitKey();
  ShowPromptMessage(Msg(1772));
  if (order >= 0 && order <= 2) ShowInfoMessage(static_cast<std::int16_t>(Msg(1773) + order));
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AnswerLayerOrder(TLayerOrderState& s) {
  if (s.menu.key == kBackKey) return kModeLeave;
  // The key's distance from F1 is the order itself, so F3 stores 2. Other keys change nothing and
  // the menu is asked again; only the back key leaves.
  if (s.menu.key >= kKeyF1 && s.menu.key <= kKeyF1 + 2)
    DrawingSettings().SetShort(settings_at::kCurrentLayerOrder, static_cast<std::int16_t>(s.menu.key - kKeyF1));
  return AskLayerOrder(s);
}

}  // namespace

void RegisterToggleAndChoiceModes() {
  RegisterMode(549, DefineMode<TDisplaySwitchState, void>(
                        [](TDisplaySwitchState& s) {
                          // A call of the mode starts at the switch menu, whatever step an earlier
                          // call ended on.
                          s.step = kSwitchMenu;
                          return AskDisplaySwitches(s);
                        },
                        [](TDisplaySwitchState& s) { return AnswerDisplaySwitches(s); },
                        [](TDisplaySwitchState& s) { s.step = kSwitchLeave; }));
  RegisterMode(585, DefineMode<TLayerOrderState, void>(
                        [](TLayerOrderState& s) {
                          s.step = 1;
                          return AskLayerOrder(s);
                        },
                        [](TLayerOrderState& s) { return AnswerLayerOrder(s); },
                        [](TLayerOrderState& s) { s.step = 0; }));
  RegisterChoiceModes();
}

}  // namespace kv
