// The catalogue's port defaults and listing.
#include "catalogue/ports/port_list.h"
#include "catalogue/ports/seams.h"

namespace kv {
namespace {
namespace catalogue_ports {

class TNoCatalogueEditor final : public TCatalogueEditorPort {
 public:
  int EditWindowDoor3DSymbol(int, const std::string&) override { return 0; }
  int RunComponentEditor(int, const std::string&) override { return 0; }
};

TNoCatalogueEditor noCatalogueEditor;

}  // namespace catalogue_ports
}  // namespace

template <>
TCatalogueEditorPort& DefaultPort<TCatalogueEditorPort>() {
  return catalogue_ports::noCatalogueEditor;
}

void ListCataloguePorts(TPortList& list) {
  ListPort<TCatalogueEditorPort>(list, "TCatalogueEditorPort", "catalogue");
}

}  // namespace kv
