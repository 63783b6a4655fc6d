/*
 * Turns selected entities into a symbol: asks for a file name, a selection and a base point, has
 * the symbol defined, enters it in the current symbol list, asks for the attributes of the list's
 * template and has the file written. Each question or piece of work is another mode. A function
 * here stores the step, fills a request in the state and returns the mode to run, and SaveStep
 * picks up the result at that step. The entities are gathered in set 15 from the selection to the
 * definition. After the file is written the name is asked again, so symbols are saved in a row
 * until the user leaves.
 */
#include "symbols/commands/symbol_save_mode.h"

#include <string>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/store/record_store.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/store/record_store.h"
#include "database/drawing/drawing_header.h"
#include "database/records/attributes.h"
#include "database/selection/selection_sets.h"
#include "database/symbols/symbol_defs.h"
#include "database/symbols/symbol_preview.h"
#include "engine/feedback/highlight.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/codepages.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "symbols/commands/symbol_insert.h"
#include "symbols/commands/symbol_list_modes.h"
#include "symbols/grid/symbol_grid.h"
#include "symbols/library/symbol_paths.h"
#include "symbols/lists/symbol_list_file.h"

namespace kv {
namespace {
namespace symbol_save_mode {

constexpr int kSaveMenuNumber = 198;
// Holds the entities of the symbol to be. It is emptied when a name is asked and when the command
// ends, and it is what the definition is made from.
constexpr int kCollectSet = 15;
constexpr int kHighlightSet = 10;
// Number of characters kept of the name that the next proposal is built from.
constexpr int kLastNameMax = 8;
constexpr int kAttributeNameMax = 12;
constexpr int kStringValueMax = 80;
constexpr std::int16_t kSelectPrompt = Msg(1483);
constexpr std::int16_t kBasePrompt = Msg(1143);
constexpr std::int16_t kNotInGrid = Msg(409);
constexpr std::int16_t kNotDefined = Msg(1654);
constexpr std::int16_t kValueWord = Msg(130);
constexpr std::int16_t kFileWord = Msg(401);
constexpr std::int16_t kExistsWord = Msg(96);
constexpr std::int16_t kOverwriteQuestion = Msg(1471);
constexpr std::int16_t kWarningTitle = Msg(16);
constexpr std::string_view kInvalidNameText = "Toto jméno souboru je neplatné.";
constexpr std::int16_t kStringPrompt = Msg(30);
constexpr std::int16_t kSelectMorePrompt = Msg(408);
constexpr std::int16_t kGathering = Msg(1482);
constexpr std::int16_t kNotAdded = Msg(1655);
constexpr std::int16_t kAnyKeyPrompt = Msg(281);
constexpr std::int16_t kFolderNotMade = Msg(1150);
constexpr std::int16_t kListsFolderName = Msg(6424);
constexpr std::int16_t kSymbolsFolderName = Msg(6425);
// Shifted function keys are numbered from 11 on, so Shift+F5 is 15 and Shift+F8 is 18.
constexpr int kListFolderKey = 15;  // Shift+F5, in the save dialog
constexpr std::int16_t kListFolderLabel = Msg(633);
constexpr int kKeepKey = 12;  // Shift+F2
constexpr std::int16_t kKeepLabel = Msg(6184);
constexpr std::int16_t kKeepOn = Msg(6185);
constexpr std::int16_t kKeepOff = Msg(6186);
constexpr int kContinueKey = 18;  // Shift+F8
constexpr std::int16_t kContinueLabel = Msg(3832);
constexpr int kCollectKey = 19;  // Shift+F9
constexpr std::int16_t kCollectLabel = Msg(3896);
constexpr std::int16_t kCollectOn = Msg(1603);
constexpr std::int16_t kCollectOff = Msg(1604);

// Names the answer being waited for. The value is set before a mode is requested, as SaveStep has
// nothing else to tell it which request has just ended.
enum TSaveStep : std::int16_t {
  kSaveName = 1,
  kSaveOverwrite = 2,
  kSaveSelect = 3,
  kSaveBase = 4,
  kSaveDefine = 5,
  kSaveCell = 6,
  kSaveValue = 7,
  kSaveWrite = 8,
  kSaveRefused = 9,
};

// All that must survive while another mode runs. The request blocks and the variables they point
// to live here and not in the functions, because the called mode uses them after the function has
// returned.
struct TSaveSymbolState {
  std::int16_t step;
  // `name` is the proposal shown in the dialog and `fullName` the path chosen. `defName` is that
  // path without its extension and names the definition. `lastName` is the stored name from before
  // this round, kept so that Back can restore it.
  TShortString name, folder, fullName, defName, lastName;
  bool overwrite;
  // Set when a value question is ended with Back: the attributes that remain are then stored with
  // their initial values, without being asked.
  bool answerAll;
  bool keep;  // the sources stay in the drawing
  std::int16_t anyKey;
  TSaveFileRequest dialog;
  TYesNoRequest question;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selection;
  TPointRequest point;
  TVec3 base;
  TSymbolDefRecord def;
  TDefineSymbolRequest define;
  TDrawSymbolTileRequest tile;
  TWriteSymbolFileRequest write;
  // Index of the symbol's entry in the list, used both for its grid cell and for its label line.
  std::int32_t cell;
  // The template walk: the list read once, the running index, the attribute asked.
  std::int32_t templateIndex;
  TShortString attributeName;
  std::int32_t attributeKind;
  std::int16_t intValue;
  float realValue;
  TShortString stringValue;
  TIntegerFieldRequest intField;
  TRealFieldRequest realField;
  TStringRequest stringField;
};
// Members must need no destructor, so texts are kept as TShortString. A std::string added to the
// state would fail here.
static_assert(std::is_trivially_destructible_v<TSaveSymbolState>);

std::string SymbolFolder() {
  std::string folder = GetPath(kPathSlotSymbols);
  // An empty path stays empty: with a separator added it would mean the root folder.
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '/';
  return folder;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where a symbol saved into the list's folder goes: the list's own name as a folder, its lists
// folder swapped for the symbols folder, or else the list folder's name under the symbol folder.
std::string ListSymbolFolder() {
  // Names are compared upper-cased, as the lists were written; the path keeps the case it has on disk.
  std::string base = CutFileExtension(SymbolGlobals().ListFile().View());
  TShortString upper(base);
  UpperCaseOem(upper);
  const std::string compared = upper.Str();
  TShortString fromText(MessageText(kListsFolderName));
  UpperCaseOem(fromText);
  const std::string from = fromText.Str();
  const std::string to = MessageText(kSymbolsFolderName);
  // Upper-casing goes through a short string, which can cut a long path. Positions found in the
  // upper-cased copy are valid in `base` only while both have the same length.
  if (!from.empty() && compared.size() == base.size()) {
    for (std::size_t at = compared.find(from); at != std::string::npos; at = compared.find(from, at + 1)) {
      // The name must start a path component. If the two texts were LISTS and SYMBOLS, the list
      // C:/K/Lists/Doors would give C:/K/SYMBOLS/Doors/, while a folder called MyLists is passed
      // over.
      if (at == 0 || IsSeparator(compared[at - 1])) return base.replace(at, from.size(), to) + '/';
    }
  }
  std::string folder = SymbolFolder();
  std::string list = SymbolGlobals().ListFolder().Str();
  while (!list.empty() && IsSeparator(list.back())) list.pop_back();
  // A list folder held as a full path adds only its own name.
  if (!list.empty() && IsSeparator(list.front())) list = list.substr(list.find_last_of("\\/") + 1);
  if (list.empty()) return folder;
  std::string bare = folder.substr(0, folder.size() - 1);
  // A symbol folder that already ends in the list folder's name is used as it is: C:/K/SYM/ with
  // the list folder SYM stays C:/K/SYM/ and does not become C:/K/SYM/SYM/.
  if (bare.size() >= list.size() && SameSymbolName(std::string_view(bare).substr(bare.size() - list.size()), list)) {
    return folder;
  }
  return folder + list + '/';
}

// The folders of the path made from the outermost in; the first that cannot be made is named.
bool EnsureFolders(const std::string& path, std::string& failed) {
  // Stops at each separator and at the end of the path. For a/b/ it tests a, then a/b, and skips
  // the last round, whose text ends in a separator.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && !IsSeparator(path[at])) continue;
    const std::string folder = path.substr(0, at);
    if (folder.empty() || IsSeparator(folder.back())) continue;
    if (DirectoryExistsDos(folder.c_str()) == 0) continue;
    const std::int16_t made = MakeDirDos(folder.c_str());
    // Result 5 is let pass like 0, so the walk goes on to the deeper folders. Another result ends
    // it with the folder's name in `failed`.
    if (made != 0 && made != 5) {
      failed = folder;
      return false;
    }
  }
  return true;
}

std::string TargetFolder() {
  // The plain symbol folder is used when the option is off or no list is open. It is also the
  // fallback when a folder cannot be made, so the save can go on after the message.
  if (!SymbolInsertSettings().saveIntoListFolder || SymbolGlobals().ListFile().len == 0) return SymbolFolder();
  const std::string folder = ListSymbolFolder();
  std::string failed;
  if (EnsureFolders(folder, failed)) return folder;
  TShortString info;
  AssignShortString(info, kShortStringMax, failed);
  AppendText(info, kShortStringMax, ": ");
  AppendMessageText(info, kShortStringMax, kFolderNotMade);
  ShowInfoText(info.View());
  return SymbolFolder();
}

// Builds the dialog from scratch, also after the folder key has been pressed, since both the
// folder offered and the key's label depend on the setting. The name in `s.name` is left alone.
std::int16_t OpenNameDialog(TSaveSymbolState& s) {
  s.step = kSaveName;
  ClearKeyMenu();
  SetMenuNumber(kSaveMenuNumber);
  SetToggleKeyLabel(kListFolderKey, kListFolderLabel, SymbolInsertSettings().saveIntoListFolder, true);
  ShowExitKey();
  AssignShortString(s.folder, kShortStringMax, TargetFolder());
  s.fullName = TShortString();
  s.dialog = TSaveFileRequest{};
  FileDialogKind() = kFileDialogKindSave;
  TShortString extension;
  AssignMessageText(extension, kShortStringMax, kSymbolFileExtension);
  std::int16_t result = kModeLeave;
  RequestSaveFile(&s.name, &s.folder, extension.View(), 0, 0, 0, &s.fullName, 1, s.dialog, result);
  // Set after the request has been filled in. NameChosen recognises this key and reopens the
  // dialog instead of leaving.
  s.dialog.menuKey = FunctionKeyCode(kListFolderKey);
  return result;
}

// Starts a round: what the last one gathered, its keep option and its overwrite answer are
// dropped. The stored name is remembered before a new one is proposed, for example DVERE10 after
// DVERE9.
std::int16_t AskName(TSaveSymbolState& s) {
  ClearSelectionSet(kCollectSet);
  s.keep = false;
  s.lastName = SymbolInsertSettings().lastName;
  AssignShortString(s.name, kShortStringMax, NextSymbolName(s.lastName.View()));
  s.overwrite = false;
  return OpenNameDialog(s);
}

bool Collecting() { return SymbolInsertSettings().collectSelections; }

std::int16_t AskSelection(TSaveSymbolState& s) {
  s.step = kSaveSelect;
  InitEntityFilter(s.filter);
  s.selection = TSelectionMessageRequest{};
  const bool gathered = SelectionSetCount(kCollectSet) > 0;
  ClearKeyMenu();
  SetMenuNumber(kSaveMenuNumber);
  SetToggleKeyLabel(kKeepKey, kKeepLabel, s.keep, true);
  if (gathered) SetKeyLabel(kContinueKey, kContinueLabel, true);
  // Gathering can be switched only before the first entities are in and while no project is
  // current. SelectionKey tests the same conditions again, so a key without a label just repeats
  // the question.
  if (!gathered && Sys().currentProject.len == 0) SetToggleKeyLabel(kCollectKey, kCollectLabel, Collecting(), true);
  ShowExitKey();
  if (gathered) ShowInfoMessage(kGathering);
  std::int16_t result = kModeLeave;
  RequestSelection(gathered ? kSelectMorePrompt : kSelectPrompt, &s.filter, &s.polygon, s.selection, result);
  return result;
}

std::int16_t AskBase(TSaveSymbolState& s) {
  s.step = kSaveBase;
  ShowPromptMessage(kBasePrompt);
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

void StoreLastName(const TShortString& name) {
  TSymbolInsertSettings settings = SymbolInsertSettings();
  // Longer names lose their end, and with it a number standing there: STOLICKA12 is kept as
  // STOLICKA, which the next proposal then repeats unchanged.
  AssignShortString(settings.lastName, kLastNameMax, name.View().substr(0, kLastNameMax));
  SetSymbolInsertSettings(settings);
}

std::int16_t Leave(TSaveSymbolState&) {
  RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kCollectSet);
  ClearSelectionSet(kHighlightSet);
  return kModeLeave;
}

std::int16_t NameChosen(TSaveSymbolState& s) {
  // A dialog ended by a key gives no name. The folder key flips the setting and asks again,
  // another key leaves the command.
  if (s.dialog.status != 0) {
    if (s.dialog.key != FunctionKeyCode(kListFolderKey)) return Leave(s);
    TSymbolInsertSettings settings = SymbolInsertSettings();
    settings.saveIntoListFolder = !settings.saveIntoListFolder;
    SetSymbolInsertSettings(settings);
    return OpenNameDialog(s);
  }
  const std::string full = s.fullName.Str();
  AssignShortString(s.defName, kShortStringMax, CutFileExtension(full));
  // An existing file leads to the overwrite question and from there straight to the selection, so
  // the check of the name below concerns new files.
  if (FileExistsByName(full)) {
    TShortString info;
    AssignMessageText(info, kShortStringMax, kFileWord);
    AppendText(info, kShortStringMax, full);
    AppendMessageText(info, kShortStringMax, kExistsWord);
    ShowInfoText(info.View());
    ShowPromptMessage(kOverwriteQuestion);
    s.step = kSaveOverwrite;
    std::int16_t result = kModeLeave;
    RequestYesNo(0, s.question, result);
    return result;
  }
  if (!IsValidSymbolFileName(CutFileExtension(s.name.View()))) {
    // The name is in the OEM code page and the sentence in UTF-8, so each is converted to ANSI by
    // itself before they are joined for the message box.
    const std::string text = platform::OemToAnsi(s.name.View()) + "\r\n" + platform::Utf8ToAnsi(kInvalidNameText);
    MessageBoxPort().ShowMessageBox(text, platform::OemToAnsi(MessageText(kWarningTitle)),
                                    kMbOk | platform::kMbIconWarning);
    return AskName(s);
  }
  StoreLastName(s.name);
  return AskSelection(s);
}

std::int16_t SelectionKey(TSaveSymbolState& s) {
  const std::int16_t key = s.selection.resultKey;
  if (key == kBackKey) {
    // NameChosen has already stored the new name. Back restores the earlier one, so an abandoned
    // symbol does not use up a number.
    StoreLastName(s.lastName);
    return Leave(s);
  }
  if (key == FunctionKeyCode(kKeepKey)) {
    ToggleWithMessage(s.keep, kKeepOn, kKeepOff);
  } else if (key == FunctionKeyCode(kCollectKey) && SelectionSetCount(kCollectSet) == 0 &&
             Sys().currentProject.len == 0) {
    TSymbolInsertSettings settings = SymbolInsertSettings();
    ToggleWithMessage(settings.collectSelections, kCollectOn, kCollectOff);
    SetSymbolInsertSettings(settings);
  } else if (key == FunctionKeyCode(kContinueKey) && SelectionSetCount(kCollectSet) > 0) {
    return AskBase(s);
  }
  return AskSelection(s);
}

std::int16_t Selected(TSaveSymbolState& s) {
  if (s.selection.resultKind != kSelectionMade) return SelectionKey(s);
  const std::int32_t before = SelectionSetCount(kCollectSet);
  bool refused = false;
  for (TEntityAddress at = FirstFilteredEntity(s.filter); !IsNilAddress(at);) {
    TEntityRecord e;
    if (!ReadEntity(e, at)) break;
    // The next address is taken before the entity is added, so the `continue` for a refused one
    // moves on instead of meeting the same entity again.
    at = NextFilteredEntity(e, s.filter);
    if (!AddToSelectionSet(kCollectSet, e)) {
      refused = true;
      continue;
    }
    DrawEntityHighlight(true, e, true, true);
  }
  if (refused) {
    // A selection the set cannot hold whole is not made into a symbol.
    ShowInfoMessage(kNotAdded);
    ShowPromptMessage(kAnyKeyPrompt);
    // Whatever key is pressed, this step leads to Leave, which also empties the partly filled set.
    s.step = kSaveRefused;
    std::int16_t result = kModeLeave;
    RequestGetKey(s.anyKey, result);
    return result;
  }
  const std::int32_t total = SelectionSetCount(kCollectSet);
  if (total == 0) return AskSelection(s);
  // While gathering, the base point is not asked from here but through Shift+F8. If 3 entities
  // were in the set and 5 are now, the counts shown are 2 and 5.
  if (Collecting()) {
    ShowSelectedCounts(total - before, total);
    return AskSelection(s);
  }
  ShowSelectedCountMessage(total);
  return AskBase(s);
}

std::int16_t BaseGiven(TSaveSymbolState& s) {
  if (s.point.kind != kPointGiven) {
    // Keys other than Back repeat the question. Back returns to the selection with the set kept
    // when gathering; otherwise it returns to the name, where the set is emptied.
    if (s.point.key != kBackKey) return AskBase(s);
    if (Collecting()) return AskSelection(s);
    RedrawSelectionHighlight(true, true);
    return AskName(s);
  }
  const TVec3 p{s.point.point[0], s.point.point[1], 0};
  // The grid covers part of the screen, and a point in it belongs to a cell's picture and not to
  // the drawing, so it cannot serve as a base.
  if (PointInSymbolGrid(p)) {
    ShowInfoMessage(kNotInGrid);
    return AskBase(s);
  }
  s.base = p;
  s.step = kSaveDefine;
  InitEntityFilter(s.filter);
  // The filter is rebuilt to read the gathered set. The user's filter describes the last selection
  // alone and would miss the earlier ones.
  SetFilterSelectionSet(s.filter, kCollectSet);
  std::int16_t result = kModeLeave;
  const std::uint8_t remove = s.keep ? 0 : 1;
  RequestMode409(&s.filter, &s.def, s.base, s.defName.View(), remove, 1, remove, 1, 1, s.define, result);
  return result;
}

std::int16_t NextAttribute(TSaveSymbolState& s);

std::int16_t AskValue(TSaveSymbolState& s) {
  s.step = kSaveValue;
  TShortString line(s.attributeName.View());
  AppendMessageText(line, kShortStringMax, kValueWord);
  ShowInputLine(line.View());
  std::int16_t result = kModeLeave;
  // Each variable is cleared before its question, so the value of the attribute before is not
  // offered again. A kind that is neither integer nor real is treated as a string. StoreValue and
  // EndedByBack make the same distinction, so a new kind must be added in all three.
  if (s.attributeKind == kTemplateInteger) {
    s.intValue = 0;
    RequestGetIntegerAlt(&s.intValue, 6, s.intField, result);
  } else if (s.attributeKind == kTemplateReal) {
    s.realValue = 0;
    RequestGetRealAlt(&s.realValue, 10, s.realField, result);
  } else {
    s.stringValue = TShortString();
    ShowPromptMessage(kStringPrompt);
    RequestEditString(&s.stringValue, 132, s.stringField, result);
  }
  return result;
}

void StoreValue(TSaveSymbolState& s) {
  // Works on the stored definition as it is now, since other modes have run since it was last
  // read. If it cannot be read, the attribute is left out.
  if (!ReadSymbolDef(s.def, s.def.addr)) return;
  TAttributeRecord a;
  InitAttribute(a, s.attributeKind == kTemplateInteger ? kAttrInteger
                   : s.attributeKind == kTemplateReal  ? kAttrReal
                                                       : kAttrString);
  AssignShortString(a.name, kAttributeNameMax, s.attributeName.View().substr(0, kAttributeNameMax));
  if (!s.answerAll) {
    a.Int = s.intValue;
    a.rl = s.realValue;
    AssignShortString(a.str, kStringValueMax, s.stringValue.View().substr(0, kStringValueMax));
  }
  // Adding the attribute changes the head and tail of the chain in this copy, so the definition
  // must be written for the attribute to be reachable.
  if (AddAttribute(a, s.def.attrHead, s.def.attrTail)) WriteSymbolDef(s.def);
  // A string value that is not empty becomes the label of the symbol's cell. With several such
  // attributes the last one stays.
  if (a.typ == kAttrString && a.str.len > 0 && s.cell >= 0) SetSymbolListLine(s.cell, a.str.View());
}

// Each kind of field reports its end key in its own request, so the one belonging to the attribute
// just asked must be read; the others may hold keys from earlier questions.
bool EndedByBack(const TSaveSymbolState& s) {
  if (s.attributeKind == kTemplateInteger) return s.intField.endKey == kBackKey;
  if (s.attributeKind == kTemplateReal) return s.realField.endKey == kBackKey;
  return s.stringField.endKey == kBackKey;
}

std::int16_t WriteFile(TSaveSymbolState& s) {
  s.step = kSaveWrite;
  std::int16_t result = kModeLeave;
  RequestMode410(&s.def, s.defName.View(), s.write, result);
  return result;
}

std::int16_t NextAttribute(TSaveSymbolState& s) {
  // The list is opened anew on each call, as the state keeps just the running index.
  // NextTemplateAttribute moves that index on, so the walk continues after the attribute last
  // asked.
  TSymbolListText list;
  OpenSymbolList(SymbolGlobals().ListFile().View(), list);
  while (NextTemplateAttribute(s.templateIndex, list, s.attributeName, s.attributeKind)) {
    // Leaves the loop to ask a value, and SaveStep comes back here once it is stored. With
    // answerAll set the loop runs through to the file in one go, and a list without template
    // attributes leads there at once.
    if (!s.answerAll) return AskValue(s);
    StoreValue(s);
  }
  return WriteFile(s);
}

std::int16_t Defined(TSaveSymbolState& s) {
  RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kHighlightSet);
  if (s.define.result == 0) {
    // Nothing was defined: no entry, no questions, no file.
    ShowInfoMessage(kNotDefined);
    return AskName(s);
  }
  if (!ReadSymbolDef(s.def, s.def.addr)) return AskName(s);
  std::int32_t index = -1;
  // The flag tells the list that the symbol's file existed before. If no entry can be made the
  // command ends here, with the definition made but no file requested.
  if (!AppendToSymbolList(SymbolGlobals().ListFile().View(), s.overwrite, s.defName.View(), index)) return Leave(s);
  s.cell = index;
  s.templateIndex = 1;
  s.answerAll = false;
  // A replaced symbol may already be shown in the grid, so the whole grid is rebuilt. A new one
  // needs just its own cell drawn, which is done by a mode and returns at kSaveCell.
  if (s.overwrite) {
    BuildSymbolGrid();
    return NextAttribute(s);
  }
  // The symbol's own name is the label until a string attribute gives a better one in StoreValue.
  SetSymbolListLine(index, s.def.name.View());
  s.step = kSaveCell;
  s.tile = TDrawSymbolTileRequest{};
  s.tile.def = &s.def;
  s.tile.cell = static_cast<std::int16_t>(index);
  s.tile.mode = kTileDrawn;
  ModeParameterPointer() = &s.tile;
  return kDrawSymbolTileMode;
}

std::int16_t SaveEnter(TSaveSymbolState& s) { return AskName(s); }

std::int16_t SaveStep(TSaveSymbolState& s) {
  switch (s.step) {
    case kSaveName: return NameChosen(s);
    case kSaveOverwrite:
      // Any answer but 1 goes back to the name, and nothing has been stored or overwritten by
      // then.
      if (s.question.answer != 1) return AskName(s);
      s.overwrite = true;
      StoreLastName(s.name);
      return AskSelection(s);
    case kSaveSelect: return Selected(s);
    case kSaveBase: return BaseGiven(s);
    case kSaveDefine: return Defined(s);
    case kSaveCell: return NextAttribute(s);
    case kSaveValue:
      // Back ends the questions, not the save: this attribute and those after it get their initial
      // values, and the file is still written.
      if (EndedByBack(s)) s.answerAll = true;
      StoreValue(s);
      return NextAttribute(s);
    case kSaveWrite:
      ClearSelectionSet(kCollectSet);
      return AskName(s);
    case kSaveRefused: return Leave(s);
    default: return Leave(s);
  }
}

// Just empties the two sets. Unlike Leave it neither redraws the highlight nor names a mode to go
// to.
void SaveCancel(TSaveSymbolState&) {
  ClearSelectionSet(kCollectSet);
  ClearSelectionSet(kHighlightSet);
}

}  // namespace symbol_save_mode
}  // namespace

// Counts up the number at the end of a name and keeps its leading zeros: DVERE09 gives DVERE10. A
// name without a number at the end, or an empty one, comes back unchanged.
std::string NextSymbolName(std::string_view last) {
  std::string name(last);
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  if (digits == name.size()) return name;
  std::size_t i = name.size();
  while (i > digits) {
    --i;
    if (name[i] != '9') {
      ++name[i];
      return name;
    }
    // A 9 turns to 0 and the carry moves one digit to the left.
    name[i] = '0';
  }
  // Reached when all the digits were 9: they are now zeros, and a 1 goes in front of them, so A99
  // gives A100.
  name.insert(name.begin() + static_cast<std::ptrdiff_t>(digits), '1');
  return name;
}

bool IsValidSymbolFileName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Leaves the printable ASCII characters without the four named here, so spaces and accented
    // letters are refused. The caller cuts the extension off first; a dot that is still there
    // belongs to the name and is refused too.
    if (u <= 32 || c == '*' || c == '.' || c == '?' || c == '\\' || u >= 127) return false;
  }
  return true;
}

void RegisterSymbolSaveMode() {
  namespace m = symbol_save_mode;
  RegisterMode(kSaveSymbolFileMode, DefineMode<m::TSaveSymbolState, void>(m::SaveEnter, m::SaveStep, m::SaveCancel));
}

}  // namespace kv
