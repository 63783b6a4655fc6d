#include "symbols/library/layer_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/ports/automation.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_io.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "database/symbols/symbol_walks.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/files/files.h"
#include "symbols/library/store_file_header.h"
#include "symbols/library/symbol_store_copy.h"

namespace kv {

namespace {

constexpr std::int16_t kLayerFileExtension = Msg(308);
constexpr std::int16_t kLayerFileIdentity = Msg(2172);
constexpr std::int16_t kLayerFileVersion = 600;
constexpr std::int16_t kOldestLayerFileVersion = 300;

// Read-only, others not denied: a layer file on a read-only medium or shared with others reads.
constexpr std::int16_t kReadSharedOpenMode = 64;

// The slots of block 0 that hold the pieces.
enum TPieceSlot { kIdentitySlot = 1, kLayerSlot1, kLayerSlot2, kLayerSlot3, kLayerSlot4, kAttributeSlot };
constexpr int kPieceCount = 6;
constexpr std::uint8_t kAttributePiecePresent = 1;

TEntityAddress PieceAddress(int slot) { return {0, static_cast<std::int16_t>(slot * kSlotSize)}; }

using TPieces = std::uint8_t[kPieceCount + 1][kSlotSize];  // by slot; [0] unused

void StoreVec(std::uint8_t* p, const TVec3& v) {
  StoreSingle(p, v.x);
  StoreSingle(p + 4, v.y);
  StoreSingle(p + 8, v.z);
}
TVec3 LoadVec(const std::uint8_t* p) { return {LoadSingle(p), LoadSingle(p + 4), LoadSingle(p + 8)}; }

// The layer's settings and the file's chain and list ends into the four layer pieces.
void EncodeLayerPieces(const TLayerRecord& layer, TEntityAddress first, TEntityAddress last, TEntityAddress defHead,
                       TEntityAddress defTail, TPieces& pieces) {
  std::uint8_t* p = pieces[kLayerSlot1];
  std::memcpy(p, layer.name, kLayerNameSize);
  StoreInt16(p + 8, layer.color);
  StoreInt16(p + 10, layer.angleSteps);
  StoreInt16(p + 12, layer.onoff);
  StoreInt16(p + 14, layer.group);
  p[16] = layer.snapgrid ? 1 : 0;
  p[17] = layer.showdivsOn ? 1 : 0;
  p[18] = layer.shw1divsOn ? 1 : 0;
  p[19] = kAttributePiecePresent;
  StoreVec(p + 20, layer.gridorg);
  p = pieces[kLayerSlot2];
  StoreVec(p, layer.showdivs);
  StoreVec(p + 12, layer.shw1divs);
  StoreSingle(p + 24, layer.snapdivs.x);
  StoreSingle(p + 28, layer.snapdivs.y);
  p = pieces[kLayerSlot3];
  StoreSingle(p, layer.snapdivs.z);
  StoreVec(p + 4, layer.min);
  StoreVec(p + 16, layer.max);
  StoreSingle(p + 28, layer.gridRotation);
  p = pieces[kLayerSlot4];
  StoreVec(p, layer.refpnt);
  StoreAddress(p + 12, first);
  StoreAddress(p + 16, last);
  StoreAddress(p + 20, defHead);
  StoreAddress(p + 24, defTail);
  StoreInt32(p + 28, layer.lastindex);
}

// What a file says of its layer beside the settings.
struct TStoredLayer {
  char name[kLayerNameSize];
  TEntityAddress first, last, defHead, defTail;
  bool hasAttributes = false;
  TEntityAddress attrHead, attrTail;
  std::uint8_t accessLevel = 0;
};

// The stored settings into the layer (its visibility, number, list links and chains stay).
void DecodeLayerPieces(const TPieces& pieces, TLayerRecord& layer, TStoredLayer& stored) {
  const std::uint8_t* p = pieces[kLayerSlot1];
  std::memcpy(stored.name, p, kLayerNameSize);
  layer.color = LoadInt16(p + 8);
  layer.angleSteps = LoadInt16(p + 10);
  layer.onoff = LoadInt16(p + 12);
  layer.group = LoadInt16(p + 14);
  layer.snapgrid = (p[16] & 1) != 0;
  layer.showdivsOn = (p[17] & 1) != 0;
  layer.shw1divsOn = (p[18] & 1) != 0;
  stored.hasAttributes = (p[19] & 1) != 0;
  layer.gridorg = LoadVec(p + 20);
  p = pieces[kLayerSlot2];
  layer.showdivs = LoadVec(p);
  layer.shw1divs = LoadVec(p + 12);
  layer.snapdivs.x = LoadSingle(p + 24);
  layer.snapdivs.y = LoadSingle(p + 28);
  p = pieces[kLayerSlot3];
  layer.snapdivs.z = LoadSingle(p);
  layer.min = LoadVec(p + 4);
  layer.max = LoadVec(p + 16);
  layer.gridRotation = LoadSingle(p + 28);
  p = pieces[kLayerSlot4];
  layer.refpnt = LoadVec(p);
  stored.first = LoadAddress(p + 12);
  stored.last = LoadAddress(p + 16);
  stored.defHead = LoadAddress(p + 20);
  stored.defTail = LoadAddress(p + 24);
  layer.lastindex = LoadInt32(p + 28);
  p = pieces[kAttributeSlot];
  stored.attrHead = LoadAddress(p);
  stored.attrTail = LoadAddress(p + 4);
  stored.accessLevel = p[8];
}

// The entities of a chain from first to last in order, bounded by the store's slot count. False
// when one cannot be read, a link does not point back, the visit refuses, or the chain does not
// end at last.
template <class Visit>
bool WalkEntityChain(TRecordStore& store, TEntityAddress first, TEntityAddress last, Visit&& visit) {
  if (IsNilAddress(first) || IsNilAddress(last)) return IsNilAddress(first) && IsNilAddress(last);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = first, previous = NilAddress();
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord record;
    if (!ReadEntityFrom(record, at, store)) return false;
    const bool linked = IsNilAddress(previous) ? IsNilAddress(record.prev) : SameAddress(record.prev, previous);
    const bool end = SameAddress(at, last);
    if (!linked || end != IsNilAddress(record.next)) return false;
    const TEntityAddress next = record.next;
    if (!visit(record)) return false;
    if (end) return true;
    previous = at;
    at = next;
  }
  return false;
}

// The same for an attribute chain.
bool AttributeChainSound(TRecordStore& store, TEntityAddress first, TEntityAddress last) {
  if (IsNilAddress(first) || IsNilAddress(last)) return IsNilAddress(first) && IsNilAddress(last);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TAttributeRecord attribute;
    if (!ReadAttributeIn(attribute, store, at)) return false;
    if (SameAddress(at, last)) return true;
    at = attribute.next;
  }
  return false;
}

// The definitions of a list from head to tail in order, bounded; false as for the chains.
template <class Visit>
bool WalkDefinitionList(TRecordStore& store, TEntityAddress head, TEntityAddress tail, Visit&& visit) {
  if (IsNilAddress(head) || IsNilAddress(tail)) return IsNilAddress(head) && IsNilAddress(tail);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = head;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TSymbolDefRecord def;
    if (!ReadSymbolDefIn(store, def, at)) return false;
    if (!visit(def)) return false;
    if (SameAddress(at, tail)) return true;
    at = def.next;
  }
  return false;
}

// The folder that holds the file, for a new file beside it.
std::string FolderOf(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? std::string(".") : std::string(name.substr(0, slash + 1));
}

// The copy takes the source's number and group end, and a wall's items keep theirs: what names
// an entity or an item by its number finds it again after a round trip through a file.
bool KeepNumbers(const TEntityRecord& source, TEntityRecord& copy, TRecordStore& store) {
  if (!ReadEntityFrom(copy, copy.addr, store)) return false;
  copy.index = GetEntityNumber(source);
  TEntityAddress third;
  if (!WriteEntityHeaderPieces(copy, third)) return false;
  if (source.last) CloseEntityGroup(copy);
  if (source.type != TEntityType::wall) return true;
  std::vector<std::int32_t> numbers;
  ForEachWallItem(source, [&](const TEntityRecord& item) {
    numbers.push_back(item.index);
    return true;
  });
  std::vector<TEntityAddress> items;
  ForEachWallItem(copy, [&](const TEntityRecord& item) {
    items.push_back(item.addr);
    return true;
  });
  bool kept = items.size() == numbers.size();
  for (std::size_t i = 0; kept && i < items.size(); ++i) {
    TEntityRecord item;
    kept = ReadEntityFrom(item, items[i], store);
    item.index = numbers[i];
    kept = kept && WriteEntityHeaderPieces(item, third);
  }
  return kept;
}

// ---- Writing -------------------------------------------------------------------------------------

// The file's side of a write: its store, its chain and its definition list.
struct TFileBody {
  TRecordStore& store;
  TLayerAppend chain;
  TEntityAddress defHead, defTail;
  std::int16_t defCount = 0;
};

// The definitions the layer's inserts use, nested ones too, into the file's list, bound there to
// one another.
bool CopyUsedDefinitions(TEntityAddress layer, TFileBody& file) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer);
  ClearSymbolDefMarks();
  MarkUsedSymbolDefs(filter);
  const TSymbolDefList list{file.defHead, file.defTail, file.defCount};
  bool copied = true;
  const TSymbolGlobals& globals = SymbolGlobals();
  WalkDefinitionList(DrawingStore(), globals.Head(), globals.Tail(), [&](const TSymbolDefRecord& def) {
    if (!def.refFlag) return true;
    TSymbolDefRecord copy;
    copied = CopySymbolDef(def, copy, file.store, list);
    return copied;
  });
  RelinkInsertsInStore(file.store, file.defHead);
  return copied;
}

// Every entity of the layer into the file's chain, each with its number and its group end.
bool CopyLayerEntities(const TLayerRecord& layer, TFileBody& file) {
  return WalkEntityChain(DrawingStore(), layer.first, layer.last, [&](const TEntityRecord& source) {
    TEntityRecord copy;
    return AddEntityWithChildrenIn(file.store, source, copy, file.chain) && KeepNumbers(source, copy, file.store);
  });
}

bool WritePieces(TRecordStore& store, const TPieces& pieces) {
  for (int slot = kIdentitySlot; slot <= kAttributeSlot; ++slot) {
    std::uint8_t* p = RecordPointer(store, PieceAddress(slot), true);
    if (!p) return false;
    std::memcpy(p, pieces[slot], kSlotSize);
  }
  return true;
}

// The store's body and pieces, written into its new file; kLayerFileDone or the failure.
std::int16_t BuildLayerFile(TLayerRecord& layer, TRecordStore& store) {
  TStorePage* page = nullptr;
  if (!LoadBlock(store, 0, page, true)) return kLayerFileNotCreated;
  for (int slot = kIdentitySlot; slot <= kAttributeSlot; ++slot) SetSlotUsed(store, 0, slot, true);
  TFileBody file{store, {}, {}, {}};
  SetNilAddress(file.chain.layer);
  SetNilAddress(file.chain.head);
  SetNilAddress(file.chain.tail);
  SetNilAddress(file.defHead);
  SetNilAddress(file.defTail);
  if (!CopyUsedDefinitions(layer.addr, file)) return kLayerFileCopyFailed;
  file.chain.symbolSearchStart = file.defHead;
  if (!CopyLayerEntities(layer, file)) return kLayerFileCopyFailed;
  TEntityAddress attrHead, attrTail;
  SetNilAddress(attrHead);
  SetNilAddress(attrTail);
  if (!IsNilAddress(layer.attrHead) &&
      !CopyAttributeChainIn(layer.attrHead, DrawingStore(), store, attrHead, attrTail)) {
    return kLayerFileCopyFailed;
  }
  TPieces pieces{};
  BuildIdentificationPiece(kLayerFileIdentity, "06.00", pieces[kIdentitySlot]);
  EncodeLayerPieces(layer, file.chain.head, file.chain.tail, file.defHead, file.defTail, pieces);
  StoreAddress(pieces[kAttributeSlot], attrHead);
  StoreAddress(pieces[kAttributeSlot] + 4, attrTail);
  pieces[kAttributeSlot][8] = GetLayerAccessLevel(layer);
  if (!WritePieces(store, pieces)) return kLayerFileNotCreated;
  // Through to the disk before the name moves onto it: the old file is given up only for a whole one.
  if (!FlushRecordStores() || !platform::FlushFile(static_cast<platform::THandle>(store.FileHandle))) {
    return kLayerFileNotCreated;
  }
  return kLayerFileDone;
}

// ---- Reading -------------------------------------------------------------------------------------

// The pieces of block 0; false when one is not a used slot.
bool ReadPieces(TRecordStore& store, TPieces& pieces) {
  for (int slot = kIdentitySlot; slot <= kAttributeSlot; ++slot) {
    const std::uint8_t* p = UsedRecordPointer(store, PieceAddress(slot));
    if (!p) return false;
    std::memcpy(pieces[slot], p, kSlotSize);
  }
  return true;
}

bool IsLayerFile(const TPieces& pieces) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, kLayerFileIdentity);
  std::int16_t version = -1;
  if (!ReadIdentificationPiece(pieces[kIdentitySlot], kLayerFileIdentity, static_cast<int>(text.View().size()),
                               version)) {
    return false;
  }
  return version >= kOldestLayerFileVersion && version <= kLayerFileVersion;
}

// Every chain the read walks ends where the pieces say, so a damaged file is refused before the
// drawing changes.
bool FileBodySound(TRecordStore& store, const TStoredLayer& stored) {
  if (!WalkEntityChain(store, stored.first, stored.last, [](const TEntityRecord&) { return true; })) return false;
  if (stored.hasAttributes && !AttributeChainSound(store, stored.attrHead, stored.attrTail)) return false;
  return WalkDefinitionList(store, stored.defHead, stored.defTail, [](const TSymbolDefRecord&) { return true; });
}

// The stored name, unless another layer of the drawing has it.
void TakeStoredName(TLayerRecord& layer, const char (&name)[kLayerNameSize]) {
  std::string_view text(name, kLayerNameSize);
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  TEntityAddress holder;
  if (!text.empty() && FindLayerByName(text, holder) && !SameAddress(holder, layer.addr)) return;
  std::memcpy(layer.name, name, kLayerNameSize);
}

// Every copy sound, judged once all are linked (a colour is judged by an entity with a next one).
bool CopiesSound(const std::vector<TEntityAddress>& copies) {
  TCopiedEntityCheck check;
  for (TEntityAddress a : copies) {
    if (check.Entity(a) != 0) return false;
  }
  return true;
}

void DeleteEntities(const std::vector<TEntityAddress>& addresses, bool redraw) {
  for (TEntityAddress address : addresses) {
    TEntityRecord record;
    if (!ReadEntity(record, address)) continue;
    if (redraw) EditDisplayPort().DrawEntity(record, kDrawErase);
    DeleteEntity(record);
  }
}

// The file's entities behind the layer's own, each with its number and group end; the layer is
// written after each. The copies made, in order; false when one failed.
bool CopyFileEntities(TRecordStore& file, const TStoredLayer& stored, TLayerRecord& layer, bool redraw,
                      std::vector<TEntityAddress>& copies) {
  TLayerAppend append = LayerAppendOf(layer);
  return WalkEntityChain(file, stored.first, stored.last, [&](const TEntityRecord& source) {
    TEntityRecord copy;
    if (!AddEntityWithChildrenIn(DrawingStore(), source, copy, append)) return false;
    copies.push_back(copy.addr);
    layer.cnt = append.count;
    layer.min = append.min;
    layer.max = append.max;
    layer.first = append.head;
    layer.last = append.tail;
    // The items of a copied wall drew numbers from the stored layer; they take the file's back.
    WriteLayer(layer);
    if (!KeepNumbers(source, copy, DrawingStore())) return false;
    if (AutomationPort().HasAutomationClients()) AutomationPort().FireEntityEvent(copy, kEntityEventCreated);
    if (redraw) EditDisplayPort().DrawEntity(copy, kDrawDraw);
    return true;
  });
}

// The file's body into the layer; the layer record is as stored afterwards.
std::int16_t ReadLayerBody(TRecordStore& file, const TStoredLayer& stored, TLayerRecord& layer, bool replace,
                           bool redraw) {
  std::vector<TEntityAddress> own;
  if (replace) {
    WalkEntityChain(DrawingStore(), layer.first, layer.last, [&](const TEntityRecord& record) {
      own.push_back(record.addr);
      return true;
    });
  }
  const TEntityAddress ownLast = layer.last;
  const bool ownGroupEnds = !IsNilAddress(ownLast) && IsStoredGroupEnd(DrawingStore(), ownLast);
  std::vector<TEntityAddress> copies, imported;
  bool imports = true;
  ImportSymbolDefsToDrawing(stored.defHead, file, imports, &imported);
  const bool copied = imports &&
                      CopyFileEntities(file, stored, layer, redraw, copies);
  // A file whose entities would damage the drawing is refused like one whose chains are damaged.
  const bool sound = copied && CopiesSound(copies);
  // The layer is whole either way: its own entities, or the file's, never half of each.
  DeleteEntities(sound ? own : copies, redraw);
  if (sound) {
    RelinkAllSymbolInserts();
  } else {
    TakeOutDrawingSymbolDefs(imported);
    // A deleted copy's group end passed onto the layer's own last entity.
    if (!IsNilAddress(ownLast)) SetStoredGroupEnd(DrawingStore(), ownLast, ownGroupEnds);
  }
  ReadLayer(layer.addr, layer);
  return sound ? kLayerFileDone : copied ? kLayerFileUnreadable : kLayerFileCopyFailed;
}

// The layer's own fields from the file are numbers a damaged file may hold anything in.
bool StoredLayerSound(const TLayerRecord& layer) {
  for (const TVec3& v : {layer.gridorg, layer.showdivs, layer.shw1divs, layer.snapdivs, layer.min, layer.max,
                         layer.refpnt}) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
  }
  return std::isfinite(layer.gridRotation);
}

// A read that did not come through leaves the layer as it was: the attributes it appended go
// again and the file's name, settings, last number and access level with them (the entities that
// took numbers from the file are gone).
void RestoreLayer(const TLayerRecord& before, std::uint8_t accessLevel, TLayerRecord& layer) {
  ReadLayer(layer.addr, layer);
  TEntityAddress head = layer.attrHead, tail = layer.attrTail;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  for (std::int32_t i = 0; i < limit && !IsNilAddress(tail) && !SameAddress(tail, before.attrTail); ++i) {
    TAttributeRecord attribute;
    if (!ReadAttribute(attribute, tail)) break;
    DeleteAttribute(attribute, head, tail);
  }
  TLayerRecord restored = before;
  restored.first = layer.first;
  restored.last = layer.last;
  restored.cnt = layer.cnt;
  restored.attrHead = head;
  restored.attrTail = tail;
  layer = restored;
  WriteLayer(layer);
  SetLayerAccessLevel(layer, accessLevel);
}

std::int16_t ReadOpenLayerFile(TRecordStore& file, TEntityAddress address, bool replace, bool redraw) {
  TPieces pieces{};
  if (!ReadPieces(file, pieces) || !IsLayerFile(pieces)) return kLayerFileUnreadable;
  TLayerRecord layer;
  if (!ReadLayerOrFail(address, layer) || !IsLayerEditable(layer)) return kLayerFileCopyFailed;
  const TLayerRecord before = layer;
  const std::uint8_t accessLevel = GetLayerAccessLevel(layer);
  TStoredLayer stored;
  DecodeLayerPieces(pieces, layer, stored);
  if (!StoredLayerSound(layer) || !FileBodySound(file, stored)) return kLayerFileUnreadable;
  const bool current = SameAddress(DrawingSettings().CurrentLayer(), address);
  TakeStoredName(layer, stored.name);
  // Numbers given after the read must not meet those of the entities the layer keeps.
  if (!replace) layer.lastindex = std::max(layer.lastindex, before.lastindex);
  bool attributes = true;
  if (stored.hasAttributes) {
    SetLayerAccessLevel(layer, stored.accessLevel);
    if (!IsNilAddress(stored.attrHead)) {
      attributes = CopyAttributeChainIn(stored.attrHead, file, DrawingStore(), layer.attrHead, layer.attrTail);
    }
  }
  WriteLayer(layer);
  const std::int16_t result = attributes ? ReadLayerBody(file, stored, layer, replace, redraw) : kLayerFileCopyFailed;
  if (result != kLayerFileDone) RestoreLayer(before, accessLevel, layer);
  HasLayerOwner(layer);
  WriteLayer(layer);
  if (current) MakeLayerCurrent(address, true);
  return result;
}

}  // namespace

std::string LayerFileName(std::string_view name) {
  TShortString extension;
  AssignMessageText(extension, kShortStringMax, kLayerFileExtension);
  return CutFileExtension(name) + extension.Str();
}

std::int16_t WriteLayerFile(TEntityAddress address, std::string_view name) {
  TLayerRecord layer;
  if (!ReadLayerOrFail(address, layer)) return kLayerFileNotCreated;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, address);
  GetEntityExtents(filter, layer.min, layer.max);
  WriteLayer(layer);

  const std::string target = LayerFileName(name);
  // A file we could not open for writing is not ours to replace.
  if (FileInUse(target)) return kLayerFileNotCreated;
  std::string temporary;
  if (MakeTempFileName(temporary, FolderOf(target), "~LY", true) != 0) return kLayerFileNotCreated;
  TRecordStore& store = AuxiliaryStore();
  std::int16_t result = kLayerFileNotCreated;
  if (CreateRecordStore(temporary, store)) {
    platform::SetNewFileMode(static_cast<platform::THandle>(store.FileHandle));
    result = BuildLayerFile(layer, store);
  }
  CloseRecordStoreEx(store, false, false);
  if (result == kLayerFileDone && MoveFileByName(temporary, target) != 0) result = kLayerFileNotCreated;
  if (result != kLayerFileDone) DeleteFileByName(temporary);
  return result;
}

std::int16_t ReadLayerFile(TEntityAddress layer, std::string_view name, bool replace, bool redraw) {
  const std::string fileName = LayerFileName(name);
  if (!FileExistsByName(fileName)) return kLayerFileMissing;
  TRecordStore& file = AuxiliaryStore();
  const std::int16_t mode = StoreOpenMode();
  SetStoreOpenMode(kReadSharedOpenMode);
  const std::int16_t opened = OpenRecordStore(fileName, file);
  SetStoreOpenMode(mode);
  std::int16_t result = opened == kOpenStoreCannotOpen ? kLayerFileMissing : kLayerFileUnreadable;
  if (opened == kOpenStoreOk) result = ReadOpenLayerFile(file, layer, replace, redraw);
  // Nothing of the file changed: it is never written back.
  CloseRecordStoreEx(file, false, false);
  return result;
}

void RegisterLayerFileModes() {
  RegisterMode(578, DefineMode<char, TMode578Request>(
                        [](char&, TMode578Request& block) {
                          block.result = ReadLayerFile(block.layer, block.name.View(), block.replace != 0,
                                                       block.redraw != 0);
                          return kModeLeave;
                        },
                        [](char&, TMode578Request&) { return kModeLeave; }));
  RegisterMode(579, DefineMode<char, TMode579Request>(
                        [](char&, TMode579Request& block) {
                          block.result = WriteLayerFile(block.layer, block.name.View());
                          return kModeLeave;
                        },
                        [](char&, TMode579Request&) { return kModeLeave; }));
}

}  // namespace kv
