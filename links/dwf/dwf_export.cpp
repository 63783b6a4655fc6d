#include "links/dwf/dwf_export.h"

#include <cstdio>
#include <filesystem>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/named_views.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/world_primitives.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "links/office/office_link.h"
#include "platform/dialogs/file_dialog.h"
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
  explicit TDwfPass(TDwfLineTarget& target) : curve_(DrawingSettings().Short(settings_at::kPointInputSetting)) {
    SetDwfTarget(&target);
    Sys().outputRedirect = kRedirectDwf;
    DrawingSettings().SetShort(settings_at::kPointInputSetting, 0);
  }
  ~TDwfPass() {
    DrawingSettings().SetShort(settings_at::kPointInputSetting, curve_);
    Sys().outputRedirect = kRedirectScreen;
    SetDwfTarget(nullptr);
  }

 private:
  std::int16_t curve_;
};

std::string AskDwfFile(const std::string& folder) {
  platform::TFileDialogRequest request;
  request.kind = platform::TFileDialogKind::save;
  std::string extension = Resource(3700);
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  request.defaultExtension = extension;
  request.options = platform::kFileDialogOverwritePrompt | platform::kFileDialogPathMustExist;
  request.filter = platform::AnsiToUtf8(Resource(3701));
  request.initialFolder = folder;
  const std::string name(Sys().drawingName.View());
  const std::string shortName = std::filesystem::path(platform::OemToUtf8(name)).stem().string();
  request.fileName = folder + shortName + Resource(3700);
  const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(request);
  return answer.accepted ? answer.fileName : std::string();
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
  const std::string folder = OfficeLinkOn() ? ResolveOfficePath(OfficeLinkState().officeProjectBase, kDwfPathSlot)
                                            : GetPath(kDwfPathSlot);
  const std::string file = AskDwfFile(folder);
  if (file.empty()) return false;
  SetPath(kDwfPathSlot, std::filesystem::path(file).parent_path().string() + "/");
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
