#pragma once
// The nearest-points search of the terrain grid pass: a uniform bucket grid over the collected
// points, searched ring by ring around each node. A sector is finished once it holds its three
// entries nearer than anything the next ring can hold, or when no remaining cell meets its 45°
// wedge; entries are ordered by (key, list index), so the sectors equal those of the plain scan
// through AddTerrainPoint exactly.
#include <cstdint>
#include <vector>

#include "building/terrain/terrain_builder.h"

namespace kv {

class TTerrainIndex {
 public:
  // Over the first count points of the list.
  TTerrainIndex(const TTerrainPointList& list, std::int32_t count);
  // The node's sectors into near (reset first), as the plain scan fills them.
  void FillSectors(TNearPoints& near) const;

 private:
  struct TCellRange {
    std::int32_t first = 0, end = 0;
  };
  const TTerrainPointList& list_;
  std::int32_t count_ = 0;
  double x0_ = 0, y0_ = 0, cellW_ = 1, cellH_ = 1;
  int nx_ = 1, ny_ = 1;
  std::vector<std::int32_t> order_;  // list indices (from 1) by cell, ascending within a cell
  std::vector<TCellRange> cells_;
  std::vector<float> xs_, ys_, zs_;  // the points in cell order
};

}  // namespace kv
