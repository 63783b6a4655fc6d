/*
 * Backs the roof timber port with a default that does nothing, so the menu item can be called with
 * no building service installed, and enters the port in the listing under "shell".
 */
#include "shell/ports/building.h"

namespace kv {
namespace {

class TNoRoofTimber final : public TRoofTimberPort {
 public:
  void GenerateRafters(TEventGate&) override {}
};

}  // namespace

template <>
TRoofTimberPort& DefaultPort<TRoofTimberPort>() {
  static TNoRoofTimber none;
  return none;
}

void ListShellBuildingPorts(TPortList& list) { ListPort<TRoofTimberPort>(list, "TRoofTimberPort", "shell"); }

}  // namespace kv
