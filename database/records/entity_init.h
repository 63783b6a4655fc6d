#pragma once
// The start of every new entity: a record filled with the current entity style and the defaults of
// its type (the dimension and wall-dimension defaults from the drawing settings and the message
// texts). Fields that a type does not use, and the fields of its own that it has no default for,
// keep what the caller's record held.
#include "database/records/entity_record.h"

namespace kv {

struct TRecordStore;

// The common header: the current style (colour, line type, width, attribute flags, line-type
// factor), the type and the store; every link nil; user words, visibility, selection bits, number
// and wall numbers 0; overshoot 0; neither group end nor hatched. Then the type's defaults.
void InitEntityRecordIn(TRecordStore& store, TEntityRecord& record, TEntityType type);
// The same for the drawing store.
void InitEntityRecord(TEntityRecord& record, TEntityType type);

// The types drawn in space rather than in the plan: points, 3D lines, inserts, reference drawings,
// the solids and surfaces, polygons and slabs, contours and auxiliary lines (5, 8, 11 to 14, 16 to
// 24, 26 and 31).
bool IsSpatialType(TEntityType type);

}  // namespace kv
