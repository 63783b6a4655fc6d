#pragma once
// The polygon and slab vertex editor (mode 1052): insert a vertex into an edge, delete or move a
// vertex, and show or hide edges one at a time or over a selection, in any view. New and moved
// vertices are laid into the polygon's own plane under the cursor, so the outline stays plane;
// a change that would make the outline cross itself as the view shows it is refused. Mode 1051
// leaves at once.
#include <cstdint>

#include "database/access/entity_filter.h"
#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kVertexEditMode = 1052;
inline constexpr std::int16_t kEmptyMode1051 = 1051;

// Vertex and edge numbers are 1-based; edge i runs from vertex i to vertex i + 1 (the last to 1).
// Each journals, erases, changes, stores and redraws the entity; the refused ones change nothing.
bool InsertPolygonVertex(TEntityRecord& polygon, int edge, const TVec3& picked);
bool MovePolygonVertex(TEntityRecord& polygon, int vertex, const TVec3& picked);
void DeletePolygonVertex(TEntityRecord& polygon, int vertex);
void ToggleEdgeVisibility(TEntityRecord& polygon, int edge);
void SetAllEdgeVisibility(TEntityFilter& filter, bool visible);
// The nearest editable polygon or slab to the picked view point, and its vertex (or with edge set
// its edge) nearest as the view shows it; false, with message 5012 when none is visible.
bool PickPolygonVertexOrEdge(TEntityRecord& polygon, int& index, const TVec3& picked, bool edge);

void RegisterVertexEditModes();

}  // namespace kv
