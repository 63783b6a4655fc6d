/*
 * Turns a building command into a mode request: 1140 only puts its number in `result`, while 1135
 * and 1141 pass the caller's block through AimModeRequest.
 */
#include "walls/menus/building_requests.h"

#include "foundation/modes/mode_registry.h"

namespace kv {

void SetNextMode1140(std::int16_t& result) { result = kWallWorkMode; }

void RequestMode1135(TKeyOrPointRequest& block, std::int16_t& result) {
  AimModeRequest(block, kGenerate2DMode, result);
}

void RequestMode1141(TKeyOrPointRequest& block, std::int16_t& result) {
  AimModeRequest(block, kGenerate3DMode, result);
}

}  // namespace kv
