#pragma once
// Closed outlines with exact arcs turned into point lists: with the drawing's segments per circle
// for geometry (clipping and volumes flatten exactly as the output does), and with the display's
// pixel step for output through a display context.
//
// An arc contributes its start and the points one step apart along it; its end point only when it
// closes the chain (the next vertex's start stands for it otherwise), so the number written can be
// below the count. Every point gets the given z and flag 1.
#include <cstdint>
#include <vector>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"

namespace kv {

struct TRecordStore;
struct TDisplayContext;

// The segments per circle of the view state; a damaged value below 1 counts as 1 so that every
// arc still ends.
std::int32_t ChainSegmentsPerCircle();
// The display's angular step of an arc by its radius in pixels, 1.515 g^0.6442 / g (signed as g;
// not a number for 0).
float ChainArcStepAngle(float radiusPixels);

// The points FlattenPolyline produces for the path of a polyline (25); 0 for any other record.
std::int32_t FlattenedPathCount(const TEntityRecord& polyline);
// The same for a chain head in the drawing store.
std::int32_t FlattenedChainCount(TEntityAddress head);
// The flattened counts over the path and every sub-contour: how many sub-contours, and the
// points of all outlines together. False for a record that is no polyline.
bool CountPolylinePoints(const TEntityRecord& polyline, std::int32_t& subContours, std::int32_t& total);
// The path flattened into new arrays (their old contents dropped). False with count 0 when the
// path yields no points or the arrays cannot be had.
bool FlattenPolyline(const TEntityRecord& polyline, std::int32_t& count, std::vector<TVec3>& points,
                     std::vector<std::uint8_t>& flags, float z);
// The same on a chain head in the drawing store (what FlattenPolyline does with the record's path).
bool FlattenPathChain(TEntityAddress head, std::int32_t& count, std::vector<TVec3>& points,
                      std::vector<std::uint8_t>& flags, float z);

// As CountPolylinePoints, each arc stepped by the display step of the context (the caller hands
// the plot context or the screen context): the context's pixel size and curve density.
bool CountPolylineDisplayPoints(const TEntityRecord& polyline, std::int32_t& subContours, std::int32_t& total,
                                const TDisplayContext& context);
// As FlattenPathChain with the display step; the pixel size is first divided by the scale of the
// context's view matrix (when above 1e-6). Never more points than counted.
bool FlattenPathForDisplay(TEntityAddress head, TRecordStore& store, std::int32_t& count,
                           std::vector<std::uint8_t>& flags, std::vector<TVec3>& points,
                           const TDisplayContext& context, float z);

}  // namespace kv
