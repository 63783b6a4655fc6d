#pragma once
// The vertex and face lists of one element's surface, collected for a polyface mesh: equal
// vertices (closer than the square root of 0.001) are shared, so that neighbouring faces name the
// same vertex. The lists live in memory for the length of one element: nothing is left on disk
// and no folder has to be configured for them.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "geometry/vectors.h"

namespace kv {

inline constexpr float kMeshShareDistanceSq = 0.001f;
// A polyface mesh counts and indexes its vertices and faces with 16 bits.
inline constexpr std::int32_t kMeshListMost = 32767;

struct TMeshFace {
  std::int16_t count = 0;  // 3 or 4
  std::int32_t index[4]{};  // 0-based; a triangle's fourth is 0
};

struct TMeshLists {
  bool open = false;
  std::vector<TVec3> vertices;
  std::vector<TMeshFace> faces;
  // Vertex indexes by grid cell, so that sharing looks only at the cells around a point.
  struct TCell {
    std::int64_t x = 0, y = 0, z = 0;
    bool operator==(const TCell&) const = default;
  };
  struct TCellHash {
    std::size_t operator()(const TCell& c) const {
      std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
      h ^= static_cast<std::uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
      h ^= static_cast<std::uint64_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
      return static_cast<std::size_t>(h);
    }
  };
  std::unordered_map<TCell, std::vector<std::int32_t>, TCellHash> cells;
};

// Empties both lists and opens them.
void OpenMeshLists(TMeshLists& lists);
// Frees both lists; later adds fail.
void CloseMeshLists(TMeshLists& lists);
// With share, the first vertex whose squared distance to the point is below 0.001 gives its index;
// otherwise the point is appended and its new index returned. -1 when the lists are closed.
std::int32_t AddMeshVertex(const TVec3& point, bool share, TMeshLists& lists);
// Appends the face; false when the lists are closed or the face has not 3 or 4 corners.
bool AddMeshFace(const TMeshFace& face, TMeshLists& lists);

}  // namespace kv
