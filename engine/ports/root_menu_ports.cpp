// The defaults of the root menu's ports and their listing.
#include "engine/ports/port_list.h"
#include "engine/ports/root_menu.h"

namespace kv {
namespace {

class TNoProjectProperties final : public TProjectPropertiesPort {
 public:
  void ShowProjectProperties() override {}
};
// DefaultPort returns a reference to this object, so it needs static storage and must not become a
// local.
TNoProjectProperties noProjectProperties;

class TNoPlotterSetup final : public TPlotterSetupPort {
 public:
  bool PlotterConfigured() override { return false; }
};
TNoPlotterSetup noPlotterSetup;

}  // namespace

template <>
TProjectPropertiesPort& DefaultPort<TProjectPropertiesPort>() {
  return noProjectProperties;
}

template <>
TPlotterSetupPort& DefaultPort<TPlotterSetupPort>() {
  return noPlotterSetup;
}

// The name strings are typed by hand beside the template arguments, so renaming a port means
// changing its string here too.
void ListRootMenuPorts(TPortList& list) {
  ListPort<TProjectPropertiesPort>(list, "TProjectPropertiesPort", "engine");
  ListPort<TPlotterSetupPort>(list, "TPlotterSetupPort", "engine");
}

}  // namespace kv
