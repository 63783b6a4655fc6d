#include "output/output_services.h"

#include <array>
#include <string>

#include "files/main_file_handlers.h"
#include "foundation/core/context.h"
#include "foundation/core/port.h"
#include "foundation/files/paths.h"
#include "platform/print_library.h"
#include "output/plot/plot_paper_modes.h"
#include "output/spool/print_spool.h"

namespace kv {
namespace {

class TOutputPrintingState final : public TPrintingStatePort {
 public:
  bool PrintPreviewActive() override { return previewActive; }
  bool Printing() override { return SpoolBusy(); }
  void StopPrinting() override { ::kv::StopPrinting(); }
  bool previewActive = false;
};

TOutputPrintingState& OutputPrintingState() {
  static TOutputPrintingState state;
  return state;
}

}  // namespace

void InstallOutputServices() {
  InstallPort<TPrintingStatePort>(&OutputPrintingState());
  // Read once here: the printer thread asks for a queue and must not touch the settings itself.
  std::array<std::string, 3> queues;
  for (int port = 0; port < 3; ++port) queues[port] = ReadOptionString("PLOT", "LPT" + std::to_string(port + 1));
  platform::SetPrintPortQueueSource([queues](int port) { return port >= 0 && port < 3 ? queues[port] : std::string(); });
}

void SetPrintPreviewActive(bool active) { OutputPrintingState().previewActive = active; }

void RegisterOutputModes() { RegisterPlotPaperModes(); }

}  // namespace kv
