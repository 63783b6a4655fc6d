// The port defaults of symbols, hatching, line types and pens, and their listing.
#include "symbols/ports/output.h"
#include "symbols/ports/port_list.h"

namespace kv {
namespace {
namespace symbols_ports {

class TNoPenFileName final : public TPenFileNamePort {
 public:
  std::string GetCurrentPenFileName() override { return {}; }
  void SetCurrentPenFileName(std::string_view) override {}
};
TNoPenFileName noPenFileName;

}  // namespace symbols_ports
}  // namespace

template <>
TPenFileNamePort& DefaultPort<TPenFileNamePort>() {
  return symbols_ports::noPenFileName;
}

void ListSymbolsPorts(TPortList& list) { ListPort<TPenFileNamePort>(list, "TPenFileNamePort", "symbols"); }

}  // namespace kv
