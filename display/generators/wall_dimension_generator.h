#pragma once
// The generator of wall dimensions (type 35): the inner, parts and outer rows of a wall dimension
// with their extension lines, delimiters, length texts, the openings' size and sill texts and the
// recesses' own dimensions and labels. It does not draw by itself: every piece is a line (type 1),
// arc (type 4) or text (type 7) record, a part, which the drawing settings' target word sends on
// as it does for the dimensions of type 10:
//
//   0 (any other value)  drawn through the walk's callbacks while the context's drawingFlagD is set
//   1, 3                 added to the drawing's current layer (journalled in the caller's undo
//                        step) and drawn
//   2                    handed to the export writer (TExportWriterPort)
//
// A record whose Size is not above 0, or whose rows are all switched off, is marked by a circle of
// half the delimiter size about its axis' centre.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kWallDimInnerReadError = 77;  // store error: an inner-chain point
inline constexpr std::int16_t kWallDimPartsReadError = 78;  // store error: a parts-chain point

void VectoriseWallDimension(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                            TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix);

// Registers the generator for type 35.
void RegisterWallDimensionGenerator();

}  // namespace kv
