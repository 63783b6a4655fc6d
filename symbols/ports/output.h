#pragma once
// What symbols, hatching, line types and pens ask of printing and plotting: its ports, each naming
// its implementer.
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// The drawing's current pen file, as the print settings keep it with the drawing (a full name, or a
// name in the pen folder).
class TPenFileNamePort {
 public:
  static constexpr std::string_view kImplementer = "output";
  virtual ~TPenFileNamePort() = default;
  virtual std::string GetCurrentPenFileName() = 0;
  // The pen table's OK names the pen file it wrote as the drawing's.
  virtual void SetCurrentPenFileName(std::string_view name) = 0;
};

// The default names no pen file: nothing is read, TEMP.PEN is not written; a name set is dropped.
template <>
TPenFileNamePort& DefaultPort<TPenFileNamePort>();
inline TPenFileNamePort& PenFileNamePort() { return Port<TPenFileNamePort>(); }
inline std::string GetCurrentPenFileName() { return PenFileNamePort().GetCurrentPenFileName(); }
inline void SetCurrentPenFileName(std::string_view name) { PenFileNamePort().SetCurrentPenFileName(name); }

}  // namespace kv
