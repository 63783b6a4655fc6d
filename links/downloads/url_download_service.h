#pragma once
// The downloads the files subsystem (a dropped web address) and the catalogue (an object file
// dropped on the browser) ask for, served by download threads that live until their transfer has
// been reported on the main thread.
//
// A fetched drawing or symbol is handed on only when it passes its store check: an error page
// sent as a success, or an empty answer, is reported and never opened.
#include "catalogue/ports/links.h"
#include "files/main_file_handlers.h"

namespace kv {

class TLinkUrlDownload final : public TUrlDownloadPort {
 public:
  // False, and nothing started, for an address that is not allowed.
  bool StartDownload(std::string_view url, std::string_view target, std::function<void()> done) override;
};

class TLinkCatalogueDownload final : public TDownloadPort {
 public:
  bool StartDownload(std::string_view url, std::string_view target, std::function<void()> done) override;
};

TLinkUrlDownload& LinkUrlDownload();
TLinkCatalogueDownload& LinkCatalogueDownload();

}  // namespace kv
