#include "building/roof_timber/timber_import.h"

#include <cmath>
#include <cstring>

#include "database/records/entity_record.h"
#include "drivers/roof_modules_abi.h"

namespace kv {
namespace {
namespace timber_block {

constexpr double kUnitsPerMetre = 1000 / 0.79375;
// Far beyond any drawing, well inside a float.
constexpr double kFarthest = 1e12;

bool Inside(std::uint64_t offset, std::uint64_t bytes, std::size_t size) { return offset <= size && bytes <= size - offset; }

bool ReadList(const std::uint8_t* block, std::size_t size, std::uint32_t offset, int n, const roofmod::TRoofPiece& piece,
              std::vector<TVec3>& out) {
  if (!Inside(offset, static_cast<std::uint64_t>(n) * 12, size)) return false;
  out.resize(n);
  for (int j = 0; j < n; ++j) {
    float p[3];
    std::memcpy(p, block + offset + 12 * static_cast<std::size_t>(j), sizeof p);
    double world[3];
    for (int c = 0; c < 3; ++c) {
      world[c] = p[0] * piece.m[c] + p[1] * piece.m[3 + c] + p[2] * piece.m[6 + c] + piece.t[c];
      world[c] *= kUnitsPerMetre;
      if (!std::isfinite(world[c]) || std::fabs(world[c]) > kFarthest) return false;
    }
    out[j] = {static_cast<float>(world[0]), static_cast<float>(world[1]), static_cast<float>(world[2])};
  }
  return true;
}

}  // namespace timber_block
}  // namespace

TTimberBlockResult ReadTimberBlock(const std::uint8_t* block, std::size_t size, std::int64_t pieceCount,
                                   std::uint64_t pieceArray) {
  using namespace timber_block;
  TTimberBlockResult result;
  if (pieceCount <= 0) return result;
  if (!block) {
    result.skipped = static_cast<int>(std::min<std::int64_t>(pieceCount, 1 << 30));
    return result;
  }
  for (std::int64_t i = 0; i < pieceCount; ++i) {
    const std::uint64_t at = pieceArray + static_cast<std::uint64_t>(i) * sizeof(roofmod::TRoofPiece);
    if (pieceArray > size || !Inside(at, sizeof(roofmod::TRoofPiece), size)) {
      // Every later piece lies further out.
      result.skipped += static_cast<int>(std::min<std::int64_t>(pieceCount - i, 1 << 30));
      break;
    }
    roofmod::TRoofPiece piece;
    std::memcpy(&piece, block + at, sizeof piece);
    const int n = piece.count;
    std::vector<TVec3> first, second;
    if (n < 3 || n > kMaxPolygonVertices || !ReadList(block, size, piece.first, n, piece, first) ||
        !ReadList(block, size, piece.second, n, piece, second)) {
      ++result.skipped;
      continue;
    }
    TTimberPolygons polygons;
    polygons.push_back(second);
    polygons.push_back(first);
    for (int j = 0; j < n; ++j) {
      const int k = (j + 1) % n;
      polygons.push_back({second[j], second[k], first[k], first[j]});
    }
    result.pieces.push_back(std::move(polygons));
  }
  return result;
}

}  // namespace kv
