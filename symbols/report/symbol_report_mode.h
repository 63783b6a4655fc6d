#pragma once
// Mode 404, the symbol report: a report template chosen, the current list's used symbols reported
// through it on the text console, page by page, then placed as texts, saved as a text file or
// printed on request.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kSymbolReportMode = 404;

void RegisterSymbolReportMode();

}  // namespace kv
