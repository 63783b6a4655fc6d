#pragma once
// The hatch command (mode 351) and the hatch worker (mode 350).
//
// The command has three pages: removing hatches, associative hatching (the pattern is stored on
// each selected closed entity and drawn with it) and exploded hatching (the pattern becomes line
// entities, bounded by everything collected together). Both hatching pages share the drawing's
// hatch settings and the pattern file; side pages set the scale, angle, origin, pattern and colour
// and take boundary polygons drawn on the spot. Lines made by exploded hatching carry attribute
// word 1 and are never taken as boundaries of a later hatch.
//
// Boundary polygons of exploded hatching live on a layer record of their own, made when the
// command starts; leaving or cancelling the command deletes them and frees that record, so no
// run leaves an orphan record in the drawing.
//
// The worker runs one pattern family over a boundary set for commands that fill its block.
#include <cstdint>

#include "database/store/entity_address.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"
#include "symbols/hatch/hatch_generate.h"

namespace kv {

struct TEntityFilter;

inline constexpr std::int16_t kHatchWorkerMode = 350;
inline constexpr std::int16_t kHatchMenuMode = 351;

// The boundary collection: selected boundaries gather in this set until they are hatched.
inline constexpr int kHatchBoundarySet = 15;
// Lines made by exploded hatching carry this attribute word.
inline constexpr std::int16_t kHatchLineAttribute = 1;

inline constexpr std::int16_t kHatchUndoLabel = Msg(3254);
inline constexpr std::int16_t kHatchRemoveLabel = Msg(4054);
inline constexpr std::int16_t kHatchPolygonLabel = Msg(4050);

// The block of mode 350. What the pointers name must outlive the call.
struct THatchRequest {
  TVec3 boxMin{};
  TVec3 boxMax{};
  TDrawAttributes* attributes = nullptr;  // of created lines
  TEntityFilter* filter = nullptr;        // the boundary
  THatchFamily* family = nullptr;         // its header-pending flag is cleared
  std::int16_t style = 1;                 // 1..3 lines, 4 stored on the boundary entities
  float zStart = 0;
  float zEnd = 0;
  TEntityAddress layer;  // of created lines
  TVec3 origin{};
  float angle = 0;
  float scale = 1;
  std::uint8_t outline = 1;
  std::uint8_t checkBreak = 0;
  std::int16_t* breakStatus = nullptr;  // the caller's; read before and written back after
  std::uint8_t draw = 1;
  std::int16_t colour = 0;  // 0: the entity's colour
};

// Fills the block in its order; the colour becomes 0.
void RequestMode350(const TVec3& boxMin, const TVec3& boxMax, TDrawAttributes* attributes, TEntityFilter* filter,
                    THatchFamily* family, std::int16_t style, float zStart, float zEnd, TEntityAddress layer,
                    const TVec3& origin, float angle, float scale, std::uint8_t outline, std::uint8_t checkBreak,
                    std::int16_t* breakStatus, std::uint8_t draw, THatchRequest& block, std::int16_t& result);

void RegisterHatchModes();

}  // namespace kv
