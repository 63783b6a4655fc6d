#pragma once
// Entity journalling and replay: what the records of entities and layers hold in the undo journal
// (undo_journal.h), how editing commands write them and how Undo and Redo replay them.
//
// An entity is known in the journal by its type, its number within its layer (`index`, given
// when it has none) and its layer's 8-character name, never by its address: an entity deleted and
// created again gets a new address. A change is journalled as a before-image: the header, the
// type's body and every child chain (holes, path vertices, sub-contours, wall items, the two
// sub-record chains of a wall dimension, attributes) as separate small records. Each operation
// below appends one group; the last record of a group names it:
//
//   JournalEntityCreated      5                       after the entity was added
//   JournalEntityMoved        6                       with the vector it is moved by
//   JournalEntityHeaderOnly   7, 17                   before a change of header fields only
//   JournalEntityChanged      children, 8, 16.., 7, 15  before any change
//   JournalEntityDeleted      children, 8, 16.., 7, 14  before the entity is deleted
//   JournalLayerAttributes    16.., 21                before the layer's attributes change
//   JournalLayerCreated       4                       after a new layer was named and written
//   JournalLayerRemoved       16.., 13                before a layer leaves the list
//   JournalLayerChange        16.., 22                before a layer's settings and attributes change
//   JournalGroupEndBefore     23                      before CloseLayerGroup sets a group end
//
// Undoing a layer's creation takes the layer out of the list (only when it is empty by then: the
// step's own entities on it went first) and writes group 16.., 13 into the other journal: the
// layer's attributes (its long name among them), then its settings and its place in the list, so
// that Redo makes it anew where it was, before the entities that go on it.
//
// The body record is the entity's stored form from its third piece on (28 data bytes a piece),
// its child-chain anchors none; a hole, sub-contour or wall item record is its whole stored form.
//
// Wall dimensions follow their walls: while a step runs, walls collect their dimension links into
// a pending list that EndUndoStep applies (TWallServicesPort).
#include <cstdint>
#include <deque>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;
struct TLayerRecord;
struct TAttributeRecord;
struct TPathCursor;
struct TWallDimSub;

// ---- Record layouts ----------------------------------------------------------------------------

inline constexpr int kJournalIdentitySize = 20;
inline constexpr int kJournalMoveSize = 32;
inline constexpr int kJournalHeaderSize = 44;
inline constexpr int kJournalVertexSize = 24;
inline constexpr int kJournalAttributeSize = 170;
inline constexpr int kJournalWallDimSubSize = 152;
inline constexpr int kJournalLayerSize = 12;
inline constexpr int kJournalLayerImageSize = 112;
inline constexpr int kJournalLayerChangeSize = 8 + kJournalLayerImageSize;

// Bytes 0-3 own address (kept, never used to find the entity), 4-5 type, 8-11 index, 12-19 the
// layer's name (blank-padded as stored; zeros when the layer cannot be read).
struct TJournalIdentity {
  TEntityAddress own;
  TEntityType type = TEntityType::none;
  std::int32_t index = 0;
  char layerName[kLayerNameLength] = {};
};
void EncodeJournalIdentity(const TJournalIdentity& identity, std::uint8_t* bytes);
void DecodeJournalIdentity(const std::uint8_t* bytes, TJournalIdentity& identity);
// Numbers the entity when it has no number yet, then its address, type, number and layer name.
void MakeJournalIdentity(TEntityRecord& record, TJournalIdentity& identity);

// The attribute record: 0-1 kind, 2 visible, 3 state, 4-15 position, 16-17 text colour, 18-33
// size, angle, slant and aspect, 34-46 the name (length and 12 characters), 48.. the value by
// kind (0 i16, 1 3 4 f32, 5 three f32, 6 an address, 2 the string as length and 80 characters,
// 8 the font as length and 8 characters then the string, 7 table, extension, type bytes and key).
void EncodeJournalAttribute(const TAttributeRecord& record, std::uint8_t (&bytes)[kJournalAttributeSize]);
bool DecodeJournalAttribute(const std::uint8_t (&bytes)[kJournalAttributeSize], TAttributeRecord& record);
// 0-1 segment kind, 2-13 the point, 16-19 bulge, 20-21 tag.
void EncodeJournalVertex(const TPathCursor& cursor, std::uint8_t (&bytes)[kJournalVertexSize]);
void DecodeJournalVertex(const std::uint8_t (&bytes)[kJournalVertexSize], TPathCursor& cursor);

// ---- Journalling entry points for editing commands ---------------------------------------------
// Each takes an entity record as ReadEntity gives it.

void JournalEntityCreated(TEntityRecord& record);
inline void JournalEntityCreatedNote(TEntityRecord& record) { JournalEntityCreated(record); }
void JournalEntityMoved(TEntityRecord& record, const TVec3& vector);
void JournalEntityChanged(TEntityRecord& record);
void JournalEntityDeleted(TEntityRecord& record);
void JournalEntityHeaderOnly(TEntityRecord& record);
// Before a change: an opening or junction journals its wall instead; a wall first collects its
// wall dimensions (mode 1); every other entity with a layer is journalled whole; other items are
// not journalled.
void JournalEntityBeforeChange(TEntityRecord& record);
// Openings and junctions as JournalEntityBeforeChange, every other entity its header only.
void JournalEntityChange(TEntityRecord& record);
// Before deleting: a wall collects its wall dimensions (mode 0, they go with it); a wall
// dimension has its wall journalled and the wall's link to it removed; then JournalEntityDeleted.
void JournalEntityDeletion(TEntityRecord& record);
// JournalEntityBeforeChange for every entity of the filter.
void JournalFilteredEntities(const TEntityFilter& filter);
void JournalLayerAttributes(const TLayerRecord& layer);
inline void JournalLayerAttributesNote(const TLayerRecord& layer) { JournalLayerAttributes(layer); }
// After a layer was created and given its name: the step's undo removes it again.
void JournalLayerCreated(const TLayerRecord& layer);
// Before a layer is removed, after its entities were journalled as deleted: the step's undo makes
// the layer anew at its place with its settings and attributes, before the entities go back on it.
void JournalLayerRemoved(const TLayerRecord& layer);
// Before the settings of a layer (colour, visibility, number, grids, name) and its attributes are
// rewritten. `layer` as it is stored; `nameAfter` (8 characters) the name it will carry, by which
// Undo finds it to give it back its settings, its name and its attributes.
void JournalLayerChange(const TLayerRecord& layer, const char* nameAfter);
// Before the entity becomes the end of its group (CloseLayerGroup), while a step is being written
// and the entity is no group end yet: record 23, so that the step's Undo takes the group end back
// with the rest. Its 42 bytes: 0-19 the entity's identity, 20-39 the identity of the entity before
// it in its layer (all zeros when none), 40 the entity's group end, 41 the earlier one's.
//
// Replayed, the record sets the entity's group end as it holds it, journalling the inverse. An
// entity that is not found was made in the same step and has gone already, earlier in this replay;
// deleting it passed its group end on to the entity before it, whose own is set back instead (no
// inverse: the entity's deletion record brings both back on Redo). So the record undoes right
// whether it was written before or after the entity's creation was journalled.
inline constexpr int kJournalGroupEndSize = 2 * kJournalIdentitySize + 2;
void JournalGroupEndBefore(TEntityAddress entity);
// Erases (mode 0) or draws (mode 1) the entity when its layer is visible.
void DrawEntityIfLayerVisible(const TEntityRecord& record, int mode);

// ---- Pending wall-dimension updates ------------------------------------------------------------

struct TPendingDimUpdate {
  char layerName[kLayerNameLength] = {};
  std::int32_t number = 0;
  std::int16_t mode = 0;
};
// Newest first.
struct TPendingDimList {
  std::deque<TPendingDimUpdate> nodes;
};
// The list of the current undo step.
TPendingDimList& PendingDimUpdates();
// Every dimension link (type 37) of the wall whose wall dimension is found joins the list (the
// step's when none is given) with the mode; one already listed keeps its mode unless the new one
// is 0. Modes 2 and 3 journal the dimension first.
void CollectWallDimLinks(const TEntityRecord& wall, std::int16_t mode, TPendingDimList* list = nullptr);
// UpdateWallDimension for every node, newest first; the list is empty afterwards.
void ApplyPendingDimUpdates();
void DiscardPendingDimUpdates();

// ---- Replay ------------------------------------------------------------------------------------

// The lookup cache and the number index of the replay, dropped at the start and the end of every
// Undo and Redo.
void ResetReplayLookup();
// Finds the journalled entity: in its layer (by name), the first entity with its type and number
// from where the last search ended, else from the layer's first entity.
bool FindJournalledEntity(const TJournalIdentity& identity, TEntityRecord& record);

struct TReplayOutcome {
  int skipped = 0;            // groups whose entity or layer was not found (or not re-created)
  bool lastDeletedOk = true;  // the result of the last kind-14 replay
};
// Replays the group whose last record (kind 4, 5, 6, 13, 14, 15, 17, 21, 22 or 23) is on the read side's top,
// writing its inverse to the append side. What is left of a group that could not be replayed
// stays on the journal for the caller to drop.
void ReplayJournalGroup(std::int16_t kind, TReplayOutcome& outcome);

}  // namespace kv
