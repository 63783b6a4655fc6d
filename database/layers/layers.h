#pragma once
// Layers: the layer record and its stored layout, the layer list of the drawing, the current
// layer, names, permissions and ownership.
//
// The drawing's layers form a doubly linked list in DrawingStore whose anchors and count are in
// DrawingState(); each layer holds the doubly linked chain of its entities (first and last here,
// next and prev in each entity). A drawing holds at most GetMaxLayerCount() = 1000 layers
// (record_store.h).
//
// Stored layout of a layer, 5 pieces (bytes 0-3 of each the next piece):
//   1: 4-7 next, 8-11 prev, 12 owned (bit 0), 13 access level, 14-15 num, 16-19 cnt,
//      20-21 Visible (bit 0), 22-23 color, 24-27 first, 28-31 last
//   2: 4-11 name, 12-23 gridorg x y z, 28-31 attrHead
//   3: 4-11 showdivs x y, 12-19 shw1divs x y, 20-27 snapdivs x y, 28-31 attrTail
//   4: 4-5 snapgrid, 6-7 and 8-9 the reserved flags (bit 0 each), 10-11 the reserved word,
//      12-15 the reserved real, 16-17 onoff, 18-19 group, 20-31 min x y z
//   5: 4-11 max x y, 12-23 refpnt x y z, 24-27 max z, 28-31 lastindex
// The z values of the three spacings are not stored: reading leaves them as the caller's record
// had them. The access level lives only in the store. Bytes not listed are kept as they are.
//
// Every walk of the layer list is bounded by the store's slot count, so a link cycle in a damaged
// file ends it.
#include <cstdint>
#include <string_view>

#include "database/drawing/drawing_state.h"
#include "database/store/entity_address.h"
#include "database/store/record_store.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

struct TRecordStore;

inline constexpr int kLayerPieces = 5;
inline constexpr int kLayerNameSize = 8;

// Internal error numbers of layer access.
inline constexpr std::int16_t kLayerErrorRead = 11;
inline constexpr std::int16_t kLayerErrorWriteNil = 12;
inline constexpr std::int16_t kLayerErrorGetLevelNil = 52;
inline constexpr std::int16_t kLayerErrorSetLevelNil = 53;

struct TLayerRecord {
  TEntityAddress addr;
  TRecordStore* store = nullptr;
  TEntityAddress next, prev;          // neighbours in the layer list
  TEntityAddress attrHead, attrTail;  // the layer's attribute chain
  bool owneratr = false;              // owned (locked) by a user
  std::int16_t num = -1;
  std::int32_t cnt = 0;  // entities on the layer
  bool Visible = true;
  std::int16_t color = 1;
  char name[kLayerNameSize] = {'I', 'N', 'V', 'A', 'L', 'I', 'D', '*'};  // blank-padded
  TEntityAddress first, last;  // the entity chain
  TVec3 gridorg{};
  TVec3 showdivs{}, shw1divs{}, snapdivs{};
  bool snapgrid = false;
  bool showdivsOn = false, shw1divsOn = false;  // grid 1 (dots) and grid 2 (crosses) are shown
  std::int16_t angleSteps = 4;                    // the ortho frame's direction count; 0 means 4
  float gridRotation = 0;                         // radians
  std::int16_t onoff = 0;
  std::int16_t group = -1;
  TVec3 min{-1, -1, -1}, max{1, 1, 1};  // extents of the layer's entities
  TVec3 refpnt{};
  std::int32_t lastindex = 0;  // last entity number given on the layer
};

// The store that holds the layer: its own, or the drawing's.
inline TRecordStore& LayerStore(const TLayerRecord& layer) { return layer.store ? *layer.store : DrawingStore(); }

// ---- Reading and writing -----------------------------------------------------------------------

// False at a nil address or when a piece cannot be resolved (the record is then unchanged).
bool ReadLayerIn(TRecordStore& store, TEntityAddress address, TLayerRecord& layer);
bool ReadLayer(TEntityAddress address, TLayerRecord& layer);
// The same, reporting internal error 11 on failure.
bool ReadLayerInOrFail(TRecordStore& store, TEntityAddress address, TLayerRecord& layer);
bool ReadLayerOrFail(TEntityAddress address, TLayerRecord& layer);
// Writes the five pieces into the layer's store. WriteLayer reports error 12 at a nil address.
bool WriteLayerIn(TRecordStore& store, const TLayerRecord& layer);
bool WriteLayer(const TLayerRecord& layer);

// ---- Creating, appending, freeing --------------------------------------------------------------

// Allocates and writes a layer with the defaults of a new layer (the grid origin's z from the
// current view), access level 0. False when out of space (addr nil).
bool CreateLayerRecordIn(TLayerRecord& layer, TRecordStore& store);
bool CreateLayerRecord(TLayerRecord& layer);
// Appends the (re-read) layer at the tail of a list; in the drawing store the layer count + 1.
bool AppendLayerIn(TLayerRecord& layer, TRecordStore& store, TEntityAddress& head, TEntityAddress& tail);
bool AppendLayer(TLayerRecord& layer);
inline constexpr int kCreateLayerOk = 0;
inline constexpr int kCreateLayerLimit = 1;  // 1000 layers already (drawing store only)
inline constexpr int kCreateLayerNoSpace = 3;
int CreateLayerIn(TLayerRecord& layer, TRecordStore& store, TEntityAddress& head, TEntityAddress& tail);
int CreateLayer(TLayerRecord& layer);
// Frees the attribute chain and the pieces; addr becomes nil. Unlinking is the caller's.
void FreeLayerRecord(TLayerRecord& layer);

// ---- The current layer -------------------------------------------------------------------------

bool ReadCurrentLayer(TLayerRecord& layer);
// The current layer's snap-grid flag into `held` and cleared in the layer (save), or `held` written
// back (restore): the view commands' clicks on their on-screen controls must not be snapped. Every
// way out of such a command restores it, or a save would keep the layer's grid switched off.
void HoldLayerGridFlag(bool save, std::uint8_t& held);
// Makes the layer current; a layer that cannot be read or edited gives way to the first editable
// layer of the list, and when there is none a new layer with a unique name is made. The current
// style takes the layer's colour and the layer becomes visible. With notify the status bar and
// the switches bar show it. False when no layer could be made current.
bool MakeLayerCurrent(TEntityAddress address, bool notify);
// MakeLayerCurrent on the current layer with notify; false when the drawing holds more than 1000
// layers (the count is left as it is).
bool EnsureCurrentLayer();
// The next (or previous) visible editable layer, wrapping at the ends, becomes current.
void StepCurrentLayer(bool forward, bool notify);

// ---- Names and positions -----------------------------------------------------------------------

// A name of at most 8 characters without "~" is compared with the layer names without case; any
// other name with the 8-character names padded to 80 ("~") or with the long names.
bool FindLayerByName(std::string_view name, TEntityAddress& address);
// Message 102 followed by a number from the layer count on, fitted into 8 characters, that no
// layer has.
void MakeUniqueLayerName(char (&name)[kLayerNameSize]);
// The number of layers before the one sought, at least 1; the number of layers when not found.
int LayerPosition(TEntityAddress address);

// ---- Permissions and ownership -----------------------------------------------------------------

// The scratch layer always; any other layer when it is not owned.
bool IsLayerEditable(const TLayerRecord& layer);
// The layer at an address: a nil address or one that cannot be read names no layer to protect.
bool IsLayerEditableFor(TEntityAddress address);
// Bit 0 of the stored Visible word; false when the layer cannot be read.
bool IsLayerVisible(TEntityAddress address);
// Byte 13 of piece 1; error 52 / 53 at a nil address (the getter answers 0).
std::uint8_t GetLayerAccessLevel(const TLayerRecord& layer);
void SetLayerAccessLevel(const TLayerRecord& layer, std::uint8_t level);

// The owner is a kind-7 attribute "JS__$owner$_" in the layer's chain whose table-name field
// holds the owner's user name.
inline constexpr std::string_view kLayerOwnerAttribute = "JS__$owner$_";
// owneratr := the attribute is there; the result is the flag.
bool HasLayerOwner(TLayerRecord& layer);
// False at once when owneratr is clear; a flag without its attribute is cleared and written.
bool GetLayerOwner(TLayerRecord& layer);
// True and the owner's user name when the layer is owned.
bool GetLayerOwnerName(TLayerRecord& layer, TShortString& owner);
// Owned already: true only when the current user owns it; otherwise the current user becomes the
// owner. False when the attribute cannot be stored.
bool ClaimLayer(TLayerRecord& layer);
// True when not owned or owned by the current user (then released); false for another owner.
bool ReleaseLayer(TLayerRecord& layer);

// Deletes every entity of an editable layer.
void DeleteAllLayerEntities(TEntityAddress layer);

// ---- Walk bounds -------------------------------------------------------------------------------

// Calls visit(address, layer) for every readable layer of the drawing's list from the first until
// it answers false; the walk ends at a layer that cannot be read and is bounded by the store's
// slot count.
template <class Visit>
void ForEachListLayer(Visit visit) {
  TRecordStore& store = DrawingStore();
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = DrawingState().firstLayer;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TLayerRecord layer;
    if (!ReadLayerIn(store, at, layer)) return;
    if (!visit(at, layer)) return;
    at = layer.next;
  }
}

}  // namespace kv
