#pragma once
// One hidden-line run over the entities of a filter: the face store is made, the tolerance found,
// and tile by tile the store is filled through the face vectoriser and read back by the visibility
// test; the visible lines go to a layer. The store's file is gone whatever way the run ends.
#include <cstdint>
#include <functional>
#include <string>

#include "database/store/entity_address.h"
#include "render/faces/face_store.h"

namespace kv {

struct TEntityFilter;
struct TEntityRecord;
struct TDisplayContext;

// True for the entity types that have edges to show: 1 to 34 but points, texts, dimensions,
// properties and auxiliary lines.
bool IsEdgeGeneratingType(int type);

// The larger of the x and y extents over the scale, 1 / 100 when there is nothing, kept to
// 0.12 .. 0.35.
double HiddenLineTolerance(double extentX, double extentY, double scale);

// The face display context: the view's, collecting faces.
void InitFaceDisplayContext(TDisplayContext& ctx);

struct THiddenLineRunOptions {
  TEntityAddress layer;  // the output layer (nil: lines are not stored)
  bool intoLayer = false;
  bool hiddenToo = false;
  // Seams for tests: the store's folder (empty: the temporary folder), a piece limit (0: none),
  // a break poll and a bound on face tests per tile.
  std::string folder;
  std::int32_t pieceLimit = 0;
  std::function<bool(int column, int row)> checkBreak;
  std::int64_t workBudget = 0;
};

struct THiddenLineRunResult {
  bool ran = false;          // the store was made and there were entities
  bool producedLines = false;
  std::int16_t message = 0;  // what the info line shows at the end
  double tolerance = 0;
  std::int32_t found = 0;    // lines found (after merging)
  std::int32_t lines = 0;    // lines stored on the layer
  std::int32_t entities = 0; // entities in scope
};

// The run of mode 1034.
THiddenLineRunResult RunHiddenLines(TEntityFilter& filter, const THiddenLineRunOptions& options);

}  // namespace kv
