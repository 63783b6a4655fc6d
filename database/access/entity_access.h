#pragma once
// Entity access: commands never touch pieces. They read an entity into a TEntityRecord by
// address, change it and give it back through these operations, which keep the layer chains, the
// layer records, the selection sets, the attribute chains and the automation events consistent.
//
// Changes to entities on a layer that may not be edited (owned by a user) are refused: AddEntity,
// StoreEntity, WriteEntityHeader, UpdateEntity and DeleteEntity answer false and change nothing,
// so that a command can say so.
//
// While RawAccess is set (callers that rebuild a drawing: import, undo), adding and writing skip
// the layer permission checks, and storing neither moves an entity between layers nor keeps the
// layers' extents. An entity that is added is still linked into its layer's chain, for which its
// layer record is read and written.
//
// Every walk of an entity chain is bounded by the store's slot count.
#include <cstdint>

#include "database/drawing/drawing_state.h"
#include "database/ports/seams.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"

namespace kv {

struct TRecordStore;

// Internal error numbers of entity access.
inline constexpr std::int16_t kAccessErrorDeleteNotFirst = 27;
inline constexpr std::int16_t kAccessErrorDeleteNotLast = 28;
inline constexpr std::int16_t kAccessErrorMoveNotFirst = 32;
inline constexpr std::int16_t kAccessErrorMoveNotLast = 33;
inline constexpr std::int16_t kAccessErrorReorderNotLast = 49;
inline constexpr std::int16_t kAccessErrorReorderNotFirst = 50;
inline constexpr std::int16_t kAccessErrorReorderAnchor = 51;
inline constexpr std::int16_t kAccessErrorReadEntity = 54;
inline constexpr std::int16_t kAccessErrorBadAddress = 1000;
// Chain errors of the debug checks: 200 + the code of CheckStoredLinks.
inline constexpr std::int16_t kChainErrorNeighbours = 200;

// Automation events fired for entities.
inline constexpr std::int16_t kEntityEventCreated = 131;
inline constexpr std::int16_t kEntityEventDeleted = 132;

// ---- RawAccess ---------------------------------------------------------------------------------

void SetRawAccess(bool on);
bool IsRawAccess();
void EndRawAccess();

// ---- Reading -----------------------------------------------------------------------------------

bool ReadEntity(TEntityRecord& record, TEntityAddress address);
// The same; internal error 54 when it fails.
bool ReadEntityOrFail(TEntityRecord& record, TEntityAddress address);
bool ReadEntityInOrFail(TRecordStore& store, TEntityRecord& record, TEntityAddress address);

// ---- Adding ------------------------------------------------------------------------------------

// Appends a new entity with the style to the layer's chain. False when the layer cannot be read
// or may not be edited (unless RawAccess), when no pieces can be had, or when the record cannot be
// written (then nothing changes). With the auto-selection word of the settings naming one set
// 0..7, the entity joins it.
bool AddEntity(TEntityRecord& record, const TEntityStyle& style, TEntityAddress layer);
// Allocates, writes and (with link) links a new entity at the tail of a chain: the record's header
// fields are cleared, the style applied, and symbol inserts look their definition up from
// symbolSearchStart. With extend, the box is set to the entity's extents when count was 0, else
// widened. count + 1. False when no pieces can be had or the record cannot be written; then
// nothing is allocated or linked.
bool AddEntityRecordIn(TRecordStore& store, TEntityRecord& record, const TEntityStyle& style, TEntityAddress layer,
                       TEntityAddress symbolSearchStart, std::int32_t& count, TVec3& min, TVec3& max, bool extend,
                       TEntityAddress& tail, TEntityAddress& head, bool link);

// ---- Storing -----------------------------------------------------------------------------------

// Writes a changed record back, the whole record (full) or its header pieces. Its links, and
// unless raw its layer, and unless keepSelectionBits its selection word, are first taken from the
// store, so the entity stays where it is. raw sets RawAccess for this call. False when the
// entity's layer may not be edited or the write fails.
bool StoreEntity(TEntityRecord& record, bool raw, bool keepSelectionBits, bool full);
// Writes the header pieces; unless RawAccess, an entity whose record names another layer moves to
// that layer's tail first. False (nothing written) when a layer involved may not be edited.
bool WriteEntityHeader(TEntityRecord& record);
// Checks the coordinates, makes the chain as long as the record needs and writes everything,
// moving the entity to the record's layer as WriteEntityHeader does. When a layer involved may
// not be edited, the caller's changes are dropped (the record is read again) and the result is
// false; so it is when the chain cannot be resized.
bool UpdateEntity(TEntityRecord& record);
// Writes all pieces at the address and keeps the layer's extents.
bool StoreEntityBody(TEntityRecord& record, TEntityAddress address);

// ---- Deleting and moving -----------------------------------------------------------------------

// Unlinks the entity from its layer (stored links), fires the deleted event and frees it. False
// when its layer cannot be read or may not be edited.
bool DeleteEntity(const TEntityRecord& record);
// Frees the entity: out of every selection set, its attributes and children freed, unlinked from
// its stored neighbours (a group end passes to its predecessor) and its pieces freed; addr nil.
// Layer counts and first/last are not touched.
void FreeEntity(TEntityRecord& record);
// Moves the entity to the tail of another layer. False when a layer cannot be read.
bool MoveEntityToLayer(TEntityRecord& record, TEntityAddress layer);
// Places the record directly behind the anchor (moving it to the anchor's layer first); the record
// becomes the end of the anchor's group. Both are read again.
bool ReorderEntity(TEntityRecord& anchor, TEntityRecord& record);
// Both layers may be edited (a nil or unreadable address protects nothing).
bool CanMoveEntity(TEntityAddress oldLayer, TEntityAddress newLayer, const TEntityRecord& record);

// ---- Links, groups, marks ----------------------------------------------------------------------

void SetNextLink(TRecordStore& store, TEntityRecord& record, TEntityAddress address);
void SetPrevLink(TRecordStore& store, TEntityRecord& record, TEntityAddress address);
void SetGroupEnd(TRecordStore& store, TEntityAddress address, bool on);
void CloseEntityGroup(TEntityRecord& record);
// The layer's last entity ends its group; journalled (JournalGroupEndBefore) when a step is being
// written, so that Undo takes the group end back with the step.
void CloseLayerGroup(TEntityAddress layer);
void SetEntityMark(const TEntityRecord& record, bool on);
bool IsEntityMarked(const TEntityRecord& record);
// Bit n of ss in the record and in the store; nothing when the stored header cannot be had.
void SetSelectionBit(TEntityRecord& record, int n, bool on);
// Reads the first entity of the record's group into the record.
void ReadGroupStart(TEntityRecord& record);
// The address is in selection set n and has the record's type and layer.
bool IsSetMemberOnLayer(const TEntityRecord& record, TEntityAddress address, int n);

// ---- Numbering ---------------------------------------------------------------------------------

std::int32_t NextEntityNumber(TEntityAddress layer);
std::int32_t GetLayerLastNumber(TEntityAddress layer);
void EnsureEntityNumber(TEntityRecord& record);
void ClearEntityNumber(TEntityRecord& record);
std::int32_t GetEntityNumber(const TEntityRecord& record);
void RenumberCopiedEntity(const TEntityRecord& source, TEntityRecord& copy, std::int32_t& lastSourceNumber);
std::int16_t NextGroupSubIndex(const TEntityRecord& record);

// ---- Extents and checks ------------------------------------------------------------------------

void ExtendExtents(const TEntityRecord& record, TVec3& min, TVec3& max, bool start);
// Coordinate kinds of CheckCoordinate.
inline constexpr int kCoordinateX = 1;
inline constexpr int kCoordinateY = 2;
inline constexpr int kCoordinateZ = 3;
inline constexpr int kCoordinateBase = 4;
inline constexpr int kCoordinateHeight = 5;
// False when the value is a sane single; otherwise the user is told, the value becomes 0: true.
bool CheckCoordinate(float& value, TEntityType type, int kind);
// Debug checks, only while trace channel 20 is on.
void CheckEntityNeighbours(const TEntityRecord& record);
void CheckEntityChain(const TEntityRecord& record);
// 0, or the code of the first fault of the entity's stored header and its neighbours' links.
int CheckStoredLinks(const TEntityRecord& record);

// ---- The entity style --------------------------------------------------------------------------

void SaveEntityStyle(TEntityStyle& style, const TEntityRecord& record);
void ApplyEntityStyle(const TEntityStyle& style, TEntityRecord& record);
// Colour 1, line type 1, width 1, factor 384, overshoot 0; attr unchanged.
void ResetEntityStyle();

// ---- Reference drawings ------------------------------------------------------------------------

// Closes the store loaded for a reference drawing (the stores nested in it first), deleting its
// file, and writes the entity back.
void CloseReferenceStore(TEntityRecord& record);
// Closes the stores of the reference drawings inside the reference drawing's store.
void CloseReferenceStores(const TEntityRecord& record);
void CloseAllReferenceStores();
// The deepest nesting of reference drawings that closing and drawing follow.
inline constexpr int kMaxReferenceDepth = 16;
// The head of a store's layer list, as its header holds it; nil when the header cannot be read.
TEntityAddress FirstLayerOfStore(TRecordStore& store);

}  // namespace kv
