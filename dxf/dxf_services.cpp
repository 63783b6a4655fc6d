#include "dxf/dxf_services.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

#include "database/records/entity_record.h"
#include "dxf/dialogs/export_settings_form.h"
#include "dxf/dialogs/import_forms.h"
#include "display/ports/exchange.h"
#include "dxf/export/entity_conversion.h"
#include "dxf/export/export_mode.h"
#include "dxf/export/quick_exports.h"
#include "dxf/import/import_driver.h"
#include "dxf/ownwriter/own_dxf_export.h"
#include "dxf/vrml/vrml_export.h"
#include "dxf/import/import_mode.h"
#include "dxf/mapping/mapping_file.h"
#include "files/file_menu.h"
#include "foundation/core/port.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "platform/text/codepages.h"
#include "shell/dialogs/file_name_modes.h"
#include "shell/ports/dxf.h"

namespace kv {
namespace {
namespace dxf_services {

// The file menu's import: the centimetre bit, neither option.
constexpr int kDxfFileMenuUnitKind = 1;

struct TDxfImportModeState {
  std::int16_t state = 0;
  TMode573Request request;  // the block as act 0 found it
  char rest[kDxfImportStateSize - alignof(TMode573Request) - sizeof(TMode573Request)] = {};
};
static_assert(sizeof(TDxfImportModeState) == kDxfImportStateSize);
static_assert(std::is_trivially_destructible_v<TDxfImportModeState>);

// The import's file form, made anew for each choice.
bool OpenDxfInDialog(std::string& fileName) {
  TDlgDXFIn form;
  if (form.OpenDXFinDLG() != kFormOk) return false;
  fileName = form.fileName;
  return true;
}

// The parts the display sends while an export vectorises a dimension go out as records.
class TExportWriter final : public TExportWriterPort {
 public:
  void ExportEntityRecord(const TEntityRecord& part) override { SendEntityPart(part); }
  void ExportTextWithFace(const TEntityRecord& text, std::string_view faceName) override {
    SendEntityPart(text, faceName);
  }
};

// The main window's exports outside the export mode.
class TExchangeMenu final : public TExchangeMenuPort {
 public:
  bool ExportFacilityData() override { return ExportFacilityManagement(); }
  bool ExportMeeting2D() override { return QuickDwgToViewer(); }
  bool ExportMeeting3D() override { return ExportVrmlToViewer(); }
  bool StartViewer(const std::string& file) override { return StartExternalViewer(file); }
  bool IsMeetingViewerRegistered() override { return ExternalViewerInstalled(); }
};

bool EndsWithoutCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char a = s[s.size() - tail.size() + i];
    if ((a | 0x20) != (tail[i] | 0x20)) return false;
  }
  return true;
}

// The target dialog, made for each export and freed after it; a DWG target is refused later by the
// writer with its own text.
bool OpenDxfOutDialog(std::string& fileName, std::int32_t& format) {
  TDlgDXFOut form;
  if (form.OpenDXFoutDLG() != kFormOk) return false;
  fileName = form.targetName;
  format = EndsWithoutCase(fileName, ".dwg") ? 1 : 0;
  return true;
}

}  // namespace dxf_services
}  // namespace

void RegisterDxfModes() {
  using namespace dxf_services;
  RegisterDxfExportMode();
  RegisterOwnDxfExportMode();
  RegisterMode(kDxfImportMode, DefineMode<TDxfImportModeState, TMode573Request*>(
                                   [](TDxfImportModeState& s, TMode573Request* request) {
                                     s.state = 0;
                                     // Requested from outside a mode, the block may have been read
                                     // over by a waiting mode or not be given at all.
                                     s.request = Mode573RequestFor(request);
                                     StartDxfImport(s.request);
                                     return kModeLeave;
                                   },
                                   [](TDxfImportModeState&, TMode573Request*) { return kModeLeave; },
                                   [](TDxfImportModeState& s, TMode573Request*) { s.state = 0; }));
}

void InstallDxfServices() {
  using namespace dxf_services;
  static TExportWriter writer;
  InstallPort<TExportWriterPort>(&writer);
  static TExchangeMenu exchangeMenu;
  InstallPort<TExchangeMenuPort>(&exchangeMenu);
  // The viewer's 3D view hands over the file the own writer's VRML export writes.
  SetVrmlFileWriter([](const std::string& fileName) { return ExportVrmlFile(fileName); });
  TDxfDialogHooks& hooks = DxfDialogHooks();
  hooks.openDxfInDialog = OpenDxfInDialog;
  hooks.importDxfFile = [](std::string_view fileName, int) {
    StartImportWithOptions(fileName, kDxfFileMenuUnitKind, false, false);
  };
  hooks.loadDxfColourMap = [] { LoadDxfColourMap(); };
  hooks.openDxfOutDialog = &OpenDxfOutDialog;
}

void InstallDxfUnattendedReport() {
  InstallDxfImportReportSink([](std::string_view oem) {
    const std::string line = "kavrel: " + platform::OemToUtf8(oem) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  });
}

}  // namespace kv
