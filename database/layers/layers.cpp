/*
 * Stores each layer as a chain of fixed-size slots and turns that chain into a TLayerRecord and
 * back. The record is only a copy: a changed field reaches the store when the layer is written,
 * while the access level has no field and goes straight to its byte. Creating a layer allocates
 * and writes the chain, then appends it to a doubly linked list whose ends and count, for the
 * drawing, are kept in the drawing state. The name search, the choice of the current layer and the
 * ownership calls build on these reads, writes and walks. Ownership is a flag in the record backed
 * by an attribute on the layer, and the two are brought into line when the owner is read.
 */
#include "database/layers/layers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/ports/seams.h"
#include "database/ports/shell.h"
#include "database/records/attributes.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

using TPieceImage = std::uint8_t[kSlotSize];


// Bytes 0 to 3 of each piece hold the address of the next piece, so the fields start at byte 4.
// Byte 13 of the first piece, the access level, has no field here. An offset changed here must be
// changed in EncodeLayerPiece too.
void DecodeLayer(const TPieceImage (&p)[kLayerPieces], TLayerRecord& layer) {
  layer.next = GetAddress(p[0], 4);
  layer.prev = GetAddress(p[0], 8);
  layer.owneratr = GetBit0(p[0], 12);
  layer.num = GetI16(p[0], 14);
  layer.cnt = GetI32(p[0], 16);
  layer.Visible = GetBit0(p[0], 20);
  layer.color = GetI16(p[0], 22);
  layer.first = GetAddress(p[0], 24);
  layer.last = GetAddress(p[0], 28);

  std::memcpy(layer.name, p[1] + 4, kLayerNameSize);
  layer.gridorg = GetPoint(p[1], 12);
  layer.attrHead = GetAddress(p[1], 28);

  // The three pairs lie 8 bytes apart, room for two 4-byte numbers each, so z is not read from the
  // piece and the record's own z is handed in.
  layer.showdivs = GetPoint2(p[2], 4, layer.showdivs.z);
  layer.shw1divs = GetPoint2(p[2], 12, layer.shw1divs.z);
  layer.snapdivs = GetPoint2(p[2], 20, layer.snapdivs.z);
  layer.attrTail = GetAddress(p[2], 28);

  layer.snapgrid = GetBit0(p[3], 4);
  layer.showdivsOn = GetBit0(p[3], 6);
  layer.shw1divsOn = GetBit0(p[3], 8);
  layer.angleSteps = GetI16(p[3], 10);
  layer.gridRotation = GetF32(p[3], 12);
  layer.onoff = GetI16(p[3], 16);
  layer.group = GetI16(p[3], 18);
  layer.min = GetPoint(p[3], 20);

  // The z of max lies apart from its x and y, because refpnt takes bytes 12 to 23 between them.
  layer.max = TVec3{GetF32(p[4], 4), GetF32(p[4], 8), GetF32(p[4], 24)};
  layer.refpnt = GetPoint(p[4], 12);
  layer.lastindex = GetI32(p[4], 28);
}

// Piece n (0-based) of the layer; the bytes not listed in the layout keep what they held.
void EncodeLayerPiece(const TLayerRecord& layer, int n, std::uint8_t* p) {
  switch (n) {
    case 0:
      PutAddress(p, 4, layer.next);
      PutAddress(p, 8, layer.prev);
      // Only one byte is written here, unlike the other flags: byte 13 next to it is the access
      // level, which a two-byte write would overwrite.
      PutFlag8(p, 12, layer.owneratr);
      PutI16(p, 14, layer.num);
      PutI32(p, 16, layer.cnt);
      PutFlag16(p, 20, layer.Visible);
      PutI16(p, 22, layer.color);
      PutAddress(p, 24, layer.first);
      PutAddress(p, 28, layer.last);
      break;
    case 1:
      std::memcpy(p + 4, layer.name, kLayerNameSize);
      PutPoint(p, 12, layer.gridorg);
      PutAddress(p, 28, layer.attrHead);
      break;
    case 2:
      PutPoint2(p, 4, layer.showdivs);
      PutPoint2(p, 12, layer.shw1divs);
      PutPoint2(p, 20, layer.snapdivs);
      PutAddress(p, 28, layer.attrTail);
      break;
    case 3:
      PutFlag16(p, 4, layer.snapgrid);
      PutFlag16(p, 6, layer.showdivsOn);
      PutFlag16(p, 8, layer.shw1divsOn);
      PutI16(p, 10, layer.angleSteps);
      PutF32(p, 12, layer.gridRotation);
      PutI16(p, 16, layer.onoff);
      PutI16(p, 18, layer.group);
      PutPoint(p, 20, layer.min);
      break;
    default:
      PutF32(p, 4, layer.max.x);
      PutF32(p, 8, layer.max.y);
      PutPoint(p, 12, layer.refpnt);
      PutF32(p, 24, layer.max.z);
      PutI32(p, 28, layer.lastindex);
      break;
  }
}

// The first piece of the layer, for the fields of piece 1 that are read or written alone.
std::uint8_t* FirstPiece(TRecordStore& store, TEntityAddress address, bool forWriting) {
  if (IsNilAddress(address)) return nullptr;
  return RecordPointer(store, address, forWriting);
}

// The layer's 8 characters upper-cased (ASCII letters).
std::array<char, kLayerNameSize> UpperName(const char (&name)[kLayerNameSize]) {
  std::array<char, kLayerNameSize> upper{};
  for (int i = 0; i < kLayerNameSize; ++i) upper[i] = UpCaseChar(name[i]);
  return upper;
}

// Blanks are added up to n characters; a longer text comes back uncut, so it cannot equal a name
// padded to n.
std::string PaddedTo(std::string_view text, std::size_t n) {
  std::string padded(text);
  if (padded.size() < n) padded.append(n - padded.size(), ' ');
  return padded;
}


// The callback returns false to end the walk, so the first editable layer in list order wins.
// Without one, found is left as it was.
bool FirstEditableLayer(TLayerRecord& found) {
  bool any = false;
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    if (!IsLayerEditable(layer)) return true;
    found = layer;
    any = true;
    return false;
  });
  return any;
}

// The name text fitted into 8 characters: a longer text keeps its trailing digits at the end of
// the field, over the last characters of the prefix.
void FitLayerName(const TShortString& text, char (&name)[kLayerNameSize]) {
  std::memset(name, ' ', kLayerNameSize);
  if (text.len <= kLayerNameSize) {
    std::memcpy(name, text.ch, text.len);
    return;
  }
  int digits = 0;
  while (digits < text.len && IsDigitChar(text.ch[text.len - 1 - digits])) ++digits;
  // With more than 8 trailing digits the last 8 fill the whole name. Otherwise the prefix gives
  // way: LAYER12345 has 5 digits, which leaves 3 characters of prefix and gives LAY12345.
  digits = std::min(digits, kLayerNameSize);
  const int prefix = kLayerNameSize - digits;
  std::memcpy(name, text.ch, static_cast<std::size_t>(prefix));
  std::memcpy(name + prefix, text.ch + text.len - digits, static_cast<std::size_t>(digits));
}

}  // namespace

// ---- Reading and writing -----------------------------------------------------------------------

bool ReadLayerIn(TRecordStore& store, TEntityAddress address, TLayerRecord& layer) {
  // All pieces are copied before anything is decoded, so a nil link or a slot that cannot be
  // reached returns false with the caller's record unchanged.
  TPieceImage pieces[kLayerPieces];
  TEntityAddress at = address;
  for (auto& piece : pieces) {
    if (IsNilAddress(at)) return false;
    const std::uint8_t* p = RecordPointer(store, at, false);
    if (!p) return false;
    std::memcpy(piece, p, kSlotSize);
    at = GetAddress(piece, 0);
  }
  DecodeLayer(pieces, layer);
  layer.addr = address;
  layer.store = &store;
  return true;
}

bool ReadLayer(TEntityAddress address, TLayerRecord& layer) { return ReadLayerIn(DrawingStore(), address, layer); }

bool ReadLayerInOrFail(TRecordStore& store, TEntityAddress address, TLayerRecord& layer) {
  if (ReadLayerIn(store, address, layer)) return true;
  ReportStoreError(kLayerErrorRead);
  return false;
}

bool ReadLayerOrFail(TEntityAddress address, TLayerRecord& layer) {
  return ReadLayerInOrFail(DrawingStore(), address, layer);
}

bool WriteLayerIn(TRecordStore& store, const TLayerRecord& layer) {
  // Every piece is resolved before the first is changed, so that a broken chain is left as it was.
  TEntityAddress addresses[kLayerPieces];
  TEntityAddress at = layer.addr;
  for (TEntityAddress& address : addresses) {
    if (IsNilAddress(at)) return false;
    const std::uint8_t* p = RecordPointer(store, at, false);
    if (!p) return false;
    address = at;
    at = GetAddress(p, 0);
  }
  // The encoder leaves the link in bytes 0 to 3 alone, so the addresses gathered above still
  // describe the chain while its pieces are rewritten.
  for (int n = 0; n < kLayerPieces; ++n) {
    std::uint8_t* p = RecordPointer(store, addresses[n], true);
    if (!p) return false;
    EncodeLayerPiece(layer, n, p);
  }
  return true;
}

// The record goes back to the store that LayerStore gives for it, not necessarily the drawing's.
// Only a nil address is reported here; a broken chain just returns false.
bool WriteLayer(const TLayerRecord& layer) {
  if (IsNilAddress(layer.addr)) {
    ReportStoreError(kLayerErrorWriteNil);
    return false;
  }
  return WriteLayerIn(LayerStore(layer), layer);
}

// ---- Creating, appending, freeing --------------------------------------------------------------

bool CreateLayerRecordIn(TLayerRecord& layer, TRecordStore& store) {
  TEntityAddress head;
  if (!AllocRecordChain(store, head, kLayerPieces, true)) {
    SetNilAddress(layer.addr);
    return false;
  }
  // The reset clears the address and store as well, so both are set after it.
  layer = TLayerRecord{};
  layer.addr = head;
  layer.store = &store;
  layer.gridorg = TVec3{0, 0, ViewPort().GridOriginZ()};
  WriteLayerIn(store, layer);
  // The level needs a call of its own, since writing the record does not touch its byte.
  SetLayerAccessLevel(layer, 0);
  return true;
}

bool CreateLayerRecord(TLayerRecord& layer) { return CreateLayerRecordIn(layer, DrawingStore()); }

bool AppendLayerIn(TLayerRecord& layer, TRecordStore& store, TEntityAddress& head, TEntityAddress& tail) {
  // The record is read afresh from the store, so changes the caller made to it without writing
  // them are lost here. CreateLayerRecordIn writes the new layer first for this reason.
  if (!ReadLayerInOrFail(store, layer.addr, layer)) return false;
  if (IsNilAddress(tail)) {
    head = layer.addr;
  } else if (std::uint8_t* p = FirstPiece(store, tail, true)) {
    // Offset 4 of the first piece is the next link; it is patched alone, without reading and
    // rewriting the whole old tail.
    PutAddress(p, 4, layer.addr);
  }
  // The count covers the drawing's own layers only; lists in other stores leave it alone.
  if (&store == &DrawingStore()) ++DrawingState().layerCount;
  // The old tail must be taken as prev before tail moves on to the new layer, or the layer would
  // point back at itself.
  layer.prev = tail;
  tail = layer.addr;
  layer.next = NilAddress();
  return WriteLayerIn(store, layer);
}

bool AppendLayer(TLayerRecord& layer) {
  TDrawingState& state = DrawingState();
  return AppendLayerIn(layer, DrawingStore(), state.firstLayer, state.lastLayer);
}

int CreateLayerIn(TLayerRecord& layer, TRecordStore& store, TEntityAddress& head, TEntityAddress& tail) {
  // The limit holds for the drawing's store only and is checked before anything is allocated.
  if (&store == &DrawingStore() && DrawingState().layerCount >= GetMaxLayerCount()) return kCreateLayerLimit;
  if (!CreateLayerRecordIn(layer, store)) return kCreateLayerNoSpace;
  AppendLayerIn(layer, store, head, tail);
  return kCreateLayerOk;
}

int CreateLayer(TLayerRecord& layer) {
  TDrawingState& state = DrawingState();
  return CreateLayerIn(layer, DrawingStore(), state.firstLayer, state.lastLayer);
}

// Reads the layer again so that the attribute chain freed is the one now stored, and frees it
// before the record that leads to it. The neighbours' links, the layer count and the layer's
// entities are not touched.
void FreeLayerRecord(TLayerRecord& layer) {
  TRecordStore& store = LayerStore(layer);
  if (!ReadLayerIn(store, layer.addr, layer)) return;
  FreeAttributeChain(store, layer.attrHead, layer.attrTail);
  FreeRecordChain(store, layer.addr);
  SetNilAddress(layer.addr);
}

// ---- The current layer -------------------------------------------------------------------------

bool ReadCurrentLayer(TLayerRecord& layer) { return ReadLayer(DrawingSettings().CurrentLayer(), layer); }

bool MakeLayerCurrent(TEntityAddress address, bool notify) {
  TLayerRecord layer;
  // The asked layer is taken if it can be read and is editable, otherwise the first editable one
  // in the list, and failing that a new one. The address made current can therefore differ from
  // the one passed in.
  if (!(ReadLayer(address, layer) && IsLayerEditable(layer)) && !FirstEditableLayer(layer)) {
    if (CreateLayer(layer) != kCreateLayerOk) return false;
    // The name is set only in the record at this point; the WriteLayer below stores it.
    MakeUniqueLayerName(layer.name);
  }
  DrawingSettings().SetCurrentLayer(layer.addr);
  CurrentEntityStyle().color = layer.color;
  // The current layer is made visible even if it was hidden before.
  layer.Visible = true;
  WriteLayer(layer);
  if (notify) {
    LayerStatusPort().ShowLayerStatus(layer);
    LayerStatusPort().UpdateSwitchesBar();
  }
  return true;
}

// Makes the current layer current again, which replaces it if it has become unreadable or is no
// longer editable. False can also mean that the drawing holds more layers than allowed, although a
// current layer is set.
bool EnsureCurrentLayer() {
  const bool current = MakeLayerCurrent(DrawingSettings().CurrentLayer(), true);
  // The count stays true even beyond the limit: resetting it would let yet more layers in.
  return current && DrawingState().layerCount <= GetMaxLayerCount();
}

void StepCurrentLayer(bool forward, bool notify) {
  const TDrawingState& state = DrawingState();
  TEntityAddress at = DrawingSettings().CurrentLayer();
  TLayerRecord layer;
  bool readable = ReadLayer(at, layer);
  // At most layerCount steps, wrapping at the ends. With A, B and C and A current, going forward
  // tries B, C and then A itself; a hidden B is passed over and C is taken. When none is both
  // visible and editable, nothing changes.
  for (int i = 0; i < state.layerCount; ++i) {
    at = readable ? (forward ? layer.next : layer.prev) : NilAddress();
    // A layer that could not be read has no usable links, so the walk starts again from the end of
    // the list it would wrap to.
    if (IsNilAddress(at)) at = forward ? state.firstLayer : state.lastLayer;
    readable = ReadLayer(at, layer);
    if (readable && layer.Visible && IsLayerEditable(layer)) {
      MakeLayerCurrent(at, notify);
      return;
    }
  }
}

// ---- Names and positions -----------------------------------------------------------------------

bool FindLayerByName(std::string_view name, TEntityAddress& address) {
  TShortString wanted(name);
  ChangeStringCase(wanted, true);
  const bool tilde = wanted.View().find('~') != std::string_view::npos;
  bool found = false;
  // A text of up to 8 characters without a tilde is compared with the stored names: wall becomes
  // WALL and four blanks, and matches a layer stored as Wall. Longer texts are compared with the
  // long names, and texts with a tilde with the stored names, both padded to 80. The first match
  // wins; without one, address is not changed.
  if (wanted.len <= kLayerNameSize && !tilde) {
    const std::string key = PaddedTo(wanted.View(), kLayerNameSize);
    ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
      const auto upper = UpperName(layer.name);
      if (std::string_view(upper.data(), upper.size()) != key) return true;
      address = at;
      found = true;
      return false;
    });
    return found;
  }
  const std::string key = PaddedTo(wanted.View(), 80);
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
    std::string candidate;
    if (tilde) {
      candidate = PaddedTo(std::string_view(layer.name, kLayerNameSize), 80);
    } else {
      TShortString longName;
      if (!LayerNamePort().GetLayerLongName(at, longName)) return true;
      candidate = PaddedTo(longName.View(), 80);
    }
    // Both sides without case: a stored name or long name with small letters would never match
    // the upper-cased text otherwise.
    TShortString upper(candidate);
    ChangeStringCase(upper, true);
    if (upper.View() != key) return true;
    address = at;
    found = true;
    return false;
  });
  return found;
}

void MakeUniqueLayerName(char (&name)[kLayerNameSize]) {
  std::vector<std::array<char, kLayerNameSize>> names;
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    std::array<char, kLayerNameSize> n{};
    std::memcpy(n.data(), layer.name, kLayerNameSize);
    names.push_back(n);
    return true;
  });
  // One of the first names.size() + 1 numbers is free.
  const std::int32_t start = std::max<std::int32_t>(DrawingState().layerCount, 0);
  // With three layers and a count of 3 the numbers 3, 4, 5 and 6 are tried, and three names can
  // take at most three of them. FitLayerName keeps the trailing digits, so cutting the text does
  // not make these numbers look alike.
  for (std::int32_t n = start; n <= start + static_cast<std::int32_t>(names.size()); ++n) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, Msg(102));
    AppendInteger(text, kShortStringMax, n);
    FitLayerName(text, name);
    const bool taken = std::any_of(names.begin(), names.end(), [&](const auto& other) {
      return std::memcmp(other.data(), name, kLayerNameSize) == 0;
    });
    if (!taken) return;
  }
}

// Gives the number of layers before the address, raised to at least 1: the first and second layer
// both give 1, the third gives 2. An address that is not met gives the number of layers walked.
int LayerPosition(TEntityAddress address) {
  int before = 0;
  int result = -1;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord&) {
    if (SameAddress(at, address)) {
      result = std::max(before, 1);
      return false;
    }
    ++before;
    return true;
  });
  return result >= 0 ? result : before;
}

// ---- Permissions and ownership -----------------------------------------------------------------

bool IsLayerEditable(const TLayerRecord& layer) {
  // An address has meaning only within its store, so the store is compared first. The scratch
  // layer stays editable even when its owner flag is set; the nil test keeps a record without an
  // address from matching an unset scratch layer.
  if (&LayerStore(layer) == &DrawingStore() && SameAddress(layer.addr, DrawingState().scratchLayer) &&
      !IsNilAddress(layer.addr)) {
    return true;
  }
  // Every access level counts as sufficient.
  return !layer.owneratr;
}

// A nil or unreadable address counts as editable here, whereas IsLayerVisible answers false for
// it.
bool IsLayerEditableFor(TEntityAddress address) {
  TLayerRecord layer;
  if (IsNilAddress(address) || !ReadLayer(address, layer)) return true;
  return IsLayerEditable(layer);
}

bool IsLayerVisible(TEntityAddress address) {
  const std::uint8_t* p = FirstPiece(DrawingStore(), address, false);
  return p && GetBit0(p, 20);
}

// Reads the byte directly from the store. A result of 0 can be the stored level, a nil address,
// which is reported, or a slot that cannot be reached, which is not.
std::uint8_t GetLayerAccessLevel(const TLayerRecord& layer) {
  if (IsNilAddress(layer.addr)) {
    ReportStoreError(kLayerErrorGetLevelNil);
    return 0;
  }
  const std::uint8_t* p = FirstPiece(LayerStore(layer), layer.addr, false);
  return p ? p[13] : 0;
}

void SetLayerAccessLevel(const TLayerRecord& layer, std::uint8_t level) {
  if (IsNilAddress(layer.addr)) {
    ReportStoreError(kLayerErrorSetLevelNil);
    return;
  }
  if (std::uint8_t* p = FirstPiece(LayerStore(layer), layer.addr, true)) p[13] = level;
}

// Sets the flag from the attribute chain, whatever it was before, in the record only; nothing is
// written.
bool HasLayerOwner(TLayerRecord& layer) {
  TAttributeRecord owner;
  layer.owneratr = FindAttributeIn(LayerStore(layer), layer.attrHead, kLayerOwnerAttribute, owner);
  return layer.owneratr;
}

namespace {

// The owner attribute of an owned layer; a flag without its attribute is cleared and written.
bool ReadOwnerAttribute(TLayerRecord& layer, TAttributeRecord& owner) {
  // A cleared flag ends the search without a look at the attributes, which is why ClaimLayer calls
  // HasLayerOwner first.
  if (!layer.owneratr) return false;
  if (FindAttributeIn(LayerStore(layer), layer.attrHead, kLayerOwnerAttribute, owner) &&
      owner.typ == kAttrDatabaseLink) {
    return true;
  }
  layer.owneratr = false;
  // The whole record is written, so other unsaved changes in the caller's copy reach the store
  // too.
  WriteLayer(layer);
  return false;
}

TShortString Trimmed(const TShortString& text) {
  TShortString t = text;
  TrimTrailingBlanks(t);
  return t;
}

}  // namespace

bool GetLayerOwner(TLayerRecord& layer) {
  TAttributeRecord owner;
  return ReadOwnerAttribute(layer, owner);
}

bool GetLayerOwnerName(TLayerRecord& layer, TShortString& name) {
  TAttributeRecord owner;
  if (!ReadOwnerAttribute(layer, owner)) return false;
  name = owner.db_name;
  return true;
}

// For a layer that already has an owner, true means that the owner is the current user, trailing
// blanks ignored. Otherwise the user is entered as owner, and from then on IsLayerEditable refuses
// the layer to everyone, the owner included, unless it is the scratch layer.
bool ClaimLayer(TLayerRecord& layer) {
  HasLayerOwner(layer);
  TAttributeRecord owner;
  if (ReadOwnerAttribute(layer, owner)) return Trimmed(owner.db_name) == Trimmed(Sys().userName);
  InitAttribute(owner, kAttrDatabaseLink);
  owner.name = TShortString(kLayerOwnerAttribute);
  AssignShortString(owner.db_name, kAttributeTableMax, Sys().userName.View());
  if (!AddAttributeIn(owner, LayerStore(layer), layer.attrHead, layer.attrTail)) return false;
  layer.owneratr = true;
  // Stores the flag together with the attribute chain's ends, which adding the attribute may have
  // moved.
  WriteLayer(layer);
  return true;
}

// A layer without an owner counts as released; one owned by another user is left as it is and
// gives false.
bool ReleaseLayer(TLayerRecord& layer) {
  TAttributeRecord owner;
  if (!ReadOwnerAttribute(layer, owner)) return true;
  if (Trimmed(owner.db_name) != Trimmed(Sys().userName)) return false;
  DeleteAttribute(owner, layer.attrHead, layer.attrTail);
  layer.owneratr = false;
  WriteLayer(layer);
  return true;
}

void DeleteAllLayerEntities(TEntityAddress address) {
  TLayerRecord layer;
  if (!ReadLayer(address, layer) || !IsLayerEditable(layer)) return;
  // The limit ends the walk even if damaged links form a ring. A failed read or delete stops it as
  // well, and the entities deleted by then stay deleted.
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = layer.first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord record;
    if (!ReadEntity(record, at)) return;
    at = record.next;  // taken before the entity goes
    if (!DeleteEntity(record)) return;
  }
}

// Call with save true to note the flag in held and switch it off, then with false to put it back.
// The second call acts on the layer that is current by then, and held stays unchanged if the
// current layer cannot be read. Nothing is written when the flag already has the wanted value.
void HoldLayerGridFlag(bool save, std::uint8_t& held) {
  TLayerRecord layer;
  if (!ReadCurrentLayer(layer)) return;
  if (save) {
    held = layer.snapgrid ? 1 : 0;
    if (!layer.snapgrid) return;
    layer.snapgrid = false;
  } else {
    if (layer.snapgrid == (held != 0)) return;
    layer.snapgrid = held != 0;
  }
  // The snap switch draws nothing: the commands that hold it while they wait keep the screen's
  // segments.
  const TUnshownStoreWrites unshown;
  WriteLayer(layer);
}

}  // namespace kv
