#pragma once
// What the display asks of the output (plotting, a later subsystem): the plot stream.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"
#include "geometry/vectors.h"

namespace kv {

// What the segments ask of the plot stream: one segment in world units.
class TPlotStreamPort {
 public:
  static constexpr std::string_view kImplementer = "output";
  virtual ~TPlotStreamPort() = default;
  virtual void PlotSegment(void* targetData, const TVec3& from, const TVec3& to, std::int16_t colour) = 0;
};
// The default plots nothing.
template <>
TPlotStreamPort& DefaultPort<TPlotStreamPort>();
inline TPlotStreamPort& PlotStreamPort() { return Port<TPlotStreamPort>(); }

// The plot's choice of the entities to output, which a shaded pane renders; false when nothing
// could be chosen.
class TOutputSelectionPort {
 public:
  static constexpr std::string_view kImplementer = "output";
  virtual ~TOutputSelectionPort() = default;
  virtual bool SelectEntitiesForOutput() = 0;
};
// The default chooses nothing, so a shaded pane stays an empty frame.
template <>
TOutputSelectionPort& DefaultPort<TOutputSelectionPort>();
inline TOutputSelectionPort& OutputSelectionPort() { return Port<TOutputSelectionPort>(); }

}  // namespace kv
