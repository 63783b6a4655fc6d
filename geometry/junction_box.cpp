#include "geometry/junction_box.h"

namespace kv {

namespace {
constexpr std::uint16_t kAtEnd = 2;  // hinge bit 1 of a junction's own axis
}  // namespace

void TrimBoxByJunction(TAxisBox& box, std::int16_t kind, const TWallAxis& own) {
  const float b = own.back, f = own.front;
  const std::uint16_t h = own.hinge & 3;
  switch (kind) {
    case kButtCorner:
      if (h & kAtEnd) {
        box.endMin = box.endMax = f;
      } else {
        box.startMin = box.startMax = b;
      }
      break;
    case kMitreCorner:
    case kTeeEnd:
      // The two sides end apart: the cap between them is the oblique joint.
      switch (h) {
        case 0: box.startMin = f, box.startMax = b; break;
        case 1: box.startMin = b, box.startMax = f; break;
        case 2: box.endMin = b, box.endMax = f; break;
        default: box.endMin = f, box.endMax = b; break;
      }
      break;
    case kThreeWallFirst:
    case kThreeWallSecond:
      switch (h) {
        case 0: box.startMin = f; break;
        case 1: box.startMax = f; break;
        case 2: box.endMin = b; break;
        default: box.endMax = b; break;
      }
      break;
    default: break;
  }
}

}  // namespace kv
