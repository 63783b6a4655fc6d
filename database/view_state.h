#pragma once
// The view state: a record of 709 bytes stored whole in the header block of the drawing (block 0
// from byte 1696): the current view kind, the view slots per kind, grids and display switches.
// The display reads and writes its fields by offset through the TByteImage accessors.
#include "database/byte_image.h"

namespace kv {

inline constexpr int kViewStateSize = 709;

namespace view_at {
inline constexpr int kViewKind = 2;  // i16, the current view kind
}  // namespace view_at

struct TViewState : TByteImage<kViewStateSize> {
  std::int16_t ViewKind() const { return Short(view_at::kViewKind); }
};
static_assert(sizeof(TViewState) == kViewStateSize, "the view state is its stored image");

}  // namespace kv
