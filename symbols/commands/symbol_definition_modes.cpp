/*
 * Runs three interactive commands on symbol definitions as step machines. Each keeps its progress
 * in a state struct: a function sets the step, puts out a request and returns, and the command's
 * step function is entered again when the request has ended and picks the next action from the
 * stored step. The request objects and the buffers they fill therefore live in the state. The
 * reload and redefine commands erase the affected inserts before a definition changes and draw
 * them again afterwards. Redefining also gathers entities in a selection set across its steps and
 * empties it on the way out.
 */
#include "symbols/commands/symbol_definition_modes.h"

#include <string>
#include <type_traits>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "database/selection/selection_sets.h"
#include "database/symbols/symbol_walks.h"
#include "database/undo/entity_journal.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "symbols/commands/symbol_list_modes.h"
#include "symbols/commands/symbol_pick_modes.h"
#include "symbols/grid/symbol_grid.h"
#include "symbols/library/symbol_files.h"
#include "symbols/lists/symbol_list_file.h"

namespace kv {
namespace {
namespace symbol_definition_modes {

constexpr int kAttributesMenuNumber = 197;
constexpr std::int16_t kPickPrompt = Msg(397);
constexpr std::int16_t kListPrompt = Msg(396);
constexpr std::int16_t kValueWord = Msg(130);
constexpr std::int16_t kStringPrompt = Msg(30);
constexpr std::int16_t kPreviousLabel = Msg(3300);
constexpr std::int16_t kNextLabel = Msg(3299);
// The two paging keys lie just past the fifteen attribute keys, so AttributeKey can test for both
// kinds without a clash.
constexpr int kPreviousKey = 16;
constexpr int kNextKey = 17;
// Bounds both the input request and the copy into the record; the two have to agree or typed text
// would be cut when stored.
constexpr int kStringValueMax = 80;
constexpr std::string_view kVersionAttribute = "SYMVERSION";

constexpr int kReloadMenuNumber = 579;
constexpr std::int16_t kReloadPrompt = Msg(1207);
constexpr std::int16_t kReloadAllLabel = Msg(4690);
constexpr std::int16_t kReloadQuestion = Msg(1208);
constexpr std::int16_t kQuestionMark = Msg(678);
constexpr std::int16_t kNotInDrawing = Msg(282);
constexpr std::int16_t kNotInDrawingEnd = Msg(1209);
constexpr std::int16_t kNoCell = Msg(382);
constexpr std::int16_t kReloadAllQuestion = Msg(1745);
constexpr std::int16_t kReloadingAll = Msg(1747);
constexpr std::int16_t kReloadFailed = Msg(1746);
constexpr std::int16_t kFullStop = Msg(278);

// The attributes a definition shows on the keys, in chain order, its version left out.
std::vector<TEntityAddress> ListedAttributes(const TSymbolDefRecord& def) {
  std::vector<TEntityAddress> out;
  // Bounds the walk, so a chain whose links run in a circle still ends.
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = def.attrHead;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TAttributeRecord a;
    // An unreadable link ends the list; the attributes found before it are still offered.
    if (!ReadAttribute(a, at)) break;
    if (!SameSymbolName(a.name.View(), kVersionAttribute)) out.push_back(a.addr);
    at = a.next;
  }
  return out;
}

// ---- 417: edit a definition's attributes ----------------------------------------------------------

enum TAttributesStep : std::int16_t { kAttrPick = 1, kAttrList = 2, kAttrValue = 3, kAttrWritten = 4 };

// What mode 417 remembers between requests. The page counts from 0, and attribute holds the
// address of the record whose value is being asked for. The value fields are handed to the input
// requests by pointer, so they cannot be locals of AskValue, which returns before the answer is
// there.
struct TAttributesState {
  std::int16_t step;
  std::int32_t page;
  TSymbolDefRecord def;
  TSymbolChooserRequest pick;
  TKeyOrPointRequest menu;
  TEntityAddress attribute;
  std::int16_t intValue;
  float realValue;
  TShortString text;
  TIntegerRequest intField;
  TRealRequest realField;
  TStringRequest stringField;
  TWriteSymbolFileRequest write;
};
// Keeps members that need a destructor, such as vectors, out of the state. That is why the
// attribute list is built anew in each step and not stored.
static_assert(std::is_trivially_destructible_v<TAttributesState>);

std::int16_t PickDefinition(TAttributesState& s) {
  s.step = kAttrPick;
  return PickSymbolWithMenu(kAttributesMenuNumber, kPickPrompt, &s.def, s.pick);
}

// Shows one page of attribute names on the keys and waits for a key. It sets the step itself, so
// other functions can fall back to it from any point of the command.
std::int16_t ShowAttributeKeys(TAttributesState& s) {
  s.step = kAttrList;
  // Read again by its own address so that attrHead is that of the stored definition, which may
  // have been written since the last time.
  ReadSymbolDef(s.def, s.def.addr);
  const std::vector<TEntityAddress> listed = ListedAttributes(s.def);
  // Page 0 starts at attribute 0, page 1 at attribute 15.
  const std::int32_t first = s.page * kSymbolAttributeKeys;
  ClearKeyMenu();
  SetMenuNumber(kAttributesMenuNumber);
  for (int k = 0; k < kSymbolAttributeKeys && first + k < static_cast<std::int32_t>(listed.size()); ++k) {
    TAttributeRecord a;
    // Leaves the key blank and does not move later names up, because AttributeKey works out the
    // list position from the key number.
    if (!ReadAttribute(a, listed[first + k])) continue;
    SetKeyLabelText(k + 1, a.name.View().substr(0, 8));
  }
  if (s.page > 0) SetKeyLabel(kPreviousKey, kPreviousLabel, true);
  // With 20 attributes page 0 shows the key, as 15 < 20, and page 1 does not, as 30 is past the
  // end. AttributeKey tests the same bounds before it turns the page.
  if (first + kSymbolAttributeKeys < static_cast<std::int32_t>(listed.size())) SetKeyLabel(kNextKey, kNextLabel, true);
  ShowExitKey();
  ShowPromptMessage(kListPrompt);
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(1, s.menu, result);
  return result;
}

// Copies the attribute's present value into the state as the starting value and asks for a new one
// of the same kind. The address goes into the state too, because the record a is gone when
// StoreValue runs.
std::int16_t AskValue(TAttributesState& s, TAttributeRecord& a) {
  s.step = kAttrValue;
  s.attribute = a.addr;
  TShortString line = a.name;
  AppendMessageText(line, kShortStringMax, kValueWord);
  ShowInputLine(line.View());
  std::int16_t result = kModeLeave;
  switch (a.typ) {
    case kAttrInteger:
      s.intValue = a.Int;
      RequestGetInteger(&s.intValue, 6, 0, 0, s.intField, result);
      return result;
    case kAttrReal:
      s.realValue = a.rl;
      RequestGetReal(&s.realValue, 10, 0, 0, s.realField, result);
      return result;
    case kAttrString:
      ShowPromptMessage(kStringPrompt);
      s.text = a.str;
      RequestGetString(&s.text, kStringValueMax, s.stringField, result);
      return result;
    // ShowAttributeKeys sets the step back to the list, so StoreValue does not run for these.
    default: return ShowAttributeKeys(s);  // kinds this command does not edit
  }
}

// Acts on the key pressed in the attribute list. Key 20 goes back to choosing a definition; a key
// with no use at present just shows the page again.
std::int16_t AttributeKey(TAttributesState& s) {
  const int key = FunctionKeyIndex(s.menu.key);
  if (key == 20) return PickDefinition(s);
  const std::vector<TEntityAddress> listed = ListedAttributes(s.def);
  if (key == kPreviousKey && s.page > 0) --s.page;
  if (key == kNextKey && (s.page + 1) * kSymbolAttributeKeys < static_cast<std::int32_t>(listed.size())) ++s.page;
  if (key >= 1 && key <= kSymbolAttributeKeys) {
    // Key 3 on page 1 gives 1 * 15 + 3 - 1 = 17, the eighteenth attribute listed.
    const std::int32_t n = s.page * kSymbolAttributeKeys + key - 1;
    TAttributeRecord a;
    if (n < static_cast<std::int32_t>(listed.size()) && ReadAttribute(a, listed[n])) return AskValue(s, a);
  }
  return ShowAttributeKeys(s);
}

// Puts the answer into the attribute and has the symbol file written again. The record is read
// afresh, so just its value changes and its name and chain link stay as stored.
std::int16_t StoreValue(TAttributesState& s) {
  TAttributeRecord a;
  if (!ReadAttribute(a, s.attribute)) return ShowAttributeKeys(s);
  switch (a.typ) {
    case kAttrInteger: a.Int = s.intValue; break;
    case kAttrReal: a.rl = s.realValue; break;
    // Strings arrive here, since AskValue sends the kinds it cannot edit back to the list. The
    // Back key leaves the stored text alone.
    default:
      if (s.stringField.endKey == kBackKey) return ShowAttributeKeys(s);
      AssignShortString(a.str, kStringValueMax, s.text.View());
      break;
  }
  // The symbol file is not touched when the drawing's own record could not be written.
  if (!WriteAttribute(a)) return ShowAttributeKeys(s);
  s.step = kAttrWritten;
  std::int16_t result = kModeLeave;
  // When this request ends, the default branch of AttributesStep shows the keys again.
  RequestMode410(&s.def, s.def.name.View(), s.write, result);
  return result;
}

std::int16_t AttributesEnter(TAttributesState& s) {
  s.page = 0;
  return PickDefinition(s);
}

std::int16_t AttributesStep(TAttributesState& s) {
  switch (s.step) {
    case kAttrPick: {
      if (s.pick.status != kSymbolPicked) {
        // Back without a pick ends the command; another key or a failed pick asks again.
        if (s.pick.key == kBackKey) return kModeLeave;
        return PickDefinition(s);
      }
      TShortString name;
      GetSymbolLongName(s.def, s.def.name.View(), name);
      ShowInfoText(name.View());
      // A newly picked definition starts at its first page, whatever page the last one was left
      // on.
      s.page = 0;
      return ShowAttributeKeys(s);
    }
    case kAttrList: return AttributeKey(s);
    case kAttrValue: return StoreValue(s);
    default: return ShowAttributeKeys(s);
  }
}

// ---- 424: reload definitions from their files --------------------------------------------------------

enum TReloadStep : std::int16_t { kReloadPoint = 1, kReloadAsk = 2, kReloadOne = 3, kReloadAskAll = 4, kReloadGrid = 5 };

// What mode 424 remembers between requests. The picked name and the cell outlive the question and
// the file request, because ReloadOneDone needs them to find the definition and its tile again.
struct TReloadState {
  std::int16_t step;
  TPointRequest point;
  TYesNoRequest question;
  TShortString picked;
  std::int16_t cell;
  TSymbolDefRecord def;
  TReadSymbolFileRequest load;
};
static_assert(std::is_trivially_destructible_v<TReloadState>);

std::int16_t AskReloadPoint(TReloadState& s) {
  s.step = kReloadPoint;
  ClearKeyMenu();
  SetMenuNumber(kReloadMenuNumber);
  SetKeyLabel(1, kReloadAllLabel, true);
  ShowExitKey();
  ShowPromptMessage(kReloadPrompt);
  // A fresh request, so the kind and key of the last answer cannot be taken for the next one.
  s.point = TPointRequest{};
  s.point.globalCommands = 1;
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// The symbol inserts on all layers, named `name` or, with an empty name, every one.
std::vector<TEntityAddress> SymbolInserts(std::string_view name) {
  std::vector<TEntityAddress> out;
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::symbol));
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at);) {
    TEntityRecord e;
    if (!ReadEntity(e, at)) break;
    // Steps on before the record is tested, so an insert that does not match cannot hold up the
    // walk.
    at = NextFilteredEntity(e, filter);
    if (e.type == TEntityType::symbol && (name.empty() || SameSymbolName(e.symname.View(), name))) out.push_back(e.addr);
  }
  return out;
}

// Draws or erases the inserts by address, reading each anew. One that can no longer be read is
// passed over.
void DrawInserts(const std::vector<TEntityAddress>& inserts, int mode) {
  for (const TEntityAddress a : inserts) {
    TEntityRecord e;
    if (ReadEntity(e, a)) DrawEntityIfLayerVisible(e, mode);
  }
}

void ShowNameBetween(std::int16_t before, std::string_view name, std::int16_t after) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, before);
  AppendText(text, kShortStringMax, name);
  AppendMessageText(text, kShortStringMax, after);
  ShowInfoText(text.View());
}

// Handles the answer to AskReloadPoint: a point picks one symbol of the grid, function key 1 asks
// about reloading all, Back leaves, and other keys ask again.
std::int16_t ReloadPoint(TReloadState& s) {
  std::int16_t result = kModeLeave;
  if (s.point.kind != kPointGiven) {
    if (s.point.key == kBackKey) return kModeLeave;
    if (s.point.key != FunctionKeyCode(1)) return AskReloadPoint(s);
    s.step = kReloadAskAll;
    ShowPromptMessage(kReloadAllQuestion);
    RequestYesNo(0, s.question, result);
    return result;
  }
  const TVec3 p{s.point.point[0], s.point.point[1], s.point.point[2]};
  s.cell = static_cast<std::int16_t>(GridCellAtPoint(p));
  // The tests run from left to right, so the list entry is read, and the picked name filled, just
  // for a point within the grid.
  if (!PointInSymbolGrid(p) || s.cell < 0 || ReadSymbolListEntry(p, s.picked) < 0) {
    ShowInfoMessage(kNoCell);
    return AskReloadPoint(s);
  }
  // A symbol can be reloaded only if the drawing already has its definition; the lookup also fills
  // s.def for the steps that follow.
  if (!FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), s.picked.View(), s.def)) {
    ShowNameBetween(kNotInDrawing, s.picked.View(), kNotInDrawingEnd);
    return AskReloadPoint(s);
  }
  TShortString line;
  AssignMessageText(line, kShortStringMax, kReloadQuestion);
  AppendText(line, kShortStringMax, s.picked.View());
  AppendMessageText(line, kShortStringMax, kQuestionMark);
  ShowInputLine(line.View());
  s.step = kReloadAsk;
  RequestYesNo(0, s.question, result);
  return result;
}

std::int16_t ReloadOne(TReloadState& s) {
  if (s.question.answer != 1) return AskReloadPoint(s);
  // Inserts and tile are erased while the old definition still stands. After the load they would
  // be drawn from the new one, and remains of the old shape could stay on the screen.
  DrawInserts(SymbolInserts(s.def.name.View()), kDrawErase);
  DrawSymbolTile(s.def, s.cell, kTileErased);
  s.step = kReloadOne;
  std::int16_t result = kModeLeave;
  RequestMode411(&s.def, s.picked.View(), s.def.name.View(), s.load, result);
  return result;
}

// Runs when the file request has ended. The inserts are drawn again even after a failed read,
// because ReloadOne has already erased them.
std::int16_t ReloadOneDone(TReloadState& s) {
  if (s.load.result != kSymbolFileRead) ShowNameBetween(kReloadFailed, s.picked.View(), kFullStop);
  DrawInserts(SymbolInserts(s.def.name.View()), kDrawDraw);
  TSymbolDefRecord def;
  // The definition is looked up again by its long name, so the tile shows what the drawing holds
  // after the load.
  if (FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), s.picked.View(), def)) DrawSymbolTile(def, s.cell, kTileDrawn);
  return AskReloadPoint(s);
}

// Every symbol the drawing's inserts name, once each, read again from its file.
std::int16_t ReloadAll(TReloadState& s) {
  if (s.question.answer != 1) return AskReloadPoint(s);
  ShowPromptMessage(kReloadingAll);
  const std::vector<TEntityAddress> inserts = SymbolInserts({});
  // All inserts go before the first file is read, and the same address list draws them again after
  // the last.
  DrawInserts(inserts, kDrawErase);
  std::vector<std::string> names;
  for (const TEntityAddress a : inserts) {
    TEntityRecord e;
    if (!ReadEntity(e, a)) continue;
    bool seen = false;
    // Inserts of A, B and A give the names A and B, so two files are read and not three.
    for (const std::string& n : names) seen = seen || SameSymbolName(n, e.symname.View());
    if (!seen) names.push_back(e.symname.Str());
  }
  for (const std::string& name : names) {
    TSymbolDefRecord def;
    // Read directly and not by a request, so the loop stays within one step. A file that fails is
    // reported and the next one is still tried.
    const std::int16_t r = ReadSymbolFile(def, name, name);
    if (r != kSymbolFileRead) ShowNameBetween(kReloadFailed, name, kFullStop);
  }
  DrawInserts(inserts, kDrawDraw);
  s.step = kReloadGrid;
  // Hands over to the grid display; when that returns, kReloadGrid falls to the default branch of
  // ReloadStep and the command ends.
  return kShowSymbolGridMode;
}

std::int16_t ReloadEnter(TReloadState& s) { return AskReloadPoint(s); }

std::int16_t ReloadStep(TReloadState& s) {
  switch (s.step) {
    case kReloadPoint: return ReloadPoint(s);
    case kReloadAsk: return ReloadOne(s);
    case kReloadOne: return ReloadOneDone(s);
    case kReloadAskAll: return ReloadAll(s);
    default: return kModeLeave;
  }
}

// ---- 423: redefine a symbol of the grid -------------------------------------------------------------

constexpr int kRedefineMenuNumber = 575;
// Holds the entities chosen for the new definition from the first selection until the define
// request has ended.
constexpr int kCollectSet = 15;
constexpr int kHighlightSet = 10;
constexpr std::int16_t kRedefinePrompt = Msg(1204);
constexpr std::int16_t kSelectPrompt = Msg(1483);
constexpr std::int16_t kSelectMorePrompt = Msg(408);
constexpr std::int16_t kGathering = Msg(1482);
constexpr std::int16_t kContinueLabel = Msg(3832);
constexpr int kContinueKey = 18;  // Shift+F8
constexpr std::int16_t kBasePrompt = Msg(1143);
constexpr std::int16_t kBaseNotInGrid = Msg(409);
constexpr std::int16_t kUsesItself = Msg(1458);
constexpr std::int16_t kNotDefined = Msg(1654);
constexpr std::int16_t kRecognitionFailed = Msg(1843);

enum TRedefineStep : std::int16_t {
  kRedefinePoint = 1,
  kRedefineLoad = 2,
  kRedefineSelect = 3,
  kRedefineBase = 4,
  kRedefineDefine = 5,
  kRedefineWrite = 6,
};

// What mode 423 remembers between requests. The flag loaded tells whether def holds a definition
// of the drawing; while it is false def must not be drawn or compared. The filter serves twice,
// first for the selection request and later to hand the gathered set to the define request, and
// point takes both the grid pick and the base point.
struct TRedefineState {
  std::int16_t step;
  TPointRequest point;
  TShortString picked, name;
  std::int16_t cell;
  bool loaded;
  TSymbolDefRecord def;
  TReadSymbolFileRequest load;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selection;
  TVec3 base;
  TDefineSymbolRequest define;
  TWriteSymbolFileRequest write;
};
static_assert(std::is_trivially_destructible_v<TRedefineState>);

// The common way out of mode 423, also for Back. The highlight is redrawn while the sets still
// have their members, then both are emptied so that nothing gathered is left for later commands.
std::int16_t RedefineLeave() {
  RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kCollectSet);
  ClearSelectionSet(kHighlightSet);
  return kModeLeave;
}

std::int16_t AskRedefinePoint(TRedefineState& s) {
  s.step = kRedefinePoint;
  ClearKeyMenu();
  SetMenuNumber(kRedefineMenuNumber);
  ShowExitKey();
  ShowPromptMessage(kRedefinePrompt);
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t AskRedefineSelection(TRedefineState& s) {
  s.step = kRedefineSelect;
  // Set up anew for each round, so conditions from the selection before do not narrow this one.
  InitEntityFilter(s.filter);
  s.selection = TSelectionMessageRequest{};
  ClearKeyMenu();
  SetMenuNumber(kRedefineMenuNumber);
  // The continue key is offered once something is gathered, which is also what RedefineSelected
  // demands before it accepts the key.
  const bool gathering = SelectionSetCount(kCollectSet) > 0;
  if (gathering) {
    SetKeyLabel(kContinueKey, kContinueLabel, true);
    ShowInfoMessage(kGathering);
  }
  ShowExitKey();
  std::int16_t result = kModeLeave;
  RequestSelection(gathering ? kSelectMorePrompt : kSelectPrompt, &s.filter, &s.polygon, s.selection, result);
  return result;
}

std::int16_t AskRedefineBase(TRedefineState& s) {
  s.step = kRedefineBase;
  ShowPromptMessage(kBasePrompt);
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t RedefinePoint(TRedefineState& s) {
  if (s.point.kind != kPointGiven) return s.point.key == kBackKey ? RedefineLeave() : AskRedefinePoint(s);
  const TVec3 p{s.point.point[0], s.point.point[1], s.point.point[2]};
  if (!PointInSymbolGrid(p)) {
    ShowInfoMessage(kNoCell);
    return AskRedefinePoint(s);
  }
  s.cell = static_cast<std::int16_t>(ReadSymbolListEntry(p, s.picked));
  if (s.cell < 0 || SymbolNameAtPoint(p, s.name) < 0) {
    ShowInfoMessage(kNoCell);
    return AskRedefinePoint(s);
  }
  // A new symbol starts with an empty set, whatever the set held before.
  ClearSelectionSet(kCollectSet);
  s.loaded = FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), s.picked.View(), s.def);
  // With the definition at hand the load step is skipped; otherwise the symbol file is requested
  // first and RedefineStep goes on to the selection.
  if (s.loaded) return AskRedefineSelection(s);
  s.step = kRedefineLoad;
  std::int16_t result = kModeLeave;
  RequestMode411(&s.def, s.picked.View(), s.picked.View(), s.load, result);
  return result;
}

// The selection may not hold an insert of the symbol being redefined, nested ones included.
bool SelectionUsesSymbol(const TRedefineState& s) {
  if (!s.loaded) return false;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kCollectSet);
  ClearSymbolDefMarks();
  MarkUsedSymbolDefs(filter);
  TSymbolDefRecord def;
  // The mark is set on the stored definition, so the record is read again; the copy in s.def would
  // not show it. Marks are cleared before and after, so none from another walk counts and none
  // stays behind.
  const bool used = ReadSymbolDef(def, s.def.addr) && def.refFlag;
  ClearSymbolDefMarks();
  return used;
}

// Selections gather in set 15, highlighted, until Shift+F8 hands them on.
std::int16_t RedefineSelected(TRedefineState& s) {
  if (s.selection.resultKind == kSelectionMade) {
    for (TEntityAddress at = FirstFilteredEntity(s.filter); !IsNilAddress(at);) {
      TEntityRecord e;
      if (!ReadEntity(e, at)) break;
      at = NextFilteredEntity(e, s.filter);
      // Highlights just the entities the set takes in.
      if (AddToSelectionSet(kCollectSet, e)) DrawEntityHighlight(true, e, true, true);
    }
    return AskRedefineSelection(s);
  }
  if (s.selection.resultKey == kBackKey) return RedefineLeave();
  // The continue key with nothing gathered asks again, so an empty set does not reach the define
  // request.
  if (s.selection.resultKey != FunctionKeyCode(kContinueKey) || SelectionSetCount(kCollectSet) == 0) {
    return AskRedefineSelection(s);
  }
  if (SelectionUsesSymbol(s)) {
    RedrawSelectionHighlight(true, true);
    // The whole selection is dropped, not just the offending insert, and the command starts over
    // at the grid.
    ClearSelectionSet(kCollectSet);
    ShowInfoMessage(kUsesItself);
    return AskRedefinePoint(s);
  }
  return AskRedefineBase(s);
}

std::int16_t RedefineBase(TRedefineState& s) {
  // Back returns to the selection with the gathered set intact, so more can be added.
  if (s.point.kind != kPointGiven) return s.point.key == kBackKey ? AskRedefineSelection(s) : AskRedefineBase(s);
  const TVec3 p{s.point.point[0], s.point.point[1], 0};
  if (PointInSymbolGrid(p)) {
    ShowInfoMessage(kBaseNotInGrid);
    return AskRedefineBase(s);
  }
  s.base = p;
  // Erased before the define request changes what the inserts show; RedefineStep or RedefineDone
  // draws them again.
  DrawInserts(SymbolInserts(s.picked.View()), kDrawErase);
  if (s.loaded) DrawSymbolTile(s.def, s.cell, kTileErased);
  s.step = kRedefineDefine;
  InitEntityFilter(s.filter);
  // From here the filter stands for the gathered set, and the define request takes its entities
  // through it.
  SetFilterSelectionSet(s.filter, kCollectSet);
  std::int16_t result = kModeLeave;
  // The attributes the definition has stay.
  RequestMode409(&s.filter, &s.def, s.base, s.picked.View(), 1, 1, 1, 1, 0, s.define, result);
  return result;
}

// Runs after the symbol file request. It draws the inserts and the tile from the definition as it
// now stands, then leaves through RedefineLeave.
std::int16_t RedefineDone(TRedefineState& s) {
  ClearSelectionSet(kCollectSet);
  DrawInserts(SymbolInserts(s.picked.View()), kDrawDraw);
  TSymbolDefRecord def;
  if (FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), s.picked.View(), def)) DrawSymbolTile(def, s.cell, kTileDrawn);
  return RedefineLeave();
}

std::int16_t RedefineEnter(TRedefineState& s) { return AskRedefinePoint(s); }

std::int16_t RedefineStep(TRedefineState& s) {
  switch (s.step) {
    case kRedefinePoint: return RedefinePoint(s);
    case kRedefineLoad:
      if (s.load.result == kSymbolFileNotRecognised) ShowInfoMessage(kRecognitionFailed);
      // A failed read does not stop the command: the selection follows all the same, with loaded
      // false, so the symbol can be defined without an earlier definition.
      s.loaded = s.load.result == kSymbolFileRead;
      return AskRedefineSelection(s);
    case kRedefineSelect: return RedefineSelected(s);
    case kRedefineBase: return RedefineBase(s);
    case kRedefineDefine: {
      RedrawSelectionHighlight(true, true);
      ClearSelectionSet(kHighlightSet);
      if (s.define.result == 0) {
        // Nothing was defined: the file stays as it was.
        ShowInfoMessage(kNotDefined);
        ClearSelectionSet(kCollectSet);
        // RedefineBase erased these inserts, so they are drawn back before the command returns to
        // the grid.
        DrawInserts(SymbolInserts(s.picked.View()), kDrawDraw);
        return AskRedefinePoint(s);
      }
      s.step = kRedefineWrite;
      std::int16_t result = kModeLeave;
      // The file is written after the definition has succeeded; the default branch then finishes
      // the command.
      RequestMode410(&s.def, s.picked.View(), s.write, result);
      return result;
    }
    default: return RedefineDone(s);
  }
}

}  // namespace symbol_definition_modes
}  // namespace

// Ties each mode number to its state type and its enter and step functions. The enter function
// makes the first request, and the step function takes the answers.
void RegisterSymbolDefinitionModes() {
  namespace m = symbol_definition_modes;
  RegisterMode(kListSymbolAttributesMode, DefineMode<m::TAttributesState, void>(m::AttributesEnter, m::AttributesStep));
  RegisterMode(kRedefineSymbolMode, DefineMode<m::TRedefineState, void>(m::RedefineEnter, m::RedefineStep));
  RegisterMode(kReloadSymbolMode, DefineMode<m::TReloadState, void>(m::ReloadEnter, m::ReloadStep));
}

}  // namespace kv
