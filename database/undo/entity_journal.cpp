#include "database/undo/entity_journal.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_name_lookup.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/ports/files.h"
#include "database/ports/walls.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/records/entity_layout.h"
#include "database/records/entity_transform.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/store/stored_bytes.h"
#include "database/undo/undo_journal.h"
#include "foundation/core/context.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

constexpr std::int16_t kLayerGoneHead = Msg(890);
constexpr std::int16_t kLayerGoneTail = Msg(6538);

// The stored form as a payload: 28 data bytes a piece (the link words are no part of it).
constexpr int kPieceData = kPieceDataBytes;
constexpr int kMaxImagePayload = kMaxEntityPieces * kPieceData;

// Where the last search of a replay ended, so that the next, which usually names the entity
// before it in the same layer, starts there.
struct TLookupCache {
  bool valid = false;
  char layerName[kLayerNameLength] = {};
  TEntityAddress layer;
  TEntityAddress entity;
};

// The entities of a layer by number, built on the first search of a replay in the layer and kept
// up to date by the replay's own additions, deletions and numberings. It only shortens the
// search: an entry is checked against the store before it is used, and a number held by more
// than one entity, or by none, is searched along the chain as before.
struct TLayerNumbers {
  std::unordered_multimap<std::int32_t, TEntityAddress> byNumber;
};

struct TEntityJournalState {
  TPendingDimList pending;
  TLookupCache cache;
  std::unordered_map<std::uint32_t, TLayerNumbers> numbers;
};

TEntityJournalState& EntityJournalState() { return Ctx().State<TEntityJournalState>(); }

bool SameName(const char* a, const char* b) { return std::memcmp(a, b, kLayerNameLength) == 0; }

// ---- The number index --------------------------------------------------------------------------

TLayerNumbers& LayerNumbers(TEntityAddress layerAddress) {
  TEntityJournalState& state = EntityJournalState();
  const std::uint32_t key = AddressKey(layerAddress);
  auto found = state.numbers.find(key);
  if (found != state.numbers.end()) return found->second;
  TLayerNumbers& built = state.numbers[key];
  TLayerRecord layer;
  if (!ReadLayer(layerAddress, layer)) return built;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = layer.first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord header;
    if (!ReadEntityHeader(header, at)) break;
    if (header.index != 0) built.byNumber.emplace(header.index, at);
    at = header.next;
  }
  return built;
}

void NoteNumber(const TEntityRecord& record) {
  if (record.index == 0 || IsNilAddress(record.layer)) return;
  TEntityJournalState& state = EntityJournalState();
  const auto found = state.numbers.find(AddressKey(record.layer));
  if (found == state.numbers.end()) return;
  found->second.byNumber.emplace(record.index, record.addr);
}

void ForgetNumber(const TEntityRecord& record) {
  TEntityJournalState& state = EntityJournalState();
  const auto found = state.numbers.find(AddressKey(record.layer));
  if (found == state.numbers.end()) return;
  auto range = found->second.byNumber.equal_range(record.index);
  for (auto it = range.first; it != range.second;) {
    it = SameAddress(it->second, record.addr) ? found->second.byNumber.erase(it) : std::next(it);
  }
}

// The one entity of the layer with the number (and the type, unless none) by the index; false
// when there is none or more than one, and the chain must be searched.
bool IndexedEntity(TEntityAddress layer, std::int32_t number, TEntityType type, TEntityAddress& address) {
  if (number == 0) return false;
  TLayerNumbers& numbers = LayerNumbers(layer);
  const auto range = numbers.byNumber.equal_range(number);
  int matches = 0;
  for (auto it = range.first; it != range.second; ++it) {
    TEntityRecord header;
    if (!ReadEntityHeader(header, it->second)) continue;
    if (!SameAddress(header.layer, layer) || header.index != number) continue;
    if (type != TEntityType::none && header.type != type) continue;
    if (matches > 0 && SameAddress(address, it->second)) continue;
    address = it->second;
    ++matches;
  }
  return matches == 1;
}

// ---- Payload forms -----------------------------------------------------------------------------

// The record's stored form from piece `from` on; its length, -1 when the record has none.
int EncodePieces(const TEntityRecord& record, int from, std::uint8_t* out) {
  TEntityImage image;
  image.count = EncodedPieceCount(record);
  if (image.count < from || image.count > kMaxEntityPieces) return -1;
  if (!(from == 1 ? EncodeEntity(record, image) : EncodeEntityBody(record, image))) return -1;
  const int pieces = image.count - (from - 1);
  for (int i = 0; i < pieces; ++i) std::memcpy(out + i * kPieceData, image.Piece(from + i) + 4, kPieceData);
  return pieces * kPieceData;
}

bool DecodePieces(TEntityRecord& record, int from, const std::uint8_t* in, int length) {
  if (length <= 0 || length % kPieceData != 0) return false;
  const int pieces = length / kPieceData;
  if (from - 1 + pieces > kMaxEntityPieces) return false;
  TEntityImage image;
  image.count = from - 1 + pieces;
  for (int i = 0; i < pieces; ++i) std::memcpy(image.Piece(from + i) + 4, in + i * kPieceData, kPieceData);
  TImageSource source(image);
  return from == 1 ? DecodeEntity(record, source) : DecodeEntityBody(record, source);
}

void ClearChildAnchors(TEntityRecord& r) {
  for (TEntityAddress* a : {&r.firstHole, &r.lastHole, &r.firstVertex, &r.lastVertex, &r.firstVoid, &r.lastVoid,
                            &r.firstItem, &r.lastItem, &r.firstSub1, &r.lastSub1, &r.firstSub2, &r.lastSub2}) {
    SetNilAddress(*a);
  }
}

// A child record as it goes into the journal: no links, no attributes, no children.
void ClearLinks(TEntityRecord& r) {
  for (TEntityAddress* a : {&r.next, &r.prev, &r.attrHead, &r.attrTail}) SetNilAddress(*a);
  ClearChildAnchors(r);
}

void PutName(std::uint8_t* p, int at, const TShortString& s, int capacity) {
  const int n = std::min<int>(s.len, capacity);
  p[at] = static_cast<std::uint8_t>(n);
  std::memcpy(p + at + 1, s.ch, static_cast<std::size_t>(n));
}

bool GetName(const std::uint8_t* p, int at, TShortString& s, int capacity) {
  const int n = p[at];
  if (n > capacity) return false;
  s = TShortString(std::string_view(reinterpret_cast<const char*>(p + at + 1), static_cast<std::size_t>(n)));
  return true;
}

// ---- Appending ---------------------------------------------------------------------------------

void AppendIdentity(std::int16_t kind, const TJournalIdentity& identity) {
  std::uint8_t bytes[kJournalIdentitySize];
  EncodeJournalIdentity(identity, bytes);
  JournalAppend(kind, kJournalIdentitySize, bytes);
}

void AppendPieces(std::int16_t kind, const TEntityRecord& record, int from) {
  std::uint8_t bytes[kMaxImagePayload] = {};
  const int length = EncodePieces(record, from, bytes);
  if (length > 0) JournalAppend(kind, static_cast<std::uint16_t>(length), bytes);
}

// The chain from its tail to its head, so that it comes back off the journal head first.
void AppendAttributes(TRecordStore& store, TEntityAddress tail) {
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = tail;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TAttributeRecord attribute;
    if (!ReadAttributeIn(attribute, store, at)) return;
    std::uint8_t bytes[kJournalAttributeSize];
    EncodeJournalAttribute(attribute, bytes);
    JournalAppend(kJournalAttribute, kJournalAttributeSize, bytes);
    at = attribute.prev;
  }
}

void AppendVertices(TRecordStore& store, TEntityAddress head, TEntityAddress tail) {
  const std::int32_t limit = PathWalkLimit(store);
  TEntityAddress at = tail;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TPathCursor cursor;
    if (!ReadPathVertexIn(cursor, at, head, store)) return;
    std::uint8_t bytes[kJournalVertexSize];
    EncodeJournalVertex(cursor, bytes);
    JournalAppend(kJournalVertex, kJournalVertexSize, bytes);
    at = cursor.prev;
  }
}

void AppendWallDimSubs(std::int16_t kind, TRecordStore& store, TEntityAddress tail) {
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = tail;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TWallDimSub sub;
    if (!ReadWallDimSubIn(sub, at, store)) return;
    JournalAppend(kind, kJournalWallDimSubSize, sub.image.bytes + kWallDimSubJournalFrom);
    at = sub.Prev();
  }
}

void AppendChildren(const TEntityRecord& record) {
  TRecordStore& store = RecordStoreOf(record);
  switch (record.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d:
      ForEachHole(store, record.firstHole, [](const TEntityRecord& hole) {
        TEntityRecord copy = hole;
        ClearLinks(copy);
        AppendPieces(kJournalHole, copy, 1);
        return true;
      });
      break;
    case TEntityType::polyline: {
      const std::int32_t limit = StoreWalkLimit(store);
      TEntityAddress at = record.firstVoid;
      for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
        TEntityRecord contour;
        if (!ReadSubContour(contour, at, store)) break;
        AppendVertices(store, contour.firstVertex, contour.lastVertex);
        AppendAttributes(store, contour.attrTail);
        const TEntityAddress next = contour.next;
        ClearLinks(contour);
        SetNilAddress(contour.layer);
        AppendPieces(kJournalSubContour, contour, 1);
        at = next;
      }
      AppendVertices(store, record.firstVertex, record.lastVertex);
      break;
    }
    case TEntityType::revsurf: AppendVertices(store, record.firstVertex, record.lastVertex); break;
    case TEntityType::wall:
      ForEachWallItem(record, [&store](const TEntityRecord& item) {
        AppendAttributes(store, item.attrTail);
        TEntityRecord copy = item;
        ClearLinks(copy);
        AppendPieces(kJournalWallItem, copy, 1);
        return true;
      });
      break;
    case TEntityType::wallDim:
      AppendWallDimSubs(kJournalWallDimSub1, store, record.lastSub1);
      AppendWallDimSubs(kJournalWallDimSub2, store, record.lastSub2);
      break;
    default: break;
  }
}

void AppendBody(const TEntityRecord& record) {
  TEntityRecord copy = record;
  ClearChildAnchors(copy);
  AppendPieces(kJournalBody, copy, 3);
}

void NumberEntity(TEntityRecord& record) {
  if (record.index != 0) return;
  EnsureEntityNumber(record);
  NoteNumber(record);
}

void AppendHeader(TEntityRecord& record) {
  TRecordStore& store = RecordStoreOf(record);
  std::uint8_t p[kJournalHeaderSize] = {};
  PutI16(p, 0, record.linetype);
  PutI16(p, 2, record.width);
  PutF32(p, 4, record.factor);
  PutF32(p, 8, record.ovrshut);
  PutI16(p, 12, record.attr);
  PutI16(p, 14, record.color);
  PutI16(p, 16, record.visLvl);
  const TEntityAddress prev = GetStoredPrev(store, record.addr);
  std::int32_t preceding = -1;
  bool precedingLast = true;
  if (!IsNilAddress(prev)) {
    TEntityRecord before;
    if (ReadEntityFrom(before, prev, store)) {
      NumberEntity(before);
      preceding = before.index;
    } else {
      preceding = 0;
    }
    precedingLast = IsStoredGroupEnd(store, prev);
  }
  PutI32(p, 20, preceding);
  PutU8(p, 24, precedingLast ? 1u : 0u);
  PutU8(p, 25, IsStoredGroupEnd(store, record.addr) ? 1u : 0u);
  PutAddress(p, 26, record.layer);
  PutI16(p, 30, record.user0);
  PutI16(p, 32, record.user1);
  PutI16(p, 34, record.user2);
  PutI16(p, 36, record.user3);
  PutU16(p, 38, record.ss);
  PutU8(p, 40, record.hatched ? 1u : 0u);
  JournalAppend(kJournalHeader, kJournalHeaderSize, p);
}

// children, 8, 16 for each attribute, 7, then the group's kind.
void AppendWholeGroup(TEntityRecord& record, std::int16_t kind) {
  TJournalIdentity identity;
  MakeJournalIdentity(record, identity);
  AppendChildren(record);
  AppendBody(record);
  AppendAttributes(RecordStoreOf(record), record.attrTail);
  AppendHeader(record);
  AppendIdentity(kind, identity);
}

// ---- Reading back ------------------------------------------------------------------------------

// The read side's last record when it is of the kind and of the length (any length up to the
// capacity when exact is 0); it is dropped either way when of the kind. The length, or -1.
int TakeRecord(std::int16_t kind, std::uint8_t* buffer, std::uint16_t capacity, int exact) {
  if (LastJournalKind(TJournalSide::read) != kind) return -1;
  const std::uint16_t length = ReadLastJournalRecord(buffer, capacity);
  DropLastJournalRecord();
  if (exact > 0 ? length != exact : length > capacity) return -1;
  return length;
}

// Frees the chain, then appends every attribute record on the read side's top, in the order the
// chain had.
void ReplayAttributeChain(TRecordStore& store, TEntityAddress& head, TEntityAddress& tail) {
  if (!IsNilAddress(head)) FreeAttributeChain(store, head, tail);
  SetNilAddress(head);
  SetNilAddress(tail);
  while (LastJournalKind(TJournalSide::read) == kJournalAttribute) {
    std::uint8_t bytes[kJournalAttributeSize];
    if (TakeRecord(kJournalAttribute, bytes, kJournalAttributeSize, kJournalAttributeSize) < 0) continue;
    TAttributeRecord attribute;
    if (DecodeJournalAttribute(bytes, attribute)) AddAttributeIn(attribute, store, head, tail);
  }
}

void ReplayVertices(TRecordStore& store, TEntityAddress& head, TEntityAddress& tail) {
  while (LastJournalKind(TJournalSide::read) == kJournalVertex) {
    std::uint8_t bytes[kJournalVertexSize];
    if (TakeRecord(kJournalVertex, bytes, kJournalVertexSize, kJournalVertexSize) < 0) continue;
    TPathCursor cursor;
    InitPathCursor(cursor);
    DecodeJournalVertex(bytes, cursor);
    cursor.store = &store;
    AppendPathVertexIn(cursor, head, tail, store);
  }
}

// A child record of the stored form on the read side's top, as it was journalled.
bool TakeImage(std::int16_t kind, TEntityRecord& record) {
  std::uint8_t bytes[kMaxImagePayload];
  const int length = TakeRecord(kind, bytes, kMaxImagePayload, 0);
  if (length <= 0 || !DecodePieces(record, 1, bytes, length)) return false;
  ClearLinks(record);
  return true;
}

void FreeChildren(TEntityRecord& e) {
  TRecordStore& store = RecordStoreOf(e);
  switch (e.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d:
      if (!IsNilAddress(e.firstHole)) DeleteHoleChain(e);
      break;
    case TEntityType::polyline:
      FreePathChain(store, e.firstVertex, e.lastVertex);
      FreeSubContours(e);
      break;
    case TEntityType::revsurf: FreePathChain(store, e.firstVertex, e.lastVertex); break;
    case TEntityType::wall: FreeWallItems(e); break;
    case TEntityType::wallDim:
      FreeWallDimSubChain(store, e.firstSub1, e.lastSub1);
      FreeWallDimSubChain(store, e.firstSub2, e.lastSub2);
      break;
    default: break;
  }
}

struct TJournalledItem {
  TEntityRecord item;
  std::vector<TAttributeRecord> attributes;
};

// The item with its attributes at the tail of the wall's chain (the wall record in memory takes
// the new tail; the caller stores it). False, nothing linked, when it cannot be stored.
bool AppendWallItem(TJournalledItem& taken, TEntityRecord& wall) {
  TRecordStore& store = WallItemStore(wall);
  TEntityRecord& item = taken.item;
  TEntityAddress fresh;
  if (!AllocRecordChain(store, fresh, TEntityPieceCount(item), true)) return false;
  item.store = &store;
  item.addr = fresh;
  SetNilAddress(item.layer);
  SetNilAddress(item.next);
  item.prev = wall.lastItem;
  if (item.type == TEntityType::wallOpen || item.type == TEntityType::walljunc) item.ownerWall = wall.addr;
  for (TAttributeRecord& attribute : taken.attributes) AddAttributeIn(attribute, store, item.attrHead, item.attrTail);
  if (!WriteEntityPieces(item)) {
    if (!IsNilAddress(item.attrHead)) FreeAttributeChain(store, item.attrHead, item.attrTail);
    FreeRecordChain(store, fresh);
    return false;
  }
  if (IsNilAddress(wall.lastItem)) {
    wall.firstItem = fresh;
  } else {
    SetStoredNext(store, wall.lastItem, fresh);
  }
  wall.lastItem = fresh;
  return true;
}

// The children come back in the order they come off the journal, into the record in memory (the
// caller stores it). Holes and sub-contours take back exactly what was journalled.
void ReplayChildren(TEntityRecord& e) {
  TRecordStore& store = RecordStoreOf(e);
  switch (e.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d:
      while (LastJournalKind(TJournalSide::read) == kJournalHole) {
        TEntityRecord hole;
        if (!TakeImage(kJournalHole, hole)) continue;
        hole.type = TEntityType::hole3d;
        SetNilAddress(hole.layer);
        AllocHoleRecord(hole, e.firstHole, e.lastHole, store);
      }
      break;
    case TEntityType::polyline:
      ReplayVertices(store, e.firstVertex, e.lastVertex);
      while (LastJournalKind(TJournalSide::read) == kJournalSubContour) {
        TEntityRecord contour;
        if (!TakeImage(kJournalSubContour, contour)) continue;
        contour.type = TEntityType::polyline;
        SetNilAddress(contour.layer);
        if (!AppendSubContourIn(contour, e.firstVoid, e.lastVoid, store)) continue;
        ReplayAttributeChain(store, contour.attrHead, contour.attrTail);
        ReplayVertices(store, contour.firstVertex, contour.lastVertex);
        WriteSubContour(contour);
      }
      break;
    case TEntityType::revsurf: ReplayVertices(store, e.firstVertex, e.lastVertex); break;
    case TEntityType::wall: {
      // Each item comes off the journal with its attributes, the wall's last item first. They are
      // put back at the chain's tail in the order the chain had, with their numbers: placing them
      // along the wall anew would turn round the order of the items that are not placed by their
      // start (the dimension links).
      std::vector<TJournalledItem> items;
      while (LastJournalKind(TJournalSide::read) == kJournalWallItem) {
        TJournalledItem taken;
        const bool read = TakeImage(kJournalWallItem, taken.item);
        while (LastJournalKind(TJournalSide::read) == kJournalAttribute) {
          std::uint8_t bytes[kJournalAttributeSize];
          if (TakeRecord(kJournalAttribute, bytes, kJournalAttributeSize, kJournalAttributeSize) < 0) continue;
          TAttributeRecord attribute;
          if (DecodeJournalAttribute(bytes, attribute)) taken.attributes.push_back(attribute);
        }
        if (read) items.push_back(std::move(taken));
      }
      for (auto it = items.rbegin(); it != items.rend(); ++it) AppendWallItem(*it, e);
      break;
    }
    case TEntityType::wallDim:
      for (std::int16_t kind : {kJournalWallDimSub2, kJournalWallDimSub1}) {
        TEntityAddress& head = kind == kJournalWallDimSub2 ? e.firstSub2 : e.firstSub1;
        TEntityAddress& tail = kind == kJournalWallDimSub2 ? e.lastSub2 : e.lastSub1;
        while (LastJournalKind(TJournalSide::read) == kind) {
          TWallDimSub sub;
          InitWallDimSub(sub);
          if (TakeRecord(kind, sub.image.bytes + kWallDimSubJournalFrom, kJournalWallDimSubSize,
                         kJournalWallDimSubSize) < 0) {
            continue;
          }
          sub.store = &store;
          AddWallDimSubIn(sub, head, tail, store);
        }
      }
      break;
    default: break;
  }
}

// Acts only when a body record is on top: the current children go, the body is read over the
// record, and the journalled children come back.
void ReplayEntityBody(TEntityRecord& e) {
  if (LastJournalKind(TJournalSide::read) != kJournalBody) return;
  FreeChildren(e);
  std::uint8_t bytes[kMaxImagePayload];
  const int length = TakeRecord(kJournalBody, bytes, kMaxImagePayload, 0);
  TEntityRecord body = e;
  if (length > 0 && DecodePieces(body, 3, bytes, length)) {
    e = body;
    ClearChildAnchors(e);
  }
  ReplayChildren(e);
}

// The entity numbered `number` in the entity's layer, for the place of a re-created entity in its
// chain: the entity where the last search ended, then the nearest before it, then after it.
bool FindPreceding(const TEntityRecord& e, const TLayerRecord& layer, std::int32_t number, TEntityAddress& found) {
  TEntityJournalState& state = EntityJournalState();
  TRecordStore& store = DrawingStore();
  const TLookupCache& cache = state.cache;
  if (cache.valid && SameName(cache.layerName, layer.name) && SameAddress(cache.layer, e.layer) &&
      !IsNilAddress(cache.entity)) {
    TEntityRecord header;
    if (ReadEntityHeader(header, cache.entity) && SameAddress(header.layer, e.layer) && header.index == number &&
        !SameAddress(cache.entity, e.addr)) {
      found = cache.entity;
      return true;
    }
  }
  if (IndexedEntity(e.layer, number, TEntityType::none, found)) return !SameAddress(found, e.addr);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = GetStoredPrev(store, e.addr);
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord header;
    if (!ReadEntityHeader(header, at)) break;
    if (header.index == number) {
      found = at;
      return true;
    }
    at = header.prev;
  }
  at = GetStoredNext(store, e.addr);
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord header;
    if (!ReadEntityHeader(header, at)) break;
    if (header.index == number) {
      found = at;
      return true;
    }
    at = header.next;
  }
  return false;
}

// Acts only when a header record is on top: the header fields, the place in the layer's chain
// and the membership of selection sets 0 to 7 as journalled.
void ReplayEntityHeader(TEntityRecord& e) {
  std::uint8_t p[kJournalHeaderSize];
  if (TakeRecord(kJournalHeader, p, kJournalHeaderSize, kJournalHeaderSize) < 0) return;
  TRecordStore& store = DrawingStore();
  const bool text = e.type == TEntityType::chars;
  if (text) ReadEntityOrFail(e, e.addr);
  e.linetype = GetI16(p, 0);
  e.width = GetI16(p, 2);
  e.factor = GetF32(p, 4);
  e.ovrshut = GetF32(p, 8);
  e.attr = GetI16(p, 12);
  e.color = GetI16(p, 14);
  e.visLvl = GetI16(p, 16);
  e.user0 = GetI16(p, 30);
  e.user1 = GetI16(p, 32);
  e.user2 = GetI16(p, 34);
  e.user3 = GetI16(p, 36);
  e.hatched = GetU8(p, 40) != 0;
  StoreEntity(e, true, false, text);

  const std::int32_t preceding = GetI32(p, 20);
  const bool precedingLast = GetU8(p, 24) != 0;
  const bool ownLast = GetU8(p, 25) != 0;
  if (preceding == 0) {
    SetGroupEnd(store, e.addr, true);
  } else if (preceding == -1) {
    if (!IsNilAddress(GetStoredPrev(store, e.addr))) {
      TLayerRecord layer;
      TEntityRecord first;
      if (ReadLayer(e.layer, layer) && ReadEntity(first, layer.first)) {
        const bool firstLast = IsStoredGroupEnd(store, first.addr);
        ReorderEntity(first, e);
        ReorderEntity(e, first);
        SetGroupEnd(store, first.addr, firstLast);
      }
    }
    SetGroupEnd(store, e.addr, ownLast);
  } else {
    TLayerRecord layer;
    TEntityAddress found;
    if (ReadLayer(e.layer, layer) && FindPreceding(e, layer, preceding, found)) {
      TEntityRecord anchor;
      if (ReadEntity(anchor, found)) {
        ReorderEntity(anchor, e);
        SetGroupEnd(store, found, precedingLast);
        SetGroupEnd(store, e.addr, ownLast);
        TLookupCache& cache = EntityJournalState().cache;
        cache.valid = true;
        std::memcpy(cache.layerName, layer.name, kLayerNameLength);
        cache.layer = e.layer;
        cache.entity = found;
      }
    } else {
      SetGroupEnd(store, e.addr, true);
    }
  }
  ReadEntity(e, e.addr);
  StoreEntity(e, true, false, false);

  const std::uint16_t journalled = GetU16(p, 38);
  for (int n = 0; n < 8; ++n) {
    const bool want = ((journalled >> n) & 1) != 0;
    const bool has = ((e.ss >> n) & 1) != 0;
    if (want && !has) AddToSelectionSet(n, e);
    if (!want && has) RemoveFromSelectionSet(n, e);
  }
}

bool TakeIdentity(std::int16_t kind, TJournalIdentity& identity, TVec3* vector) {
  std::uint8_t bytes[kJournalMoveSize];
  const int size = vector ? kJournalMoveSize : kJournalIdentitySize;
  if (TakeRecord(kind, bytes, static_cast<std::uint16_t>(size), size) < 0) return false;
  DecodeJournalIdentity(bytes, identity);
  if (vector) *vector = GetPoint(bytes, kJournalIdentitySize);
  return true;
}

bool ReplayEntityCreated() {
  TJournalIdentity identity;
  TEntityRecord e;
  if (!TakeIdentity(kJournalCreated, identity, nullptr) || !FindJournalledEntity(identity, e)) return false;
  JournalEntityDeleted(e);
  DrawEntityIfLayerVisible(e, kDrawErase);
  ForgetNumber(e);
  DeleteEntity(e);
  return true;
}

bool ReplayEntityMoved() {
  TJournalIdentity identity;
  TVec3 vector{};
  TEntityRecord e;
  if (!TakeIdentity(kJournalMoved, identity, &vector) || !FindJournalledEntity(identity, e)) return false;
  const TVec3 back{-vector.x, -vector.y, -vector.z};
  JournalEntityMoved(e, back);
  DrawEntityIfLayerVisible(e, kDrawErase);
  MoveEntity(e, back);
  UpdateEntity(e);
  DrawEntityIfLayerVisible(e, kDrawDraw);
  return true;
}

bool ReplayEntityChanged() {
  TJournalIdentity identity;
  TEntityRecord e;
  if (!TakeIdentity(kJournalChanged, identity, nullptr) || !FindJournalledEntity(identity, e)) return false;
  JournalEntityChanged(e);
  DrawEntityIfLayerVisible(e, kDrawErase);
  ReplayEntityHeader(e);
  ReplayAttributeChain(RecordStoreOf(e), e.attrHead, e.attrTail);
  ReplayEntityBody(e);
  StoreEntity(e, true, false, true);
  DrawEntityIfLayerVisible(e, kDrawDraw);
  return true;
}

bool ReplayEntityHeaderOnly() {
  TJournalIdentity identity;
  TEntityRecord e;
  if (!TakeIdentity(kJournalHeaderChanged, identity, nullptr) || !FindJournalledEntity(identity, e)) return false;
  JournalEntityHeaderOnly(e);
  DrawEntityIfLayerVisible(e, kDrawErase);
  ReplayEntityHeader(e);
  StoreEntity(e, true, false, false);
  DrawEntityIfLayerVisible(e, kDrawDraw);
  return true;
}

bool ReplayLayerAttributes() {
  std::uint8_t bytes[kJournalLayerSize];
  if (TakeRecord(kJournalLayerAttributes, bytes, kJournalLayerSize, kJournalLayerSize) < 0) return false;
  TEntityAddress address;
  TLayerRecord layer;
  const std::string_view name(reinterpret_cast<const char*>(bytes + 4), kLayerNameLength);
  if (!FindLayerByNameCaseless(name, address) || !ReadLayer(address, layer)) return false;
  JournalLayerAttributes(layer);
  ReplayAttributeChain(DrawingStore(), layer.attrHead, layer.attrTail);
  WriteLayer(layer);
  return true;
}

// ---- Layers made by a step ---------------------------------------------------------------------

// A removed layer's record: 0-3 its address (kept, never used), 4-11 name, 12-13 colour, 14
// visible, 15 owned, 16 snap, 17 and 18 the two grids shown, 19 access level, 20-21 angle steps,
// 22-23 onoff, 24-25 group, 26-27 num, 28-31 grid rotation, 32-43 grid origin, 44-67 the three
// spacings (x, y), 68-79 reference point, 80-91 min, 92-103 max, 104-107 last number given,
// 108-109 its 1-based place in the layer list.
void EncodeRemovedLayerImage(const TLayerRecord& l, int position, std::uint8_t (&p)[kJournalLayerImageSize]) {
  std::memset(p, 0, kJournalLayerImageSize);
  PutAddress(p, 0, l.addr);
  std::memcpy(p + 4, l.name, kLayerNameLength);
  PutI16(p, 12, l.color);
  PutU8(p, 14, l.Visible ? 1u : 0u);
  PutU8(p, 15, l.owneratr ? 1u : 0u);
  PutU8(p, 16, l.snapgrid ? 1u : 0u);
  PutU8(p, 17, l.showdivsOn ? 1u : 0u);
  PutU8(p, 18, l.shw1divsOn ? 1u : 0u);
  PutU8(p, 19, GetLayerAccessLevel(l));
  PutI16(p, 20, l.angleSteps);
  PutI16(p, 22, l.onoff);
  PutI16(p, 24, l.group);
  PutI16(p, 26, l.num);
  PutF32(p, 28, l.gridRotation);
  PutPoint(p, 32, l.gridorg);
  PutPoint2(p, 44, l.showdivs);
  PutPoint2(p, 52, l.shw1divs);
  PutPoint2(p, 60, l.snapdivs);
  PutPoint(p, 68, l.refpnt);
  PutPoint(p, 80, l.min);
  PutPoint(p, 92, l.max);
  PutI32(p, 104, l.lastindex);
  PutI16(p, 108, position);
}

// Into a layer just made: its links, entity chain and attribute chain stay its own.
void DecodeRemovedLayerImage(const std::uint8_t (&p)[kJournalLayerImageSize], TLayerRecord& l, int& position,
                             std::uint8_t& level) {
  std::memcpy(l.name, p + 4, kLayerNameLength);
  l.color = GetI16(p, 12);
  l.Visible = GetU8(p, 14) != 0;
  l.owneratr = GetU8(p, 15) != 0;
  l.snapgrid = GetU8(p, 16) != 0;
  l.showdivsOn = GetU8(p, 17) != 0;
  l.shw1divsOn = GetU8(p, 18) != 0;
  level = GetU8(p, 19);
  l.angleSteps = GetI16(p, 20);
  l.onoff = GetI16(p, 22);
  l.group = GetI16(p, 24);
  l.num = GetI16(p, 26);
  l.gridRotation = GetF32(p, 28);
  l.gridorg = GetPoint(p, 32);
  l.showdivs = GetPoint2(p, 44, l.showdivs.z);
  l.shw1divs = GetPoint2(p, 52, l.shw1divs.z);
  l.snapdivs = GetPoint2(p, 60, l.snapdivs.z);
  l.refpnt = GetPoint(p, 68);
  l.min = GetPoint(p, 80);
  l.max = GetPoint(p, 92);
  l.lastindex = GetI32(p, 104);
  position = GetI16(p, 108);
}

// The layer's attributes (kind 16 each), then its settings and its place (kind 13).
void AppendRemovedLayer(const TLayerRecord& layer, int position) {
  AppendAttributes(DrawingStore(), layer.attrTail);
  std::uint8_t image[kJournalLayerImageSize];
  EncodeRemovedLayerImage(layer, position, image);
  JournalAppend(kJournalLayerRemoved, kJournalLayerImageSize, image);
}

// Takes a layer the step created out of the list again. Only an empty one: the step's own
// entities on it were taken off before, and an entity still there came later and must not go with
// it. The only layer of the drawing stays too.
bool ReplayLayerCreated() {
  std::uint8_t bytes[kJournalLayerSize];
  if (TakeRecord(kJournalLayerCreated, bytes, kJournalLayerSize, kJournalLayerSize) < 0) return false;
  TEntityAddress address;
  TLayerRecord layer;
  const std::string_view name(reinterpret_cast<const char*>(bytes + 4), kLayerNameLength);
  if (!FindLayerByNameCaseless(name, address) || !ReadLayer(address, layer)) return false;
  const int position = LayerListPosition(address);
  if (position == 0 || !IsNilAddress(layer.first) || (IsNilAddress(layer.next) && IsNilAddress(layer.prev))) {
    return false;
  }
  AppendRemovedLayer(layer, position);
  // The lookup of the replay may hold the layer's address, which is about to be freed.
  ResetReplayLookup();
  return RemoveLayer(address);
}

// Makes a removed layer anew at its place in the list, so that the groups after it that put
// entities on it find it by its name.
bool ReplayLayerRemoved() {
  std::uint8_t bytes[kJournalLayerImageSize];
  if (TakeRecord(kJournalLayerRemoved, bytes, kJournalLayerImageSize, kJournalLayerImageSize) < 0) return false;
  // A layer of that name made meanwhile: a second would share its name, and the journal could
  // tell them apart no more.
  TEntityAddress existing;
  if (FindLayerByNameCaseless(std::string_view(reinterpret_cast<const char*>(bytes + 4), kLayerNameLength),
                              existing)) {
    return false;
  }
  TLayerRecord layer;
  if (CreateLayer(layer) != kCreateLayerOk) return false;
  int position = 0;
  std::uint8_t level = 0;
  DecodeRemovedLayerImage(bytes, layer, position, level);
  ReplayAttributeChain(DrawingStore(), layer.attrHead, layer.attrTail);
  WriteLayer(layer);
  SetLayerAccessLevel(layer, level);
  const TEntityAddress there = LayerAtListPosition(position);
  if (!IsNilAddress(there) && !SameAddress(there, layer.addr)) MoveLayerBefore(layer.addr, there);
  if (!ReadLayer(layer.addr, layer)) return false;
  ResetReplayLookup();
  JournalLayerCreated(layer);
  return true;
}

// ---- Layers a step changed ---------------------------------------------------------------------

// A changed layer's record: 0-7 the name it carries after the change, then its settings before
// the change as a removed layer's record holds them (its place in the list not used). Its
// attributes go first, as kind-16 records.
void AppendLayerChange(const TLayerRecord& layer, const char* nameAfter) {
  AppendAttributes(DrawingStore(), layer.attrTail);
  std::uint8_t image[kJournalLayerImageSize];
  EncodeRemovedLayerImage(layer, 0, image);
  std::uint8_t bytes[kJournalLayerChangeSize];
  std::memcpy(bytes, nameAfter, kLayerNameLength);
  std::memcpy(bytes + kLayerNameLength, image, kJournalLayerImageSize);
  JournalAppend(kJournalLayerChanged, kJournalLayerChangeSize, bytes);
}

// Gives the layer back the settings, name and attributes it had, journalling those it has now
// under the name it takes back, so that Redo rewrites it again.
bool ReplayLayerChanged() {
  std::uint8_t bytes[kJournalLayerChangeSize];
  if (TakeRecord(kJournalLayerChanged, bytes, kJournalLayerChangeSize, kJournalLayerChangeSize) < 0) return false;
  std::uint8_t image[kJournalLayerImageSize];
  std::memcpy(image, bytes + kLayerNameLength, kJournalLayerImageSize);
  const std::string_view nameNow(reinterpret_cast<const char*>(bytes), kLayerNameLength);
  const std::string_view nameBack(reinterpret_cast<const char*>(image + 4), kLayerNameLength);
  TEntityAddress address;
  TLayerRecord layer;
  if (!FindLayerByNameCaseless(nameNow, address) || !ReadLayer(address, layer)) return false;
  // A layer that took the old name meanwhile keeps it: two layers of one name could not be told
  // apart by the journal any more.
  TEntityAddress other;
  if (FindLayerByNameCaseless(nameBack, other) && !SameAddress(other, address)) return false;
  AppendLayerChange(layer, reinterpret_cast<const char*>(image + 4));
  ReplayAttributeChain(DrawingStore(), layer.attrHead, layer.attrTail);
  int position = 0;
  std::uint8_t level = 0;
  DecodeRemovedLayerImage(image, layer, position, level);
  WriteLayer(layer);
  SetLayerAccessLevel(layer, level);
  // The lookup of the replay knows layers by their names.
  ResetReplayLookup();
  return true;
}

// Makes the entity anew in its layer, with its number, so that the later groups of the step that
// name it find it.
bool ReplayEntityDeleted() {
  TJournalIdentity identity;
  if (!TakeIdentity(kJournalDeleted, identity, nullptr)) return false;
  TEntityAddress layerAddress;
  if (!FindLayerByName(std::string_view(identity.layerName, kLayerNameLength), layerAddress)) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, kLayerGoneHead);
    AppendFixedText(text, kShortStringMax, identity.layerName, kLayerNameLength);
    AppendMessageText(text, kShortStringMax, kLayerGoneTail);
    ShowInfoText(text.View());
    return false;
  }
  if (!HasStoredLayout(identity.type)) return false;
  TEntityRecord e;
  InitEntityRecord(e, identity.type);
  if (!AddEntity(e, CurrentEntityStyle(), layerAddress)) return false;
  e.index = identity.index;
  StoreEntity(e, false, false, false);
  NoteNumber(e);
  ReplayEntityHeader(e);
  ReplayAttributeChain(RecordStoreOf(e), e.attrHead, e.attrTail);
  ReplayEntityBody(e);
  StoreEntity(e, true, false, true);
  if (e.type == TEntityType::xref) {
    SetLoadedReferenceStore(e, nullptr);
    e.defAddr = TEntityAddress{0, 0};
    StoreEntity(e, true, false, true);
    ReferenceReloadPort().ReloadReferenceDrawing(e);
  }
  DrawEntityIfLayerVisible(e, kDrawDraw);
  JournalEntityCreated(e);
  return true;
}

}  // namespace

// ---- Record layouts ----------------------------------------------------------------------------

void EncodeJournalIdentity(const TJournalIdentity& identity, std::uint8_t* p) {
  std::memset(p, 0, kJournalIdentitySize);
  PutAddress(p, 0, identity.own);
  PutI16(p, 4, static_cast<int>(identity.type));
  PutI32(p, 8, identity.index);
  std::memcpy(p + 12, identity.layerName, kLayerNameLength);
}

void DecodeJournalIdentity(const std::uint8_t* p, TJournalIdentity& identity) {
  identity.own = GetAddress(p, 0);
  identity.type = static_cast<TEntityType>(GetI16(p, 4));
  identity.index = GetI32(p, 8);
  std::memcpy(identity.layerName, p + 12, kLayerNameLength);
}

void MakeJournalIdentity(TEntityRecord& record, TJournalIdentity& identity) {
  NumberEntity(record);
  identity.own = record.addr;
  identity.type = record.type;
  identity.index = record.index;
  std::memset(identity.layerName, 0, kLayerNameLength);
  TLayerRecord layer;
  if (ReadLayer(record.layer, layer)) std::memcpy(identity.layerName, layer.name, kLayerNameLength);
}

void EncodeJournalAttribute(const TAttributeRecord& a, std::uint8_t (&p)[kJournalAttributeSize]) {
  std::memset(p, 0, kJournalAttributeSize);
  PutI16(p, 0, a.typ);
  PutU8(p, 2, a.visible);
  PutU8(p, 3, a.state);
  PutPoint(p, 4, a.positn);
  PutI16(p, 16, a.txtcolor);
  PutF32(p, 18, a.txtsize);
  PutF32(p, 22, a.txtang);
  PutF32(p, 26, a.txtslant);
  PutF32(p, 30, a.txtaspect);
  PutName(p, 34, a.name, kAttributeNameMax);
  switch (a.typ) {
    case kAttrInteger: PutI16(p, 48, a.Int); break;
    case kAttrReal: PutF32(p, 48, a.rl); break;
    case kAttrDistance: PutF32(p, 48, a.Dis); break;
    case kAttrAngle: PutF32(p, 48, a.Ang); break;
    case kAttrPoint: PutPoint(p, 48, a.Pnt); break;
    case kAttrAddress: PutAddress(p, 48, a.Adr); break;
    case kAttrString: PutName(p, 48, a.str, kAttributeStringMax); break;
    case kAttrDynamicString:
      PutName(p, 48, a.font, kFontNameMax);
      PutName(p, 57, a.str, kAttributeStringMax);
      break;
    case kAttrDatabaseLink:
      PutName(p, 48, a.db_name, kAttributeTableMax);
      PutName(p, 57, a.db_extension, kAttributeExtensionMax);
      PutU8(p, 61, a.db_type);
      PutU8(p, 62, a.art_type);
      PutName(p, 63, a.art_name, kAttributeKeyMax);
      break;
    default: break;
  }
}

bool DecodeJournalAttribute(const std::uint8_t (&p)[kJournalAttributeSize], TAttributeRecord& a) {
  const std::int16_t kind = GetI16(p, 0);
  if (kind < 0 || kind > kMaxAttributeKind) return false;
  InitAttribute(a, kind);
  a.visible = GetU8(p, 2);
  a.state = GetU8(p, 3);
  a.positn = GetPoint(p, 4);
  a.txtcolor = GetI16(p, 16);
  a.txtsize = GetF32(p, 18);
  a.txtang = GetF32(p, 22);
  a.txtslant = GetF32(p, 26);
  a.txtaspect = GetF32(p, 30);
  if (!GetName(p, 34, a.name, kAttributeNameMax)) return false;
  switch (kind) {
    case kAttrInteger: a.Int = GetI16(p, 48); return true;
    case kAttrReal: a.rl = GetF32(p, 48); return true;
    case kAttrDistance: a.Dis = GetF32(p, 48); return true;
    case kAttrAngle: a.Ang = GetF32(p, 48); return true;
    case kAttrPoint: a.Pnt = GetPoint(p, 48); return true;
    case kAttrAddress: a.Adr = GetAddress(p, 48); return true;
    case kAttrString: return GetName(p, 48, a.str, kAttributeStringMax);
    case kAttrDynamicString: return GetName(p, 48, a.font, kFontNameMax) && GetName(p, 57, a.str, kAttributeStringMax);
    case kAttrDatabaseLink:
      a.db_type = GetU8(p, 61);
      a.art_type = GetU8(p, 62);
      return GetName(p, 48, a.db_name, kAttributeTableMax) &&
             GetName(p, 57, a.db_extension, kAttributeExtensionMax) && GetName(p, 63, a.art_name, kAttributeKeyMax);
    default: return false;
  }
}

void EncodeJournalVertex(const TPathCursor& cursor, std::uint8_t (&p)[kJournalVertexSize]) {
  std::memset(p, 0, kJournalVertexSize);
  PutI16(p, 0, cursor.kind);
  PutPoint(p, 2, cursor.pnt);
  PutF32(p, 16, cursor.bulge);
  PutI16(p, 20, cursor.tag);
}

void DecodeJournalVertex(const std::uint8_t (&p)[kJournalVertexSize], TPathCursor& cursor) {
  cursor.kind = GetI16(p, 0);
  cursor.pnt = GetPoint(p, 2);
  cursor.bulge = GetF32(p, 16);
  cursor.tag = GetI16(p, 20);
}

// ---- Journalling entry points ------------------------------------------------------------------

void JournalEntityCreated(TEntityRecord& record) {
  TJournalIdentity identity;
  MakeJournalIdentity(record, identity);
  AppendIdentity(kJournalCreated, identity);
}

void JournalEntityMoved(TEntityRecord& record, const TVec3& vector) {
  TJournalIdentity identity;
  MakeJournalIdentity(record, identity);
  std::uint8_t bytes[kJournalMoveSize];
  EncodeJournalIdentity(identity, bytes);
  PutPoint(bytes, kJournalIdentitySize, vector);
  JournalAppend(kJournalMoved, kJournalMoveSize, bytes);
}

void JournalEntityChanged(TEntityRecord& record) { AppendWholeGroup(record, kJournalChanged); }

void JournalEntityDeleted(TEntityRecord& record) { AppendWholeGroup(record, kJournalDeleted); }

void JournalEntityHeaderOnly(TEntityRecord& record) {
  TJournalIdentity identity;
  MakeJournalIdentity(record, identity);
  AppendHeader(record);
  AppendIdentity(kJournalHeaderChanged, identity);
}

namespace {

// Record 23 for the entity as it stands: its group end and that of the entity before it.
void AppendGroupEnd(TEntityRecord& record) {
  TRecordStore& store = DrawingStore();
  std::uint8_t bytes[kJournalGroupEndSize] = {};
  TJournalIdentity own;
  MakeJournalIdentity(record, own);
  EncodeJournalIdentity(own, bytes);
  bytes[2 * kJournalIdentitySize] = IsStoredGroupEnd(store, record.addr) ? 1 : 0;
  TEntityRecord before;
  const TEntityAddress prev = GetStoredPrev(store, record.addr);
  if (!IsNilAddress(prev) && ReadEntity(before, prev)) {
    TJournalIdentity earlier;
    MakeJournalIdentity(before, earlier);
    EncodeJournalIdentity(earlier, bytes + kJournalIdentitySize);
    bytes[2 * kJournalIdentitySize + 1] = IsStoredGroupEnd(store, prev) ? 1 : 0;
  }
  JournalAppend(kJournalGroupEnd, kJournalGroupEndSize, bytes);
}

bool ReplayGroupEnd() {
  std::uint8_t bytes[kJournalGroupEndSize];
  if (TakeRecord(kJournalGroupEnd, bytes, kJournalGroupEndSize, kJournalGroupEndSize) < 0) return false;
  TJournalIdentity own, earlier;
  DecodeJournalIdentity(bytes, own);
  DecodeJournalIdentity(bytes + kJournalIdentitySize, earlier);
  TEntityRecord e;
  if (FindJournalledEntity(own, e)) {
    AppendGroupEnd(e);
    SetGroupEnd(DrawingStore(), e.addr, bytes[2 * kJournalIdentitySize] != 0);
    return true;
  }
  TEntityRecord before;
  if (earlier.index != 0 && FindJournalledEntity(earlier, before))
    SetGroupEnd(DrawingStore(), before.addr, bytes[2 * kJournalIdentitySize + 1] != 0);
  return true;
}

}  // namespace

void JournalGroupEndBefore(TEntityAddress entity) {
  if (IsNilAddress(entity) || !UndoStepOpen() || IsStoredGroupEnd(DrawingStore(), entity)) return;
  TEntityRecord record;
  if (ReadEntity(record, entity)) AppendGroupEnd(record);
}

void JournalEntityBeforeChange(TEntityRecord& record) {
  switch (record.type) {
    case TEntityType::wallOpen:
    case TEntityType::walljunc: {
      TEntityRecord wall;
      if (ReadEntity(wall, record.ownerWall)) JournalEntityChanged(wall);
      return;
    }
    case TEntityType::wall:
      CollectWallDimLinks(record, kDimUpdateWallChanged);
      JournalEntityChanged(record);
      return;
    default:
      if (!IsNilAddress(record.layer)) JournalEntityChanged(record);
      return;
  }
}

void JournalEntityChange(TEntityRecord& record) {
  if (record.type == TEntityType::wallOpen || record.type == TEntityType::walljunc) {
    JournalEntityBeforeChange(record);
  } else {
    JournalEntityHeaderOnly(record);
  }
}

void JournalEntityDeletion(TEntityRecord& record) {
  if (record.type == TEntityType::wall) CollectWallDimLinks(record, kDimUpdateWallDeleted);
  if (record.type == TEntityType::wallDim) {
    TEntityRecord wall;
    if (WallServicesPort().FindEntityByLayerAndIndex(wall, record.WallLyr, record.WallLyrIndex)) {
      JournalEntityChanged(wall);
      WallServicesPort().RemoveWallDimLink(wall, record);
    }
  }
  JournalEntityDeleted(record);
}

void JournalFilteredEntities(const TEntityFilter& filter) {
  SetGaugeHighlight(true);
  TEntityFilter walk = filter;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(walk); ReadEntity(r, a); a = NextFilteredEntity(r, walk)) {
    TEntityRecord entity = r;
    JournalEntityBeforeChange(entity);
  }
  SetGaugeHighlight(false);
}

void JournalLayerAttributes(const TLayerRecord& layer) {
  AppendAttributes(DrawingStore(), layer.attrTail);
  std::uint8_t bytes[kJournalLayerSize] = {};
  PutAddress(bytes, 0, layer.addr);
  std::memcpy(bytes + 4, layer.name, kLayerNameLength);
  JournalAppend(kJournalLayerAttributes, kJournalLayerSize, bytes);
}

void JournalLayerChange(const TLayerRecord& layer, const char* nameAfter) { AppendLayerChange(layer, nameAfter); }

void JournalLayerRemoved(const TLayerRecord& layer) { AppendRemovedLayer(layer, LayerListPosition(layer.addr)); }

void JournalLayerCreated(const TLayerRecord& layer) {
  std::uint8_t bytes[kJournalLayerSize] = {};
  PutAddress(bytes, 0, layer.addr);
  std::memcpy(bytes + 4, layer.name, kLayerNameLength);
  JournalAppend(kJournalLayerCreated, kJournalLayerSize, bytes);
}

void DrawEntityIfLayerVisible(const TEntityRecord& record, int mode) {
  if (IsLayerVisible(record.layer)) EditDisplayPort().DrawEntity(record, mode);
}

// ---- Pending wall-dimension updates ------------------------------------------------------------

TPendingDimList& PendingDimUpdates() { return EntityJournalState().pending; }

void CollectWallDimLinks(const TEntityRecord& wall, std::int16_t mode, TPendingDimList* list) {
  TPendingDimList& into = list ? *list : PendingDimUpdates();
  std::vector<TEntityRecord> links;
  ForEachWallItem(wall, [&links](const TEntityRecord& item) {
    if (item.type == TEntityType::wallDimLink) links.push_back(item);
    return true;
  });
  for (const TEntityRecord& link : links) {
    TEntityRecord dimension;
    if (!WallServicesPort().FindWallDimension(dimension, link.LyrNm, link.Index)) continue;
    if (mode == kDimUpdateWallMoved || mode == kDimUpdateWallZoned) JournalEntityChanged(dimension);
    auto same = std::find_if(into.nodes.begin(), into.nodes.end(), [&link](const TPendingDimUpdate& node) {
      return node.number == link.Index && SameName(node.layerName, link.LyrNm);
    });
    if (same != into.nodes.end()) {
      if (mode == kDimUpdateWallDeleted) same->mode = kDimUpdateWallDeleted;
      continue;
    }
    TPendingDimUpdate node;
    std::memcpy(node.layerName, link.LyrNm, kLayerNameLength);
    node.number = link.Index;
    node.mode = mode;
    into.nodes.push_front(node);
  }
}

void ApplyPendingDimUpdates() {
  // Taken out first: an update may journal a wall, which collects into the step's list again;
  // those nodes are dropped with the rest, as the list is empty afterwards.
  TPendingDimList taken;
  taken.nodes.swap(PendingDimUpdates().nodes);
  for (const TPendingDimUpdate& node : taken.nodes) {
    WallServicesPort().UpdateWallDimension(node.layerName, node.number, node.mode);
  }
  PendingDimUpdates().nodes.clear();
}

void DiscardPendingDimUpdates() { PendingDimUpdates().nodes.clear(); }

// ---- Replay ------------------------------------------------------------------------------------

void ResetReplayLookup() {
  TEntityJournalState& state = EntityJournalState();
  state.cache = TLookupCache();
  state.numbers.clear();
}

bool FindJournalledEntity(const TJournalIdentity& identity, TEntityRecord& record) {
  TEntityJournalState& state = EntityJournalState();
  TLookupCache& cache = state.cache;
  TLayerRecord layer;
  TEntityAddress layerAddress;
  TEntityAddress start;
  if (cache.valid && SameName(cache.layerName, identity.layerName) && ReadLayer(cache.layer, layer)) {
    layerAddress = cache.layer;
    start = cache.entity;
  } else {
    if (!FindLayerByName(std::string_view(identity.layerName, kLayerNameLength), layerAddress) ||
        !ReadLayer(layerAddress, layer)) {
      return false;
    }
    start = layer.first;
  }
  if (IsNilAddress(start)) start = layer.first;

  // Where the entity was when it was journalled, if it is still there: members of a copied group
  // share their number, and only the address tells them apart.
  TEntityAddress found = identity.own;
  TEntityRecord header;
  bool ok = IsValidAddress(found) && ReadEntityHeader(header, found) && SameAddress(header.layer, layerAddress) &&
            header.type == identity.type && header.index == identity.index && ReadEntity(record, found);
  if (!ok) ok = IndexedEntity(layerAddress, identity.index, identity.type, found) && ReadEntity(record, found);
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  // From where the last search ended to the chain's end, then from the layer's first entity to
  // that start.
  for (int pass = 0; pass < 2 && !ok; ++pass) {
    if (pass == 1 && SameAddress(start, layer.first)) break;
    TEntityAddress at = pass == 0 ? start : layer.first;
    for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
      if (pass == 1 && SameAddress(at, start)) break;
      TEntityRecord candidate;
      // A start left by an earlier search that is no longer an entity of the layer ends the pass.
      if (!ReadEntityHeader(candidate, at) || !SameAddress(candidate.layer, layerAddress)) break;
      if (candidate.index == identity.index && candidate.type == identity.type) {
        ok = ReadEntity(record, at);
        break;
      }
      at = candidate.next;
    }
  }
  if (!ok) return false;
  cache.valid = true;
  std::memcpy(cache.layerName, layer.name, kLayerNameLength);
  cache.layer = layerAddress;
  cache.entity = GetStoredPrev(DrawingStore(), record.addr);
  return true;
}

void ReplayJournalGroup(std::int16_t kind, TReplayOutcome& outcome) {
  bool replayed = false;
  switch (kind) {
    case kJournalCreated: replayed = ReplayEntityCreated(); break;
    case kJournalMoved: replayed = ReplayEntityMoved(); break;
    case kJournalDeleted:
      replayed = ReplayEntityDeleted();
      outcome.lastDeletedOk = replayed;
      break;
    case kJournalChanged: replayed = ReplayEntityChanged(); break;
    case kJournalHeaderChanged: replayed = ReplayEntityHeaderOnly(); break;
    case kJournalLayerAttributes: replayed = ReplayLayerAttributes(); break;
    case kJournalLayerChanged: replayed = ReplayLayerChanged(); break;
    case kJournalLayerCreated: replayed = ReplayLayerCreated(); break;
    case kJournalLayerRemoved: replayed = ReplayLayerRemoved(); break;
    case kJournalGroupEnd: replayed = ReplayGroupEnd(); break;
    default: DropLastJournalRecord(); return;
  }
  if (!replayed) ++outcome.skipped;
}

}  // namespace kv
