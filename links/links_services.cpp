/*
 * Connects the program links to the ports through which the rest of the program calls them, using
 * small adapter objects that forward to free functions. A menu item is known by its name: the
 * table lists it, LinkMenuItemShown decides on its visibility and RunLinkMenuItem runs it. The
 * adapters and the startup host are function-local statics, so the addresses and references handed
 * out stay valid after the installing function returns. Modes are registered separately from the
 * ports.
 */
#include "links/links_services.h"

#include "foundation/core/port.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "links/commands/numbered_commands.h"
#include "links/downloads/url_download_service.h"
#include "links/objects/o2c_import.h"
#include "links/objects/object_update.h"
#include "links/dwf/dwf_export.h"
#include "links/hli/hli_link.h"
#include "links/office/office_link.h"
#include "links/recognition/recognizer_link.h"
#include "links/vis_program/vis_program_link.h"
#include "links/visualisation/visualisation_modes.h"
#include "links/visualisation/ov_visu.h"
#include "platform/dialogs/message_box.h"
#include "shell/ports/links.h"
#include "shell/startup/startup_files.h"

namespace kv {
namespace {

// The start's office step; the rest is the program started by hand.
class TOfficeLinkStart final : public TStandAloneStart {
 public:
  bool StartedByAutomation() override { return byAutomation; }
  bool byAutomation = false;
  // The ::kv:: is needed: the bare name would find this member first and call itself without end.
  int JoinOfficeLink() override { return ::kv::JoinOfficeLink(); }
  void FreeOfficeBinding() override { ::kv::FreeOfficeBinding(); }
};

// The links' items of the main window. Later links add theirs to the table.
class TLinkMenu final : public TLinkMenuPort {
 public:
  std::span<const TLinkMenuItem> LinkMenuItems() override { return kItems; }
  // The two O2C items depend on what is available at the moment of the call; another name, even an
  // unknown one, counts as shown.
  bool LinkMenuItemShown(std::string_view item) override {
    if (item == kExportO2c) return O2cExportSupported();
    if (item == kImportO2c) return O2cImportDllPresent();
    return true;
  }
  // The names differ, so at most one branch runs, and an unknown name does nothing. The try block
  // covers the three items of the visualisation program; an exception from the preview, O2C or DWF
  // branches goes on to the caller.
  void RunLinkMenuItem(std::string_view item) override {
    if (item == kPreview) TViewOvrin().Preview();
    if (item == kExportO2c) TViewOvrin().ExportO2C();
    if (item == kImportO2c) PostO2cImportCommand();
    // A failed request of the visualisation program ends the command; the user sees why.
    try {
      if (item == kVisStart) TViewOvrinOEM();
      if (item == kVisTextureFile) VisTextureFileSetting();
      if (item == kVisSaveTextures) StartOvrinOem();
    } catch (const std::exception& e) {
      MessageBoxPort().ShowMessageBox(e.what(), LoadResourceText(1000), platform::kMbOk | platform::kMbIconError);
    }
    if (item == kExportDwf) ExportDwf();
  }

 private:
  static constexpr std::string_view kPreview = "Ovrin1";
  static constexpr std::string_view kExportO2c = "MnuExportO2C";
  static constexpr std::string_view kImportO2c = "MnuO2CImport";
  static constexpr std::string_view kVisStart = "StartKAVRELvis";
  static constexpr std::string_view kVisTextureFile = "SetTextureKAVRELvis";
  static constexpr std::string_view kVisSaveTextures = "SaveTextureKAVRELvis";
  // The main window's own item (not listed here) hands its command over.
  static constexpr std::string_view kExportDwf = "MnuDateiExportDWF";
  // A new item needs a row here and a branch in RunLinkMenuItem, or choosing it has no effect.
  // LinkMenuItemShown needs a change only if the item can be hidden.
  static constexpr TLinkMenuItem kItems[] = {
      {kPreview, {"Pohled", "ObjectViewer", {}}},
      {kExportO2c, {"Soubor", "Export", "Do O2C souboru"}},
      {kImportO2c, {"Soubor", "Import ", "Z O2C souboru..."}},
      {kVisStart, {"Nástroje", "KAVRELvis", "Spustit"}},
      {kVisTextureFile, {"Nástroje", "KAVRELvis", "Výběr stylu textur"}},
      {kVisSaveTextures, {"Nástroje", "KAVRELvis", "Uložení textur"}},
  };
};

// The recognition process as the shell and the texts reach it.
class TRecognizerService final : public TRecognizerPort {
 public:
  bool StartRecognition(std::int64_t mainWindow) override { return StartRecognizerAtStartup(mainWindow); }
  void StopRecognition() override { StopRecognizer(); }
  // Here 1 means the input has ended, whereas TextEntry sends 1 when it starts; the second
  // argument tells the two messages apart.
  void CommandLineInput(bool ended) override { PostRecognizerWindow(ended ? 1 : 0, kIcrCommandLine); }
  void HideRecognition(bool hide) override { PostRecognizerHide(hide ? 1 : 0); }
  void TextEntry(bool started) override { PostRecognizerWindow(started ? 1 : 0, kIcrTextEntry); }
  void ApplicationActive(bool active) override { PostRecognizerValue(active ? 1 : 0); }
  void SetShownListener(std::function<void(bool)> listener) override {
    SetRecognizerShownListener(std::move(listener));
  }
};

}  // namespace

// A repeated call installs the same two adapter objects again, since the statics are built once.
void InstallLinkServices() {
  static TLinkMenu linkMenu;
  InstallPort<TLinkMenuPort>(&linkMenu);
  static TRecognizerService recognizer;
  InstallPort<TRecognizerPort>(&recognizer);
  InstallPort<TUrlDownloadPort>(&LinkUrlDownload());
  InstallPort<TDownloadPort>(&LinkCatalogueDownload());
  InstallOfficeLink();
  InstallObjectUpdate();
}

void RegisterLinkModes() {
  RegisterNumberedCommandMode();
  RegisterVisualisationModes();
  RegisterHliModes();
}

TStartupDrawingHost& LinkStartupHost(bool startedByAutomation) {
  static TOfficeLinkStart host;
  // There is one host, and each call overwrites its flag: after LinkStartupHost(true), a plain
  // LinkStartupHost() returns the same object with byAutomation back at false.
  host.byAutomation = startedByAutomation;
  return host;
}

}  // namespace kv
