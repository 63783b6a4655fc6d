#include "links/links_services.h"

#include "foundation/core/port.h"
#include "links/commands/numbered_commands.h"
#include "links/downloads/url_download_service.h"
#include "links/office/office_link.h"
#include "links/visualisation/visualisation_modes.h"
#include "shell/startup/startup_files.h"

namespace kv {
namespace {

// The start's office step; the rest is the program started by hand.
class TOfficeLinkStart final : public TStandAloneStart {
 public:
  int JoinOfficeLink() override { return ::kv::JoinOfficeLink(); }
  void FreeOfficeBinding() override { ::kv::FreeOfficeBinding(); }
};

}  // namespace

void InstallLinkServices() {
  InstallPort<TUrlDownloadPort>(&LinkUrlDownload());
  InstallPort<TDownloadPort>(&LinkCatalogueDownload());
  InstallOfficeLink();
}

void RegisterLinkModes() {
  RegisterNumberedCommandMode();
  RegisterVisualisationModes();
}

TStartupDrawingHost& LinkStartupHost() {
  static TOfficeLinkStart host;
  return host;
}

}  // namespace kv
