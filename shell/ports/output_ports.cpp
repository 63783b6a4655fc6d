/*
 * Backs the printer setup port with a default that returns without showing a dialog, and enters
 * the port in the listing under "shell".
 */
#include "shell/ports/output.h"

namespace kv {
namespace {

class TNoPrintSetupDialog final : public TPrintSetupDialogPort {
 public:
  void RunPrinterSetup() override {}
};

}  // namespace

template <>
TPrintSetupDialogPort& DefaultPort<TPrintSetupDialogPort>() {
  static TNoPrintSetupDialog none;
  return none;
}

void ListShellOutputPorts(TPortList& list) { ListPort<TPrintSetupDialogPort>(list, "TPrintSetupDialogPort", "shell"); }

}  // namespace kv
