// The macro language's port defaults and listing.
#include "macro/ports/output.h"
#include "macro/ports/port_list.h"

namespace kv {
namespace {
namespace macro_ports {

class TNoMacroPlotDriver final : public TMacroPlotDriverPort {
 public:
  void PlotDriverLoop(std::span<std::uint8_t, kMacroPlotRecordSize>, std::int32_t) override {}
  std::string PlotDriverText(std::int32_t) override { return {}; }
};
TNoMacroPlotDriver noMacroPlotDriver;

}  // namespace macro_ports
}  // namespace

template <>
TMacroPlotDriverPort& DefaultPort<TMacroPlotDriverPort>() {
  return macro_ports::noMacroPlotDriver;
}

void ListMacroPorts(TPortList& list) { ListPort<TMacroPlotDriverPort>(list, "TMacroPlotDriverPort", "macro"); }

}  // namespace kv
