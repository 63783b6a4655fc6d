/*
 * Runs the dialogs that choose, create, resize and trim the symbol list behind the grid. Each mode
 * is a small state machine: its enter function starts a request or calls another mode by returning
 * that mode's number, and its step function continues from the saved step once the answer is in
 * the state. Choosing a list can pass through the template mode and ends by building the grid;
 * resizing and removing also rewrite the list file before the grid is built again. The modes share
 * the current list, its folder and the grid size through SymbolGlobals, which are changed after
 * the file work has succeeded.
 */
#include "symbols/commands/symbol_list_modes.h"

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "database/drawing/drawing_header.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/screen_areas.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "symbols/grid/symbol_grid.h"
#include "symbols/library/symbol_paths.h"
#include "symbols/lists/symbol_list_file.h"

namespace kv {
namespace {
namespace symbol_list_modes {

constexpr int kListMenuNumber = 27;
constexpr int kSizeMenuNumber = 557;
constexpr int kRemoveMenuNumber = 218;
constexpr std::int16_t kListsPathSlot = 1;
constexpr std::int16_t kListDialogTitle = Msg(376);
constexpr std::int16_t kListFileKind = Msg(405);
constexpr std::int16_t kFileWord = Msg(401);
constexpr std::int16_t kDoesNotExist = Msg(402);
constexpr std::int16_t kCreateListPrompt = Msg(403);
constexpr std::int16_t kNotAList = Msg(1475);
constexpr std::int16_t kListNotWritten = Msg(1476);
constexpr std::int16_t kTemplateTitle = Msg(377);
constexpr std::int16_t kTemplateNamePrompt = Msg(387);
constexpr std::int16_t kTemplateKindPrompt = Msg(391);
constexpr std::int16_t kStringKindLabel = Msg(3434);
constexpr std::int16_t kIntegerKindLabel = Msg(3435);
constexpr std::int16_t kRealKindLabel = Msg(3436);
constexpr std::int16_t kColumnsPrompt = Msg(19);
constexpr std::int16_t kRowsPrompt = Msg(20);
constexpr std::int16_t kRemovePrompt = Msg(378);
constexpr std::int16_t kRemoveQuestion = Msg(379);
constexpr std::int16_t kNoCellThere = Msg(382);
constexpr std::int16_t kGridNotShown = Msg(399);
constexpr std::int16_t kDeleteFileQuestion = Msg(1510);
constexpr std::int16_t kQuestionMark = Msg(678);
constexpr std::int16_t kFileDeleted = Msg(1008);
constexpr std::int16_t kDeletedWord = Msg(1005);
constexpr std::uint16_t kRefreshAfterHiding = 320;
constexpr std::uint16_t kRefreshAfterGrid = 256;
constexpr int kTemplateNameMax = 12;
constexpr int kDefaultColumns = 3;

std::string MessageString(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return text.Str();
}

// Joins a message, a text such as a file name, and a closing message into one info line, held to
// the length of a short string.
void ShowInfoParts(std::int16_t before, std::string_view text, std::int16_t after) {
  TShortString info;
  AssignMessageText(info, kShortStringMax, before);
  AppendText(info, kShortStringMax, text);
  AppendMessageText(info, kShortStringMax, after);
  ShowInfoText(info.View());
}

// ---- 401: choose or create the current list -------------------------------------------------

enum TListStep : std::int16_t { kListDialog = 1, kListCreate = 2, kListTemplate = 3, kListGrid = 4, kListDone = 5 };

// The requests and the strings they fill live in the state because the enter function returns
// before the answer arrives. A local variable would be gone by then.
struct TSymbolFileState {
  std::int16_t step;
  TShortString name, folder, fullName;
  TSaveFileRequest dialog;
  TYesNoRequest question;
  TListTemplateRequest create;
};
// Keeps members that need a destructor, such as std::string, out of the state; texts are held as
// TShortString instead.
static_assert(std::is_trivially_destructible_v<TSymbolFileState>);

// Starts the file dialog from a clean state. It is also the way back after a refused or failed
// list, so name, full name and request are cleared here and not in the enter function.
std::int16_t AskListFile(TSymbolFileState& s) {
  s.step = kListDialog;
  ClearKeyMenu();
  SetMenuNumber(kListMenuNumber);
  s.name = TShortString();
  const TShortString folder = SymbolGlobals().ListFolder();
  // The dialog opens in the folder of the last current list, or in the configured path when no
  // such folder is set.
  s.folder = folder.len > 0 ? folder : TShortString(GetPath(kListsPathSlot));
  s.fullName = TShortString();
  s.dialog = TSaveFileRequest{};
  // The save-file request serves here to pick a list, so the dialog kind is set to open before the
  // request is made.
  FileDialogKind() = kFileDialogKindOpen;
  std::int16_t result = kModeLeave;
  RequestSaveFile(&s.name, &s.folder, MessageString(kListFileKind), kListDialogTitle, 0, 0, &s.fullName, 1, s.dialog,
                  result);
  return result;
}

// Called once a list has passed its signature check or its template has been written, so a
// cancelled dialog or an unsuitable file leaves the previous list current.
void MakeCurrent(const TSymbolFileState& s) {
  SymbolGlobals().SetListFolder(s.folder.View());
  SymbolGlobals().SetListFile(s.fullName.View());
}

std::int16_t ShowGrid(TSymbolFileState& s) {
  // The step is set before the grid mode is called. When that mode returns, SymbolFileStep finds
  // kListDone, takes its default branch and leaves.
  s.step = kListDone;
  ClearKeyMenu();
  RefreshKeyMenu();
  return kShowSymbolGridMode;
}

// Decides what the chosen file means: a missing one leads to the question whether to create it,
// one that is not a symbol list brings the dialog back, and a good one becomes current and is
// shown.
std::int16_t ListChosen(TSymbolFileState& s) {
  if (s.dialog.status != 0) return kModeLeave;
  const std::string file = s.fullName.Str();
  if (!FileExistsByName(file)) {
    ShowInfoParts(kFileWord, file, kDoesNotExist);
    ShowPromptMessage(kCreateListPrompt);
    s.step = kListCreate;
    std::int16_t result = kModeLeave;
    RequestYesNo(0, s.question, result);
    return result;
  }
  TSymbolListText list;
  // The empty check must stand before the signature check, which reads the first line.
  if (!OpenSymbolList(file, list) || list.lines.empty() || !IsSymbolListSignature(list.lines[0])) {
    ShowInfoMessage(kNotAList);
    return AskListFile(s);
  }
  MakeCurrent(s);
  return ShowGrid(s);
}

// Rows for three columns, as the grid area's shape gives them.
std::int16_t RowsForArea() {
  const TGridArea a = SymbolGridArea();
  const double w = a.x2 - a.x1, h = std::fabs(a.y2 - a.y1);
  // The negated comparisons also catch values that are not numbers, so the division below has a
  // positive width. An area without size gives 4 rows.
  if (!(w > 0) || !(h > 0)) return 4;
  // The rows follow from the area's height to width ratio, which keeps the cells near square: an
  // area 100 wide and 200 high gives 200 / 100 * 3 = 6 rows.
  const long rows = std::lround(h / w * kDefaultColumns);
  // The rows are held to 1..83 before they are narrowed to 16 bits. A ratio of 30 would give 90
  // rows and is cut to 83.
  return static_cast<std::int16_t>(rows < 1 ? 1 : rows > 83 ? 83 : rows);
}

std::int16_t SymbolFileEnter(TSymbolFileState& s) { return AskListFile(s); }

std::int16_t SymbolFileStep(TSymbolFileState& s) {
  switch (s.step) {
    case kListDialog: return ListChosen(s);
    case kListCreate:
      // An answer other than 1 goes back to the file dialog and does not leave the mode.
      if (s.question.answer != 1) return AskListFile(s);
      s.create = TListTemplateRequest{};
      s.create.file = s.fullName;
      s.create.columns = kDefaultColumns;
      s.create.rows = RowsForArea();
      s.step = kListTemplate;
      // The template mode receives the address of the request inside this state and writes its
      // result there, so the request has to stay in place until that mode returns.
      ModeParameterPointer() = &s.create;
      return kListTemplateMode;
    case kListTemplate:
      // The fresh request started with written at 0, so a template mode that left without writing
      // the file is handled like a failed write.
      if (!s.create.written) {
        ShowInfoParts(kFileWord, s.fullName.View(), kListNotWritten);
        return AskListFile(s);
      }
      MakeCurrent(s);
      return ShowGrid(s);
    default: return kModeLeave;
  }
}

// ---- 408: the template of a new list ----------------------------------------------------------

struct TListTemplateState {
  // 1 while the name is being entered, 2 while the key for its kind is awaited.
  std::int16_t step;
  std::int16_t count;
  std::int16_t key;
  TShortString name;
  TStringRequest text;
  // The template lines so far, each a kind character and a name, joined by CR.
  TShortString lines[32];
  // Number of entries of lines in use, and so the index of the next free one.
  std::int16_t lineCount;
};
static_assert(std::is_trivially_destructible_v<TListTemplateState>);

// Asks for the next name. The title is a message followed by the running count, padded with blanks
// to at least 8 characters.
std::int16_t AskTemplateName(TListTemplateState& s) {
  s.step = 1;
  TShortString title;
  AssignMessageText(title, kShortStringMax, kTemplateTitle);
  AppendInteger(title, kShortStringMax, s.count);
  while (title.len < 8) AppendText(title, kShortStringMax, " ");
  ShowMenuName(title.View());
  ClearMenuShowExitKey();
  ShowPromptMessage(kTemplateNamePrompt);
  s.name = TShortString();
  std::int16_t result = kModeLeave;
  RequestEditString(&s.name, kTemplateNameMax, s.text, result);
  return result;
}

// Ends the mode from either step: hands the collected lines, with the columns and rows of the
// request, to the list writer and reports success to the caller through written.
std::int16_t WriteTemplate(TListTemplateState& s, TListTemplateRequest* io) {
  if (io == nullptr) return kModeLeave;
  std::vector<std::string> lines;
  for (int i = 0; i < s.lineCount; ++i) lines.push_back(s.lines[i].Str());
  io->written = WriteSymbolList(io->file.View(), NewSymbolListLines(io->columns, io->rows, lines)) ? 1 : 0;
  return kModeLeave;
}

std::int16_t ListTemplateEnter(TListTemplateState& s, TListTemplateRequest*) {
  s.count = 7;
  return AskTemplateName(s);
}

std::int16_t ListTemplateStep(TListTemplateState& s, TListTemplateRequest* io) {
  if (s.step == 1) {
    // The back key or an empty name finishes the template and writes it with the lines collected
    // so far; it does not cancel the new list.
    if (s.text.endKey == kBackKey || s.name.len == 0) return WriteTemplate(s, io);
    s.step = 2;
    ClearKeyMenu();
    SetKeyLabel(1, kStringKindLabel, true);
    SetKeyLabel(2, kIntegerKindLabel, true);
    SetKeyLabel(3, kRealKindLabel, true);
    ShowExitKey();
    ShowPromptMessage(kTemplateKindPrompt);
    std::int16_t result = kModeLeave;
    RequestGetKey(s.key, result);
    return result;
  }
  const int n = FunctionKeyIndex(s.key);
  // The exit key at the kind question writes the list too. The name just entered is left out,
  // because a line is added after its kind is known.
  if (n == 20) return WriteTemplate(s, io);
  // Another key repeats the wait with the labels and the prompt still on the screen.
  if (n < 1 || n > 3) {
    std::int16_t result = kModeLeave;
    RequestGetKey(s.key, result);
    return result;
  }
  // Keeps the write inside the 32 entries of the array.
  if (s.lineCount < static_cast<std::int16_t>(std::size(s.lines))) {
    // The kind becomes the first character of the line: the name WIDTH with key 2 is stored as
    // #WIDTH, with key 1 as SWIDTH.
    const char kind = n == 1 ? 'S' : n == 2 ? '#' : '$';
    AssignShortString(s.lines[s.lineCount], kShortStringMax, std::string(1, kind) + s.name.Str());
    ++s.lineCount;
  }
  // The count is for the title alone; the lines written are governed by lineCount.
  ++s.count;
  return AskTemplateName(s);
}

// ---- 402, 407, 414 ----------------------------------------------------------------------------

struct TOneShotState {};

// Finishes its work on entry and leaves at once. With no grid shown it gives a message and does
// not refresh the screen.
std::int16_t HideGridEnter(TOneShotState&) {
  if (SymbolGlobals().GridShown()) {
    HideSymbolGrid();
    RefreshScreen(kRefreshAfterHiding);
  } else {
    ShowInfoMessage(kGridNotShown);
  }
  return kModeLeave;
}

std::int16_t ShowGridEnter(TOneShotState&) {
  BuildSymbolGrid();
  RefreshScreen(kRefreshAfterGrid);
  return kModeLeave;
}

std::int16_t DrawTileEnter(TOneShotState&, TDrawSymbolTileRequest* io) {
  // Without a request or a definition nothing is drawn and the caller's result stays as it was.
  if (io != nullptr && io->def != nullptr) io->result = DrawSymbolTile(*io->def, io->cell, io->mode);
  return kModeLeave;
}

// ---- 412: the grid's size -----------------------------------------------------------------------

struct TGridSizeState {
  std::int16_t step;
  // Working copies that the two number requests edit. The globals keep the old size until the list
  // file has been changed.
  std::int16_t columns, rows;
  TIntegerRequest number;
};
static_assert(std::is_trivially_destructible_v<TGridSizeState>);

std::int16_t GridSizeEnter(TGridSizeState& s) {
  s.step = 1;
  s.columns = SymbolGlobals().GridColumns();
  s.rows = SymbolGlobals().GridRows();
  SetMenuNumber(kSizeMenuNumber);
  std::int16_t result = kModeLeave;
  RequestGetInteger(&s.columns, 3, kColumnsPrompt, 1, s.number, result);
  return result;
}

// Step 1 has the columns and asks for the rows, step 2 applies both, and step 3 is the return from
// building the grid.
std::int16_t GridSizeStep(TGridSizeState& s) {
  if (s.step == 1) {
    s.step = 2;
    std::int16_t result = kModeLeave;
    RequestGetInteger(&s.rows, 3, kRowsPrompt, 1, s.number, result);
    return result;
  }
  if (s.step == 3) return kModeLeave;
  TSymbolGlobals& g = SymbolGlobals();
  const bool changed = s.columns != g.GridColumns() || s.rows != g.GridRows();
  // An unchanged size leaves without rewriting the file or building the grid, and zero or negative
  // counts are refused.
  if (!changed || s.columns <= 0 || s.rows <= 0) return kModeLeave;
  // The file is resized before the globals are set, so a failed resize leaves the old size in
  // force.
  if (!ResizeSymbolList(g.ListFile().View(), s.columns, s.rows)) return kModeLeave;
  g.SetGridColumns(s.columns);
  g.SetGridRows(s.rows);
  s.step = 3;
  return kShowSymbolGridMode;
}

// ---- 419: remove an entry ---------------------------------------------------------------------

enum TRemoveStep : std::int16_t {
  // The order of these values matters: NextFileQuestion compares the current step with them to see
  // which questions are still to come.
  kRemovePoint = 1,
  kRemoveConfirm = 2,
  kRemoveShownFile = 4,
  kRemovePickedFile = 5,
  kRemoveGrid = 6,
};

struct TRemoveEntryState {
  std::int16_t step;
  TPointRequest point;
  TYesNoRequest question;
  // Kept from the time it was shown until the answer, so that the removal can be checked against
  // it.
  TShortString removed;  // the entry line
  TShortString shownFile, pickedFile;  // resolved files that exist, else empty
};
static_assert(std::is_trivially_destructible_v<TRemoveEntryState>);

// Serves as the enter function and as the way back after a miss, a refusal or a finished removal,
// so entries can be removed one after another until the point request ends without a point.
std::int16_t AskEntry(TRemoveEntryState& s) {
  s.step = kRemovePoint;
  SetMenuNumber(kRemoveMenuNumber);
  ClearMenuShowExitKey();
  ShowPromptMessage(kRemovePrompt);
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// The symbol file an entry part names, only when it resolves to an existing file: an entry the
// resolver did not find names nothing to delete.
TShortString ExistingSymbolFile(std::string_view part) {
  TShortString path(part);
  ResolveSymbolListEntry(path);
  TShortString file = path;
  AppendMessageText(file, kShortStringMax, kSymbolFileExtension);
  // The test looks at the resolved path, which must begin with a slash or backslash. A name that
  // stayed relative gives an empty result even if a file of that name happens to exist.
  const bool absolute = !path.View().empty() && (path.View()[0] == '\\' || path.View()[0] == '/');
  if (!absolute || !FileExistsByName(file.View())) return TShortString();
  return file;
}

std::int16_t AskDeleteFile(TRemoveEntryState& s, const TShortString& file, std::int16_t step) {
  // The step records which file the question is about; RemoveEntryStep picks the file to delete by
  // it.
  s.step = step;
  TShortString question;
  AssignMessageText(question, kShortStringMax, kDeleteFileQuestion);
  AppendText(question, kShortStringMax, file.View());
  AppendMessageText(question, kShortStringMax, kQuestionMark);
  ShowInputLine(question.View());
  std::int16_t result = kModeLeave;
  RequestYesNo(0, s.question, result);
  return result;
}

// Goes through the file questions in step order and skips empty names. With both files present the
// steps run 2, 4, 5, 6; with just a picked file they run 2, 5, 6, where 6 builds the grid again.
std::int16_t NextFileQuestion(TRemoveEntryState& s) {
  if (s.step < kRemoveShownFile && s.shownFile.len > 0) return AskDeleteFile(s, s.shownFile, kRemoveShownFile);
  if (s.step < kRemovePickedFile && s.pickedFile.len > 0) return AskDeleteFile(s, s.pickedFile, kRemovePickedFile);
  s.step = kRemoveGrid;
  return kShowSymbolGridMode;
}

std::int16_t EntryPointed(TRemoveEntryState& s) {
  if (s.point.kind != kPointGiven) return kModeLeave;
  const TVec3 p{s.point.point[0], s.point.point[1], s.point.point[2]};
  const int cell = GridCellAtPoint(p);
  if (cell < 0) {
    ShowInfoMessage(kNoCellThere);
    return AskEntry(s);
  }
  TSymbolListText list;
  if (!OpenSymbolList(SymbolGlobals().ListFile().View(), list)) return kModeLeave;
  std::vector<std::string> out;
  std::string removed;
  // This is a trial run: it finds the line to show in the question, while the shortened list in
  // out is dropped. The file is written after the confirmation.
  switch (RemoveListEntryLines(list.lines, cell, out, removed)) {
    case TEntryRemoval::kNoEndOfTemplate: return kModeLeave;
    // A cell without an entry asks for another point, whereas a list without its end of template
    // leaves the mode.
    case TEntryRemoval::kNoEntry: return AskEntry(s);
    case TEntryRemoval::kRemoved: break;
  }
  AssignShortString(s.removed, kShortStringMax, removed);
  ShowInfoText(s.removed.View());
  ShowPromptMessage(kRemoveQuestion);
  s.step = kRemoveConfirm;
  std::int16_t result = kModeLeave;
  RequestYesNo(0, s.question, result);
  return result;
}

std::int16_t EntryConfirmed(TRemoveEntryState& s) {
  if (s.question.answer != 1) return AskEntry(s);
  // The list is read again: only the line shown goes.
  TSymbolListText list;
  std::vector<std::string> out;
  std::string removed;
  const std::string file = SymbolGlobals().ListFile().Str();
  const TVec3 p{s.point.point[0], s.point.point[1], s.point.point[2]};
  // The conditions run in order and the write comes last, so the file is touched only when the
  // same point again yields the very line the user confirmed. Failure at any of them returns to
  // the point question.
  if (!OpenSymbolList(file, list) ||
      RemoveListEntryLines(list.lines, GridCellAtPoint(p), out, removed) != TEntryRemoval::kRemoved ||
      removed != s.removed.Str() || !WriteSymbolList(file, out)) {
    return AskEntry(s);
  }
  const std::string line = s.removed.Str();
  // An entry may name two files, as in door1|door2: the part before the bar is the shown symbol,
  // the part after it the picked one. Without a bar the whole line is the shown part.
  const std::size_t bar = line.find('|');
  s.shownFile = ExistingSymbolFile(line.substr(0, bar));
  s.pickedFile = bar == std::string::npos ? TShortString() : ExistingSymbolFile(line.substr(bar + 1));
  // When both parts lead to the same file, the second is cleared so that its deletion is not asked
  // twice.
  if (s.pickedFile.len > 0 && s.pickedFile.Str() == s.shownFile.Str()) s.pickedFile = TShortString();
  s.step = kRemoveConfirm;
  return NextFileQuestion(s);
}

std::int16_t RemoveEntryStep(TRemoveEntryState& s) {
  switch (s.step) {
    case kRemovePoint: return EntryPointed(s);
    case kRemoveConfirm: return EntryConfirmed(s);
    case kRemoveShownFile:
    case kRemovePickedFile: {
      const TShortString& file = s.step == kRemoveShownFile ? s.shownFile : s.pickedFile;
      // The message appears when the deletion was agreed to and returned 0. In either case the
      // next question follows.
      if (s.question.answer == 1 && DeleteFileByName(file.View()) == 0) ShowInfoParts(kFileDeleted, file.View(), kDeletedWord);
      return NextFileQuestion(s);
    }
    // Reached when the rebuilt grid is on the screen; the next entry can then be pointed at.
    default: return AskEntry(s);
  }
}

}  // namespace symbol_list_modes
}  // namespace

void RegisterSymbolListModes() {
  namespace m = symbol_list_modes;
  RegisterMode(kSymbolFileMode, DefineMode<m::TSymbolFileState, void>(m::SymbolFileEnter, m::SymbolFileStep));
  // The one-shot modes do their work on entry and call no other mode, so their step functions
  // merely leave.
  RegisterMode(kHideSymbolGridMode, DefineMode<m::TOneShotState, void>(m::HideGridEnter, [](m::TOneShotState&) { return kModeLeave; }));
  RegisterMode(kShowSymbolGridMode, DefineMode<m::TOneShotState, void>(m::ShowGridEnter, [](m::TOneShotState&) { return kModeLeave; }));
  RegisterMode(kListTemplateMode, DefineMode<m::TListTemplateState, TListTemplateRequest*>(m::ListTemplateEnter, m::ListTemplateStep));
  RegisterMode(kSymbolGridSizeMode, DefineMode<m::TGridSizeState, void>(m::GridSizeEnter, m::GridSizeStep));
  RegisterMode(kDrawSymbolTileMode, DefineMode<m::TOneShotState, TDrawSymbolTileRequest*>(
                                        m::DrawTileEnter, [](m::TOneShotState&, TDrawSymbolTileRequest*) { return kModeLeave; }));
  // AskEntry is the enter function itself, as this mode needs no other preparation.
  RegisterMode(kRemoveSymbolEntryMode, DefineMode<m::TRemoveEntryState, void>(m::AskEntry, m::RemoveEntryStep));
}

}  // namespace kv
