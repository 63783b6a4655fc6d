#include "walls/outline/box_drawing.h"

#include "database/access/entity_access.h"
#include "database/records/wall_items.h"
#include "display/pipeline/vectorise.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/opening_symbols.h"
#include "walls/outline/wall_outline.h"

namespace kv {

namespace {

// The view's wall word sets the symbol and profile switches, and asks for the layer lines; the
// rest of the switches stay as Begin set them.
void ApplyViewSwitches(const TDisplayContext& ctx, const TEntityRecord& wall, TWallOutlineState& state) {
  SetOutlineSwitchesFromWallFlags(state, ctx.wallFlags);
  if ((ctx.wallFlags & kWallFlagLayers) != 0) EnableWallLayers(wall, state);
}

void VectoriseOutline(TDisplayContext& ctx, const TEntityRecord& wall, TWallOutlineState& state, std::int16_t mode,
                      TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix) {
  TEntityRecord record;
  while (NextWallOutlineSegment(wall, state, record, 0)) VectoriseEntity(ctx, record, mode, marker, segment, matrix, false);
}

void DrawWallOutline(TDisplayContext& ctx, const TEntityRecord& wall, std::int16_t mode, TMarkerCallback marker,
                     TSegmentCallback segment, const TMat4& matrix) {
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  ApplyViewSwitches(ctx, wall, state);
  VectoriseOutline(ctx, wall, state, mode, marker, segment, matrix);
}

// An opening drawn by itself (highlighted, say): its own lines, in its wall.
void DrawOpeningOutline(TDisplayContext& ctx, const TEntityRecord& opening, std::int16_t mode, TMarkerCallback marker,
                        TSegmentCallback segment, const TMat4& matrix) {
  TEntityRecord wall;
  if (IsNilAddress(opening.ownerWall) || !ReadEntityIn(wall, opening.ownerWall, WallItemStore(opening))) return;
  if (wall.type != TEntityType::wall) return;
  TWallOutlineState state;
  BeginOpeningOutline(wall, state, opening.addr);
  ApplyViewSwitches(ctx, wall, state);
  VectoriseOutline(ctx, wall, state, mode, marker, segment, matrix);
}

}  // namespace

void RegisterWallBoxDrawing() {
  RegisterDrawGenerator(TEntityType::wall, DrawWallOutline);
  RegisterDrawGenerator(TEntityType::wallOpen, DrawOpeningOutline);
}

}  // namespace kv
