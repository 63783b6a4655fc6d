#pragma once
// What the zone layers and the layer choice ask of the application's frame: the working base and
// top shown in the coordinate window, and the pause before a hint appears (the layer menu shortens
// it while it runs, so that the hints of its layer keys come at once).
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TLayerShellPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TLayerShellPort() = default;
  virtual void ShowCoordinateStatus() = 0;
  // Milliseconds.
  virtual int HintPause() = 0;
  virtual void SetHintPause(int milliseconds) = 0;
};

// The default shows nothing and keeps the pause it is given (500 ms at first), per context.
template <>
TLayerShellPort& DefaultPort<TLayerShellPort>();
inline TLayerShellPort& LayerShellPort() { return Port<TLayerShellPort>(); }
// nullptr restores the default.
inline void InstallLayerShellPort(TLayerShellPort* port) { InstallPort(port); }

}  // namespace kv
