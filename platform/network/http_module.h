#pragma once
// The HTTP module's entry point (drivers/kvhttp, libkvhttp.so in the module folder), with C linkage:
//   THttpFetch* KvHttpFetchNew()   a fetcher over Qt Network, freed by delete
// The Qt fetcher loads the module at its first Get and keeps it to the end of the process; module
// and program are built together, so the fetcher's class crosses between them as it is.
#include "platform/network/http_fetch.h"

namespace kv::platform {

inline constexpr char kHttpModuleName[] = "kvhttp";
using TKvHttpFetchNew = THttpFetch*();

}  // namespace kv::platform
