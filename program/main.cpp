#include <cstdio>

#include "annotation/annotation_services.h"
#include "display/display_services.h"
#include "display/ports/shell.h"
#include "engine/event_gate.h"
#include "engine/event_layer.h"
#include "engine/input_modes.h"
#include "engine/key_conversion.h"
#include "engine/menu_modes.h"
#include "engine/toggle_commands.h"
#include "foundation/core/system_variables.h"
#include "kavrel_version.h"

namespace {

// Until the main window serves the display's status calls, it is the engine that regenerates the
// drawing when the display asks; the rest stays with the display's quiet default.
class TEngineRegeneration final : public kv::TDisplayShellPort {
 public:
  void ShowLayerStatus(std::string_view name, std::int16_t colour) override { Below().ShowLayerStatus(name, colour); }
  void ShowCurrentLayerStatus() override { Below().ShowCurrentLayerStatus(); }
  void UpdateScaleStatus() override { Below().UpdateScaleStatus(); }
  void SetNavigationHint(std::int16_t direction) override { Below().SetNavigationHint(direction); }
  void RegenerateDrawing() override { kv::RegenerateDrawing(); }
  kv::TPlacementState PlacementState() override { return Below().PlacementState(); }
  void ClearPendingPlacement() override { Below().ClearPendingPlacement(); }

 private:
  static kv::TDisplayShellPort& Below() { return kv::DefaultPort<kv::TDisplayShellPort>(); }
};

}  // namespace

int main() {
  kv::InstallDisplayServices();
  kv::InstallAnnotationServices();
  static TEngineRegeneration regeneration;
  kv::InstallPort<kv::TDisplayShellPort>(&regeneration);
  if (!kv::AllocSystemVariables()) {
    std::fprintf(stderr, "%s: not enough memory for the system records\n", kv::kProgramName);
    return 1;
  }
  kv::RegisterInputModes();
  kv::RegisterMenuModes();
  // The engine reads its input through the screen-element layer over the gate; without a window
  // attached yet, a wait answers that no event can come.
  kv::TEventGate gate(kv::KeyConversionFileName());
  if (!kv::StartEventLayer(&gate)) {
    std::fprintf(stderr, "%s: not enough memory for the event queue\n", kv::kProgramName);
    return 1;
  }
  std::printf("%s %s\n", kv::kProgramName, kv::kVersionText);
  kv::StopEventLayer();
  return 0;
}
