// The walls folder's port defaults and listing.
#include "walls/ports/catalogue.h"
#include "walls/ports/port_list.h"

namespace kv {
namespace {

class TNoElementCatalogue final : public TElementCataloguePort {
 public:
  int BrowseKind(std::string_view, std::string&, std::string&) override { return -1; }
  int PickTableRecord(const std::string&, std::string&) override { return 27; }
};

TNoElementCatalogue noElementCatalogue;

}  // namespace

template <>
TElementCataloguePort& DefaultPort<TElementCataloguePort>() {
  return noElementCatalogue;
}

void ListWallsPorts(TPortList& list) { ListPort<TElementCataloguePort>(list, "TElementCataloguePort", "walls"); }

}  // namespace kv
