#include "links/links_services.h"

#include "foundation/core/port.h"
#include "links/downloads/url_download_service.h"

namespace kv {

void InstallLinkServices() {
  InstallPort<TUrlDownloadPort>(&LinkUrlDownload());
  InstallPort<TDownloadPort>(&LinkCatalogueDownload());
}

}  // namespace kv
