// The port defaults of the walls, and their listing.
#include "walls/ports/catalogue.h"
#include "walls/ports/port_list.h"

namespace kv {
namespace {
namespace wall_ports {

class TNoTableChooser final : public TTableChooserPort {
 public:
  bool ChooseTableRecord(std::string_view, std::string&) override { return false; }
};
TNoTableChooser noTableChooser;

}  // namespace wall_ports
}  // namespace

template <>
TTableChooserPort& DefaultPort<TTableChooserPort>() {
  return wall_ports::noTableChooser;
}

void ListWallPorts(TPortList& list) { ListPort<TTableChooserPort>(list, "TTableChooserPort", "walls"); }

}  // namespace kv
