/*
 * Lets a caller register live plot contexts, then begins or ends a job on one of them and chooses
 * the current plotter. The Request functions fill the caller's block and aim it at a mode; the
 * handlers run later from the mode dispatcher, and the begin handler writes its outcome back into
 * that block. A context has to be admitted before its begin or end request runs: otherwise begin
 * reports -1 and end does nothing. Begin leaves the output file name in a static that end reads
 * for the office notice, so the two belong together in that order.
 */
#include "output/plot/plot_job_modes.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <type_traits>

#include "engine/core/mode_dispatcher.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "output/output_services.h"
#include "output/plot/plot_driver.h"
#include "output/plot/plot_stream.h"
#include "output/ports/links.h"
#include "output/print/print_setup_model.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace plot_job_modes {

constexpr std::int16_t kPlotterNameInfo = Msg(1854);
constexpr std::int16_t kNoPlotterText = Msg(2060);
constexpr std::int16_t kReadyPlotterText = Msg(1911);  // + the plotter number
constexpr std::int16_t kReadyPlotterTail = Msg(1915);
constexpr std::int16_t kAnyKeyPrompt = Msg(281);
constexpr std::int16_t kJobStartedPrompt = Msg(161);
constexpr std::int16_t kChoosePlotterPrompt = Msg(1911);
constexpr std::int16_t kFirstPlotterLabel = Msg(3957);
constexpr int kPortKeyLabels = 513;  // + port kind
constexpr int kPlotterMenuNumber = 507;
constexpr std::int16_t kEscapeKey = 27;

// Holds plain addresses without owning them; the contexts belong to their callers.
std::vector<const TPlotContext*>& AdmittedContexts() {
  static std::vector<const TPlotContext*> contexts;
  return contexts;
}

// Compares addresses only and never reads through the pointer, so a stale or invented one can be
// refused without touching its memory.
bool IsAdmittedContext(const TPlotContext* context) {
  const auto& all = AdmittedContexts();
  return context != nullptr && std::find(all.begin(), all.end(), context) != all.end();
}

// The label is taken at its full fixed width, so no terminator is needed; padding blanks and NULs
// are then cut from the end.
std::string TrimmedLabel(int n) {
  char label[kKeyLabelLength];
  GetKeyLabelText(n, label);
  std::string text(label, kKeyLabelLength);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// ---- Mode 341 ----

enum : std::int16_t { kBeginAskStep = 1, kBeginRunStep = 2 };

// The output file of the job begun last: the office notice of its end names it.
std::string& JobOutputFileName() {
  // Empty after a job begun without a file. BeginJobNow overwrites it before it tests the context.
  static std::string name;
  return name;
}

struct TPlotBeginState {
  std::int16_t step;
  std::int16_t key;
};
// A member such as std::string would stop the build here; keep the state to plain data.
static_assert(std::is_trivially_destructible_v<TPlotBeginState>);

// Reached directly from BeginEnter, or from BeginStep after the wait for a key.
std::int16_t BeginJobNow(TPlotBeginRequest& r) {
  ShowInfoText("");
  JobOutputFileName() = r.toFile != 0 ? std::string(r.fileName.View()) : std::string();
  // Tested again because the context may have been retired while the mode waited for the key; it
  // is dereferenced only once found in the list.
  r.jobStatus = !IsAdmittedContext(r.context)
                    ? std::int16_t{-1}
                    : PlotBeginJob(r.pixelSize, r.driverOption, r.toFile != 0, *r.context, r.copies,
                                   r.toFile != 0 ? r.fileName.View() : std::string_view(), r.pageWidth, r.pageLength);
  ShowPromptMessage(kJobStartedPrompt);
  return kModeLeave;
}

// Leaves at once with -1 for an unknown context, begins the job directly when nobody has to be
// asked, and otherwise shows the plotter and its port and waits.
std::int16_t BeginEnter(TPlotBeginState& s, TPlotBeginRequest& r) {
  SetPrintPreviewActive(false);
  if (!IsAdmittedContext(r.context)) {
    r.jobStatus = -1;
    return kModeLeave;
  }
  // A job to a file, a port of its own, or the print dialog needs no plotter to be made ready.
  if (r.toFile != 0 || !PortSharedByOtherPlotter() || CurrentPlotKind() == kPlotKindWindows) return BeginJobNow(r);
  s.step = kBeginAskStep;
  const TDeviceSettings& dev = Dev();
  // The message number is the base plus the plotter number, so plotter 2 takes the second message
  // after the base. The base itself serves as the prompt of the plotter choice.
  ShowInfoText(MessageText(static_cast<std::int16_t>(kReadyPlotterText + dev.plotCurrent)) + " " +
               TrimmedLabel(kPortKeyLabels + dev.curPort) + " " + MessageText(kReadyPlotterTail));
  ShowPromptMessage(kAnyKeyPrompt);
  std::int16_t result = kModeLeave;
  // The key goes into the mode's state, not a local, because it arrives after this function has
  // returned.
  RequestGetKey(s.key, result);
  return result;
}

// The key's value is not looked at: whichever key brought control here starts the job.
std::int16_t BeginStep(TPlotBeginState&, TPlotBeginRequest& r) { return BeginJobNow(r); }

// ---- Mode 343 ----

std::int16_t EndEnter(char&, TPlotEndRequest& r) {
  if (!IsAdmittedContext(r.context)) return kModeLeave;
  PlotEndJob(*r.context);
  // Sent after the job is ended, since the notice judges by the context's JobStatus as it stands
  // then.
  if (OfficePlotPort().OfficeLinkActive()) NotifyOfficePrint(*r.context, JobOutputFileName());
  const int kind = CurrentPlotKind();
  // Only the two serial kinds have a port to close here, and it is polled while still open.
  if (kind == kPlotKindCom1 || kind == kPlotKindCom2) {
    PollPortReady(kind);
    CloseSerialPort();
  }
  return kModeLeave;
}
// EndEnter asks for no input, so there is nothing to continue.
std::int16_t EndStep(char&, TPlotEndRequest&) { return kModeLeave; }

// ---- Mode 344 ----

struct TPlotterChoiceState {
  // Entry number counted from 1. It starts as the stored current plotter and may lie outside the
  // entries until a key picks one.
  std::int16_t chosen;
  // The echo flag as found on entry, put back before each answer is handled and on leaving.
  std::uint8_t savedEcho;
  TPointRequest point;
};
static_assert(std::is_trivially_destructible_v<TPlotterChoiceState>);

// Clamps the stored count, so that with three entries a count of 7 gives 3 and -1 gives 0, and the
// menu loop stays within the entries.
int PlotterEntryCount() {
  const int count = Dev().plotterCount;
  return count < 0 ? 0 : (count > kPlotterEntries ? kPlotterEntries : count);
}

// The range is tested first, so a number outside it never reaches the array.
bool PlotterEntryValid(int n) { return n >= 1 && n <= kPlotterEntries && Dev().plotterValid[n]; }

// Rebuilds the whole menu on every turn, which moves the toggle mark to the entry chosen last. An
// invalid entry still gets its key, with the "not valid" message as hint, but ChoiceStep ignores
// that key.
std::int16_t AskPlotter(TPlotterChoiceState& s) {
  ClearKeyMenu();
  SetMenuNumber(kPlotterMenuNumber);
  const int count = PlotterEntryCount();
  for (int n = 1; n <= count; ++n) {
    SetToggleKeyLabel(n, static_cast<std::int16_t>(kFirstPlotterLabel + n - 1), n == s.chosen, true);
    std::string hint;
    PlotterNameText(n, hint);
    SetKeyHint(n, hint);
  }
  ShowExitKey();
  ShowPlotterName(s.chosen);
  ShowPromptMessage(kChoosePlotterPrompt);
  Sys().echoFlag = 0;
  // Cleared so that the previous answer cannot be taken for a new one.
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// Makes the choice current by copying the entry's settings into the cur fields. A number outside
// the entries is still stored, but the cur fields then keep their old values.
void LeavePlotterChoice(TPlotterChoiceState& s) {
  TDeviceSettings& dev = Dev();
  dev.plotCurrent = s.chosen;
  if (s.chosen >= 1 && s.chosen <= kPlotterEntries) {
    const int i = s.chosen - 1;
    std::memcpy(dev.curPlotterName, dev.plotterNames[i], sizeof dev.curPlotterName);
    dev.curPort = dev.plotterPorts[i];
    dev.curSerialInit = dev.plotterSerial[i];
    dev.curMessage = dev.plotterMessages[i];
    dev.curParameter = dev.plotterParameters[i];
    dev.curLocation = dev.plotterLocations[i];
    dev.curHandshake = dev.plotterHandshakes[i];
    dev.curPaperSize = dev.plotterSizes[i];
  }
  // Comes after the copy, so the query meets the settings of the new plotter.
  QueryPlotDriver();
  Sys().echoFlag = s.savedEcho;
}

// The echo flag must be saved before AskPlotter, which switches it off.
std::int16_t ChoiceEnter(TPlotterChoiceState& s) {
  s.chosen = Dev().plotCurrent;
  s.savedEcho = Sys().echoFlag;
  return AskPlotter(s);
}

// The back key ends the mode, a function key of a valid entry changes the choice, and anything
// else, a clicked point included, just asks again. Escape shows the name again but does not undo
// an earlier pick.
std::int16_t ChoiceStep(TPlotterChoiceState& s) {
  Sys().echoFlag = s.savedEcho;
  const std::int16_t key = s.point.kind == kPointKeyEnded ? s.point.key : std::int16_t{0};
  if (key == kEscapeKey) {
    ShowPlotterName(s.chosen);
  } else if (key == kBackKey) {
    LeavePlotterChoice(s);
    return kModeLeave;
  } else if (const std::int16_t n = FunctionKeyIndex(key); n >= 1 && n <= PlotterEntryCount() && PlotterEntryValid(n)) {
    s.chosen = n;
    ShowPlotterName(n);
  }
  return AskPlotter(s);
}

// Cancelling does not roll back: the entry picked last becomes current, as with the back key.
void ChoiceCancel(TPlotterChoiceState& s) { LeavePlotterChoice(s); }

}  // namespace plot_job_modes
}  // namespace

// A context is listed once however often it is admitted, so one RetirePlotContext removes it.
// Retire it before it is destroyed.
void AdmitPlotContext(TPlotContext& context) {
  if (!plot_job_modes::IsAdmittedContext(&context)) plot_job_modes::AdmittedContexts().push_back(&context);
}

// Does nothing for a context that is not listed. A begin still waiting for its key then ends with
// -1.
void RetirePlotContext(TPlotContext& context) {
  auto& all = plot_job_modes::AdmittedContexts();
  all.erase(std::remove(all.begin(), all.end(), &context), all.end());
}

// Only prepares the block, which must stay alive until the mode has finished with it.
void RequestPlotBegin(TPlotContext* context, std::int16_t pixelSize, std::int16_t driverOption, float pageWidth,
                      float pageLength, bool toFile, std::string_view fileName, std::int16_t copies,
                      TPlotBeginRequest& block, std::int16_t& result) {
  AimModeRequest(block, kPlotJobBeginMode, result);
  block.context = context;
  block.pixelSize = pixelSize;
  block.driverOption = driverOption;
  block.pageWidth = pageWidth;
  block.pageLength = pageLength;
  block.toFile = toFile ? 1 : 0;
  // The name is dropped unless the job goes to a file.
  AssignShortString(block.fileName, kShortStringMax, toFile ? fileName : std::string_view());
  block.copies = copies;
  // Stays -1 until a job really begins, so a request that never got that far reads as failed.
  block.jobStatus = -1;
}

// The pointer is only stored here; EndEnter checks it when the mode runs.
void RequestPlotEnd(TPlotContext* context, TPlotEndRequest& block, std::int16_t& result) {
  AimModeRequest(block, kPlotJobEndMode, result);
  block.context = context;
}

// Needs no block, as the mode works on the device settings directly.
void RequestPlotterChoice(std::int16_t& result) { result = kPlotterChoiceMode; }

void PlotterNameText(int entry, std::string& text) {
  if (!plot_job_modes::PlotterEntryValid(entry)) {
    text = MessageText(plot_job_modes::kNoPlotterText);
    return;
  }
  text = std::string(Dev().plotterMessages[entry - 1].View()) + ".";
}

// Checks only the range, not validity, so an entry marked invalid still shows its stored
// description; outside the range the name is left empty.
void ShowPlotterName(int entry) {
  std::string name;
  if (entry >= 1 && entry <= kPlotterEntries) name = Dev().plotterMessages[entry - 1].View();
  ShowInfoText(MessageText(plot_job_modes::kPlotterNameInfo) + name + ".");
}

void NotifyOfficePrint(const TPlotContext& context, std::string_view outputFileName) {
  if (context.JobStatus != 0 || PrintSetupForm().TestChecked) return;
  const std::string drawing(Sys().drawingName.View());
  // A job to a file whose name is empty falls back to the drawing name. Only the literal is
  // converted to the OEM code page; the drawing name is appended as it is.
  const std::string title =
      context.ToFile != 0 && !outputFileName.empty() ? std::string(outputFileName)
                                                      : platform::Utf8ToOem("Tisk z ") + drawing;
  OfficePlotPort().Send_Info_PlotFile(context.ToFile, drawing, title);
}

// Only the plotter choice has a cancel handler, because it alone has an echo flag to put back and
// a choice to apply.
void RegisterPlotJobModes() {
  using namespace plot_job_modes;
  RegisterMode(kPlotJobBeginMode, DefineMode<TPlotBeginState, TPlotBeginRequest>(BeginEnter, BeginStep));
  RegisterMode(kPlotJobEndMode, DefineMode<char, TPlotEndRequest>(EndEnter, EndStep));
  RegisterMode(kPlotterChoiceMode, DefineMode<TPlotterChoiceState, void>(ChoiceEnter, ChoiceStep, ChoiceCancel));
}

}  // namespace kv
