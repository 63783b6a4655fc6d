// The DXF/DWG exchange's port defaults and listing.
#include "dxf/ports/links.h"
#include "dxf/ports/port_list.h"

namespace kv {
namespace {
namespace dxf_ports {

// Stands in while no link is installed: it answers that none is active, and a report made all the
// same is dropped.
class TNoExportOfficeLink final : public TExportOfficeLinkPort {
 public:
  bool OfficeLinkActive() override { return false; }
  void ReportWrittenFile(std::string_view, std::string_view, int) override {}
};
TNoExportOfficeLink noExportOfficeLink;

}  // namespace dxf_ports
}  // namespace

template <>
TExportOfficeLinkPort& DefaultPort<TExportOfficeLinkPort>() {
  // The object lives as long as the program, so the reference stays valid.
  return dxf_ports::noExportOfficeLink;
}

void ListDxfPorts(TPortList& list) { ListPort<TExportOfficeLinkPort>(list, "TExportOfficeLinkPort", "dxf"); }

}  // namespace kv
