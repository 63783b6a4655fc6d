#include "links/links_services.h"

#include "foundation/core/port.h"
#include "links/commands/numbered_commands.h"
#include "links/downloads/url_download_service.h"
#include "links/dwf/dwf_export.h"
#include "links/hli/hli_link.h"
#include "links/office/office_link.h"
#include "links/visualisation/visualisation_modes.h"
#include "links/visualisation/ov_visu.h"
#include "shell/ports/links.h"
#include "shell/startup/startup_files.h"

namespace kv {
namespace {

// The start's office step; the rest is the program started by hand.
class TOfficeLinkStart final : public TStandAloneStart {
 public:
  bool StartedByAutomation() override { return byAutomation; }
  bool byAutomation = false;
  int JoinOfficeLink() override { return ::kv::JoinOfficeLink(); }
  void FreeOfficeBinding() override { ::kv::FreeOfficeBinding(); }
};

// The links' items of the main window. Later links add theirs to the table.
class TLinkMenu final : public TLinkMenuPort {
 public:
  std::span<const TLinkMenuItem> LinkMenuItems() override { return kItems; }
  bool LinkMenuItemShown(std::string_view item) override {
    if (item == kExportO2c) return O2cExportSupported();
    return true;
  }
  void RunLinkMenuItem(std::string_view item) override {
    if (item == kPreview) TViewOvrin().Preview();
    if (item == kExportO2c) TViewOvrin().ExportO2C();
    if (item == kExportDwf) ExportDwf();
  }

 private:
  static constexpr std::string_view kPreview = "Ovrin1";
  static constexpr std::string_view kExportO2c = "MnuExportO2C";
  // The main window's own item (not listed here) hands its command over.
  static constexpr std::string_view kExportDwf = "MnuDateiExportDWF";
  static constexpr TLinkMenuItem kItems[] = {
      {kPreview, {"Pohled", "ObjectViewer", {}}},
      {kExportO2c, {"Soubor", "Export", "Do O2C souboru"}},
  };
};

}  // namespace

void InstallLinkServices() {
  static TLinkMenu linkMenu;
  InstallPort<TLinkMenuPort>(&linkMenu);
  InstallPort<TUrlDownloadPort>(&LinkUrlDownload());
  InstallPort<TDownloadPort>(&LinkCatalogueDownload());
  InstallOfficeLink();
}

void RegisterLinkModes() {
  RegisterNumberedCommandMode();
  RegisterVisualisationModes();
  RegisterHliModes();
}

TStartupDrawingHost& LinkStartupHost(bool startedByAutomation) {
  static TOfficeLinkStart host;
  host.byAutomation = startedByAutomation;
  return host;
}

}  // namespace kv
