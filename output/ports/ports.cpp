// The port defaults of printing and plotting, and their listing.
#include "output/ports/catalogue.h"
#include "output/ports/links.h"
#include "output/ports/port_list.h"

namespace kv {
namespace {
namespace output_ports {

// Writes only cancel and keyCode. The table, key and record number keep the caller's values, so a
// caller must look at cancel first.
class TNoTableNavigator final : public TTableNavigatorPort {
 public:
  void NavigatePenTable(std::string&, int, std::uint16_t&, std::string&, int, std::int16_t& cancel,
                        std::int16_t& keyCode, std::int16_t, std::int16_t) override {
    cancel = 1;
    keyCode = 27;
  }
};
TNoTableNavigator noTableNavigator;

// The two sends are empty, so calling them without asking OfficeLinkActive has no effect.
class TNoOfficePlot final : public TOfficePlotPort {
 public:
  bool OfficeLinkActive() override { return false; }
  void Send_Info_PlotFile(std::uint8_t, std::string_view, std::string_view) override {}
  void NoticePictureFile(std::string_view) override {}
};
TNoOfficePlot noOfficePlot;

}  // namespace output_ports
}  // namespace

template <>
TTableNavigatorPort& DefaultPort<TTableNavigatorPort>() {
  // The object has static storage, so the reference stays valid after the call.
  return output_ports::noTableNavigator;
}

template <>
TOfficePlotPort& DefaultPort<TOfficePlotPort>() {
  return output_ports::noOfficePlot;
}

// A port left out here still works but is missing from the listing.
void ListOutputPorts(TPortList& list) {
  ListPort<TTableNavigatorPort>(list, "TTableNavigatorPort", "output");
  ListPort<TOfficePlotPort>(list, "TOfficePlotPort", "output");
}

}  // namespace kv
