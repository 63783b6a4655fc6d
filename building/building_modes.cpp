#include "building/building_modes.h"

#include "building/identify/identify_modes.h"

namespace kv {

void RegisterBuildingModes() { RegisterIdentifyModes(); }

}  // namespace kv
