#include "links/dwf/dwf_export.h"

#include <cstdio>
#include <filesystem>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/view_window.h"
#include "display/pipeline/world_primitives.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "links/office/office_link.h"
#include "foundation/modes/file_dialog_kind.h"
#include "shell/dialogs/file_name_modes.h"
#include "platform/text/codepages.h"
#include "platform/text/string_table.h"
#include "shell/startup/version_texts.h"

namespace kv {
namespace {
namespace dwf_export {

std::string& ModuleName() {
  static std::string name = kDwfModuleName;
  return name;
}

std::string Resource(int id) { return std::string(platform::ResourceString(id)); }

// Every segment of the redirected redraw: its colour, then the line.
class TDwfLineTarget final : public TWorldLineTarget {
 public:
  explicit TDwfLineTarget(TDwfDll& dll) : dll_(dll) {}
  void Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int32_t colour) override {
    TDllCase::CallEntry(dll_.DwfWriteColorIndex, colour);
    TDllCase::CallEntry(dll_.DwfWriteLine, std::int32_t{x1}, std::int32_t{y1}, std::int32_t{x2}, std::int32_t{y2});
  }

 private:
  TDwfDll& dll_;
};

// The redirection and the curve setting, put back however the pass ends.
class TDwfPass {
 public:
  // A display list in use would replay the view and hand the writer none of its lines: the pass
  // walks the drawing. That walk records the list without the lines the writer took, so the
  // screen's redraw afterwards walks it again.
  explicit TDwfPass(TDwfLineTarget& target) : curve_(DrawingSettings().Short(settings_at::kPointInputSetting)) {
    SetDwfTarget(&target);
    Sys().outputRedirect = kRedirectDwf;
    DrawingSettings().SetShort(settings_at::kPointInputSetting, 0);
    MarkDisplayListStale();
  }
  ~TDwfPass() {
    DrawingSettings().SetShort(settings_at::kPointInputSetting, curve_);
    Sys().outputRedirect = kRedirectScreen;
    SetDwfTarget(nullptr);
    MarkDisplayListStale();
  }

 private:
  std::int16_t curve_;
};

// The program's save input (a dialog asking before it replaces a file, or the name macro keys typed
// ahead); the full name (UTF-8) and its folder, or an empty name when it was left.
std::string AskDwfFile(std::string& folder) {
  TFileNameQuery query;
  query.folder = folder;
  const std::string name(Sys().drawingName.View());
  query.name = std::filesystem::path(name).stem().string();
  query.filter = platform::AnsiToOem(Resource(3701));
  query.keepExtension = true;
  query.titleText = platform::AnsiToOem(Resource(3701).substr(0, Resource(3701).find('|')));
  FileDialogKind() = kFileDialogKindSave;
  FileNameInput(query);
  if (query.status != 0 || query.fullName.empty()) return {};
  folder = query.folder;
  return platform::OemToUtf8(query.fullName);
}

}  // namespace dwf_export
}  // namespace

using namespace dwf_export;

TDwfDll::TDwfDll(std::string name) { DllName = std::move(name); }

void TDwfDll::BindEntryPoints() {
  Bind(DwfOpen, "DwfOpen", true);
  Bind(DwfClose, "DwfClose", true);
  Bind(DwfWriteColorMap, "DwfWriteColorMap", true);
  Bind(DwfWriteColorIndex, "DwfWriteColorIndex", true);
  Bind(DwfLineWriteAttributes, "DwfLineWriteAttributes", true);
  Bind(DwfWriteLine, "DwfWriteLine", true);
  Bind(DwfOpen1, "DwfOpen1", true);
  Bind(DwfWriteKeywords, "DwfWriteKeywords", true);
  Bind(DwfWriteBackground, "DwfWriteBackground", true);
}

void SetDwfModuleName(const std::string& name) { ModuleName() = name.empty() ? kDwfModuleName : name; }

dwfabi::TDwfColorMap MakeDwfColorMap() {
  dwfabi::TDwfColorMap map{};
  map.count = dwfabi::kColourCount;
  for (int n = 0; n < dwfabi::kColourCount; ++n) {
    std::int16_t r = 0, g = 0, b = 0;
    DeviceQueryPaletteRGB(static_cast<std::int16_t>(n), r, g, b);
    map.rgba[n][0] = static_cast<std::uint8_t>(r);
    map.rgba[n][1] = static_cast<std::uint8_t>(g);
    map.rgba[n][2] = static_cast<std::uint8_t>(b);
    map.rgba[n][3] = 255;
  }
  return map;
}

bool ExportDwf() {
  TDwfDll dll(ModuleName());
  if (!dll.Load()) return false;
  std::string folder = OfficeLinkOn() ? ResolveOfficePath(OfficeLinkState().officeProjectBase, kDwfPathSlot)
                                            : GetPath(kDwfPathSlot);
  const std::string file = AskDwfFile(folder);
  if (file.empty()) return false;
  SetPath(kDwfPathSlot, folder);
  const TVersionNumbers& v = VersionNumbers();
  char creator[256];
  std::snprintf(creator, sizeof creator, Resource(3702).c_str(), v.major, v.minor, v.release);
  const std::string creatorText = creator + Resource(3603);
  const std::string title = platform::OemToAnsi(Sys().drawingName.View()) + Resource(1007);
  TDllCase::CallEntry(dll.DwfOpen, 0, file.c_str(), Resource(3703).c_str(), creatorText.c_str(), title.c_str());
  TDllCase::CallEntry(dll.DwfWriteKeywords, Resource(3704).c_str());
  TDllCase::CallEntry(dll.DwfWriteColorMap, MakeDwfColorMap());
  TDllCase::CallEntry(dll.DwfWriteBackground, 0);
  TViewRecord view;
  CaptureCurrentView(view);
  TDwfLineTarget target(dll);
  {
    TDwfPass pass(target);
    ActivateView(view, true);
  }
  ActivateView(view, true);
  const bool written = TDllCase::CallEntry(dll.DwfClose, 0) == 1;
  dll.Unload();
  if (OfficeLinkOn()) {
    const TOfficeText drawing = OfficeText(Sys().drawingName.View());
    const TOfficeText id = OfficeText(OfficeLinkState().OfficeProjectId);
    const TOfficeText name = OfficeText(file);
    TDllCase::CallEntry(OfficeLinkState().binding->Send_Info_DWFFile, drawing.data(), id.data(), name.data());
  }
  return written;
}

}  // namespace kv
