#pragma once
// What the macro machine asks of printing and plotting: its ports, each naming its implementer.
#include <cstdint>
#include <span>
#include <string>

#include "foundation/core/port.h"

namespace kv {

// The plot driver, which a macro drives directly: its record of 72 bytes as the macro holds it,
// run through the driver's loop with a value, and the text the driver answered with.
inline constexpr int kMacroPlotRecordSize = 72;
class TMacroPlotDriverPort {
 public:
  static constexpr std::string_view kImplementer = "output";
  virtual ~TMacroPlotDriverPort() = default;
  // The driver's loop with the record (read and written back) and the value.
  virtual void PlotDriverLoop(std::span<std::uint8_t, kMacroPlotRecordSize> record, std::int32_t value) = 0;
  // The loop with a record of kind 1 and the value; the driver's answer as text (at most 254
  // characters, up to its first zero byte).
  virtual std::string PlotDriverText(std::int32_t value) = 0;
};

// The default does nothing and answers an empty text.
template <>
TMacroPlotDriverPort& DefaultPort<TMacroPlotDriverPort>();
inline TMacroPlotDriverPort& MacroPlotDriverPort() { return Port<TMacroPlotDriverPort>(); }

}  // namespace kv
