#pragma once
// The small steps every wall edit takes: a wall stored whole, read again after stores of others,
// erased before and drawn after a change, journalled when the caller asks for it.
#include "database/records/entity_record.h"

namespace kv {

bool StoreWall(TEntityRecord& wall);
// The wall as stored now; the record stays as it was when it can no longer be read.
void RereadWall(TEntityRecord& wall);
void EraseWall(const TEntityRecord& wall);
void DrawWall(const TEntityRecord& wall);
void JournalWallIf(TEntityRecord& wall, bool journal);
bool SameRecord(const TEntityRecord& a, const TEntityRecord& b);
// A point entity drawn (kDrawDraw) or erased at the point in the current style, never stored: the
// mark of a point a wall query found.
void DrawPointMarker(const TVec3& point, int mode);

}  // namespace kv
