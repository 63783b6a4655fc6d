#include "macro/vm/vm_entity_rows.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_io.h"
#include "database/records/entity_layout.h"
#include "database/records/entity_transform.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "display/pipeline/redraw.h"
#include "foundation/core/context.h"
#include "geometry/distances.h"
#include "geometry/matrices.h"
#include "geometry/rounding.h"
#include "macro/records/entity_image.h"
#include "macro/records/symbol_def_image.h"
#include "macro/vm/vm_fused.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "shell/tool_windows/status_window_state.h"

namespace kv {
namespace {

// A record or address that fails a check: the row answers as nil does.
constexpr std::int16_t kRefused = -1;

// Reads answer for the entities of the drawing's layers and of the scratch layer that holds the
// symbol definitions' members; writes only for the former, since a member's chain belongs to its
// definition.
bool IsEntityLayer(TEntityAddress layer, bool forWriting) {
  if (VmIsDrawingLayer(layer)) return true;
  return !forWriting && !IsNilAddress(layer) && AddressKey(layer) == AddressKey(DrawingState().scratchLayer);
}

// Openings, junctions, roof links and dimension links live in their wall's item chain, which the
// wall's own rows keep: added to a layer's chain or unlinked from one as entities they would
// leave an item outside its wall or a wall's chain broken.
bool IsWallItemType(TEntityType type) {
  return type == TEntityType::wallOpen || type == TEntityType::walljunc || type == TEntityType::wallRoof ||
         type == TEntityType::wallDimLink;
}

// A member of one of the drawing's symbol definitions: members stand on no layer, in their
// definition's chain. Found by walking the definitions and their chains, within the store's slots.
bool IsSymbolMember(TEntityAddress address) {
  TRecordStore& store = DrawingStore();
  const std::int32_t limit = StoreWalkLimit(store);
  std::int32_t steps = 0;
  TSymbolDefRecord def;
  for (TEntityAddress at = FirstSymbolDef();
       steps < limit && IsRecordPiece(store, at) && ReadSymbolDefIn(store, def, at); at = NextSymbolDef(def), ++steps) {
    for (TEntityAddress m = def.first; steps < limit && IsRecordPiece(store, m); m = GetStoredNext(store, m), ++steps) {
      if (AddressKey(m) == AddressKey(address)) return true;
    }
  }
  return false;
}

// The entities last found sound, kept while the stores' write generation stands: a macro walking
// the drawing checks the filter's layer end, the record's next link and the entity it reads, which
// are mostly the same few entities, and writes nothing between.
struct TVmEntityChecks {
  struct TSlot {
    std::uint64_t generation = 0;
    std::uint32_t key = 0;
    bool valid = false;
    bool member = false;  // a symbol definition's member: read, never written
    // On one of the drawing's layers: the list stands while the generation does, so the answer
    // found when the slot was filled holds as long as the slot.
    bool onLayer = false;
    TEntityRecord record;
  };
  TSlot slots[2];
  int next = 0;
  // The layer a slot last found among the drawing's, at that generation: a walk fills its slots
  // with the entities of one layer after another.
  std::uint64_t layerGeneration = 0;
  std::uint32_t layerKey = 0;
  bool hasLayer = false;
  // The drawing's store, looked up in the context once a generation: the stores are set up and let
  // go only with a new one.
  TRecordStore* store = nullptr;
  std::uint64_t storeGeneration = 0;
};

// IsNilAddress without its call (entity_address.h gives the stored form): a walk's step asks it of
// every address it checks.
inline bool IsNilAt(TEntityAddress a) { return a.block == -1 || (a.block == 0 && a.offset == 0); }

TRecordStore& CheckedStore(TVmEntityChecks& checks, std::uint64_t generation) {
  if (!checks.store || checks.storeGeneration != generation) [[unlikely]] {
    checks.store = &DrawingStore();
    checks.storeGeneration = generation;
  }
  return *checks.store;
}

bool IsCheckedLayer(TVmEntityChecks& checks, TEntityAddress layer, std::uint64_t generation) {
  if (IsNilAt(layer)) return false;
  if (checks.hasLayer && checks.layerKey == AddressKey(layer) && checks.layerGeneration == generation) return true;
  if (!VmIsDrawingLayer(layer)) return false;
  checks.hasLayer = true;
  checks.layerKey = AddressKey(layer);
  checks.layerGeneration = generation;
  return true;
}

bool SlotAnswers(const TVmEntityChecks::TSlot& slot, bool forWriting) {
  if (slot.member) return !forWriting;
  return slot.onLayer || IsEntityLayer(slot.record.layer, forWriting);
}

// IsRecordPiece without its calls, for a block the store holds cached (a walk's are): the slot's
// bit in the page's header. The read that follows the check marks the page referenced as the
// look-up would have; a slot not found used, or a block not cached, asks the look-up itself.
bool IsCachedRecordPiece(TRecordStore& store, TEntityAddress at) {
  const int block = at.block, offset = at.offset;
  if (block >= 0 && block < store.BlockCount && offset > 0 && offset < kBlockSize && offset % kSlotSize == 0) {
    const TStorePage* page = store.BlockTable[block].page;
    if (page && block < BlockLimit()) {
      const int slot = offset / kSlotSize;
      if ((page->bytes[slot / 8] >> (slot % 8)) & 1) return true;
    }
  }
  return IsRecordPiece(store, at);
}

// The entity at the address when it is sound, held in the checks' slot until the next check; a
// walk reads each entity once, as the drawing's own walk does.
const TEntityRecord* CheckedEntity(TVmEntityChecks& checks, TEntityAddress address, bool forWriting) {
  if (IsNilAt(address)) return nullptr;
  const std::uint64_t generation = StoreWriteGeneration();
  const std::uint32_t key = AddressKey(address);
  for (int i = 0; i < 2; ++i) {
    const TVmEntityChecks::TSlot& slot = checks.slots[i];
    if (slot.valid && slot.generation == generation && slot.key == key) {
      checks.next = 1 - i;  // the other slot is the one to give up
      return SlotAnswers(slot, forWriting) ? &slot.record : nullptr;
    }
  }
  TVmEntityChecks::TSlot& slot = checks.slots[checks.next];
  slot.valid = false;
  TRecordStore& store = CheckedStore(checks, generation);
  if (!IsCachedRecordPiece(store, address) || !ReadEntityFrom(slot.record, address, store) ||
      AddressKey(slot.record.addr) != key) {
    return nullptr;
  }
  slot.member = IsNilAt(slot.record.layer) && !IsWallItemType(slot.record.type) && IsSymbolMember(address);
  slot.onLayer = !slot.member && IsCheckedLayer(checks, slot.record.layer, generation);
  if (!slot.member && !slot.onLayer && !IsEntityLayer(slot.record.layer, false)) return nullptr;
  checks.next = 1 - checks.next;
  slot.generation = generation;
  slot.key = key;
  slot.valid = true;
  return SlotAnswers(slot, forWriting) ? &slot.record : nullptr;
}

// CheckedEntity(checks, address, false) for the entity a row has just checked (a walk's step hands
// back the record ENTREAD read): the slot used last answers without the call; any other asks
// CheckedEntity. A key and generation stand in one slot at most, so the answer and the slot to give
// up next are the same either way.
inline const TEntityRecord* CheckedEntityAgain(TVmEntityChecks& checks, TEntityAddress address) {
  const TVmEntityChecks::TSlot& slot = checks.slots[1 - checks.next];
  if (slot.valid && slot.generation == StoreWriteGeneration() && slot.key == AddressKey(address) &&
      !IsNilAt(address)) [[likely]] {
    return SlotAnswers(slot, false) ? &slot.record : nullptr;
  }
  return CheckedEntity(checks, address, false);
}

// What the rows last wrote into VM memory, while the stores' write generation stands: an image a
// macro hands back unchanged is what the drawing gave, and need not be decoded and checked again.
// A walk hands back the filter it was given and the record ENTREAD wrote at every step. Memory
// watches both images (vm_memory.h): while a watch holds, the image is known unchanged without a
// comparison. The record is encoded straight into memory, over the last encoding while its watch
// holds; entityImage receives those bytes only when the watch ends, for the comparison then.
struct TVmWrittenImages {
  std::uint64_t filterGeneration = 0;
  std::int32_t filterAt = -1;
  std::uint8_t filterImage[kFilterImageSize] = {};
  TEntityFilter filter;
  std::uint64_t entityGeneration = 0;
  std::int32_t entityAt = -1;
  TEntityAddress entityAddress;
  TEntityImageBytes entityImage = {};
  int entityImageEnd = 0;  // while the watch holds, the image in memory is 0 from here on
};

// A filter and the points its polygon uses. The points are set only when the filter is taken in
// from its image (the filter then points at them); a filter without a polygon never reads them.
struct TVmFilter {
  TEntityFilter filter;
  TVec3 points[kMaxFilterPolygonPoints];
};

// What the rows keep between them, in one place: a walk's step looks it up once.
struct TVmWalkRows {
  TVmEntityChecks checks;
  TVmWrittenImages written;
  // A record and a filter taken in only to be walked on from: kept, so that a walk does not clear
  // new ones at every step.
  TEntityRecord record;
  TVmFilter filter;
  TVmMemory* memory = nullptr;  // VmMemory(), which lives as long as the context
  const std::uint32_t* setFrees = nullptr;  // SelectionSetFrees(), which live as long too
};

TVmWalkRows& WalkRows() {
  TVmWalkRows& rows = Ctx().State<TVmWalkRows>();
  if (!rows.memory) [[unlikely]] rows.memory = &VmMemory();
  return rows;
}
// The same from the memory, which points at them once they are found.
TVmWalkRows& WalkRowsOf(TVmMemory& m) {
  if (!m.entityRows) [[unlikely]] m.entityRows = &WalkRows();
  return *static_cast<TVmWalkRows*>(m.entityRows);
}
TVmWrittenImages& WrittenImages() { return WalkRows().written; }

const TEntityRecord* CheckedEntity(TEntityAddress address, bool forWriting) {
  return CheckedEntity(WalkRows().checks, address, forWriting);
}

bool IsEntityAt(TEntityAddress address, TEntityRecord& record, bool forWriting) {
  const TEntityRecord* found = CheckedEntity(address, forWriting);
  if (found) record = *found;
  return found != nullptr;
}

bool IsSymbolDefinition(TEntityAddress address) {
  TSymbolDefRecord def;
  return IsRecordPiece(DrawingStore(), address) && ReadSymbolDefIn(DrawingStore(), def, address);
}

bool VmSameAddress(TEntityAddress a, TEntityAddress b) {
  return (IsNilAddress(a) && IsNilAddress(b)) || AddressKey(a) == AddressKey(b);
}

// How a record's own address counts.
enum class TRecordUse : std::uint8_t {
  stored,    // the row works on the stored entity: its address must name one
  given,     // the row works on the record as given: a stored entity's anchors must be its own
  fresh,     // the record becomes a new entity: it may own no chain
};

// The addresses a record carries, checked for the use. stored receives the stored entity when the
// record names one.
bool CheckRecordAddresses(TEntityRecord& r, TRecordUse use, bool forWriting, TEntityRecord& stored, bool& isStored) {
  isStored = use != TRecordUse::fresh && !IsNilAddress(r.addr) && IsEntityAt(r.addr, stored, forWriting);
  if (use == TRecordUse::stored && !isStored) return false;
  if (use != TRecordUse::fresh && !IsNilAddress(r.layer) && !IsEntityLayer(r.layer, forWriting)) return false;
  if (use == TRecordUse::stored && IsNilAddress(r.layer)) return false;
  TEntityAddress* mine[8];
  const int n = EntityImageAnchors(r, mine);
  TEntityAddress* theirs[8];
  const int m = isStored && stored.type == r.type ? EntityImageAnchors(stored, theirs) : 0;
  for (int i = 0; i < n; ++i) {
    if (r.type == TEntityType::symbol && mine[i] == &r.defAddr) {
      if (!IsNilAddress(r.defAddr) && !IsSymbolDefinition(r.defAddr)) return false;
      continue;
    }
    const bool own = i < m && VmSameAddress(*mine[i], *theirs[i]);
    if (!IsNilAddress(*mine[i]) && !own) return false;
  }
  if (isStored) {
    if (!VmSameAddress(r.attrHead, stored.attrHead) || !VmSameAddress(r.attrTail, stored.attrTail)) return false;
  } else if (!IsNilAddress(r.attrHead) || !IsNilAddress(r.attrTail)) {
    return false;
  }
  return true;
}

// ---- Images in VM memory -----------------------------------------------------------------------

// writing: the row stores the record in the drawing. A record refused there for a real the
// drawing cannot store is told on the info line: the macro's arithmetic went wrong, and a silent
// refusal would leave its author guessing.
std::int16_t TakeEntity(std::int32_t at, TEntityRecord& record, bool writing = false) {
  TEntityImageBytes image;
  if (!VmReadMemory(image, at, kEntityImageSize)) return kVmAddressMessage;
  if (!DecodeEntityImage(image, record)) {
    if (writing && EntityImageHasUnstorableReal(image)) VmNotice(kVmUnstorableRealMessage);
    return kRefused;
  }
  // Every record a macro holds belongs to the drawing.
  record.store = &DrawingStore();
  return 0;
}

std::int16_t PutEntityIn(TVmWrittenImages& written, TVmMemory& m, std::int32_t at, const TEntityRecord& record) {
  // The last image, unchanged where it stands, is encoded over; any other is cleared first.
  const bool over = written.entityAt == at && VmWatchHolds(m, kVmWatchRecord, at, kEntityImageSize);
  written.entityAt = -1;
  VmUnwatch(m, kVmWatchRecord);
  if (!m.image || !VmRangeValid(at, kEntityImageSize)) return kVmAddressMessage;
  VmNoteWrite(m, at, kEntityImageSize);
  auto& image = *reinterpret_cast<TEntityImageBytes*>(m.image + at);
  if (!over) std::memset(image, 0, kEntityImageSize);
  written.entityImageEnd = EncodeEntityImageOver(record, image, over ? written.entityImageEnd : 0);
  if (at < m.decodedEnd) VmDecodedWritten(m, at, kEntityImageSize);
  VmWatch(m, kVmWatchRecord, at, kEntityImageSize, written.entityImage);
  written.entityAt = at;
  written.entityGeneration = StoreWriteGeneration();
  written.entityAddress = record.addr;
  return 0;
}

std::int16_t PutEntity(std::int32_t at, const TEntityRecord& record) {
  return PutEntityIn(WrittenImages(), VmMemory(), at, record);
}

// The bytes of a valid range of VM memory, read where they stand (noted as VmReadMemory notes a
// read); null outside the space. For an image a row only compares or decodes: a walk's step need
// not copy what it compares with what the rows last wrote.
const std::uint8_t* VmBytesAt(TVmMemory& m, std::int32_t at, std::int32_t n) {
  if (!m.image || !VmRangeValid(at, n)) return nullptr;
  VmNoteRead(m, at, n);
  return m.image + at;
}

bool FilterAddressesSound(const TEntityFilter& f) {
  if (!IsNilAddress(f.chainStart) && !CheckedEntity(f.chainStart, false)) return false;
  if (!IsNilAddress(f.layerLastEntity) && !CheckedEntity(f.layerLastEntity, false)) return false;
  if (!IsNilAddress(f.layer) && !VmIsDrawingLayer(f.layer)) return false;
  return IsNilAddress(f.setCursor.bucket) || IsRecordPiece(DrawingStore(), f.setCursor.bucket);
}

// The point buffer is read only while the polygon flag is set: a filter without one may be the
// 158 bytes alone. filter receives the filter taken in: the one the rows wrote there last, in place,
// when the image is what they wrote (a row may change it and must then write it back), else f's.
std::int16_t TakeFilterAt(TVmWrittenImages& written, TVmMemory& m, std::int32_t at, TVmFilter& f,
                          TEntityFilter*& filter) {
  const std::uint8_t* bytes = VmBytesAt(m, at, kFilterImageSize);
  if (!bytes) return kVmAddressMessage;
  if (written.filterAt == at && written.filterGeneration == StoreWriteGeneration() &&
      (VmWatchHolds(m, kVmWatchFilter, at, kFilterImageSize) ||
       std::memcmp(written.filterImage, bytes, kFilterImageSize) == 0)) {
    filter = &written.filter;
    return 0;
  }
  const auto& image = *reinterpret_cast<const std::uint8_t(*)[kFilterImageSize]>(bytes);
  std::uint8_t points[kFilterPointBufferSize] = {};
  if (!ReadFilterImage(image, points, f.filter, f.points)) return kRefused;
  if (f.filter.polygonFlag) {
    if (!VmReadMemory(points, at + kFilterImageSize, kFilterPointBufferSize)) return kVmAddressMessage;
    if (!ReadFilterImage(image, points, f.filter, f.points)) return kRefused;
  }
  if (!FilterAddressesSound(f.filter)) return kRefused;
  filter = &f.filter;
  return 0;
}

std::int16_t TakeFilter(std::int32_t at, TVmFilter& f) {
  TEntityFilter* filter = nullptr;
  const std::int16_t e = TakeFilterAt(WrittenImages(), VmMemory(), at, f, filter);
  if (e == 0 && filter != &f.filter) f.filter = *filter;
  return e;
}

// The filter as taking its image at the address in would give it back (a walk's step changed it in
// place).
void KeepWrittenFilter(TVmWrittenImages& written, const TEntityFilter& filter, std::int32_t at) {
  if (&filter != &written.filter) written.filter = filter;
  written.filter.store = &DrawingStore();
  written.filter.walked = 0;
  written.filter.setCursor = SelectionCursorAt(filter.setNumber, filter.setCursor.bucket, filter.setCursor.slot);
  written.filterAt = at;
  written.filterGeneration = StoreWriteGeneration();
  // filterImage holds the image itself: the watch need copy nothing when it ends.
  VmWatch(VmMemory(), kVmWatchFilter, at, kFilterImageSize, nullptr);
}

std::int16_t PutFilter(std::int32_t at, const TEntityFilter& filter) {
  TVmWrittenImages& written = WrittenImages();
  written.filterAt = -1;
  VmUnwatch(VmMemory(), kVmWatchFilter);
  std::uint8_t* image = written.filterImage;
  // The point buffer is written only for a polygon.
  std::uint8_t points[kFilterPointBufferSize];
  if (filter.polygonFlag) std::memset(points, 0, sizeof points);
  WriteFilterImage(filter, written.filterImage, points);
  if (!VmWriteMemory(image, at, kFilterImageSize)) return kVmAddressMessage;
  if (filter.polygonFlag) {
    // The points live in the macro's memory, which the macro may change: taken in each time.
    return VmWriteMemory(points, at + kFilterImageSize, kFilterPointBufferSize) ? 0 : kVmAddressMessage;
  }
  KeepWrittenFilter(written, filter, at);
  return 0;
}

// PutFilter of the filter the rows wrote last, after a walk's step moved nothing its image shows:
// memory holds the very image PutFilter would write, so only the write is noted. The filter was
// taken in place, at the write generation that still stands, so it holds the drawing's store
// KeepWrittenFilter gave it (the stores are replaced only with a new generation): only what a step
// moves is set again.
std::int16_t PutFilterAgain(TVmWalkRows& rows, TVmMemory& m, std::int32_t at) {
  TVmWrittenImages& written = rows.written;
  written.filterAt = -1;
  VmUnwatch(m, kVmWatchFilter);
  if (!VmRewriteMemoryIn(m, at, kFilterImageSize)) return kVmAddressMessage;
  TEntityFilter& filter = written.filter;
  filter.walked = 0;
  const int n = filter.setNumber;
  if (n >= 0 && n < kSelectionSetCount && !rows.setFrees) [[unlikely]] rows.setFrees = SelectionSetFrees();
  filter.setCursor = SelectionCursorAt(rows.setFrees, n, filter.setCursor.bucket, filter.setCursor.slot);
  written.filterAt = at;
  written.filterGeneration = StoreWriteGeneration();
  VmWatch(m, kVmWatchFilter, at, kFilterImageSize, nullptr);
  return 0;
}

// The answer of a row to the caller: a refusal is no error.
std::int16_t Answer(std::int16_t code) { return code == kRefused ? 0 : code; }

// A filter row: take the filter in, change it, write it back.
template <class Change>
std::int16_t ChangeFilter(std::int32_t at, Change&& change) {
  TVmFilter f;
  if (const std::int16_t e = TakeFilter(at, f)) return Answer(e);
  if (!change(f.filter)) return 0;
  return PutFilter(at, f.filter);
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

bool VmIsDrawingEntity(TEntityAddress address, TEntityRecord& record) { return IsEntityAt(address, record, false); }
bool VmIsWritableEntity(TEntityAddress address, TEntityRecord& record) { return IsEntityAt(address, record, true); }

std::int16_t VmUseFilter(std::int32_t filterAt, const std::function<void(TEntityFilter&)>& use) {
  TVmFilter f;
  const std::int16_t e = TakeFilter(filterAt, f);
  if (e == 0) use(f.filter);
  return Answer(e);
}

// ---- Entity records ----------------------------------------------------------------------------

std::int16_t VmUpdateEntity(std::int32_t recordAt) {
  TEntityRecord r, stored;
  bool isStored = false;
  if (const std::int16_t e = TakeEntity(recordAt, r, true)) return Answer(e);
  if (!CheckRecordAddresses(r, TRecordUse::stored, true, stored, isStored)) return 0;
  if (!IsLayerEditableFor(stored.layer) || !IsLayerEditableFor(r.layer)) return 0;
  if (!HasStoredLayout(r.type)) return 0;
  // An item stays in its wall's chain: it never moves to another layer's.
  if (IsWallItemType(stored.type) && !VmSameAddress(r.layer, stored.layer)) return 0;
  if (r.type != stored.type) {
    // A new type would leave the stored entity's holes, vertices or items without an owner, and
    // an item has no place on a layer.
    if (IsWallItemType(r.type) || IsWallItemType(stored.type)) return 0;
    TEntityAddress* anchors[8];
    const int n = EntityImageAnchors(stored, anchors);
    for (int i = 0; i < n; ++i) {
      if (anchors[i] != &stored.defAddr && !IsNilAddress(*anchors[i])) return 0;
    }
  }
  UpdateEntity(r);
  return 0;
}

std::int16_t VmDrawEntity(std::int32_t recordAt, std::int16_t mode) {
  TEntityRecord r, stored;
  bool isStored = false;
  if (const std::int16_t e = TakeEntity(recordAt, r)) return Answer(e);
  if (mode != kDrawErase && mode != kDrawDraw) return 0;
  if (!CheckRecordAddresses(r, TRecordUse::given, false, stored, isStored)) return 0;
  DrawEntity(r, mode, false);
  return 0;
}

std::int16_t VmDeleteEntity(std::int32_t recordAt) {
  TEntityRecord r, stored;
  bool isStored = false;
  if (const std::int16_t e = TakeEntity(recordAt, r)) return Answer(e);
  if (!CheckRecordAddresses(r, TRecordUse::stored, true, stored, isStored)) return 0;
  if (!IsLayerEditableFor(stored.layer) || IsWallItemType(stored.type)) return 0;
  DeleteEntity(stored);
  return 0;
}

std::int16_t VmPickEntity(std::int32_t recordAt, float x, float y, std::int32_t filterAt, bool flag, bool& found) {
  found = false;
  TVmFilter f;
  if (const std::int16_t e = TakeFilter(filterAt, f)) return Answer(e);
  if (!Finite(x) || !Finite(y)) return 0;
  if (!VmRangeValid(recordAt, kEntityImageSize)) return kVmAddressMessage;
  const TVec3 point{x, y, DrawingSettings().Real(settings_at::kDefaultBase)};
  TEntityRecord r;
  found = PickNearestEntity(r, point, f.filter, flag);
  if (found) {
    if (const std::int16_t e = PutEntity(recordAt, r)) return e;
  }
  return PutFilter(filterAt, f.filter);
}

std::int16_t VmAddEntity(std::int32_t recordAt) {
  std::int16_t type = 0;
  if (!VmRangeValid(recordAt, kEntityImageSize) || !VmReadInt16(recordAt, type)) return kVmAddressMessage;
  if (type < 1 || type > kMaxEntityType) return kVmEntityTypeMessage;
  TEntityRecord r, stored;
  bool isStored = false;
  if (const std::int16_t e = TakeEntity(recordAt, r, true)) return Answer(e);
  // Types without a stored form (27, 29) cannot be stored at all.
  if (!HasStoredLayout(r.type) || IsWallItemType(r.type)) return 0;
  // A new entity owns no chain: anchors copied from another entity would share its holes,
  // vertices or attributes, and deleting either would free the other's.
  if (!CheckRecordAddresses(r, TRecordUse::fresh, true, stored, isStored)) return 0;
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  if (!VmIsDrawingLayer(layer) || !IsLayerEditableFor(layer)) return 0;
  TEntityStyle& style = CurrentEntityStyle();
  const std::int16_t width = style.width;
  if (r.type == TEntityType::chars) style.width = DrawingSettings().Short(settings_at::kTextWidth);
  AddEntity(r, style, layer);
  style.width = width;
  return PutEntity(recordAt, r);
}

std::int16_t VmMoveEntity(std::int32_t recordAt, const TVec3& d) {
  TEntityRecord r, stored;
  bool isStored = false;
  if (const std::int16_t e = TakeEntity(recordAt, r)) return Answer(e);
  if (!IsSaneVec(d)) return 0;
  if (!CheckRecordAddresses(r, TRecordUse::given, true, stored, isStored)) return 0;
  // The record alone, but a stored polyline's vertices and a wall's items move with it in the
  // drawing: they may move only where the user may edit.
  TEntityAddress* anchors[8];
  const int n = EntityImageAnchors(r, anchors);
  for (int i = 0; i < n; ++i) {
    if (anchors[i] != &r.defAddr && !IsNilAddress(*anchors[i]) && !IsLayerEditableFor(stored.layer)) return 0;
  }
  MoveEntity(r, d);
  return PutEntity(recordAt, r);
}

std::int16_t VmReadEntity(std::int32_t recordAt, std::int32_t address, bool& found) {
  return VmReadEntityIn(VmMemory(), recordAt, address, found);
}

std::int16_t VmReadEntityIn(TVmMemory& m, std::int32_t recordAt, std::int32_t address, bool& found) {
  found = false;
  if (!VmRangeValid(recordAt, kEntityImageSize)) return kVmAddressMessage;
  TVmWalkRows& rows = WalkRowsOf(m);
  const TEntityRecord* r = CheckedEntity(rows.checks, VmAddressOf(address), false);
  if (!r) return 0;
  found = true;
  return PutEntityIn(rows.written, m, recordAt, *r);
}

std::int16_t VmReadGroupStart(std::int32_t recordAt) {
  TEntityRecord r, stored;
  bool isStored = false;
  if (const std::int16_t e = TakeEntity(recordAt, r)) return Answer(e);
  if (!CheckRecordAddresses(r, TRecordUse::stored, false, stored, isStored)) return 0;
  ReadGroupStart(stored);
  return PutEntity(recordAt, stored);
}

std::int16_t VmEntityNear(std::int32_t recordAt, std::int32_t pointAt, float distance, bool& near) {
  near = false;
  TEntityRecord r, stored;
  bool isStored = false;
  if (const std::int16_t e = TakeEntity(recordAt, r)) return Answer(e);
  float xyz[3];
  if (!VmReadMemory(xyz, pointAt, 12)) return kVmAddressMessage;
  const TVec3 point{xyz[0], xyz[1], xyz[2]};
  if (!Finite(point.x) || !Finite(point.y) || !Finite(point.z) || !Finite(distance) || distance < 0) return 0;
  if (!CheckRecordAddresses(r, TRecordUse::given, false, stored, isStored)) return 0;
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::pick);
  const double limit = static_cast<double>(distance) * distance;
  VectoriserPort().VectoriseEntity(context, r, [&](const TVec3& from, const TVec3& to, const TMat4& m) {
    if (!near && DistSqPointSegment(TransformPoint(from, m), TransformPoint(to, m), point) <= limit) near = true;
  });
  return 0;
}

// ---- Filters -----------------------------------------------------------------------------------

std::int16_t VmFilterFirst(std::int32_t filterAt, std::int32_t& address) {
  address = 0;
  TVmFilter f;
  if (const std::int16_t e = TakeFilter(filterAt, f)) return Answer(e);
  const TEntityAddress first = FirstFilteredEntity(f.filter);
  address = VmAddressValue(first);
  return PutFilter(filterAt, f.filter);
}

std::int16_t VmFilterNext(std::int32_t recordAt, std::int32_t filterAt, std::int32_t& address) {
  return VmFilterNextIn(VmMemory(), recordAt, filterAt, address);
}

std::int16_t VmFilterNextIn(TVmMemory& m, std::int32_t recordAt, std::int32_t filterAt, std::int32_t& address) {
  address = 0;
  TVmWalkRows& rows = WalkRowsOf(m);
  TEntityFilter* filter = nullptr;
  // The walk's own filter, its watch holding: TakeFilterAt's answer without the call (the same read
  // noted, the same filter taken).
  if (m.image && VmRangeValid(filterAt, kFilterImageSize) && rows.written.filterAt == filterAt &&
      rows.written.filterGeneration == StoreWriteGeneration() &&
      VmWatchHolds(m, kVmWatchFilter, filterAt, kFilterImageSize)) [[likely]] {
    VmNoteRead(m, filterAt, kFilterImageSize);
    filter = &rows.written.filter;
  } else if (const std::int16_t e = TakeFilterAt(rows.written, m, filterAt, rows.filter, filter)) {
    return Answer(e);
  }
  const std::uint8_t* bytes = VmBytesAt(m, recordAt, kEntityImageSize);
  if (!bytes) return kVmAddressMessage;
  const auto& image = *reinterpret_cast<const TEntityImageBytes*>(bytes);
  TVmWrittenImages& written = rows.written;
  const TEntityRecord* given = nullptr;
  if (written.entityAt == recordAt && written.entityGeneration == StoreWriteGeneration() &&
      (VmWatchHolds(m, kVmWatchRecord, recordAt, kEntityImageSize) ||
       std::memcmp(written.entityImage, image, kEntityImageSize) == 0)) {
    given = CheckedEntityAgain(rows.checks, written.entityAddress);
  }
  if (!given) {
    TEntityRecord& r = rows.record;
    if (!DecodeEntityImageInPlace(image, r)) return 0;
    r.store = &DrawingStore();
    // The walk goes on from the record's next link and layer, which the macro may have changed.
    // A nil layer is a symbol member's: no layer walk can start from it.
    if (!IsNilAddress(r.next) && !CheckedEntity(r.next, false)) return 0;
    if (!IsNilAddress(r.layer) && !IsEntityLayer(r.layer, false)) return 0;
    given = &r;
  }
  // A step moves only the walk's place in the filter (entity_filter.h); mostly nothing its image
  // shows, and then memory holds the image already.
  const bool inPlace = filter == &written.filter;
  const std::uint32_t layerLast = AddressKey(filter->layerLastEntity);
  const std::uint32_t bucket = AddressKey(filter->setCursor.bucket);
  const std::int16_t slot = filter->setCursor.slot;
  address = VmAddressValue(NextFilteredEntity(*given, *filter));
  if (inPlace && AddressKey(filter->layerLastEntity) == layerLast && AddressKey(filter->setCursor.bucket) == bucket &&
      filter->setCursor.slot == slot) {
    return PutFilterAgain(rows, m, filterAt);
  }
  return PutFilter(filterAt, *filter);
}

std::int16_t VmFilterInit(std::int32_t filterAt, bool allLayers) {
  TEntityFilter filter;
  if (allLayers) {
    InitEntityFilterAllLayers(filter);
  } else {
    InitEntityFilter(filter);
  }
  return PutFilter(filterAt, filter);
}

std::int16_t VmFilterScope(std::int32_t filterAt, std::int16_t scope) {
  return ChangeFilter(filterAt, [&](TEntityFilter& f) {
    // A word the take-in of the next row would refuse is refused here.
    if (scope < 0 || scope % 10 > kFilterScopeSelectionSet) return false;
    SetFilterScope(f, scope);
    return true;
  });
}

std::int16_t VmChangeFilter(std::int32_t filterAt, const std::function<bool(TEntityFilter&)>& change) {
  return ChangeFilter(filterAt, [&](TEntityFilter& f) { return change(f); });
}

std::int16_t VmFilterStopAtLayerEnd(std::int32_t filterAt) {
  return ChangeFilter(filterAt, [](TEntityFilter& f) {
    SetFilterStopAtLayerEnd(f);
    return true;
  });
}

std::int16_t VmFilterLayer(std::int32_t filterAt, std::int32_t layer) {
  return ChangeFilter(filterAt, [&](TEntityFilter& f) {
    if (!VmIsDrawingLayer(VmAddressOf(layer))) return false;
    SetFilterLayer(f, VmAddressOf(layer));
    return true;
  });
}

std::int16_t VmFilterWindow(std::int32_t filterAt, float x1, float y1, float x2, float y2) {
  return ChangeFilter(filterAt, [&](TEntityFilter& f) {
    if (!Finite(x1) || !Finite(y1) || !Finite(x2) || !Finite(y2)) return false;
    SetFilterWindow(f, TVec3{x1, y1, 0}, TVec3{x2, y2, 0});
    return true;
  });
}

std::int16_t VmFilterType(std::int32_t filterAt, std::int16_t type) {
  return ChangeFilter(filterAt, [&](TEntityFilter& f) {
    FilterAllowType(f, type);
    return true;
  });
}

std::int16_t VmFilterChain(std::int32_t filterAt, std::int32_t recordAt) {
  TEntityRecord r, stored;
  bool isStored = false;
  if (const std::int16_t e = TakeEntity(recordAt, r)) return Answer(e);
  if (!CheckRecordAddresses(r, TRecordUse::stored, false, stored, isStored)) return 0;
  return ChangeFilter(filterAt, [&](TEntityFilter& f) {
    SetFilterChain(f, stored.addr);
    return true;
  });
}

std::int16_t VmFilterGroup(std::int32_t filterAt, std::int32_t recordAt) {
  TEntityRecord r, stored;
  bool isStored = false;
  if (const std::int16_t e = TakeEntity(recordAt, r)) return Answer(e);
  if (!CheckRecordAddresses(r, TRecordUse::stored, false, stored, isStored)) return 0;
  if (const std::int16_t e = ChangeFilter(filterAt, [&](TEntityFilter& f) {
        SetFilterGroup(f, stored);
        return true;
      })) {
    return e;
  }
  return PutEntity(recordAt, r);
}

std::int16_t VmFilterSet(std::int32_t filterAt, std::int16_t set) {
  return ChangeFilter(filterAt, [&](TEntityFilter& f) {
    if (set < 0 || set >= kSelectionSetCount) return false;
    SetFilterSelectionSet(f, set);
    return true;
  });
}

std::int16_t VmFilterSymbol(std::int32_t filterAt, std::int32_t definitionAt) {
  TSymbolDefImageBytes image;
  if (!VmReadMemory(image, definitionAt, kSymbolDefImageSize)) return kVmAddressMessage;
  TSymbolDefRecord def;
  if (!DecodeSymbolDefImage(image, def)) return 0;
  // The head must be the first member of one of the drawing's definitions, found by walking them.
  if (!IsNilAddress(def.first)) {
    bool known = false;
    const std::int32_t limit = StoreWalkLimit(DrawingStore());
    TSymbolDefRecord d;
    TEntityAddress at = FirstSymbolDef();
    for (std::int32_t i = 0; i < limit && !known && IsRecordPiece(DrawingStore(), at) &&
                             ReadSymbolDefIn(DrawingStore(), d, at);
         ++i, at = NextSymbolDef(d)) {
      known = VmSameAddress(d.first, def.first);
    }
    if (!known) return 0;
  }
  return ChangeFilter(filterAt, [&](TEntityFilter& f) {
    SetFilterChain(f, def.first);
    return true;
  });
}

std::int16_t VmFilterAttribute(std::int32_t filterAt, std::string_view name) {
  return ChangeFilter(filterAt, [&](TEntityFilter& f) {
    SetFilterAttributeName(f, name.substr(0, kFilterAttributeNameMax));
    return true;
  });
}

// ---- Selection sets ----------------------------------------------------------------------------

std::int16_t VmSetAdd(std::int16_t set, std::int32_t recordAt) {
  TEntityRecord r, stored;
  bool isStored = false;
  if (const std::int16_t e = TakeEntity(recordAt, r)) return Answer(e);
  if (!CheckRecordAddresses(r, TRecordUse::stored, false, stored, isStored)) return 0;
  if (set < 0 || set >= kSelectionSetCount || !AddToSelectionSet(set, stored)) return kVmSetAddMessage;
  return 0;
}

std::int16_t VmSetRemove(std::int16_t set, std::int32_t recordAt, bool& removed) {
  removed = false;
  TEntityRecord r, stored;
  bool isStored = false;
  if (const std::int16_t e = TakeEntity(recordAt, r)) return Answer(e);
  if (!CheckRecordAddresses(r, TRecordUse::stored, false, stored, isStored)) return 0;
  if (set < 0 || set >= kSelectionSetCount) return 0;
  removed = RemoveFromSelectionSet(set, stored);
  r.ss = stored.ss;
  return PutEntity(recordAt, r);
}

std::int16_t VmSetHas(std::int16_t set, std::int32_t recordAt, bool& member) {
  member = false;
  TEntityRecord r;
  if (const std::int16_t e = TakeEntity(recordAt, r)) return Answer(e);
  member = set >= 0 && set < kSelectionSetCount && IsInSelectionSet(set, r);
  return 0;
}

std::int16_t VmSetRemoveAll(std::int32_t recordAt) {
  TEntityRecord r, stored;
  bool isStored = false;
  if (const std::int16_t e = TakeEntity(recordAt, r)) return Answer(e);
  if (!CheckRecordAddresses(r, TRecordUse::stored, false, stored, isStored)) return 0;
  RemoveFromAllSelectionSets(stored);
  return 0;
}

void VmShowScaleStatus() { UpdateScaleStatus(); }

}  // namespace kv
