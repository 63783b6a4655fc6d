#pragma once
// A dimension as the writer module takes it: its style (sent once per distinct style), an
// anonymous block "*D" n with its drawn lines and its three definition points, and the dimension
// record naming both. A dimension whose style or block the module refuses is written as its
// drawn lines instead, so that no record names a block or style that was never made.
#include <cstdint>
#include <optional>

#include "database/records/entity_record.h"
#include "drivers/dxf_writer_abi.h"
#include "dxf/export/writer_records.h"

namespace kv {


// The style record of the dimension, every length over the export divisor but the arrow size.
dxfout::TDxfOutDimStyle DimensionStyleRecord(const TEntityRecord& dimension);
// The unit code of the style: 4 for unit systems 0 and 4, 3 for 1, 2 and 5, else 2.
std::int16_t DimensionUnitCode(std::int16_t unitSystem);
// Finds or sends the dimension's style, then makes its block with the drawn lines and the
// definition points. The style number, 0 when the module refused the style or the block.
std::int16_t DimensionStyleFor(const TEntityRecord& dimension);
// The dimension record after its style and block; none when either was refused (nothing was sent
// for it then).
std::optional<TDxfOutRecord> ConvertDimensionForWriter(const TEntityRecord& dimension);

// The dimension's reference point (the middle of its dimension line) and the direction of the
// dimension line, by its kind: horizontal, vertical, aligned with its points or turned by dmang.
struct TEntityFrame {
  TVec3 origin{};
  double angle = 0;
};
void EntityReferenceFrame(const TEntityRecord& dimension, TEntityFrame& frame);

}  // namespace kv
