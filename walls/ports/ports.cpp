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

class TNoElementCatalogue final : public TElementCataloguePort {
 public:
  int BrowseKind(std::string_view, std::string&, std::string&) override { return -1; }
  int PickTableRecord(const std::string&, std::string&) override { return 27; }
};
TNoElementCatalogue noElementCatalogue;

}  // namespace wall_ports
}  // namespace

template <>
TTableChooserPort& DefaultPort<TTableChooserPort>() {
  return wall_ports::noTableChooser;
}

template <>
TElementCataloguePort& DefaultPort<TElementCataloguePort>() {
  return wall_ports::noElementCatalogue;
}

void ListWallPorts(TPortList& list) {
  ListPort<TTableChooserPort>(list, "TTableChooserPort", "walls");
  ListPort<TElementCataloguePort>(list, "TElementCataloguePort", "walls");
}

}  // namespace kv
