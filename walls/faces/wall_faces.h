#pragma once
// The faces of a wall for hidden lines and shading: the wall's side profile is a block that the
// solid kernel extrudes across the wall, openings and roof cuts are holes in it, junction ends are
// trimmed from the polygons it hands back, and curved walls are computed in pieces that meet at
// the stations every wall of the same radius shares. Door and window symbols placed in openings
// add faces of their own.
//
// The kernel works in the side-profile plane: kernel u = along, v = -z, w = across.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectorise.h"
#include "geometry/vectors.h"
#include "geometry/wall_frame.h"

namespace kv {

// The kinds of a kernel polygon while not rendering: 1 and 2 the two sides of the wall (2 where the
// side's normal points along the side sign), 4 every other face.
inline constexpr std::uint8_t kWallFaceKindSide1 = 1u << 1;
inline constexpr std::uint8_t kWallFaceKindSide2 = 1u << 2;
inline constexpr std::uint8_t kWallFaceKindOther = 1u << 4;

// The display context's wallFlags bits the faces read.
inline constexpr std::uint16_t kWallFlagNoOpeningSymbols = 1u << 5;
inline constexpr std::uint16_t kWallFlagNoTopEdge = 1u << 6;
inline constexpr std::uint16_t kWallFlagNoBottomEdge = 1u << 7;

// A trim line in wall coordinates: along = along0 + (across - across0) x slope. Start lines raise
// the along values of the points, end lines lower them; with two surfaces a line applies only to
// points whose across lies between across0 and limit.
struct TWallTrimLine {
  bool on = false;
  float across0 = 0, along0 = 0, slope = 0, limit = 0;
};

inline constexpr int kWallBreakpointsMost = 64;

// Along values in ascending order: the first and last bound the range computed.
struct TWallBreakpoints {
  float values[kWallBreakpointsMost] = {};
  int count = 0;
};

// Inserts the value where it lies more than tolerance from both neighbours, keeping the list
// sorted; false when it was too near or the list is full.
bool InsertWallBreakpoint(TWallBreakpoints& list, float value, float tolerance);

struct TWallFaceContext {
  TEntityRecord wall;
  TDisplayContext* display = nullptr;
  std::uint16_t flags = 0;
  TWallFrame frame{};  // frame.local includes the caller's matrix
  TMat4 matrix{};      // the caller's
  float sideSign = 1;
  TWallTrimLine startLines[2], endLines[2];
  bool twoSurface = false;
  std::uint8_t kindMask = 0;  // kinds dropped while not rendering
  bool rendering = false, cull = false, withNormals = false;
  float tolerance = 0;
  TFaceCallback face = nullptr;
  // Filled in place for each kernel polygon: no allocation per face.
  TEntityRecord polygon, normals;
  // Polygons the callback dropped as malformed (fewer than 3 or more than 36 points).
  std::int32_t dropped = 0;
};

// The faces of the wall, handed to face through a polygon of the wall's style each; kindMask drops
// side kinds while not rendering. One kernel run per wall, ended on every path.
void WallFaces(TDisplayContext& ctx, const TEntityRecord& wall, const TMat4& matrix, bool withNormals,
               TFaceCallback face, std::uint8_t kindMask = 0);
// One polygon from the kernel (u, v, w), one edge flag per point.
void WallFaceCallback(TWallFaceContext& context, std::uint16_t count, const TVec3* points,
                      const std::uint8_t* edgeFlags);
// The members of the insert's definition through the face vectoriser with the insert's matrix
// times the given one; at most 5 nested, a break while rendering stops the walk.
void OpeningSymbolFaces(const TEntityRecord& insert, const TMat4& matrix, TWallFaceContext& context);
// The range of a wall with kind-6 junctions widened to the far ends of their surfaces, when its
// partner walls allow it; changed tells whether it was.
void ExtendRangeForTwoSurfaces(const TEntityRecord& wall, float& back, float& front, bool& changed);

// Registers the wall's faces for walls, and none for openings and junctions (their faces are
// their wall's).
void RegisterWallFaceGenerators();

}  // namespace kv
