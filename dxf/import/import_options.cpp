/*
 * Sorts an extrusion direction into plan, mirrored plan or tilted and supplies the matching
 * matrix, and reads and writes the unit and option bits of the exchange flags word.
 * ExtrusionMatrix builds on the class and on the direction as the classifier leaves it; the start
 * options replace the unit through SetExchangeUnitBit.
 */
#include "dxf/import/import_options.h"

#include <cmath>

#include "foundation/text/message_numbers.h"
#include "geometry/frames.h"
#include "geometry/matrices.h"

namespace kv {

namespace {
constexpr float kPlanDirectionNoise = 1e-6f;
constexpr std::uint16_t kImportUnitBits = 0x1e;
constexpr std::uint16_t kImportOptionA = 1u << 15;
constexpr std::uint16_t kImportOptionB = 1u << 7;

bool NearlyEqual(float v, float target) { return std::fabs(v - target) < kPlanDirectionNoise; }
}  // namespace

// The length is not normalised first, so (0, 0, 0.5) counts as tilted. A NaN coordinate fails
// every comparison and ends in class 2 too.
int ClassifyExtrusion(TVec3& d) {
  if (!NearlyEqual(d.x, 0) || !NearlyEqual(d.y, 0)) return 2;
  if (NearlyEqual(d.z, 1)) return 0;
  if (NearlyEqual(d.z, -1)) {
    d = {0, 0, -1};
    return 1;
  }
  return 2;
}

int ExtrusionMatrix(TVec3& d, TMat4& m) {
  const int c = ClassifyExtrusion(d);
  if (c == 0) {
    SetIdentity(m);
  } else {
    m = ArbitraryAxisMatrix(MakeUnitVec(d.x, d.y, d.z));
  }
  return c;
}

std::int16_t ImportUnitWord(std::uint16_t flags) {
  if (flags & 2) return Msg(2389);
  if (flags & 4) return Msg(2392);
  if (flags & 8) return Msg(2391);
  return Msg(2390);
}

std::uint16_t SetExchangeUnitBit(std::uint16_t flags, int bit) {
  if (bit < 1 || bit > 4) return flags;
  // The mask spares the other bits: 0x1f with bit 2 becomes 5, bit 0 surviving.
  return static_cast<std::uint16_t>((flags & ~kImportUnitBits) | (1u << bit));
}

std::uint16_t ApplyImportStartOptions(std::uint16_t flags, int unitKind, bool optionA, bool optionB) {
  if (unitKind >= 0 && unitKind <= 3) flags = SetExchangeUnitBit(flags, 4 - unitKind);
  flags = static_cast<std::uint16_t>(optionA ? flags | kImportOptionA : flags & ~kImportOptionA);
  flags = static_cast<std::uint16_t>(optionB ? flags | kImportOptionB : flags & ~kImportOptionB);
  return flags;
}

}  // namespace kv
