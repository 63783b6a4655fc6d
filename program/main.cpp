#include <cstdio>

#include "annotation/annotation_services.h"
#include "display/display_services.h"
#include "engine/event_gate.h"
#include "engine/event_layer.h"
#include "engine/input_modes.h"
#include "engine/key_conversion.h"
#include "kavrel_version.h"

int main() {
  kv::InstallDisplayServices();
  kv::InstallAnnotationServices();
  kv::RegisterInputModes();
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
