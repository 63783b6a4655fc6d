/*
 * Runs compiled macros as a mode that is asking, running or leaving. While asking, it pops a
 * waiting name or opens the picker; the next act loads the file and hands over to the resume mode;
 * the act after that closes the macro and its files, then asks again or leaves. RunMacroTakeName
 * and RunMacroEnded choose the next state, and RunMacroNext carries it out. The machine's loaded
 * flag ties loading and closing together: a load closes what was open, and a close with nothing
 * loaded does nothing.
 */
#include "macro/run_macro/run_macro_command.h"

#include <string>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "display/pipeline/display_messages.h"
#include "macro/builtins/entity_rows.h"
#include "engine/input/keyboard_macros.h"
#include "foundation/core/context.h"
#include "engine/core/command_objects.h"
#include "engine/input/key_conversion.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "macro/run_macro/macro_file_set.h"
#include "macro/run_modes/macro_mode_dispatcher.h"
#include "macro/vm/vm_memory.h"
#include "platform/files/files.h"
#include "walls/measure/wall_evaluation.h"

namespace kv {
namespace {

constexpr std::int16_t kMacroFilterMessage = Msg(1153);
constexpr std::int16_t kMacroTitleMessage = Msg(1154);
constexpr std::int16_t kRootTitleMessage = Msg(1849);
constexpr std::int16_t kMacroDamagedMessage = Msg(1277);
constexpr std::int16_t kMacroMenu = 511;
constexpr int kMacroNameMax = 8;

enum : std::int16_t { kRunMacroLeave = 0, kRunMacroAsk = 1, kRunMacroRunning = 2 };

struct TRunMacroState {
  std::int16_t state = kRunMacroLeave;
  TShortString name;
  // Set when the name came from the stack: RunMacroTakeName then loads without regard to the
  // picker's status.
  std::uint8_t pending = 0;
  // The dialog that was current on entry, put back both on leaving and on cancelling.
  std::int32_t savedDialog = 0;
  std::uint8_t hasRun = 0;
  // Filled in while this mode waits for the picker, so it has to live in the mode's state and not
  // in a local of RunMacroNext.
  TOpenFileRequest picker;
  TShortString path;
};

void ShowRootTitle() { ShowMenuName(MessageText(kRootTitleMessage).substr(0, kMacroNameMax)); }

// A macro that cannot run says why, on the info line and in the trace: a name given to the command
// (on the command line, by another macro) is not dropped without a word.
void ShowMacroMissing(std::string_view path) { ShowFileErrorText(platform::kErrorFileNotFound, path); }
void ShowMacroDamaged(std::string_view path) {
  TShortString text;
  AppendMessageText(text, kShortStringMax, kMacroDamagedMessage);
  AppendText(text, kShortStringMax, path);
  ShowInfoText(text.View());
  WriteTraceLine(text.View());
}

// Shared by the normal end and the cancel, so that both leave the same settings behind.
void RunMacroEndOfRun() {
  Sys().vm.quietLevel = 0;
  // The evaluation cursors are the macro's: none outlives it.
  FreeAllWallEvaluations();
  MacroRunFields().macroDisplay = 0;
}

// Adds no separator, so the folder text has to end in its own: the name ONE gives the folder
// followed by ONE.VXX.
std::string MacroPath(std::string_view name) { return GetPath(kCompiledMacroPathSlot) + std::string(name) + ".VXX"; }

// Act 2 while asking: the picker has answered, or a waiting name is to be loaded.
void RunMacroTakeName(TRunMacroState& s) {
  // Status 0 means a file was picked. After any other status the state stays at asking and the
  // picker opens again, unless the key was Shift+F10.
  if (s.picker.status == 0 || s.pending) {
    CloseCompiledMacro();
    CloseMacroFiles();
    const std::string_view name = s.name.View().substr(0, kMacroNameMax);
    DrawingSettings().SetString(settings_at::kLastMacroName, kMacroNameMax, name);
    // A failed load leaves the state at asking, so after the message the command goes on to the
    // next waiting name or the picker.
    if (LoadCompiledMacro(s.path.View())) {
      s.state = kRunMacroRunning;
    } else if (!platform::FileExists(s.path.View())) {
      ShowMacroMissing(s.path.View());
    } else {
      ShowMacroDamaged(s.path.View());
    }
  } else if (s.picker.key == kKeyShiftF10) {
    s.state = kRunMacroLeave;
  }
}

// Act 2 while running: the resume mode has left, the macro has stopped.
void RunMacroEnded(TRunMacroState& s) {
  CloseCompiledMacro();
  RunMacroEndOfRun();
  s.hasRun = 1;
  // The count is read after the run, so names pushed while the macro ran are taken up too.
  s.state = Sys().nameCount > 0 ? kRunMacroAsk : kRunMacroLeave;
  CloseMacroFiles();
  ShowRootTitle();
}

// Carries out the current state and returns what the mode dispatcher is to do next: stay, leave,
// or enter another mode.
std::int16_t RunMacroNext(TRunMacroState& s) {
  switch (s.state) {
    case kRunMacroAsk: {
      RefreshKeyMenu();
      SetMenuNumber(kMacroMenu);
      // An empty name means that none is waiting, and the picker is used instead.
      const TShortString name = PopName();
      if (!name.View().empty()) {
        s.pending = 1;
        s.name = name;
        s.path = TShortString(MacroPath(name.View()));
        // A missing file switches to leaving but still returns kModeStay; the next act then
        // matches neither asking nor running and falls to the default branch, which puts the
        // dialog back.
        if (!platform::FileExists(s.path.View())) {
          ShowMacroMissing(s.path.View());
          s.state = kRunMacroLeave;
        }
        return kModeStay;
      }
      CloseCompiledMacro();
      CloseMacroFiles();
      // A 1 left from an earlier name would make RunMacroTakeName load even after the picker was
      // cancelled.
      s.pending = 0;
      s.picker = TOpenFileRequest{};
      s.name = TShortString(DrawingSettings().String(settings_at::kLastMacroName, kMacroNameMax).View());
      FileDialogKind() = kFileDialogKindOpen;
      std::int16_t result = kModeLeave;
      RequestOpenFile(&s.name, kCompiledMacroPathSlot, kMacroFilterMessage, kMacroTitleMessage, 1, 0, &s.path, 1, s.picker,
                      result);
      return result;
    }
    case kRunMacroRunning:
      // RunMacroTakeName closed the earlier files before loading, so clearing the bits here loses
      // no open file.
      ResetMacroFileSet();
      ModeParameterPointer() = nullptr;
      return kMacroResumeMode;
    default:
      MacroRunFields().currentDialog = s.savedDialog;
      MacroRunFields().macroDisplay = 0;
      CloseCompiledMacro();
      return kModeLeave;
  }
}

}  // namespace

TMacroRunFields& MacroRunFields() { return Ctx().State<TMacroRunFields>(); }

bool LoadCompiledMacro(std::string_view path) {
  CloseCompiledMacro();
  if (VmLoadMemory(path) != kVmLoadOk) return false;
  TVmRegisters& vm = Sys().vm;
  // Set once the memory is open, since CloseCompiledMacro closes only what this flag marks.
  vm.loaded = 1;
  std::int32_t entry = 0, stack = 0;
  // Entry and stack start are read out of the macro's own memory, so this can only follow a
  // successful load.
  VmReadInt32(kVmEntryAddressAt, entry);
  VmReadInt32(kVmFirstFreeAt, stack);
  VmSetStack(stack);
  VmSetEntry(entry);
  vm.fp = 0;
  ClearKeyMenu();
  RefreshKeyMenu();
  return true;
}

void CloseCompiledMacro() {
  TVmRegisters& vm = Sys().vm;
  // Lets the start, end, leave and cancel paths all call this without first asking whether a macro
  // is open.
  if (vm.loaded != 1) return;
  EndMacroEntityRows();
  // A macro whose changes cannot be written keeps its old file whole; the run has ended either way.
  (void)VmCloseMemory();
  // Cleared even when the close failed, so that a later call does not try to close the same memory
  // again.
  vm.loaded = 0;
  vm.quietLevel = 0;
}

// Gives the mode its three handlers: entry, each later act, and cancel. Entry saves the current
// dialog before any macro can change it and asks at once.
void RegisterRunMacroMode() {
  RegisterMode(kRunMacroMode,
               DefineMode<TRunMacroState, void>(
                   [](TRunMacroState& s) -> std::int16_t {
                     s.pending = 0;
                     MacroRunFields().macroDisplay = 0;
                     s.hasRun = 0;
                     s.savedDialog = MacroRunFields().currentDialog;
                     s.state = kRunMacroAsk;
                     return RunMacroNext(s);
                   },
                   [](TRunMacroState& s) -> std::int16_t {
                     if (s.state == kRunMacroAsk) {
                       RunMacroTakeName(s);
                     } else if (s.state == kRunMacroRunning) {
                       RunMacroEnded(s);
                     }
                     // Runs in the same act as the state change above: a macro just loaded starts
                     // at once, and after one has ended the next waiting name is popped without
                     // further input.
                     return RunMacroNext(s);
                   },
                   // Cancelled (Ctrl+C while the macro waits for input): the macro is closed with
                   // its files, so that nothing of it stays open once the command is gone.
                   [](TRunMacroState& s) {
                     CloseMacroFiles();
                     CloseCompiledMacro();
                     ShowRootTitle();
                     RunMacroEndOfRun();
                     // Cancelling does not pass through RunMacroNext, so the dialog has to be put
                     // back here as well.
                     MacroRunFields().currentDialog = s.savedDialog;
                     s.state = kRunMacroLeave;
                   }));
}

}  // namespace kv
