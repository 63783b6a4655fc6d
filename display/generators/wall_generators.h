#pragma once
// The generators of the wall family: a wall (type 32) as the box of its axis with its sides broken
// at openings and recesses in plan, lowered to its roof cuts and stepped into the chords its
// openings and junctions share; an opening (33) as its swing leaves, centre line or recess, a door
// or window in plan as the walls' outline walk gives it alone between its jambs; a junction (34)
// as the box of its surface. In outline mode (wallFlags bit 0) walls and openings are drawn by the
// walls' own outline walk.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

// The wall display switches (the context's wallFlags).
inline constexpr std::uint16_t kWallFlagOutlineMode = 1;
inline constexpr std::uint16_t kWallFlagIteratorMask = 6;  // the outline walk's options
inline constexpr std::uint16_t kWallFlagWallLayers = 8;
inline constexpr std::uint16_t kWallFlagOpeningSymbols = 16;
// The faces of a wall leave out its openings' 3D symbols (set instead of bit 4 by the wall work
// mode, and by the 3D generation, which inserts the symbols as entities of their own).
inline constexpr std::uint16_t kWallFlagNoOpeningFaceSymbols = 32;

void VectoriseWall(TDisplayContext& ctx, const TEntityRecord& wall, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix);
void VectoriseWallOpening(TDisplayContext& ctx, const TEntityRecord& opening, std::int16_t mode,
                          TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix);
void VectoriseWallJunction(TDisplayContext& ctx, const TEntityRecord& junction, std::int16_t mode,
                           TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix);

void RegisterWallGenerators();

}  // namespace kv
