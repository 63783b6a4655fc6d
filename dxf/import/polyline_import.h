#pragma once
// Polylines from the reader: the classic polyline that comes as a header, its vertex records and
// an end record (a 2D polyline, a 3D polyline as 3D lines, a mesh as triangles, a face mesh as
// its faces), and the light-weight polyline with its widths, its associated hatches, and its
// tilted plane kept as a symbol insert. Only one classic polyline is pending at a time.
#include <vector>

#include "database/records/entity_record.h"
#include "drivers/dxf_reader_abi.h"
#include "geometry/vectors.h"

namespace kv {

struct TDxfChainVertex {
  TVec3 point{};
  float bulge = 0;
};

// The header: the prepared polyline entity is kept until the end record. Answers true.
bool StartPendingPolyline(const dxfin::TDxfEntityRecord& header, const TEntityRecord& prepared);
bool AddPendingVertex(const dxfin::TDxfEntityRecord& vertex);
// Stores what the pending polyline makes and releases it; false when nothing was stored.
bool FinishPendingPolyline();
// Drops the pending polyline without storing it (a cancelled read).
void ReleasePendingPolyline();

bool ConvertDxfLwPolyline(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, int cls, const TMat4& m);

// A path chain in the drawing store from the vertices; a bulged vertex starts an arc segment.
// Without closed, the last vertex's segment is straight. False (nothing left allocated, the
// failure reported) when a vertex cannot be stored.
bool BuildDxfPathChain(const std::vector<TDxfChainVertex>& vertices, bool closed, TEntityAddress& head,
                       TEntityAddress& tail);
// The vertices of a light-weight vertex list at `at` of the record.
std::vector<TDxfChainVertex> DxfLwVertices(const dxfin::TDxfEntityRecord& r, std::size_t at);

// The polyline (already set up, its chain attached, not stored) stored in a new definition
// "VX_POLYLINE\n", placed by an insert with the matrix on the polyline's layer. False when
// nothing could be stored (the chain is then freed).
bool StorePolylineAsSymbol(TEntityRecord& polyline, const TMat4& m, bool hatch,
                           const dxfin::TDxfEntityRecord* hatchRecord);

}  // namespace kv
