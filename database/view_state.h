#pragma once
// The view state: a record of 709 bytes stored whole in the header block of the drawing (block 0
// from byte 1696): the current view kind, the view slots per kind, grids and display switches.
// The display reads and writes its fields by offset through the TByteImage accessors.
#include "database/byte_image.h"

namespace kv {

inline constexpr int kViewStateSize = 709;

namespace view_at {
inline constexpr int kViewKind = 2;            // i16, the current view kind
inline constexpr int kWallDimUnitSystem = 538;  // i16, unit system of wall dimensions (0..10)
inline constexpr int kWallDimUnitSwitch = 540;  // byte, wall dimensions use their own unit system
inline constexpr int kViewName = 542;           // string[8]
inline constexpr int kClearedOnLoad = 562;      // byte, cleared whenever a drawing is loaded
inline constexpr int kRepairWord = 634;         // i16, cleared by the repair after loading
}  // namespace view_at

inline constexpr int kViewNameMax = 8;

struct TViewState : TByteImage<kViewStateSize> {
  std::int16_t ViewKind() const { return Short(view_at::kViewKind); }
};
static_assert(sizeof(TViewState) == kViewStateSize, "the view state is its stored image");

}  // namespace kv
