#include "files/file_services.h"

#include <cstdio>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "files/autosave.h"
#include "files/criteria_files.h"
#include "files/drawing_caption.h"
#include "files/drawing_files.h"
#include "files/drawing_files_port.h"
#include "files/file_menu.h"
#include "files/file_layer_hooks.h"
#include "files/layers/layer_import_form.h"
#include "files/layers/layer_import_form_qt.h"
#include "files/layers/layer_manager.h"
#include "files/main_file_handlers.h"
#include "files/open_drawing.h"
#include "files/properties/properties_form_qt.h"
#include "files/recovery_dialog.h"
#include "files/recovery_form_qt.h"
#include "files/stale_temporaries.h"
#include "files/xref/xref_services.h"
#include "files/start_choice.h"
#include "files/start_dialog.h"
#include "files/start_dialog_qt.h"
#include "shell/startup/engine_startup.h"

namespace kv {

void InstallFileServices(QWidget* owner, bool forms, std::string_view startupDrawing, bool startedByAutomation) {
  // Past the single-instance guard no other run of ours uses the private folder: what a killed run
  // left there goes before anything of this run is made.
  RemoveStalePrivateTemporaries();
  InstallDrawingFiles();
  InstallMainFileHandlers();
  InstallCriteriaFiles();
  DrawingFileHooks().pruneRecentFiles = [] { PruneRecentFiles(); };
  RegisterOpenDrawingMode();
  RegisterFileMenuModes();
  InstallLayerManager();
  InstallXrefServices();
  RegisterXrefModes();
  InstallXrefMenu(forms);
  RegisterStartChoiceMode();
  SetStartupDrawing(startupDrawing, startedByAutomation);
  EngineServices().resetAutosaveClock = [] { ResetAutosaveClock(); };
  InstallPropertiesForm(owner, forms);
  if (!forms) {
    // Nobody answers: the recovery takes what it proposes, so that what a dead run left becomes
    // drawing files rather than staying unseen; standard error says what became of them.
    InstallRecoveryForm(UnattendedRecoveryMaker([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }));
    return;
  }
  InstallRecoveryForm(CorrDialogFormMaker());
  InstallLayerImportForm(LayerImportFormRunner(owner));
  // A start dialog asked for after the window has gone shows without an owner.
  InstallStartDialog([window = QPointer<QWidget>(owner)] { return QtStartDialogMaker(window.data())(); });
}

TPortList ListPortsAndHooks() {
  TPortList ports = ListAllPorts();
  ListFileLayerHooks(ports);
  return ports;
}

}  // namespace kv
