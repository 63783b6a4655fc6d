#pragma once
// What the display asks of the 3D views, rendering and raster images (a later subsystem): the
// raster images of the image slots, the switch between view kinds, and the optional level-3 output
// and shading drivers.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TRenderDisplayPort {
 public:
  static constexpr std::string_view kImplementer = "render";
  virtual ~TRenderDisplayPort() = default;
  virtual void ClearImageSlots() = 0;
  virtual void DrawImageSlots() = 0;
  // Switches the current view kind, with its own redraw.
  virtual void SwitchViewKind(std::int16_t kind) = 0;
  // The level-3 output driver of that name: its result (0 none), and its start with that result.
  virtual std::int32_t LoadOutputModule(std::string_view name) = 0;
  virtual void InitOutputModule(std::int32_t result) = 0;
  // The display option bits of the output driver; 0 without one.
  virtual std::uint16_t OutputOptionWord() = 0;
  // Hands the main window's pending placement to the output driver; false when it refuses it.
  virtual bool AcceptPlacement() = 0;
  virtual bool ShadingAvailable() = 0;
  // One command of the shading driver; false when it fails.
  virtual bool ShadingCommand(std::int16_t command) = 0;
  virtual void ReleaseOutputDriver() = 0;
  // The output driver takes 3D elements (it has a record sink).
  virtual bool ElementOutputAvailable() { return false; }
};
// The default has no images, no output driver and no shading driver.
template <>
TRenderDisplayPort& DefaultPort<TRenderDisplayPort>();
inline TRenderDisplayPort& RenderDisplayPort() { return Port<TRenderDisplayPort>(); }

// The shaded rendering of the chosen entities into the selected screen area, with a view's three
// render option words; false when it could not run.
class TShadedViewPort {
 public:
  static constexpr std::string_view kImplementer = "render";
  virtual ~TShadedViewPort() = default;
  virtual bool RenderShadedView(std::int16_t option1, std::int16_t option2, std::int16_t option3) = 0;
};
// The default renders nothing.
template <>
TShadedViewPort& DefaultPort<TShadedViewPort>();
inline TShadedViewPort& ShadedViewPort() { return Port<TShadedViewPort>(); }

}  // namespace kv
