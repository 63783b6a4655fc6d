#pragma once
// What the layer list and the layer choice ask of the display: a layer's entities drawn or
// erased, the drawing window painted anew, one entity's highlight, and the redraw switch that
// says whether a layer switched on is drawn at once.
#include <cstdint>
#include <string_view>

#include "database/store/entity_address.h"
#include "foundation/core/port.h"

namespace kv {

struct TEntityRecord;

class TLayerDisplayPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TLayerDisplayPort() = default;
  // Every entity of the layer through the screen's display pipeline; mode 0 erases, 1 draws. The
  // break code of the walk (foundation/break_port.h).
  virtual int DrawLayerEntities(TEntityAddress layer, int mode) = 0;
  // flag 0 a partial, 1 a full repaint.
  virtual void RepaintDrawing(int flag) = 0;
  virtual void DrawEntityHighlight(const TEntityRecord& record, bool on) = 0;
  virtual bool RedrawSwitch() = 0;
};

// The default draws nothing and has the redraw switch on.
template <>
TLayerDisplayPort& DefaultPort<TLayerDisplayPort>();
inline TLayerDisplayPort& LayerDisplayPort() { return Port<TLayerDisplayPort>(); }
// nullptr restores the default.
inline void InstallLayerDisplayPort(TLayerDisplayPort* port) { InstallPort(port); }

}  // namespace kv
