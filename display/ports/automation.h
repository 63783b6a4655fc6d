#pragma once
// What the display tells the automation server (a later subsystem): its clients' events.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TDisplayEventsPort {
 public:
  static constexpr std::string_view kImplementer = "automation";
  virtual ~TDisplayEventsPort() = default;
  virtual bool ClientsConnected() = 0;
  virtual void DisplayModeChanged(std::int16_t oldKind, std::int16_t newKind) = 0;
};
// The default has no clients.
template <>
TDisplayEventsPort& DefaultPort<TDisplayEventsPort>();
inline TDisplayEventsPort& DisplayEventsPort() { return Port<TDisplayEventsPort>(); }

}  // namespace kv
