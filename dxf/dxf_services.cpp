#include "dxf/dxf_services.h"

#include <filesystem>

#include "dxf/import/import_mode.h"
#include "dxf/mapping/mapping_file.h"
#include "files/file_menu.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "shell/dialogs/file_name_modes.h"

namespace kv {

namespace {

constexpr std::string_view kDxfLastImportValue = "DXFIN";
constexpr int kDxfInPathSlot = 13;
// The file menu's import: the centimetre bit, neither option.
constexpr int kDxfFileMenuUnitKind = 1;

struct TDxfImportModeState {
  std::int16_t state = 0;
  char copies[kDxfImportStateSize - sizeof(std::int16_t)] = {};
};
static_assert(sizeof(TDxfImportModeState) == kDxfImportStateSize);

// The last imported file is proposed when it still lies in the exchange folder; the chosen one is
// remembered, its folder becoming the exchange folder.
bool OpenDxfInDialog(std::string& fileName) {
  const std::string last = ReadUserRegistryValue(kDxfRegistrySubkey, kDxfLastImportValue, "");
  TFileNameQuery query;
  query.folder = GetPath(kDxfInPathSlot);
  std::error_code error;
  const std::filesystem::path lastPath(last);
  if (!last.empty() && std::filesystem::exists(lastPath, error) &&
      lastPath.parent_path().string() + "/" == query.folder)
    query.name = lastPath.filename().string();
  query.filter = "AutoCad (*.DXF)|*.DXF";
  query.keepExtension = true;
  FileNameInput(query);
  if (query.status != 0) return false;
  fileName = query.fullName;
  WriteUserRegistryValue(kDxfRegistrySubkey, kDxfLastImportValue, fileName);
  SetPath(kDxfInPathSlot, query.folder);
  return true;
}

}  // namespace

void RegisterDxfModes() {
  RegisterMode(kDxfImportMode, DefineMode<TDxfImportModeState, TMode573Request*>(
                                   [](TDxfImportModeState& s, TMode573Request* request) {
                                     s.state = 0;
                                     if (request) StartDxfImport(*request);
                                     return kModeLeave;
                                   },
                                   [](TDxfImportModeState&, TMode573Request*) { return kModeLeave; },
                                   [](TDxfImportModeState& s, TMode573Request*) { s.state = 0; }));
}

void InstallDxfServices() {
  TDxfDialogHooks& hooks = DxfDialogHooks();
  hooks.openDxfInDialog = OpenDxfInDialog;
  hooks.importDxfFile = [](std::string_view fileName, int) {
    StartImportWithOptions(fileName, kDxfFileMenuUnitKind, false, false);
  };
}

}  // namespace kv
