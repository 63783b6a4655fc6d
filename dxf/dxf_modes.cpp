#include "dxf/dxf_modes.h"

#include <string>
#include <string_view>

#include "database/records/entity_record.h"
#include "display/ports/exchange.h"
#include "dxf/export/entity_conversion.h"
#include "dxf/export/export_mode.h"
#include "dxf/mapping/mapping_file.h"
#include "files/file_menu.h"
#include "foundation/core/port.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "shell/dialogs/file_name_modes.h"

namespace kv {
namespace {
namespace dxf_modes {

constexpr int kExportFolderSlot = 13;
constexpr std::string_view kExportFilter = "AutoCad (*.DXF)|*.DXF";

// The parts the display sends while an export vectorises a dimension go out as records.
class TExportWriter final : public TExportWriterPort {
 public:
  void ExportEntityRecord(const TEntityRecord& part) override { SendEntity(part); }
  void ExportTextWithFace(const TEntityRecord& text, std::string_view faceName) override { SendEntity(text, faceName); }
};

bool EndsWithoutCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char a = s[s.size() - tail.size() + i];
    if ((a | 0x20) != (tail[i] | 0x20)) return false;
  }
  return true;
}

// The target asked for through the file-name input, so that macro keys can give it: the export
// folder, the drawing's name proposed, DXF files offered.
bool OpenDxfOutDialog(std::string& fileName, std::int32_t& format) {
  TFileNameQuery query;
  query.name = Sys().drawingName.Str();
  query.folder = GetPath(kExportFolderSlot);
  query.filter = std::string(kExportFilter);
  query.keepExtension = true;
  FileNameInput(query);
  if (query.status == kFileNameCancelled || query.fullName.empty()) return false;
  fileName = query.fullName;
  if (!query.folder.empty()) SetPath(kExportFolderSlot, query.folder);
  format = EndsWithoutCase(fileName, ".dwg") ? 1 : 0;
  return true;
}

}  // namespace dxf_modes
}  // namespace

bool RegisterDxfModes() { return RegisterDxfExportMode(); }

void InstallDxfServices() {
  static dxf_modes::TExportWriter writer;
  InstallPort<TExportWriterPort>(&writer);
  TDxfDialogHooks& hooks = DxfDialogHooks();
  hooks.loadDxfColourMap = [] { LoadDxfColourMap(); };
  hooks.openDxfOutDialog = &dxf_modes::OpenDxfOutDialog;
}

}  // namespace kv
