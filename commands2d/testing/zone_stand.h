#pragma once
// Zones switched on for the zone questions of the construction commands' tests: the view state's
// building mode with double-line mode 1, and zone "1" with its construction layer, whose
// workspace runs from 100 to 2900. The current layer stays as it was, so no zone is current yet.
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/store/entity_address.h"

namespace kv::testing {

// The construction layer of zone "1"; nil when it could not be made.
inline TEntityAddress SwitchZonesOnWithZoneOne() {
  DrawingSettings().SetDoubleLineMode(1);
  ViewState().SetBuildingMode(true);
  TLayerRecord layer;
  if (!FindZoneLayer(layer, "1", "CON", true)) return NilAddress();
  SetLayerWorkspace(layer, 100, 2900);
  WriteLayer(layer);
  return layer.addr;
}

}  // namespace kv::testing
