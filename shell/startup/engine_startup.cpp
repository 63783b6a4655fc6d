/*
 * Takes the drawing engine up and down in a fixed order. StartEngine passes one failure flag
 * through EngineStartup, which runs EngineInitSteps for stores, buffers and journals, then the
 * macro registers, the font and the line types; the mode engine comes last and only after a good
 * start. Fonts, plot driver and process exit are reached through the installed services, so this
 * code does not depend on those parts directly. The services and the start's own results live in
 * the current context. StopEngine goes the other way, mode engine first.
 */
#include "shell/startup/engine_startup.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "database/access/entity_access.h"
#include "database/drawing/calculator.h"
#include "database/drawing/drawing_state.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_preview.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "engine/core/command_objects.h"
#include "engine/core/mode_engine.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/seams.h"
#include "foundation/ports/shell.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "shell/startup/shutdown.h"
#include "shell/startup/startup_steps.h"

namespace kv {

TEngineServices& EngineServices() { return Ctx().State<TEngineServices>(); }
// Replaces the whole set and merges nothing: an entry left unset in the new services is empty
// afterwards, even if an earlier set had filled it.
void InstallEngineServices(TEngineServices services) { EngineServices() = std::move(services); }
TEngineStartState& EngineStartState() { return Ctx().State<TEngineStartState>(); }

namespace {

// The steps of the drawing stage that only allocate: their failure ends the program.
bool EngineStartupExit() {
  // With no exit installed AbortOnStartupError must not return, because the call below would then
  // invoke an empty std::function, which throws.
  if (!EngineServices().exitProgram) AbortOnStartupError();
  EngineServices().exitProgram(kStartupErrorExitCode);
  // Only a stand-in of the exit comes back here; the start then counts as failed.
  return false;
}

// Passes on the false of EngineStartupExit, so a caller can leave with "return
// EngineStartupAbort(...)" in one statement.
bool EngineStartupAbort(std::int16_t message) {
  EnginePort().ShowInfoMessage(message);
  EnginePort().ShowMessageAndWaitKey(false);
  return EngineStartupExit();
}

// A missing service counts as success, so a start with few services installed still goes through.
bool EngineStartupCall(const std::function<bool()>& service) { return !service || service(); }
void EngineStartupCall(const std::function<void()>& service) {
  if (service) service();
}

// The text comes in the OEM code page and is converted here; the caption is a resource text and is
// passed on as it is.
void EngineStartupBox(std::string_view oemText, unsigned style) {
  MessageBoxPort().ShowMessageBox(platform::OemToAnsi(oemText), LoadResourceText(kEngineBoxCaption), style);
}

// A swap folder of the Windows form: empty or beginning with a blank meant the current folder,
// and a drive alone was tested as a drive; here neither names anything to test.
bool EngineSwapFolderPresent(const std::string& folder) {
  if (folder.empty() || folder.front() == ' ') return true;
  // Matches "C:" as well as "C:\" and "C:/"; a longer path such as "C:\TMP\" goes on to the
  // directory test, where 0 means present.
  const bool drive = (folder.size() == 2 && folder[1] == ':') || (folder.size() == 3 && folder[1] == ':' &&
                                                                  (folder[2] == '\\' || folder[2] == '/'));
  if (drive) return true;
  return DirectoryExistsDos(folder.c_str()) == 0;
}

// The whole text a decimal number that a 16-bit word holds (the foundation's own parser reads
// any text as some number, which would make every value a switch).
bool EngineIsSmallInteger(std::string_view text) {
  // std::from_chars takes a minus sign but no plus, so "+5" is read as "5". The whole text must be
  // used up: "1 2" stops at the blank and fails, and "70000" fails as out of range.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int16_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool CreateSwapStoreStep() {
  std::string folder = GetPath(kPathSlotTemp);
  // Only a name that needs it gets a separator: "C:\TMP" becomes "C:\TMP\", while an empty folder,
  // "C:" and a name ending in a blank stay as they are.
  if (!folder.empty() && folder.back() != ' ' && folder.back() != ':' && folder.back() != '\\' &&
      folder.back() != '/') {
    folder += '\\';
  }
  if (!EngineSwapFolderPresent(folder)) {
    EnginePort().ShowInfoMessage(kNoSwapFolderMessage);
    ShowPromptMessage(kNoSwapFolderPrompt);
    EnginePort().ShowMessageAndWaitKey(false);
    return EngineStartupExit();
  }
  if (!CreateSwapStore()) return false;
  // The store names its file with the first free number; that number names this instance's
  // other private files too.
  const std::string name = GetStoreFileNameText(SwapStore());
  TShortString stem;
  AssignMessageText(stem, kShortStringMax, Msg(1273));
  // Searches from the end, so that a folder containing the same stem is not taken for the file
  // name. With the stem "KV", "/tmp/KV12.swp" gives at 5 and dot 9, and the two characters from 7
  // on are the number 12. A name without digits, "KV.swp", fails the step.
  const std::size_t at = name.rfind(stem.Str());
  const std::size_t dot = name.rfind(".swp");
  std::int16_t number = 0;
  if (at == std::string::npos || dot == std::string::npos || dot <= at + stem.Str().size() ||
      ParseSmallInt(std::string_view(name).substr(at + stem.Str().size(), dot - at - stem.Str().size()), number) != 0) {
    return false;
  }
  // Stored only after the number has been parsed; a step that failed leaves the 0 set by
  // EngineInitSteps.
  EngineStartState().swapInstanceNumber = number;
  return true;
}

std::int16_t GetSwapInstanceNumber() { return EngineStartState().swapInstanceNumber; }

bool ResetMacroRegisters() {
  TVmRegisters& vm = VmRegisters();
  vm.loaded = 0;
  vm.quietLevel = 0;
  vm.sourceLine = 0;
  vm.stackTop = kVmStackLimit;
  vm.fp = 0;
  vm.state = kVmHalted;
  for (auto& row : vm.slots) std::fill(std::begin(row), std::end(row), -1);
  return true;
}

bool CheckFontAndLoad() {
  if (!EngineStartupCall(EngineServices().createFontTable)) {
    EngineStartupBox(MessageText(kFontTableMessage), kMbOk | kMbIconError);
    return false;
  }
  // A reference into the device settings: the fallback name written below stays there for later
  // readers. A name of nine characters is emptied first, so too long and missing share one path,
  // which informs the user but does not fail the start.
  TShortString& name = Dev().fontName;
  if (name.Length() > kFontNameLength) name = "";
  if (name.Length() == 0) {
    name = TShortString(kStandardFontName);
    MessageBoxPort().ShowMessageBox(LoadResourceText(kNoFontNameText), LoadResourceText(kEngineBoxCaption),
                                    kMbOk | kEngineInfoBoxStyle);
  }
  if (EngineServices().loadVectorFont && !EngineServices().loadVectorFont(name)) {
    EngineStartupBox(MessageText(kFontFileMessage) + name.Str() + MessageText(kFontFileTailMessage),
                     kMbOk | kMbIconError);
    return false;
  }
  return true;
}

void ReadD3TestSwitch(std::uint8_t& flag) {
  // The value itself does not matter, only that it is an integer: "0" sets the flag too.
  flag = EngineIsSmallInteger(ReadRegistryValue("D3-TEST")) ? 1 : 0;
}

void ResetEditingState() {
  ReadD3TestSwitch(EngineStartState().d3Test);
  VmRegisters().sourceLine = 0;
}

void ResetNoDrawingState() {
  DrawingSettings().SetShort(kAutosaveIntervalAt, 0);
  SelectScreenArea(kAreaDrawingWindow);
  RepaintDrawing(0);
  DrawingState().layerCount = 0;
  EngineStartupCall(EngineServices().resetAutosaveClock);
}

// The flag is looked at after each group of steps, not after each step, so that one message serves
// the whole group. The instance number is cleared first, so a failed start never shows the number
// of an earlier one.
bool EngineInitSteps() {
  EngineStartState().swapInstanceNumber = 0;
  EndRawAccess();
  std::uint8_t failed = 0;
  RunStartupStep(AllocRecordStores, failed, kStepRecordStores);
  RunStartupStep(AllocSymbolListBuffer, failed, kStepSymbolListBuffer);
  RunStartupStep(NoStartupWork, failed, kStepEmpty);
  RunStartupStep(AllocPenTable, failed, kStepPenTable);
  RunStartupStep(AllocWorkRecordA, failed, kStepWorkRecordA);
  RunStartupStep(AllocWorkRecordB, failed, kStepWorkRecordB);
  RunStartupStep(AllocDrawParams, failed, kStepDrawParams);
  RunStartupStep(AllocCalcVariables, failed, kStepCalcVariables);
  if (failed == 1) return EngineStartupAbort(kOutOfMemoryMessage);
  RunStartupStep([] { return EngineStartupCall(EngineServices().queryPlotDriver); }, failed, kStepPlotDriver);
  if (failed == 1) return EngineStartupAbort(kPlotDriverMessage);
  // An answer of 0 or 1 from the page cache already counts as a failure.
  RunStartupStep([] { return AllocPageCache() > 1; }, failed, kStepPageCache);
  if (failed == 1) return EngineStartupAbort(kOutOfMemoryMessage);
  EngineStartupCall(EngineServices().resetAutosaveClock);
  RunStartupStep(CreateSwapStoreStep, failed, kStepSwapStore);
  RunStartupStep(InitUndoJournals, failed, kStepUndoJournals);
  // No message here: a missing swap folder has shown its own and asked for the exit inside the
  // step, and a second one would make the user press a key twice.
  if (failed == 1) return false;
  ResetEditingState();
  return true;
}

void EngineStartup(std::uint8_t& failed) {
  Sys().echoFlag = 1;
  failed = EngineInitSteps() ? 0 : 1;
  if (failed == 0) {
    RunStartupStep(ResetMacroRegisters, failed, kStepMacroRegisters);
    if (failed == 1) {
      EnginePort().ShowInfoMessage(kMacroResetMessage);
      EnginePort().ShowMessageAndWaitKey(false);
    }
  }
  // The font and line type steps are handed to the runner with the flag as it stands, also after a
  // failed init.
  RunStartupStep(CheckFontAndLoad, failed, kStepVectorFont);
  RunStartupStep(
      [] {
        // The service returns nothing, so the step answers true for it and line types cannot fail
        // the start by their result.
        EngineStartupCall(EngineServices().loadLineTypes);
        return true;
      },
      failed, kStepLineTypes);
}

bool StartEngine() {
  std::uint8_t failed = 0;
  EngineStartup(failed);
  if (failed == 0 && !InitModeEngine()) failed = 1;
  // The sense turns round here: the steps answer true for success, this function true for failure.
  return failed == 1;
}

void EngineShutdown() {
  CloseUndoJournals();
  // The stores are checked for first, so SwapStore() is not asked for when they were never
  // allocated. A start that broke off early, or a second shutdown, passes over the closing.
  if (HasRecordStores() && SwapStore().FileOpen) CloseRecordStore(SwapStore(), true);
  EngineStartupCall(EngineServices().releaseFontTable);
  SetMenuNumber(kStoppedMenuNumber);
  SetInputLineText("");
  ShowInfoText("");
  FreePageCache();
  EngineStartupCall(EngineServices().freeImageSlots);
}

void StopEngine() {
  DoneModeEngine();
  EngineShutdown();
}

}  // namespace kv
