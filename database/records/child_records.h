#pragma once
// What the records that hang below an entity (holes, path vertices, sub-contours, name-table
// entries) share: the test that a piece really belongs to a record, which keeps a walk along a
// damaged chain from reading or writing a freed slot, and the report of a record that could not
// be stored.
#include "database/records/entity_record.h"
#include "database/store/record_store.h"
#include "foundation/ports/seams.h"
#include "foundation/text/message_numbers.h"

namespace kv {

// A used slot of the store that is not a block header: a piece some record holds.
inline bool IsRecordPiece(TRecordStore& store, TEntityAddress at) {
  return !IsNilAddress(at) && IsValidAddress(at) && at.block < store.BlockCount && at.offset != 0 &&
         IsSlotUsed(store, at);
}

// The store a record belongs to: its own, or the drawing's when it names none.
inline TRecordStore& RecordStoreOf(const TEntityRecord& record) {
  return record.store ? *record.store : DrawingStore();
}

inline TEntityAddress NoRecord() {
  TEntityAddress nil;
  SetNilAddress(nil);
  return nil;
}

// The info line tells the user that an entity could not be stored (the drawing is full).
inline void ReportEntityNotStored() { EnginePort().ShowInfoMessage(Msg(5041)); }

}  // namespace kv
