// The defaults of the engine's ports and their installation.
#include <cstdlib>

#include "engine/key_buffer.h"
#include "engine/ports/display.h"
#include "engine/ports/files.h"
#include "engine/ports/macro.h"
#include "engine/ports/port_list.h"
#include "engine/ports/seams.h"
#include "engine/ports/shell.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/work_journal.h"

namespace kv {
namespace {

class TNoIconBar final : public TIconBarPort {
 public:
  bool SwitchIconMenu(std::string_view, std::int16_t, int) override { return false; }
};

// Without the macro machine no macro mode exists: every number is reported as unknown.
class TNoMacroModes final : public TMacroModePort {
 public:
  std::int16_t MacroModeDispatcher(std::int16_t, TModeAct, void*, void*, bool& unknown,
                                   std::size_t& sizeAnswer) override {
    unknown = true;
    sizeAnswer = 0;
    return kModeStay;
  }
};

// Until the input layer exists, the only input is what the key buffer holds.
class TKeyBufferInput final : public TInputEventPort {
 public:
  bool ReadInputEvent(TInputEvent& event) override {
    if (!KeyWaiting()) return false;
    event.kind = kInputEventKey;
    event.key = TakeKey();
    event.button = 0;
    return true;
  }
  std::int16_t ReadKey() override { return TakeKey(); }
};

// The function-key menu's own state (foundation/key_menu.h).
class TMenuKeyMenu final : public TKeyMenuPort {
 public:
  void SetKeyMenuMode(int mode) override { kv::SetKeyMenuMode(mode); }
};

class TNoDrawingFiles final : public TDrawingFilesPort {
 public:
  bool IsReadOnlyDrawing() override { return false; }
  int SaveDrawingOnClose() override { return 0; }
  int SaveDrawingAs(std::string_view) override { return 0; }
  bool ChooseDrawingFileName(std::string&, int) override { return false; }
  void CloseDrawingFiles() override {}
  void SetNewDrawing(bool) override {}
  void ReportSaveError(std::string_view, int) override {}
  void AppendJournalRecord(std::string_view tag) override { kv::AppendJournalRecord(tag); }
  void ClearStartupDrawingName() override {}
};

class TNoShellState final : public TProgramStatePort {
 public:
  void ResetDrawingState() override {}
  void FatalStop(int exitCode) override {
    Trace("fatal stop of the mode engine");
    std::exit(exitCode);
  }
};

class TNoAbortResets final : public TAbortResetsPort {
 public:
  void ResetCursorEcho() override {}
  void ResetCommandLevel() override {}
};

TNoIconBar noIconBar;
TNoMacroModes noMacroModes;
TKeyBufferInput keyBufferInput;
TMenuKeyMenu menuKeyMenu;
TNoDrawingFiles noDrawingFiles;
TNoShellState noShellState;
TNoAbortResets noAbortResets;

}  // namespace

template <>
TIconBarPort& DefaultPort<TIconBarPort>() {
  return noIconBar;
}

template <>
TMacroModePort& DefaultPort<TMacroModePort>() {
  return noMacroModes;
}

template <>
TInputEventPort& DefaultPort<TInputEventPort>() {
  return keyBufferInput;
}

template <>
TKeyMenuPort& DefaultPort<TKeyMenuPort>() {
  return menuKeyMenu;
}

template <>
TDrawingFilesPort& DefaultPort<TDrawingFilesPort>() {
  return noDrawingFiles;
}

template <>
TProgramStatePort& DefaultPort<TProgramStatePort>() {
  return noShellState;
}

template <>
TAbortResetsPort& DefaultPort<TAbortResetsPort>() {
  return noAbortResets;
}

void ListEnginePorts(TPortList& list) {
  ListPort<TAbortResetsPort>(list, "TAbortResetsPort", "engine");
  ListPort<TDrawingFilesPort>(list, "TDrawingFilesPort", "engine");
  ListPort<TIconBarPort>(list, "TIconBarPort", "engine");
  ListPort<TInputEventPort>(list, "TInputEventPort", "engine");
  ListPort<TKeyMenuPort>(list, "TKeyMenuPort", "engine");
  ListPort<TMacroModePort>(list, "TMacroModePort", "engine");
  ListPort<TProgramStatePort>(list, "TProgramStatePort", "engine");
  ListPort<TReplayBreakPort>(list, "TReplayBreakPort", "engine");
}

}  // namespace kv
