#pragma once
// What the main window asks of printing and plotting: its "Nastavení tisku..." item.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TPrintSetupDialogPort {
 public:
  static constexpr std::string_view kImplementer = "output";
  virtual ~TPrintSetupDialogPort() = default;
  // The default printer first (its messages when there is none), then the printer setup shown
  // modally; the drawing keeps what OK chose.
  virtual void RunPrinterSetup() = 0;
};

// The default shows nothing.
template <>
TPrintSetupDialogPort& DefaultPort<TPrintSetupDialogPort>();
inline TPrintSetupDialogPort& PrintSetupDialogPort() { return Port<TPrintSetupDialogPort>(); }

void ListShellOutputPorts(TPortList& list);

}  // namespace kv
