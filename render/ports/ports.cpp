// The rendering folder's port defaults and listing.
#include "render/ports/links.h"
#include "render/ports/port_list.h"

namespace kv {
namespace {
namespace render_ports {

class TNoImageOfficeLink final : public TImageOfficeLinkPort {
 public:
  bool OfficeLinkActive() override { return false; }
  void QueueFileNotice(std::string_view) override {}
};
// Lives at namespace scope because DefaultPort hands out a reference to it, which must stay valid
// as long as a caller holds it.
TNoImageOfficeLink noImageOfficeLink;

}  // namespace render_ports
}  // namespace

template <>
TImageOfficeLinkPort& DefaultPort<TImageOfficeLinkPort>() {
  return render_ports::noImageOfficeLink;
}

// The quoted name repeats the template argument by hand, so the two must change together.
void ListRenderPorts(TPortList& list) { ListPort<TImageOfficeLinkPort>(list, "TImageOfficeLinkPort", "render"); }

}  // namespace kv
