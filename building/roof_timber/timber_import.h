#pragma once
// The timbers a roof module hands back, read from its block with nothing taken on trust: a piece
// whose vertex count lies outside 3..36, whose vertex lists or record reach past the block, or
// whose matrix, translation or vertices are not finite is skipped and counted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/vectors.h"

namespace kv {

// The polygons of one piece in drawing units: the second list, the first list, then the n sides.
using TTimberPolygons = std::vector<std::vector<TVec3>>;

struct TTimberBlockResult {
  std::vector<TTimberPolygons> pieces;
  int skipped = 0;
};

// The block of size bytes holding pieceCount pieces from offset pieceArray. Metres become drawing
// units (x 1000 / 0.79375).
TTimberBlockResult ReadTimberBlock(const std::uint8_t* block, std::size_t size, std::int64_t pieceCount,
                                   std::uint64_t pieceArray);

}  // namespace kv
