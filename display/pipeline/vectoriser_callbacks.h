#pragma once
// The callbacks every generator draws through: segments and markers in the walk's coordinates with
// their attributes, and the points of the probe walk. Each gets the display context back first.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

// What a segment is drawn with: colour, line type, width copies, attribute flags, pattern length
// (the line-type factor) and the extension at both ends.
using TDrawAttributes = TEntityStyle;

using TSegmentCallback = void (*)(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t mode,
                                  const TDrawAttributes& attributes, const TMat4& matrix);
using TMarkerCallback = void (*)(TDisplayContext& ctx, const TVec3& point, std::int16_t kind, std::int16_t mode,
                                 const TDrawAttributes& attributes, const TMat4& matrix);
using TProbeCallback = void (*)(TDisplayContext& ctx, const TVec3& point, const TMat4& matrix, std::int16_t mode);

}  // namespace kv
