/*
 * Backs the exchange port with a default that answers false throughout: to the caller no file was
 * written, no viewer was started and none is registered. The port is listed under "shell".
 */
#include "shell/ports/dxf.h"

namespace kv {
namespace {

class TNoExchangeMenu final : public TExchangeMenuPort {
 public:
  bool ExportFacilityData() override { return false; }
  bool ExportMeeting2D() override { return false; }
  bool ExportMeeting3D() override { return false; }
  bool StartViewer(const std::string&) override { return false; }
  bool IsMeetingViewerRegistered() override { return false; }
};

}  // namespace

template <>
TExchangeMenuPort& DefaultPort<TExchangeMenuPort>() {
  static TNoExchangeMenu none;
  return none;
}

void ListShellDxfPorts(TPortList& list) { ListPort<TExchangeMenuPort>(list, "TExchangeMenuPort", "shell"); }

}  // namespace kv
