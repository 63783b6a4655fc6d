/*
 * Reports what the file layer still needs from other parts of the program, as entries in a port
 * list. ListFileLayerHooks sums up each hook structure in one entry with a flag for being empty,
 * while ListAllPorts starts from the program's ports and lets ListFilesPorts append to the same
 * list.
 */
#include "files/file_layer_hooks.h"

#include "files/drawing_caption.h"
#include "files/drawing_preview.h"
#include "files/file_menu.h"
#include "files/main_file_handlers.h"
#include "files/open_drawing.h"
#include "files/ports/symbols.h"
#include "shell/startup/port_report.h"

namespace kv {

void ListFileLayerHooks(TPortList& list) {
  const TOpenDrawingHooks& open = OpenDrawingHooks();
  // A single filled hook is enough to clear the flag: with only loadAllXrefs set, openEmpty is
  // false. A new hook has to join this test, or a structure holding nothing else would be listed
  // as empty.
  const bool openEmpty = !open.loadAllXrefs && !open.warnMissingXrefs && !open.refreshLayerOwnerFlags &&
                         !open.showLineTypeStatus && !open.readImageAttributes && !open.officeLinkActive &&
                         !open.clearOfficeLinkChanged;
  list.push_back({"TOpenDrawingHooks", "files", "xref", openEmpty});
  const TDxfDialogHooks& dxf = DxfDialogHooks();
  const bool dxfEmpty = !dxf.openDxfInDialog && !dxf.importDxfFile && !dxf.loadDxfColourMap && !dxf.openDxfOutDialog;
  list.push_back({"TDxfDialogHooks", "files", "dxf", dxfEmpty});
  const TOfficeFileHooks& office = OfficeFileHooks();
  const bool officeEmpty = !office.officeProjectName && !office.officeDrawingFolder && !office.noticeImport &&
                           !office.noticeLayerFile && !office.officeLayerFolder && !office.noticeXref;
  list.push_back({"TOfficeFileHooks", "files", "links", officeEmpty});
}

void ListFilesPorts(TPortList& list) {
  ListMainFileHandlerPorts(list);
  ListPort<TPofPreviewPort>(list, "TPofPreviewPort", "files");
  ListPort<TSymbolFilesPort>(list, "TSymbolFilesPort", "files");
}

TPortList ListAllPorts() {
  TPortList list = ListProgramPorts();
  ListFilesPorts(list);
  return list;
}

}  // namespace kv
