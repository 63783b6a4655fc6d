#include "files/file_menu.h"

#include <exception>
#include <string>

#include "engine/commands/global_commands.h"
#include "engine/core/mode_engine.h"
#include "engine/ports/files.h"
#include "files/drawing_caption.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "files/file_manager.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace file_menu {

// ---- Mode 568 -----------------------------------------------------------------------------------

constexpr std::int16_t kMenuStepLeave = 0;
constexpr std::int16_t kMenuStepShow = 1;
constexpr std::int16_t kMenuStepEnd = 2;
constexpr std::int16_t kMenuStepDxfIn = 3;
constexpr std::int16_t kMenuStepDxfOut = 4;
constexpr std::int16_t kMenuStepWindowDoor = 5;
constexpr std::int16_t kMenuStep3DExchange = 6;
constexpr std::int16_t kMenuStepCatalogue = 7;
constexpr std::int16_t kMenuStepFileManager = 8;
constexpr std::int16_t kMenuStepOwnExport = 9;
constexpr std::int16_t kMenuStepHliImport = 100;
constexpr std::int16_t kMenuStepHliExport = 200;

constexpr int kFileMenuNumber = 379;
constexpr int kDxfInMenuNumber = 380;
constexpr int kDxfOutMenuNumber = 381;
constexpr std::int16_t kFileMenuPrompt = Msg(872);
constexpr int kDxfImportFromMenu = 1;
constexpr int kFileMenuBoxCaption = 1000;
// The program's own DXF/DWG writer's command (the options, the lengths and the target, then 572).
constexpr std::int16_t kOwnDxfExportCommandMode = 570;

// One key of the menu: the step it leads to, and the mode that step calls (0 for the save and the
// import, which run here), so that the key can say where it leads; F2 (step 0 here) saves instead.
struct TFileMenuKey {
  int key;  // 1..19
  std::int16_t label;
  std::int16_t step;
  std::int16_t mode;
};
constexpr int kEndKey = 1;
constexpr int kSaveKey = 2;
constexpr TFileMenuKey kFileMenuKeys[] = {
    {kEndKey, Msg(3256), kMenuStepEnd, kEndDrawingMode},
    {kSaveKey, Msg(3255), kMenuStepShow, 0},
    {3, Msg(3629), kMenuStepFileManager, kFileManagerMode},
    {4, Msg(3627), kMenuStepDxfIn, 0},
    {5, Msg(3628), kMenuStepDxfOut, kDxfExportMode},  // its dialog only names the file for it
    {6, Msg(1813), kMenuStepOwnExport, kOwnDxfExportCommandMode},
    {7, Msg(3998), kMenuStep3DExchange, kRasterImageMenuMode},
    {8, Msg(3997), kMenuStepWindowDoor, kScreenPictureMode},
    {10, Msg(4075), kMenuStepCatalogue, kFileMenuCatalogueMode},
    {12, Msg(6604), kMenuStepHliImport, kHliImportMode},
    {13, Msg(6616), kMenuStepHliExport, kHliExportMode},
};

// Ending the drawing is offered only while the root may be left.
bool EndKeyOffered() { return !ModeEngine().fixedRoot; }

struct TFileMenuState {
  std::int16_t step;
  TKeyOrPointRequest input;
  TEndDrawingRequest end;
  TMode395Request windowDoor;
  TDxfExportRequest dxfExport;
};

std::string OpenDrawingFileName(std::string_view extension) {
  return DrawingFileState().drawingPath.Str() + std::string(extension);
}

void ShowWriteProtected(std::string_view extension) { ShowWriteProtectedBox(OpenDrawingFileName(extension)); }

// F2: the save on the save thread; the menu stays while it runs. The next step.
std::int16_t SaveFromFileMenu() {
  TDrawingFilesPort& files = DrawingFilesPort();
  if (files.IsReadOnlyDrawing()) {
    ShowWriteProtected(kAtRestExtension);
    return kMenuStepLeave;
  }
  // The port clears the new-drawing flag only when the save really starts: a refused save of a
  // drawing never saved must still let its end remove its files.
  if (const int code = files.StartCommitSave(); code != 0) {
    files.ReportSaveError(OpenDrawingFileName(kAtRestExtension), code);
    return kMenuStepLeave;
  }
  return kMenuStepShow;
}

void TakeFileMenuKey(TFileMenuState& s) {
  const std::int16_t key = FunctionKeyIndex(s.input.key);
  if (s.input.key == kBackKey) {
    s.step = kMenuStepLeave;
    return;
  }
  if (key == kSaveKey) {
    s.step = SaveFromFileMenu();
    return;
  }
  if (key == kEndKey && !EndKeyOffered()) return;
  for (const TFileMenuKey& k : kFileMenuKeys) {
    if (k.key == key) {
      s.step = k.step;
      return;
    }
  }
}

std::int16_t ShowFileMenu(TFileMenuState& s) {
  ClearKeyMenu();
  for (const TFileMenuKey& k : kFileMenuKeys) {
    if (k.key == kEndKey && !EndKeyOffered()) continue;
    SetKeyLabel(k.key, k.label, true);
    SetKeyMode(k.key, k.mode);
  }
  ShowExitKey();
  SetMenuNumber(kFileMenuNumber);
  ShowPromptMessage(kFileMenuPrompt);
  std::int16_t result = 0;
  RequestKeyOrPoint(0, s.input, result);
  return result;
}

// Whatever the import does, the dialog is gone and the cursor restored; an error of the import is
// shown and the menu comes back, anything graver passes on.
std::int16_t ImportDxf() {
  const TDxfDialogHooks& dxf = DxfDialogHooks();
  std::string fileName;
  if (!dxf.openDxfInDialog || !dxf.openDxfInDialog(fileName)) return kModeStay;
  StatusPort().ShowHourglass();
  try {
    if (dxf.importDxfFile) dxf.importDxfFile(fileName, kDxfImportFromMenu);
    if (const auto& notice = OfficeFileHooks().noticeImport) notice(fileName);
  } catch (const std::exception& error) {
    StatusPort().RestoreCursor();
    MessageBoxPort().ShowMessageBox(error.what(), LoadResourceText(kFileMenuBoxCaption), kMbOk | kMbIconError);
    return kModeStay;
  } catch (...) {
    StatusPort().RestoreCursor();
    throw;
  }
  StatusPort().RestoreCursor();
  return kModeStay;
}

std::int16_t ExportDxf(TFileMenuState& s) {
  const TDxfDialogHooks& dxf = DxfDialogHooks();
  if (dxf.loadDxfColourMap) dxf.loadDxfColourMap();
  std::string fileName;
  std::int32_t format = 0;
  if (!dxf.openDxfOutDialog || !dxf.openDxfOutDialog(fileName, format)) return kModeStay;
  s.dxfExport.fileName = TShortString(fileName);
  s.dxfExport.format = format;
  ModeParameterPointer() = &s.dxfExport;
  return kDxfExportMode;
}

// A mode of another subsystem that reads no block from this one.
std::int16_t CallPlain(std::int16_t mode) {
  ModeParameterPointer() = nullptr;
  return mode;
}

std::int16_t CarryOutFileMenuStep(TFileMenuState& s) {
  std::int16_t result = 0;
  switch (s.step) {
    case kMenuStepShow:
      return ShowFileMenu(s);
    case kMenuStepEnd:
      RequestEndDrawing(s.end, result);
      return result;
    case kMenuStepDxfIn:
      SetMenuNumber(kDxfInMenuNumber);
      return ImportDxf();
    case kMenuStepDxfOut:
      SetMenuNumber(kDxfOutMenuNumber);
      return ExportDxf(s);
    case kMenuStepWindowDoor:
      RequestMode395(kFileMenuWindowDoorParameter, s.windowDoor, result);
      return result;
    case kMenuStep3DExchange:
      return CallPlain(kRasterImageMenuMode);
    case kMenuStepCatalogue:
      return CallPlain(kFileMenuCatalogueMode);
    case kMenuStepFileManager:
      return CallPlain(kFileManagerMode);
    case kMenuStepOwnExport:
      return CallPlain(kOwnDxfExportCommandMode);
    case kMenuStepHliImport:
      return CallPlain(kHliImportMode);
    case kMenuStepHliExport:
      return CallPlain(kHliExportMode);
    default:
      return kModeLeave;
  }
}

std::int16_t EnterFileMenu(TFileMenuState& s) {
  s.step = kMenuStepShow;
  return CarryOutFileMenuStep(s);
}

std::int16_t StepFileMenu(TFileMenuState& s) {
  if (s.step == kMenuStepShow) {
    TakeFileMenuKey(s);
  } else {
    s.step = kMenuStepShow;
  }
  return CarryOutFileMenuStep(s);
}

// ---- Mode 575 -----------------------------------------------------------------------------------

constexpr std::int16_t kEndStepBack = 0;
constexpr std::int16_t kEndStepChoice = 1;
constexpr std::int16_t kEndStepDiscard = 2;
constexpr std::int16_t kEndStepClose = 3;

constexpr std::int16_t kEndChoicePrompt = Msg(1223);
constexpr std::int16_t kEndDiscardPrompt = Msg(49);
// The three-way choice's answers as this mode reads them.
constexpr std::int16_t kEndChoiceBack = 0;
constexpr std::int16_t kEndChoiceSave = 1;
constexpr std::int16_t kEndChoiceDiscard = 2;
constexpr std::string_view kEndSavedJournalTag = "S";

struct TEndDrawingState {
  std::int16_t step;
  TYesNoCancelRequest choice;
  TYesNoRequest discard;
};

// Save and end: the next step; a save that failed keeps the drawing open.
std::int16_t SaveAndEnd() {
  TDrawingFilesPort& files = DrawingFilesPort();
  if (files.IsReadOnlyDrawing()) {
    ShowWriteProtected(kInUseExtension);
    return kEndStepBack;
  }
  if (const int code = files.SaveDrawingOnClose(); code != 0) {
    files.ReportSaveError(OpenDrawingFileName(kAtRestExtension), code);
    return kEndStepBack;
  }
  files.AppendJournalRecord(kEndSavedJournalTag);
  return kEndStepClose;
}

std::int16_t CarryOutEndStep(TEndDrawingState& s) {
  std::int16_t result = 0;
  switch (s.step) {
    case kEndStepChoice:
      ShowPromptMessage(kEndChoicePrompt);
      RequestYesNoCancel(s.choice, result);
      return result;
    case kEndStepDiscard:
      ShowPromptMessage(kEndDiscardPrompt);
      RequestYesNo(0, s.discard, result);
      return result;
    case kEndStepClose:
      Sys().commandLevel = 0;
      ModeEngine().drawingOpen = false;
      // The files go before the name: the work file's name is built from it.
      DrawingFilesPort().CloseDrawingFiles();
      Sys().drawingName = TShortString();
      return kModeAbort;
    default:
      return kModeLeave;
  }
}

std::int16_t EnterEndDrawing(TEndDrawingState& s) {
  s.step = kEndStepChoice;
  return CarryOutEndStep(s);
}

std::int16_t StepEndDrawing(TEndDrawingState& s) {
  if (s.step == kEndStepChoice) {
    switch (s.choice.answer) {
      case kEndChoiceSave: s.step = SaveAndEnd(); break;
      case kEndChoiceDiscard: s.step = kEndStepDiscard; break;
      case kEndChoiceBack:
      default: s.step = kEndStepBack; break;
    }
  } else if (s.step == kEndStepDiscard) {
    s.step = s.discard.answer != 0 ? kEndStepClose : kEndStepBack;
  }
  return CarryOutEndStep(s);
}

}  // namespace file_menu
}  // namespace

TDxfDialogHooks& DxfDialogHooks() { return Ctx().State<TDxfDialogHooks>(); }

void RequestMode395(std::int16_t parameter, TMode395Request& block, std::int16_t& result) {
  AimModeRequest(block, kScreenPictureMode, result).parameter = parameter;
}

bool RegisterFileMenuModes() {
  using namespace file_menu;
  const bool menu = RegisterMode(
      kFileMenuMode, DefineMode<TFileMenuState, void>(EnterFileMenu, StepFileMenu,
                                                      [](TFileMenuState& s) { s.step = kMenuStepLeave; }));
  const bool end = RegisterMode(
      kEndDrawingMode, DefineMode<TEndDrawingState, void>(EnterEndDrawing, StepEndDrawing,
                                                          [](TEndDrawingState& s) { s.step = kEndStepBack; }));
  const bool manager = RegisterFileManagerMode();
  return menu && end && manager;
}

}  // namespace kv
