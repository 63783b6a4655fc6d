#pragma once
// What the command engine asks of the 3D views, rendering and raster images: its ports, each naming
// its implementer.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What the screen elements ask of the image slots' owner: the current view kind (the pixel-zoom
// window follows the pointer only in kind 0) and the raster-image editing switch. The render
// subsystem installs it; the default answers kind 0 with editing off.
class TImageSlotPort {
 public:
  static constexpr std::string_view kImplementer = "render";
  virtual ~TImageSlotPort() = default;
  virtual std::int16_t CurrentViewKind() = 0;
  virtual bool RasterEditingOn() = 0;
};
template <>
TImageSlotPort& DefaultPort<TImageSlotPort>();
inline TImageSlotPort& ImageSlotPort() { return Port<TImageSlotPort>(); }
inline void InstallImageSlotPort(TImageSlotPort* port) { InstallPort(port); }

}  // namespace kv
