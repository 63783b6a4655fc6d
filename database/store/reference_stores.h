#pragma once
// The stores of loaded reference drawings. A reference-drawing entity (type 12) once held its
// loaded store in its definition-address field; a store is a live object and never belongs in a
// record that is written to a file, so that field is stored as 0 and ignored on reading, and the
// loaded store is kept here instead.
//
// Key: the store that holds the reference-drawing entity and the entity's own address (its first
// piece, which stays where it is for the entity's life). Entries are not owned: whoever loads a
// reference drawing enters its store here and removes the entry when it closes that store, and
// forgets every entry of a store whose file it closes.
#include "database/store/entity_address.h"

namespace kv {

struct TRecordStore;
struct TEntityRecord;

// The store loaded for the entity, nullptr when none is.
TRecordStore* LoadedReferenceStore(const TRecordStore* owner, TEntityAddress entity);
TRecordStore* LoadedReferenceStore(const TEntityRecord& record);
// Enters the store loaded for the entity; nullptr removes the entry.
void SetLoadedReferenceStore(const TRecordStore* owner, TEntityAddress entity, TRecordStore* loaded);
void SetLoadedReferenceStore(const TEntityRecord& record, TRecordStore* loaded);
// A reference refused because it leads back to a drawing on its own chain: no store, yet marked
// apart from a reference that is simply not loaded, so that nothing tries to load it again until
// it is reloaded. Entering a store (or nullptr) for the entity drops the mark.
bool IsRefusedReference(const TEntityRecord& record);
void SetRefusedReference(const TEntityRecord& record);
// Removes every entry of entities held in owner.
void ForgetReferenceStores(const TRecordStore* owner);
// Whether any entity held in owner has a store entered: without one, a walk that closes the loaded
// stores of owner's references has nothing to close.
bool HoldsLoadedReferenceStores(const TRecordStore* owner);
// The number of entries, for checks and tests.
int LoadedReferenceStoreCount();

}  // namespace kv
