/*
 * Turns a click into a symbol definition and lets two commands build on that. The chooser asks for
 * a point, finds the definition through the symbol grid or an insert in the drawing, reads it from
 * its file when the drawing lacks it, and leaves status, key and base point in the caller's
 * request. Showing a name and replacing inserts both start the chooser through PickSymbolWithMenu
 * and read that request in their next step. A mode function returns the number of the mode to run
 * next, so everything a request points to has to live in the mode's state.
 */
#include "symbols/commands/symbol_pick_modes.h"

#include <cmath>
#include <string>
#include <type_traits>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/device_mapping.h"
#include "engine/feedback/object_snap.h"
#include "engine/input/event_layer.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"
#include "symbols/commands/symbol_insert.h"
#include "symbols/grid/symbol_grid.h"
#include "symbols/library/symbol_files.h"
#include "symbols/lists/symbol_list_file.h"

namespace kv {
namespace {
namespace symbol_pick_modes {

constexpr std::int16_t kRecognitionFailed = Msg(1843);
constexpr std::int16_t kCheckFailed = Msg(1890);
constexpr std::int16_t kNamePrompt = Msg(97);
constexpr std::int16_t kNameWord = Msg(98);
constexpr std::int16_t kFullStop = Msg(278);
constexpr int kNameMenuNumber = 572;
constexpr int kReplaceMenuNumber = 573;
constexpr std::int16_t kOldSymbolPrompt = Msg(1201);
constexpr std::int16_t kNewSymbolPrompt = Msg(1203);
constexpr std::int16_t kReplaceSelectPrompt = Msg(1445);
constexpr std::int16_t kEverySymbolLabel = Msg(3815);
constexpr std::int16_t kReplaceLabel = Msg(3820);
constexpr std::int16_t kWholeDrawingLabel = Msg(4690);
constexpr int kWholeDrawingKey = 8;

// ---- 403: pick a symbol ---------------------------------------------------------------------------

enum TChooserStep : std::int16_t { kChooserPoint = 1, kChooserLoad = 2 };

struct TChooserState {
  std::int16_t step;
  TPointRequest point;
  TVec3 at;
  bool byPointer;
  TSymbolDefRecord def;
  TShortString picked;
  TReadSymbolFileRequest load;
};
// States must need no destructor, which is why names are kept as TShortString and not as
// std::string.
static_assert(std::is_trivially_destructible_v<TChooserState>);

// The request is cleared so that no key or point of an earlier round remains. The answer is
// handled by ChooserPoint on the next step.
std::int16_t AskChooserPoint(TChooserState& s) {
  s.step = kChooserPoint;
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// Ends the chooser with success. A base point is worked out only for a pointer click on a grid
// cell when the caller wants one; otherwise, or when the search in the cell fails, the base keeps
// the zeros set by ChooserEnter.
std::int16_t Chosen(TChooserState& s, TSymbolChooserRequest& io, bool fromGrid) {
  if (io.def != nullptr) *io.def = s.def;
  io.status = kSymbolPicked;
  io.key = 0;
  if (io.wantBase != 0 && io.base != nullptr && fromGrid && s.byPointer) {
    // A copy is mapped because TilePointToSymbol overwrites its argument, while the cell is still
    // found from the original point.
    TVec3 p = s.at;
    if (TilePointToSymbol(p, static_cast<std::int16_t>(GridCellAtPoint(s.at)), s.def)) {
      io.base[0] = p.x;
      io.base[1] = p.y;
      io.base[2] = 0;
    }
  }
  return kModeLeave;
}

std::int16_t ChooserEnter(TChooserState& s, TSymbolChooserRequest* io) {
  if (io == nullptr) return kModeLeave;
  if (io->base != nullptr) io->base[0] = io->base[1] = io->base[2] = 0;
  // Until a symbol is chosen the request reads as ended by a key.
  io->status = kSymbolPickKey;
  return AskChooserPoint(s);
}

std::int16_t ChooserPoint(TChooserState& s, TSymbolChooserRequest& io) {
  if (s.point.kind != kPointGiven) {
    io.status = kSymbolPickKey;
    io.key = s.point.key;
    return kModeLeave;
  }
  s.at = TVec3{s.point.point[0], s.point.point[1], s.point.point[2]};
  // Enter at the cursor means the symbol's origin, though over the grid it comes as a click.
  s.byPointer = LastPointKind() == kPointByPointer;
  if (PointInSymbolGrid(s.at)) {
    // A negative result means there is no entry to take, so the click is ignored and the point
    // asked for again.
    if (ReadSymbolListEntry(s.at, s.picked) < 0) return AskChooserPoint(s);
    // A definition already in the drawing is used as it is; only a missing one is read from its
    // file.
    if (FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), s.picked.View(), s.def)) return Chosen(s, io, true);
    s.step = kChooserLoad;
    std::int16_t result = kModeLeave;
    RequestMode411(&s.def, s.picked.View(), s.picked.View(), s.load, result);
    return result;
  }
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::symbol));
  TEntityRecord insert;
  if (!PickNearestEntity(insert, s.at, filter, true) || insert.type != TEntityType::symbol) return AskChooserPoint(s);
  if (!FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), insert.symname.View(), s.def)) return AskChooserPoint(s);
  return Chosen(s, io, false);
}

// Only a grid click leads to a load, so the step after it can pass true for fromGrid. A failed
// load does not end the chooser: it asks for another point.
std::int16_t ChooserStep(TChooserState& s, TSymbolChooserRequest* io) {
  if (io == nullptr) return kModeLeave;
  if (s.step == kChooserLoad) {
    if (s.load.result == kSymbolFileNotRecognised) ShowInfoMessage(kRecognitionFailed);
    if (s.load.result == kSymbolFileCheckFailed) ShowInfoMessage(kCheckFailed);
    if (s.load.result != kSymbolFileRead) return AskChooserPoint(s);
    return Chosen(s, *io, true);
  }
  return ChooserPoint(s, *io);
}

// ---- 421: show a symbol's name ----------------------------------------------------------------------

struct TShowNameState {
  TSymbolDefRecord def;
  TSymbolChooserRequest pick;
};
static_assert(std::is_trivially_destructible_v<TShowNameState>);

std::int16_t PickForName(TShowNameState& s) { return PickSymbolWithMenu(kNameMenuNumber, kNamePrompt, &s.def, s.pick); }

std::int16_t ShowNameEnter(TShowNameState& s) { return PickForName(s); }

std::int16_t ShowNameStep(TShowNameState& s) {
  if (s.pick.status != kSymbolPicked) {
    if (s.pick.key == kBackKey) return kModeLeave;
    // Any key but Back simply starts the pick again.
    return PickForName(s);
  }
  TShortString name = s.def.name;
  // A shortened name stands for the full one its attributes keep.
  if (name.View().find('~') != std::string_view::npos) GetSymbolLongName(s.def, s.def.name.View(), name);
  TShortString text;
  AssignMessageText(text, kShortStringMax, kNameWord);
  AppendText(text, kShortStringMax, name.View());
  AppendMessageText(text, kShortStringMax, kFullStop);
  ShowInfoText(text.View());
  return PickForName(s);
}

// ---- 420: replace the symbol of inserts -------------------------------------------------------------

enum TReplaceStep : std::int16_t { kReplaceOld = 1, kReplaceNew = 2, kReplaceSelect = 3 };

struct TReplaceState {
  std::int16_t step;
  bool all;
  TShortString old;
  TSymbolDefRecord def;
  // Holds the old symbol after the first pick and the new one after the second, because both picks
  // write here.
  TSymbolChooserRequest pick;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selection;
};
static_assert(std::is_trivially_destructible_v<TReplaceState>);

// The F1 label is set after PickSymbolWithMenu, which clears the key menu. It is offered only for
// the old symbol, where it stands for every symbol.
std::int16_t PickForReplace(TReplaceState& s, TReplaceStep step) {
  s.step = step;
  const std::int16_t prompt = step == kReplaceOld ? kOldSymbolPrompt : kNewSymbolPrompt;
  const std::int16_t mode = PickSymbolWithMenu(kReplaceMenuNumber, prompt, &s.def, s.pick);
  if (step == kReplaceOld) SetKeyLabel(1, kEverySymbolLabel, true);
  return mode;
}

std::int16_t AskReplaceSelection(TReplaceState& s) {
  s.step = kReplaceSelect;
  // The filter is set up anew each round, since F8 may have widened it to the whole drawing.
  InitEntityFilter(s.filter);
  s.selection = TSelectionMessageRequest{};
  ClearKeyMenu();
  SetMenuNumber(kReplaceMenuNumber);
  SetKeyLabel(kWholeDrawingKey, kWholeDrawingLabel, true);
  ShowExitKey();
  std::int16_t result = kModeLeave;
  RequestSelection(kReplaceSelectPrompt, &s.filter, &s.polygon, s.selection, result);
  return result;
}

// F8 takes every layer the user may edit in place of a selection.
void FilterWholeDrawing(TEntityFilter& filter) {
  InitEntityFilter(filter);
  // Two choices share one number: the units hold the layer scope, the tens the restriction to
  // editable layers.
  SetFilterScope(filter, kFilterScopeAllLayers + 10 * kFilterLayersEditable);
}

std::int16_t ReplaceEnter(TReplaceState& s) {
  s.all = false;
  return PickForReplace(s, kReplaceOld);
}

// Goes from the old symbol to the new one and then to the selection. Back in the second step
// returns to the first; in the other two it leaves the mode.
std::int16_t ReplaceStep(TReplaceState& s) {
  switch (s.step) {
    case kReplaceOld:
      if (s.pick.status == kSymbolPicked) {
        s.all = false;
        // The name must be saved now, because the next pick overwrites s.def.
        s.old = s.def.name;
        return PickForReplace(s, kReplaceNew);
      }
      if (s.pick.key == FunctionKeyCode(1)) {
        s.all = true;
        s.old = TShortString();
        return PickForReplace(s, kReplaceNew);
      }
      if (s.pick.key == kBackKey) return kModeLeave;
      return PickForReplace(s, kReplaceOld);
    case kReplaceNew:
      if (s.pick.status == kSymbolPicked) return AskReplaceSelection(s);
      return PickForReplace(s, s.pick.key == kBackKey ? kReplaceOld : kReplaceNew);
    default:
      if (s.selection.resultKind != kSelectionMade) {
        // Without a selection only F8 goes on to the replacement, with the filter set for the
        // whole drawing.
        if (s.selection.resultKey != FunctionKeyCode(kWholeDrawingKey)) {
          return s.selection.resultKey == kBackKey ? kModeLeave : AskReplaceSelection(s);
        }
        FilterWholeDrawing(s.filter);
      }
      // All inserts changed in one round form a single undo step.
      BeginUndoStep();
      ReplaceInserts(s.filter, s.old.View(), s.def.name.View(), s.all);
      EndUndoStep(kReplaceLabel);
      // The selection is asked for again, so the same pair of symbols can be applied several times
      // until Back.
      return AskReplaceSelection(s);
  }
}

}  // namespace symbol_pick_modes
}  // namespace

// Only the address is handed over, so the block has to outlive this call.
std::int16_t RequestMode403(TSymbolChooserRequest& block) {
  ModeParameterPointer() = &block;
  return kSymbolChooserMode;
}

std::int16_t PickSymbolWithMenu(int menuNumber, std::int16_t prompt, TSymbolDefRecord* def,
                                TSymbolChooserRequest& block) {
  ClearKeyMenu();
  SetMenuNumber(menuNumber);
  ShowExitKey();
  ShowPromptMessage(prompt);
  // The reset drops the status and key of the previous pick before the block is used again.
  block = TSymbolChooserRequest{};
  block.def = def;
  return RequestMode403(block);
}

// Maps a point on a grid cell to a snap point in the symbol's own coordinates. On failure it
// returns false and leaves point unchanged.
bool TilePointToSymbol(TVec3& point, std::int16_t cell, const TSymbolDefRecord& def) {
  TVec3 low, high;
  // A cell without width or height would lead to a division by zero below.
  if (!SymbolGridCell(cell, low, high) || high.x == low.x || high.y == low.y) return false;
  double x = 0, y = 0;
  WorldToDevice(point.x, point.y, x, y);
  y *= PixelAspect();
  TVec3 fitted = def.max;
  if (!FitExtentsToCell(def.min, fitted)) return false;
  // The cell shows the definition's minimum corner at its low corner and the fitted maximum at its
  // high one.
  const double sx = (fitted.x - def.min.x) / (high.x - low.x);
  // For example, with a cell from 100 to 300, a minimum of 0 and a fitted maximum of 10, sx is
  // 0.05 and bx is -5, so a click at 200 maps to 5.
  const double bx = fitted.x - high.x * sx;
  const double sy = (fitted.y - def.min.y) / (high.y - low.y);
  const double by = fitted.y - high.y * sy;
  TVec3 mapped{static_cast<float>(sx * x + bx), static_cast<float>(sy * y + by), 0};
  // The members are searched in their own coordinates: a plan with no view turn.
  TViewState& view = ViewState();
  // The view kind is shared state. It is put back after the search, found or not, so no return may
  // be added in between.
  const std::int16_t kind = view.ViewKind();
  view.SetViewKind(0);
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::plain);
  context.projKind = kProjectionPlan;
  SetIdentity(context.viewMatrix);
  TEntityFilter filter;
  InitEntityFilter(filter);
  // Limits the search to the definition's own members.
  SetFilterChain(filter, def.first);
  const float dx = def.max.x - def.min.x, dy = def.max.y - def.min.y, dz = def.max.z - def.min.z;
  // The aperture is the diagonal of the extents, so a click far from any member can still snap:
  // extents of 3 by 4 by 0 give 5.
  const float aperture = std::sqrt(dx * dx + dy * dy + dz * dz);
  const bool found = FindSnapPoint(filter, context, mapped, aperture);
  view.SetViewKind(kind);
  if (found) point = mapped;
  return found;
}

void RegisterSymbolPickModes() {
  namespace m = symbol_pick_modes;
  // The chooser takes a request pointer as its parameter; the two commands below take none.
  RegisterMode(kSymbolChooserMode, DefineMode<m::TChooserState, TSymbolChooserRequest*>(m::ChooserEnter, m::ChooserStep));
  RegisterMode(kShowSymbolNameMode, DefineMode<m::TShowNameState, void>(m::ShowNameEnter, m::ShowNameStep));
  RegisterMode(kReplaceSymbolMode, DefineMode<m::TReplaceState, void>(m::ReplaceEnter, m::ReplaceStep));
}

}  // namespace kv
