#pragma once
// What the command engine asks of the 3D views, rendering and raster images: its ports, each naming
// its implementer.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"
#include "foundation/core/rectangles.h"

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

// What the screen-element layer asks of the image slots: a slot's rectangle relative to the drawing
// area's origin, while the slot (1 to kImageSlotCount) shows an image. The render subsystem installs
// it; by default no slot shows one.
inline constexpr int kImageSlotCount = 4;

class TImageSlotAreaPort {
 public:
  static constexpr std::string_view kImplementer = "render";
  virtual ~TImageSlotAreaPort() = default;
  virtual bool ImageSlotArea(int slot, TIntRect& rect) = 0;
};
template <>
TImageSlotAreaPort& DefaultPort<TImageSlotAreaPort>();
inline TImageSlotAreaPort& ImageSlotAreaPort() { return Port<TImageSlotAreaPort>(); }
inline void InstallImageSlotAreaPort(TImageSlotAreaPort* port) { InstallPort(port); }

}  // namespace kv
