#pragma once
// Multilines from the reader: each element between two vertices a 3D line, then the joints, the
// closing lines, the line caps and the round caps with their inner arcs.
#include "database/records/entity_record.h"
#include "drivers/dxf_reader_abi.h"

namespace kv {

bool ConvertDxfMLine(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, int cls, const TMat4& m);

}  // namespace kv
