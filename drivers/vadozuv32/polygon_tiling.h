#pragma once
// Kernel polygons with holes and their tiles (see drivers/vadozuv32_abi.h for the entries),
// declared for the module's other sources and for the fuzz target, which compiles them in.
#include <vector>

#include "drivers/vadozuv32/poly_op.h"

KV_KERNEL_EXPORT kv::kern::TBoolean InitPolygon(std::int32_t* handle, kv::kern::TWord count,
                                                const kv::TVec3* vertices, const std::uint8_t* edgeFlags,
                                                kv::kern::TWord holeCount, kv::kern::TWord totalVertices);
KV_KERNEL_EXPORT kv::kern::TBoolean AddHoleToPolygon(std::int32_t handle, kv::kern::TWord count,
                                                     const kv::TVec3* vertices, const std::uint8_t* edgeFlags);
KV_KERNEL_EXPORT kv::kern::TBoolean RemoveHoles(std::int32_t handle);
KV_KERNEL_EXPORT kv::kern::TBoolean KvMisc_Triangulate(std::int32_t handle, kv::kern::TWord mostVertices,
                                                       kv::kern::TPieceCallback* callback, void* context);
KV_KERNEL_EXPORT void FreePolygon(std::int32_t handle);

namespace kv::kern {

// One ring for CutIntoTiles: its points and the flag of the edge leaving each.
struct TTileRing {
  std::vector<TVec3> points;
  std::vector<std::uint8_t> flags;
};

// The tiles of the first ring less the others, as KvMisc_Triangulate gives them; with wholeAllowed
// false the tiles are convex at every size.
bool CutIntoTiles(const std::vector<TTileRing>& rings, int most, bool wholeAllowed, TPieceCallback* callback,
                   void* context);

}  // namespace kv::kern
