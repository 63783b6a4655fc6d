#pragma once
// What the layers ask of the application shell when a layer becomes current: its name and colour
// in the status bar, and the switches bar refreshed from the drawing settings.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

struct TLayerRecord;

class TLayerStatusPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TLayerStatusPort() = default;
  virtual void ShowLayerStatus(const TLayerRecord& layer) = 0;
  virtual void UpdateSwitchesBar() = 0;
};

// The default shows nothing.
template <>
TLayerStatusPort& DefaultPort<TLayerStatusPort>();
inline TLayerStatusPort& LayerStatusPort() { return Port<TLayerStatusPort>(); }
// nullptr restores the default.
inline void InstallLayerStatusPort(TLayerStatusPort* port) { InstallPort(port); }

}  // namespace kv
