#pragma once
// What the drawing database asks of the automation server: its ports, each naming its implementer.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What entity access asks of the automation server: whether a client is connected, and the
// entity events it sends to it (131 created, 132 deleted, 133 clicked or, with cancelled, a click
// given up); what the root menu tells it when the drawing is closed and when the program quits;
// and what the layer commands tell it when a layer is switched on (121) or off (122).
struct TEntityRecord;

class TAutomationPort {
 public:
  static constexpr std::string_view kImplementer = "automation";
  virtual ~TAutomationPort() = default;
  // The server has at least one object: events are worth sending.
  virtual bool HasAutomationClients() = 0;
  virtual void FireEntityEvent(const TEntityRecord& record, std::int16_t event, bool cancelled = false) = 0;
  // The drawing `name` (its file name, OEM) is closed. With `saved` the client connection's saved
  // flag is set first; the event carries the connection's flag.
  virtual void FireDrawingClosed(bool saved, std::string_view name) = 0;
  virtual void FireQuit() = 0;
  // `name` the layer's 8 stored characters; event 121 now on, 122 now off.
  virtual void FireLayerStateChanged(std::string_view name, std::int16_t event) = 0;
};

// The default has no clients and sends nothing.
template <>
TAutomationPort& DefaultPort<TAutomationPort>();
inline TAutomationPort& AutomationPort() { return Port<TAutomationPort>(); }
// nullptr restores the default.
inline void InstallAutomationPort(TAutomationPort* port) { InstallPort(port); }

}  // namespace kv
