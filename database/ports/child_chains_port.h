#pragma once
// What freeing an entity asks of the records that hang below some entity types: the hole chain of
// a polygon or slab, the vertex chain of a polyline or a surface of revolution, the void contours
// of a polyline, the item chain of a wall and the two sub-record chains of a wall dimension. Each
// frees the chain the record names.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

struct TEntityRecord;

class TChildChainPort {
 public:
  static constexpr std::string_view kImplementer = "database";  // a seam kept for tests: the service is its own folder's
  virtual ~TChildChainPort() = default;
  virtual void FreeHoleChain(TEntityRecord& record) = 0;
  virtual void FreeVertexChain(TEntityRecord& record) = 0;
  virtual void FreeVoidContours(TEntityRecord& record) = 0;
  virtual void FreeWallItems(TEntityRecord& record) = 0;
  virtual void FreeWallDimensionChains(TEntityRecord& record) = 0;
};

// The default frees the hole chains (holes.h), the vertex chains (path_chains.h), the void
// contours (sub_contours.h), the wall items (wall_items.h) and the wall dimensions' sub-records
// (wall_dim_subs.h).
template <>
TChildChainPort& DefaultPort<TChildChainPort>();
inline TChildChainPort& ChildChainPort() { return Port<TChildChainPort>(); }
// nullptr restores the default.
inline void InstallChildChainPort(TChildChainPort* port) { InstallPort(port); }

}  // namespace kv
