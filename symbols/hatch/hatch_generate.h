#pragma once
// Hatch lines: for each line family, parallel lines laid over the boundary's box, cut by the
// boundary entities into inside spans (paired by the style's rule) and the spans into dashes. The
// dashes go to a segment callback (screen and plot), become line entities (an exploded hatch), or
// the family is stored on each boundary entity (an associative hatch).
#include <array>
#include <cstdint>
#include <vector>

#include "database/access/display_context.h"
#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"
#include "symbols/hatch/hatch_records.h"

namespace kv {

struct TEntityFilter;

// A family of the current pattern as a command holds it while it hatches.
struct THatchFamily {
  THatchLine line;
  bool headerPending = true;  // the first family of a pattern: the header is still to be written
  std::array<TVec3, kHatchDashMax> dashVectors{};
};

// One crossing of a hatch line with the boundary: where, and its squared distance from the
// reference corner, by which the crossings of a line are ordered.
struct THatchCrossing {
  float x = 0, y = 0;
  float distanceSq = 0;
};

// The working record of one hatch run.
struct THatchState {
  TPlane plane{};
  bool plane3d = false;  // a polygon or slab boundary gave its plane (display output takes z on it)
  THatchFamily family;
  std::array<TVec3, kHatchDashMax> dashVectors{};
  float patternLength = 0;
  TVec3 headerOrigin{};
  float headerAngle = 0;
  float headerScale = 1;
  TVec3 boxMin{}, boxMax{};
  TEntityAddress layer;  // of created lines
  TDrawAttributes attributes{};
  std::int16_t style = 4;
  float zStart = 0, zEnd = 0;
  TMat4 forward{}, inverse{};
  bool draw = false;
  bool create = false;
  bool attachHeaderOnce = false;
  TAttributeRecord headerAttribute;
  bool outline = true;
  bool useEntity = false;
  TEntityRecord entity;
};

// The hatch stored on the entity (nothing without a header), drawn through the callbacks with the
// even-odd rule.
void HatchEntity(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t drawMode, const TMat4& matrix,
                 TSegmentCallback segment, TMarkerCallback marker);
// The generator: the state's family over the boundary (its entity, or the filter's entities).
void GenerateHatchFamily(TEntityFilter& filter, THatchState& state, TDisplayContext& ctx, std::int16_t drawMode,
                         const TMat4& matrix, TSegmentCallback segment, TMarkerCallback marker);

// What a command asks of one family of the current pattern.
struct THatchRun {
  TDrawAttributes attributes{};
  TEntityFilter* filter = nullptr;
  THatchFamily* family = nullptr;  // its header-pending flag is cleared
  float zStart = 0, zEnd = 0;
  TVec3 origin{};
  float angle = 0;
  float scale = 1;
  bool outline = true;
  std::int16_t colour = 0;
  std::int16_t style = 1;
  TEntityAddress layer;
  TVec3 boxMin{}, boxMax{};
  bool checkBreak = false;
  std::int16_t* breakWord = nullptr;  // read before and written back after
  bool draw = true;
};

// Styles 1..3 make line entities on the run's layer (the first line of a pattern carries the
// header); style 4 stores the family on every hatchable entity of the filter.
void HatchWithPatternLine(const THatchRun& run);
void AttachHatchToEntities(TEntityFilter& filter, THatchState& state, bool checkBreak, std::int16_t& breakWord);

}  // namespace kv
