#pragma once
// Block references and dimensions from the reader: a block becomes one symbol definition, built
// from its entities the first time it is met, and each reference an insert of it; a dimension
// becomes a dimension entity from its definition points, or its block's entities where the file
// asks for them exploded.
#include "database/records/entity_record.h"
#include "drivers/dxf_reader_abi.h"

namespace kv {

bool ConvertDxfInsert(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, int nested);
bool ConvertDxfDimension(const dxfin::TDxfEntityRecord& r, TEntityRecord& e);

}  // namespace kv
