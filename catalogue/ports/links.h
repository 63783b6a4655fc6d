#pragma once
// What the catalogue asks of the links subsystem: an object file dropped on the browser fetched
// from the web into the symbol's folder.
#include <functional>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TDownloadPort {
 public:
  static constexpr std::string_view kImplementer = "links";
  virtual ~TDownloadPort() = default;
  // The address fetched into the target (OEM) on a thread of its own; `done` runs on the main
  // thread at the thread's end, whatever came of it. False, and nothing started, for an address
  // that is not allowed.
  virtual bool StartDownload(std::string_view url, std::string_view target, std::function<void()> done) = 0;
};

// The default fetches nothing.
template <>
TDownloadPort& DefaultPort<TDownloadPort>();
inline TDownloadPort& DownloadPort() { return Port<TDownloadPort>(); }

}  // namespace kv
