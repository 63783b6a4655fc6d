#pragma once
// The timber construction of a roof, in metres: rafters on each face along its fall line, ridge
// purlins under horizontal top edges, hip rafters under sloped edges two faces share, middle
// purlins, collar beams between facing rafters and foot purlins along given lines. Each timber
// is a straight prism: a rectangle at its start and at its end in a frame of its own.
#include <array>
#include <vector>

#include "drivers/roof_modules_abi.h"

namespace kv::rezuvude {

struct TPoint {
  double x = 0, y = 0, z = 0;
};

struct TFace {
  std::vector<TPoint> outline;
  std::vector<std::vector<TPoint>> holes;
};

struct TFootLine {
  double x1, y1, x2, y2, wallDistance, topDistance;
};

// One timber: length along axis[0], width centred on axis[1], thickness from the origin down
// along -axis[2].
struct TTimber {
  TPoint origin;
  std::array<TPoint, 3> axis;
  double length = 0, width = 0, thickness = 0;
  int kind = 0;
};

inline constexpr int kRafter = 1;
inline constexpr int kRidgePurlin = 2;
inline constexpr int kHipRafter = 3;
inline constexpr int kMiddlePurlin = 4;
inline constexpr int kCollarBeam = 5;
inline constexpr int kFootPurlin = 6;

struct TRoofParameters {
  roofmod::TRoofGeneral general{};
  roofmod::TRoofDetails details{};
  roofmod::TRoofTimber timber{};
  roofmod::TRoofSizes sizes{};
};

// The module's defaults.
TRoofParameters DefaultRoofParameters();

// The timbers of the faces; false (with the reason in Czech) when there is nothing to build on.
bool ComputeRoofFrame(const std::vector<TFace>& faces, const std::vector<TFootLine>& footLines,
                      const TRoofParameters& p, std::vector<TTimber>& timbers, const char*& error);

}  // namespace kv::rezuvude
