#pragma once
// The engine as the program starts it: no drawing open, the file layer's drawing files, the real
// no-drawing root with its opening, file menu, end of drawing and file-name inputs, the real root menu, the list
// files of data/ in the language folder, the message texts of data/ (the list files are named by
// them) and a scripted start dialog.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/store/record_store.h"
#include "engine/core/mode_engine.h"
#include "engine/testing/engine_harness.h"
#include "files/drawing_files.h"
#include "files/drawing_files_port.h"
#include "files/file_menu.h"
#include "files/list_files.h"
#include "files/open_drawing.h"
#include "files/start_choice.h"
#include "files/start_dialog.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/testing/source_dir.h"
#include "foundation/text/message_file.h"
#include "platform/text/message_file_gen.h"
#include "platform/testing/temp_folder.h"
#include "shell/window/drawing_caption_state.h"
#include "shell/dialogs/file_name_modes.h"
#include "shell/window/main_window_state.h"

namespace kv::testing {

// The start dialog from a script: each entry the full name chosen, "" for a dialog closed without
// one (and so once the script is used up).
struct TStartScript {
  std::deque<std::string> answers;
  std::vector<TStartDialogRequest> shown;
};

class TScriptedStartView final : public TStartDialogView {
 public:
  explicit TScriptedStartView(TStartScript& script) : script_(script) {}
  bool RunStartDialog(const TStartDialogRequest& request, std::string& chosen) override {
    script_.shown.push_back(request);
    if (script_.answers.empty()) return false;
    chosen = script_.answers.front();
    script_.answers.pop_front();
    return !chosen.empty();
  }

 private:
  TStartScript& script_;
};

class TStartedEngine : public TEngineHarness {
 public:
  TStartedEngine() {
    CloseRecordStoreEx(DrawingStore(), true, false);
    messagesBefore_ = Hooks().messageText;
    std::string messages;
    platform::TMessageSourceError error;
    if (platform::BuildMessageFile(ReadFileBytes(SourceDir() + "/data/messages.txt"), messages, error)) {
      Folder().Write("Kavrel9.msg", messages);
      LoadMessageList(Folder().Path("Kavrel9.msg"));
    }
    filesBefore_ = InstallDrawingFiles();
    dialogBefore_ = InstallStartDialog([this] { return std::make_unique<TScriptedStartView>(script); });
    for (std::int16_t mode : {kNoDrawingRoot, kOpenDrawingMode, kFileMenuMode, kEndDrawingMode, kFileOpenMode,
                              kFileSaveMode}) {
      UnregisterMode(mode);
    }
    registered = RegisterOpenDrawingMode() && RegisterFileMenuModes() && RegisterFileNameModes() &&
                 RegisterStartChoiceMode();
    SetConfiguredPath(kPathSlotLanguage, SourceDir() + "/data/");
    SetConfiguredPath(kPathSlotUserLists, "");
    SetConfiguredPath(0, Folder().Path(""));
    ModeEngine().drawingOpen = false;
    Sys().drawingName = TShortString();
    PendingFile() = {};
    DrawingCaptionState().recentFiles.clear();
    UnregisterMode(kRootMode);
    RegisterRootMenuModes();
  }
  ~TStartedEngine() override {
    ClearStartupDrawing();
    InstallStartDialog(dialogBefore_);
    CloseDrawingFiles();
    InstallPort<TDrawingFilesPort>(filesBefore_);
    FreeMessageList();
    Hooks().messageText = messagesBefore_;
  }

  // The engine enters its root afresh, as at the start or after a drawing was closed, and runs
  // until it waits or ends; drawingPath (folder and base name) as the start names it, or none.
  void Start(const std::string& drawingPath = "") {
    if (!drawingPath.empty()) SetStartupDrawing(drawingPath, false);
    const bool waiting = Waiting();
    ModeParameterPointer() = nullptr;
    StartRootMode();
    if (waiting) Key(' ');
    Run();
  }

  // The text as the program's key option hands it to the gate, then the engine until it waits or
  // ends.
  void Type(const std::string& text) {
    Raw().Call([this, text] { Gate().PostMacroText(text); }).Then();
    Run();
  }

  bool registered = false;
  TStartScript script;

 private:
  TDrawingFilesPort* filesBefore_ = nullptr;
  TStartDialogViewMaker dialogBefore_;
  std::function<std::string(int)> messagesBefore_;
};

}  // namespace kv::testing
