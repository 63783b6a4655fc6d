#pragma once
// What the main window asks of the building parts: the "Konstrukce krovu" item of "TRV systém".
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TEventGate;

class TRoofTimberPort {
 public:
  static constexpr std::string_view kImplementer = "building";
  virtual ~TRoofTimberPort() = default;
  // The roof's timber construction, run from the menu while the core waits for input; the redraw
  // afterwards is posted to the gate as a key.
  virtual void GenerateRafters(TEventGate& gate) = 0;
};

// The default does nothing.
template <>
TRoofTimberPort& DefaultPort<TRoofTimberPort>();
inline TRoofTimberPort& RoofTimberPort() { return Port<TRoofTimberPort>(); }
inline void InstallRoofTimberPort(TRoofTimberPort* port) { InstallPort(port); }

void ListShellBuildingPorts(TPortList& list);

}  // namespace kv
