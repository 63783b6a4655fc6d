#pragma once
// The files subsystem's download of a dropped web address, served by download threads that live
// until their transfer has been reported on the main thread.
#include "files/main_file_handlers.h"

namespace kv {

class TLinkUrlDownload final : public TUrlDownloadPort {
 public:
  // False, and nothing started, for an address that is not allowed.
  bool StartDownload(std::string_view url, std::string_view target, std::function<void()> done) override;
};

TLinkUrlDownload& LinkUrlDownload();

}  // namespace kv
