/*
 * Runs the symbol report command as a chain of steps, each of which posts a request, returns a
 * mode number and is continued by ReportStep once the answer lies in TReportState. The path goes
 * from the template dialog through collecting and generating to the text console, then to a menu
 * that places the report as texts, saves it or prints it. Each of these outputs comes back to the
 * menu until the exit key ends the command. The report file is kept outside the state, in
 * Report(), and must exist before the console or the menu is reached.
 */
#include "symbols/report/symbol_report_mode.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "annotation/text/text_entry.h"
#include "database/drawing/drawing_header.h"
#include "database/ports/display.h"
#include "engine/input/key_conversion.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "platform/devices/print_library.h"
#include "symbols/lists/symbol_list_file.h"
#include "symbols/report/symbol_report.h"

namespace kv {
namespace {
namespace symbol_report_mode {

constexpr int kReportMenuNumber = 196;
constexpr int kTextsMenuNumber = 184;
constexpr std::int16_t kPrintingPrompt = Msg(630);
constexpr std::int16_t kPrinterName = Msg(629);
constexpr std::int16_t kTextPointPrompt = Msg(368);
constexpr std::int16_t kTemplatePathSlot = 3;
constexpr std::int16_t kTextFilePathSlot = 9;
constexpr std::int16_t kTemplateTitle = Msg(369);
constexpr std::int16_t kTemplateKind = Msg(370);
constexpr std::int16_t kCountingPrompt = Msg(371);
constexpr std::int16_t kNothingUsed = Msg(372);
constexpr std::int16_t kBusyText = Msg(373);
constexpr std::int16_t kChoicePrompt = Msg(374);
constexpr std::int16_t kListDoesNotOpen = Msg(404);
constexpr std::int16_t kTextFileKind = Msg(626);
constexpr std::int16_t kTextFileTitle = Msg(627);
constexpr std::int16_t kAnyKey = Msg(281);
constexpr std::int16_t kTextsLabel = Msg(3431);
constexpr std::int16_t kFileLabel = Msg(3432);
constexpr std::int16_t kPrintLabel = Msg(3433);
constexpr int kShortReportLines = 24;
constexpr int kConsoleStatusRow = 25;
constexpr int kConsoleColumns = 80;
constexpr std::int32_t kFileNotFound = 2;  // the error codes the file error text knows
constexpr std::int32_t kAccessDenied = 5;

// Names the request whose answer is awaited; ReportStep picks the handler by it, so it has to be
// set before a request is posted.
enum TStep : std::int16_t { kTemplate = 1, kAnyKeyWait = 2, kPaging = 3, kChoice = 4, kTextFile = 5, kTextPlace = 6 };

// The dialog, the key and the point are written in here between two steps, through references and
// pointers handed out with the requests. They must therefore live in the state and not on a step's
// stack.
struct TReportState {
  std::int16_t step;
  std::int16_t key;
  std::int16_t first, last;
  TShortString name, folder, fullName;
  TSaveFileRequest dialog;
  TPointRequest position;
};
// No destructor runs for a member, so nothing that owns memory or a file may be added here; a
// std::string would already fail this check. That is why the report file is held by Report().
static_assert(std::is_trivially_destructible_v<TReportState>);

// The report of the running command: its file goes when the command ends, however it ends.
std::unique_ptr<TReportFile>& Report() {
  static std::unique_ptr<TReportFile> report;
  return report;
}

std::string MessageString(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return text.Str();
}

// An empty text blanks the row, as the padding always fills the 80 columns.
void ConsoleStatus(std::string_view text) {
  std::string line(text.substr(0, kConsoleColumns));
  line.resize(kConsoleColumns, ' ');
  TextConsolePort().WriteCrtText(1, kConsoleStatusRow, line);
}

std::int16_t Finish() {
  Report().reset();
  return kModeLeave;
}

// Registered below as the cancel handler: it drops the file as Finish does, but has no next mode
// to return.
void CancelReport(TReportState&) { Report().reset(); }

// The file dialog (a name typed ahead is taken) in the folder of a path slot.
std::int16_t AskFile(TReportState& s, TStep step, std::int16_t slot, std::int16_t kind, std::int16_t title,
                     std::int16_t dialogKind) {
  s.step = step;
  s.folder = TShortString(GetPath(slot));
  // The old answer is wiped so that it cannot be taken for the new one. The name is left alone: a
  // repeated template question still offers it, and Choice clears it before asking for the text
  // file.
  s.fullName = TShortString();
  s.dialog = TSaveFileRequest{};
  FileDialogKind() = dialogKind;
  std::int16_t result = kModeLeave;
  RequestSaveFile(&s.name, &s.folder, MessageString(kind), title, 0, 0, &s.fullName, 1, s.dialog, result);
  return result;
}

std::int16_t AskTemplate(TReportState& s) {
  ClearKeyMenu();
  SetMenuNumber(kReportMenuNumber);
  return AskFile(s, kTemplate, kTemplatePathSlot, kTemplateKind, kTemplateTitle, kFileDialogKindOpen);
}

std::int16_t AskChoice(TReportState& s) {
  s.step = kChoice;
  ClearKeyMenu();
  SetKeyLabel(1, kTextsLabel, true);
  SetKeyLabel(2, kFileLabel, true);
  SetKeyLabel(3, kPrintLabel, true);
  ShowExitKey();
  ShowPromptMessage(kChoicePrompt);
  std::int16_t result = kModeLeave;
  RequestGetKey(s.key, result);
  return result;
}

// The key is not there yet when this returns; the handler of the given step finds it in s.key.
std::int16_t AwaitKey(TReportState& s, TStep step) {
  s.step = step;
  std::int16_t result = kModeLeave;
  RequestGetKey(s.key, result);
  return result;
}

// Undoes TemplateChosen's opening in reverse: the screen is popped before the window is hidden.
void CloseConsole() {
  ShellPort().PopCrtScreen();
  ShellPort().HideCrtWindow();
}

std::int16_t TemplateChosen(TReportState& s) {
  if (s.dialog.status != 0) return Finish();
  TSymbolListText text;
  const std::string file = s.fullName.Str();
  if (!OpenSymbolList(file, text)) {
    // Opening gives no reason for its failure, so it is told from the file's presence: a file that
    // exists counts as denied, any other as not found.
    EditDisplayPort().FormatFileErrorText(FileExistsByName(file) ? kAccessDenied : kFileNotFound, file);
    return AskTemplate(s);
  }
  ShowPromptMessage(kCountingPrompt);
  std::vector<TReportSymbol> symbols;
  // Collecting comes before the report file and the console are opened, so both failures can
  // return to the dialog with nothing to close.
  switch (CollectReportedSymbols(SymbolGlobals().ListFile().View(), symbols)) {
    case TReportSymbols::kListMissing: ShowInfoMessage(kListDoesNotOpen); return AskTemplate(s);
    case TReportSymbols::kNoneUsed: ShowInfoMessage(kNothingUsed); return AskTemplate(s);
    case TReportSymbols::kFound: break;
  }
  Report() = std::make_unique<TReportFile>();
  if (!Report()->IsOpen()) {
    Report().reset();
    EditDisplayPort().FormatFileErrorText(kAccessDenied, GetPath(kPathSlotTemp));
    return AskTemplate(s);
  }
  ShellPort().ShowCrtWindow(true);
  ShellPort().PushCrtScreen();
  TextConsolePort().ResetCrtScreen(kCrtClearScreen);
  const std::string busy = MessageString(kBusyText);
  TReportFieldTable fields;
  const int lines = GenerateReport(ParseReportTemplate(text.lines), symbols, fields, *Report(),
                                   [&busy](int line, const std::string& written) {
                                     if (line < kReportPageLines)
                                       TextConsolePort().WriteCrtText(1, line + 2, written.substr(0, kReportShownColumns));
                                     ConsoleStatus(line % 2 == 0 ? std::string_view(busy) : std::string_view());
                                   });
  // The index of the last line, not the count: 30 lines give 29, and an empty report gives 0.
  s.last = static_cast<std::int16_t>(lines > 0 ? lines - 1 : 0);
  s.first = 0;
  int first = 0;
  // The lines shown while they were written lack their values: the page shows them complete.
  ShowReportPage(s.last, first, *Report());
  if (lines <= kShortReportLines) {
    ConsoleStatus(MessageString(kAnyKey));
    return AwaitKey(s, kAnyKeyWait);
  }
  return AwaitKey(s, kPaging);
}

std::int16_t Paging(TReportState& s) {
  int first = s.first;
  if (s.key == kKeyEscape) {
    CloseConsole();
    return AskChoice(s);
  }
  // ShowReportPage corrects a start outside the report. With last = 44, paging down from 22 asks
  // for 44 and gets 43; paging up then goes to 21 and, by way of -1, to 0. The corrected start is
  // what gets stored below.
  if (s.key == kKeyPgUp && first > 0) {
    first -= kReportPageLines;
    ShowReportPage(s.last, first, *Report());
  } else if (s.key == kKeyPgDn && first + kReportPageLines <= s.last) {
    first += kReportPageLines;
    ShowReportPage(s.last, first, *Report());
  }
  s.first = static_cast<std::int16_t>(first);
  return AwaitKey(s, kPaging);
}

std::int16_t Choice(TReportState& s) {
  const int n = FunctionKeyIndex(s.key);
  if (n == 20) return Finish();
  if (n == 1) {
    s.step = kTextPlace;
    ClearKeyMenu();
    SetMenuNumber(kTextsMenuNumber);
    ShowPromptMessage(kTextPointPrompt);
    s.position = TPointRequest{};
    // The pointer must be set before the mode number is returned, as the text position mode is
    // given its request this way; its answer comes back under kTextPlace.
    ModeParameterPointer() = &s.position;
    return kTextPositionMode;
  }
  if (n == 3) {
    ShowPromptMessage(kPrintingPrompt);
    // Port 0 is the one CopyReportToPrinter opens, so the queue shown is the one that gets the
    // job.
    const std::string queue = platform::PrintPortQueue(0);
    TShortString info;
    AssignMessageText(info, kShortStringMax, kPrinterName);
    AppendText(info, kShortStringMax, queue.empty() ? std::string_view("LPT1") : std::string_view(queue));
    ShowInfoText(info.View());
    // A failed print returns to the choice without a message of its own.
    if (Report()) CopyReportToPrinter(*Report());
    return AskChoice(s);
  }
  // A key without a meaning here just waits again, leaving the labels and the prompt as they are.
  if (n != 2) return AwaitKey(s, kChoice);
  // Without this the dialog would offer the template's name for the text file.
  s.name = TShortString();
  return AskFile(s, kTextFile, kTextFilePathSlot, kTextFileKind, kTextFileTitle, kFileDialogKindSave);
}

std::int16_t ReportStep(TReportState& s) {
  switch (s.step) {
    case kTemplate: return TemplateChosen(s);
    case kAnyKeyWait: CloseConsole(); return AskChoice(s);
    case kPaging: return Paging(s);
    case kChoice: return Choice(s);
    case kTextFile:
      // A failed copy returns to the choice without a message of its own.
      if (s.dialog.status == 0 && Report()) CopyReportToFile(s.fullName.View(), *Report());
      return AskChoice(s);
    case kTextPlace:
      // A failed placement returns to the choice without a message of its own.
      if (s.position.kind == kPointGiven && Report())
        InsertReportAsText(MakeVec(s.position.point[0], s.position.point[1], s.position.point[2]), *Report());
      return AskChoice(s);
    // A step number outside TStep ends the command and drops its file.
    default: return Finish();
  }
}

}  // namespace symbol_report_mode
}  // namespace

void RegisterSymbolReportMode() {
  namespace m = symbol_report_mode;
  // The three handlers are the start, the continuation after each answered request and the
  // cancellation.
  RegisterMode(kSymbolReportMode, DefineMode<m::TReportState, void>(m::AskTemplate, m::ReportStep, m::CancelReport));
}

}  // namespace kv
