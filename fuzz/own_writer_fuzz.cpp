// Any input as the line-type file the own DXF writer reads for its line-type table: parsed into its
// definitions. What must hold for any input: no crash, no undefined behaviour, every scale and
// segment value finite. (The writer reads no font factor file: it writes no text styles.)
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dxf/ownwriter/own_dxf_export.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const kv::TDxfLineTypeEntry& e : kv::ParseDxfLineTypeFile(bytes)) {
    if (!std::isfinite(e.scale)) std::abort();
    for (const auto& [angle, length] : e.segments)
      if (!std::isfinite(angle) || !std::isfinite(length)) std::abort();
  }
  return 0;
}
