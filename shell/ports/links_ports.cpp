#include "shell/ports/links.h"

namespace kv {
namespace {

class TNoLinkMenu final : public TLinkMenuPort {
 public:
  std::span<const TLinkMenuItem> LinkMenuItems() override { return {}; }
  bool LinkMenuItemShown(std::string_view) override { return false; }
  void RunLinkMenuItem(std::string_view) override {}
};

}  // namespace

template <>
TLinkMenuPort& DefaultPort<TLinkMenuPort>() {
  static TNoLinkMenu none;
  return none;
}

void ListShellLinkPorts(TPortList& list) { ListPort<TLinkMenuPort>(list, "TLinkMenuPort", "shell"); }

}  // namespace kv
