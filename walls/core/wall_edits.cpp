/*
 * Wraps the entity store, the display port and the undo journal in short steps, so that wall edits
 * share one set of store flags and tell records apart by their address.
 */
#include "walls/core/wall_edits.h"

#include "database/access/entity_access.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/drawing/drawing_state.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"

namespace kv {

bool StoreWall(TEntityRecord& wall) { return StoreEntity(wall, false, false, true); }

void RereadWall(TEntityRecord& wall) {
  TEntityRecord fresh;
  // The read goes into a separate record, so a failed read cannot leave the caller's wall partly
  // overwritten.
  if (ReadEntity(fresh, wall.addr)) wall = fresh;
}

void EraseWall(const TEntityRecord& wall) { EditDisplayPort().DrawEntity(wall, kDrawErase); }
void DrawWall(const TEntityRecord& wall) { EditDisplayPort().DrawEntity(wall, kDrawDraw); }

void JournalWallIf(TEntityRecord& wall, bool journal) {
  if (journal) JournalEntityBeforeChange(wall);
}

bool SameRecord(const TEntityRecord& a, const TEntityRecord& b) { return SameAddress(a.addr, b.addr); }

void DrawPointMarker(const TVec3& point, int mode) {
  TEntityRecord marker;
  InitEntityRecord(marker, TEntityType::pt);
  ApplyEntityStyle(CurrentEntityStyle(), marker);
  marker.mrkpnt = point;
  EditDisplayPort().DrawEntity(marker, mode);
}

}  // namespace kv
