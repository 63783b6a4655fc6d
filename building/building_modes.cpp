/*
 * Enters the building parts in the mode table. Rooms, ceilings, columns and terrain are registered
 * here from their entry functions, while the identify and element data folders register their own
 * modes.
 */
#include "building/building_modes.h"

#include "building/identify/element_data_modes.h"
#include "building/parts/ceilings_mode.h"
#include "building/parts/columns_mode.h"
#include "building/identify/identify_modes.h"
#include "building/rooms/rooms_mode.h"
#include "building/terrain/terrain_mode.h"

namespace kv {

void RegisterBuildingModes() {
  RegisterMode(kRoomsMode, RoomsModeEntry());
  RegisterMode(kCeilingsMode, CeilingsModeEntry());
  RegisterMode(kColumnsMode, ColumnsModeEntry());
  RegisterIdentifyModes();
  RegisterElementDataModes();
  RegisterMode(kTerrainModelMode, TerrainModelModeEntry());
}

}  // namespace kv
