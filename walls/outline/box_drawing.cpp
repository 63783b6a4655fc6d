#include "walls/outline/box_drawing.h"

#include "database/access/entity_access.h"
#include "display/pipeline/vectorise.h"
#include "walls/outline/box_outline.h"

namespace kv {

namespace {

void DrawWallBox(TDisplayContext& ctx, const TEntityRecord& wall, std::int16_t mode, TMarkerCallback marker,
                 TSegmentCallback segment, const TMat4& matrix) {
  TEntityStyle style;
  SaveEntityStyle(style, wall);
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  TEntityRecord piece;
  while (NextWallBoxSegment(wall, state, piece)) {
    ApplyEntityStyle(style, piece);
    VectoriseEntity(ctx, piece, mode, marker, segment, matrix, false);
  }
}

}  // namespace

void RegisterWallBoxDrawing() { RegisterDrawGenerator(TEntityType::wall, DrawWallBox); }

}  // namespace kv
