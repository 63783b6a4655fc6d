#pragma once
// "Konstrukce krovu": the timber construction of the roof. The roof generator's faces on the roof
// layer go to the roof module, its parameters are edited in the rafter-plan module's dialog and
// kept in "Sparren.ini", the foot purlins follow the outlines on "D-DEF", and the timbers come
// back as polygons on "D-SPR", which they replace in one undo step and as one entity group.
//
// The roof layer is the current zone's "ROF" layer, else the first layer of kind "ROF".
#include <cstdint>
#include <functional>
#include <string>

#include "building/roof_timber/roof_modules.h"
#include "database/store/entity_address.h"

namespace kv {

// Results.
inline constexpr int kTimberDone = 0;
inline constexpr int kTimberModuleError = -1;
inline constexpr int kTimberCancelled = -2;
inline constexpr int kTimberNoRoofLayer = 1;
inline constexpr int kTimberNoRoofFace = 2;
inline constexpr int kTimberNotLoaded = -3;

struct TRoofTimberRun {
  std::string roofModule = kRoofModuleName;
  std::string planModule = kRafterPlanModuleName;
  // Posts a key to the waiting core (the redraw after the import); nothing when empty.
  std::function<void(std::uint8_t)> pushChar;
  // The rafter-plan module confirms at once (when it can be told so).
  bool unattended = false;
};

int RoofConstructionCommand(const TRoofTimberRun& run);

// The layer the roof faces are read from; nil when the drawing has none.
TEntityAddress FindRoofLayer();

}  // namespace kv
