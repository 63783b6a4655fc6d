/*
 * Writes a symbol definition to a record store file of its own and brings such a file back into
 * the drawing. A write fills a staging file with the definitions used, the members, the attributes
 * and the header pieces, then renames it over the target. A read checks the header, copies the
 * members to a scratch layer and has DefineSymbolFromEntities turn them into the symbol. Both use
 * the one SymbolFileStore, so each must close it before the other can run; a preview works on a
 * store its caller supplies.
 */
#include "symbols/library/symbol_files.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_copy.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_walks.h"
#include "display/pipeline/palette.h"
#include "foundation/core/context.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/files/files.h"
#include "symbols/commands/symbol_insert.h"
#include "symbols/library/store_file_header.h"
#include "symbols/library/symbol_define.h"
#include "symbols/library/symbol_paths.h"
#include "symbols/library/symbol_store_copy.h"

namespace kv {

namespace {

constexpr std::int16_t kSymbolFileId = Msg(2173);
constexpr std::int16_t kSymbolNotDefined = Msg(1654);
constexpr std::int16_t kReadingSymbolFile = Msg(3030);
constexpr std::int16_t kColourMapFile = Msg(2379);
constexpr int kIdDigitsAt = 25;
constexpr std::string_view kVersionText = "06.00";
constexpr std::int16_t kOldestVersion = 300;
constexpr std::int16_t kFirstCheckedVersion = 500;
// Read only, others not denied: a file on a read-only medium, or one another program reads, opens.
constexpr std::int16_t kReadSharedMode = 64;
constexpr int kIdSlot = 1;


std::string MessageString(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return text.Str();
}

// Header pieces lie in block 0, one per slot. Slot 1 holds the identification; from version 500
// on, slot 2 holds the check block, 3 the counts and 4 the extents. Older files have the counts in
// 2 and the extents in 3.
TEntityAddress HeaderSlot(int slot) { return {0, static_cast<std::int16_t>(slot * kSlotSize)}; }

// The counts and extents pieces as the file holds them.
struct TSymbolFilePieces {
  TEntityAddress first, last, attrFirst, attrLast, defFirst, defLast;
  std::int32_t count = 0;
  TVec3 min{}, max{};
};

// Six 4-byte addresses fill bytes 0 to 23 and the member count bytes 24 to 27; the last four stay
// zero. ReadPieces must use the same offsets.
void BuildCountsPiece(const TSymbolFilePieces& p, std::uint8_t* counts) {
  std::memset(counts, 0, kHeaderPieceSize);
  StoreAddress(counts + 0, p.first);
  StoreAddress(counts + kCountsLastMember, p.last);
  StoreAddress(counts + 8, p.attrFirst);
  StoreAddress(counts + kCountsLastAttribute, p.attrLast);
  StoreAddress(counts + 16, p.defFirst);
  StoreAddress(counts + kCountsLastDefinition, p.defLast);
  StoreInt32(counts + 24, p.count);
}

void BuildExtentsPiece(const TSymbolFilePieces& p, std::uint8_t* extents) {
  std::memset(extents, 0, kHeaderPieceSize);
  // The minimum takes bytes 0 to 11 and the maximum bytes 12 to 23, each value stored as a single.
  const float values[6] = {p.min.x, p.min.y, p.min.z, p.max.x, p.max.y, p.max.z};
  for (int i = 0; i < 6; ++i) StoreSingle(extents + 4 * i, values[i]);
}

TSymbolFilePieces ReadPieces(const std::uint8_t* counts, const std::uint8_t* extents) {
  TSymbolFilePieces p;
  p.first = LoadAddress(counts + 0);
  p.last = LoadAddress(counts + kCountsLastMember);
  p.attrFirst = LoadAddress(counts + 8);
  p.attrLast = LoadAddress(counts + kCountsLastAttribute);
  p.defFirst = LoadAddress(counts + 16);
  p.defLast = LoadAddress(counts + kCountsLastDefinition);
  p.count = LoadInt32(counts + 24);
  p.min = {LoadSingle(extents + 0), LoadSingle(extents + 4), LoadSingle(extents + 8)};
  p.max = {LoadSingle(extents + 12), LoadSingle(extents + 16), LoadSingle(extents + 20)};
  return p;
}

bool PutHeaderPiece(TRecordStore& store, int slot, const std::uint8_t* piece) {
  std::uint8_t* at = RecordPointer(store, HeaderSlot(slot), true);
  if (at == nullptr) return false;
  std::memcpy(at, piece, kHeaderPieceSize);
  return true;
}

// On false the buffer is left as it was, which is why the callers start with zeroed pieces.
bool GetHeaderPiece(TRecordStore& store, int slot, std::uint8_t* piece) {
  const std::uint8_t* at = UsedRecordPointer(store, HeaderSlot(slot));
  if (at == nullptr) return false;
  std::memcpy(piece, at, kHeaderPieceSize);
  return true;
}

// The members of a chain in order, bounded by the store's slot count; false when one does not read
// or visit refuses it.
template <class Visit>
bool ForEachChained(TRecordStore& store, TEntityAddress first, TEntityAddress last, Visit&& visit) {
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = first;
  // A nil first address means an empty chain and counts as success. Reaching a nil link or the
  // limit before last also returns true; only an unreadable member or a refusal by visit gives
  // false.
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord member;
    if (!ReadEntityIn(member, at, store)) return false;
    if (!visit(member)) return false;
    if (SameAddress(at, last)) return true;
    at = member.next;
  }
  return true;
}

// Steps 2 to 9 of a write: header slots, the definitions the members use, the members, the
// attributes and the header pieces. False when anything did not copy.
bool FillSymbolStore(TRecordStore& file, const TSymbolDefRecord& def) {
  TStorePage* page = nullptr;
  if (!LoadBlock(file, 0, page, true)) return false;
  // The header slots are claimed before any record is added, so that none of the records below is
  // given one of them.
  for (int slot = kIdSlot; slot <= 4; ++slot) SetSlotUsed(file, 0, slot, true);
  std::uint8_t piece[kHeaderPieceSize];
  BuildIdentificationPiece(kSymbolFileId, kVersionText, piece);
  if (!PutHeaderPiece(file, kIdSlot, piece)) return false;

  TSymbolFilePieces p;
  std::int16_t defCount = 0;
  const TSymbolDefList fileList{p.defFirst, p.defLast, defCount};
  ClearSymbolDefMarks();
  TEntityFilter members;
  InitEntityFilter(members);
  SetFilterChain(members, def.first);
  // Marks the definitions the members use; the walk below copies the marked ones into the file. An
  // empty symbol uses none.
  if (!IsNilAddress(def.first)) MarkUsedSymbolDefs(members);
  bool ok = true;
  for (TEntityAddress at = FirstSymbolDef(); ok && !IsNilAddress(at);) {
    TSymbolDefRecord used;
    if (!ReadSymbolDef(used, at)) return false;
    TSymbolDefRecord copy;
    if (used.refFlag) ok = CopySymbolDef(used, copy, file, fileList);
    at = used.next;
  }
  if (!ok) return false;
  // Done once all definitions are in the file, because a nested insert may refer to one that was
  // copied after it.
  RelinkInsertsInStore(file, p.defFirst);

  TLayerAppend append;
  SetNilAddress(append.layer);
  // The members look for their definitions in the file's own chain, which is why that chain had to
  // be complete first.
  append.symbolSearchStart = p.defFirst;
  SetNilAddress(append.head);
  SetNilAddress(append.tail);
  // A definition opened for preview lives in another store, so its members and attributes are read
  // from there rather than from the drawing.
  TRecordStore& drawing = def.store != nullptr ? *def.store : DrawingStore();
  if (!ForEachChained(drawing, def.first, def.last, [&](const TEntityRecord& member) {
        TEntityRecord added;
        return AddEntityWithChildrenIn(file, member, added, append);
      })) {
    return false;
  }
  p.first = append.head;
  p.last = append.tail;
  if (!CopyAttributeChainIn(def.attrHead, drawing, file, p.attrFirst, p.attrLast)) return false;
  p.count = def.cnt;
  p.min = def.min;
  p.max = def.max;
  std::uint8_t counts[kHeaderPieceSize], check[kHeaderPieceSize], extents[kHeaderPieceSize];
  BuildCountsPiece(p, counts);
  // The check is computed from the finished counts piece, so the counts must be built first and
  // not changed afterwards.
  BuildCheckBlock(counts, check);
  BuildExtentsPiece(p, extents);
  return PutHeaderPiece(file, 2, check) && PutHeaderPiece(file, 3, counts) && PutHeaderPiece(file, 4, extents);
}

// A name beside the target that no file has yet.
std::string StagingName(const std::string& target) {
  for (int n = 0;; ++n) {
    // For a target T the names tried are T~, T~1, T~2 and so on, up to T~999. Staying in the
    // target's folder lets the finished file be put in place by a rename.
    const std::string candidate = target + "~" + (n == 0 ? std::string() : std::to_string(n));
    if (!FileExistsByName(candidate) || n >= 999) return candidate;
  }
}

void LoadSymbolColourMap() {
  // The reset comes first, so a map loaded for an earlier symbol has no effect when translation is
  // off or no map file is found.
  ResetColourMap();
  if (!TranslateSymbolColours()) return;
  std::string folder = GetPath(kPathSlotSymbols);
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  const std::string listFolder = DrawingSettings().String(settings_at::kSymbolFolder, kSymbolFolderMax).Str();
  const std::string mapName = MessageString(kColourMapFile);
  // The map in the current symbol folder goes before the one in the general symbols folder; the
  // second is tried when the first is missing or does not load.
  for (const std::string& candidate : {folder + listFolder + "\\" + mapName, folder + mapName}) {
    if (FileExistsByName(candidate) && LoadColourMapFile(candidate)) return;
  }
}

// The entity's colour in the drawing: its entry of the map; a colour the map has no entry for
// stays as the file gave it.
std::int16_t MappedColour(std::int16_t colour) {
  const auto& map = ColourMap();
  // With a map of 256 entries, colours -1 and 300 come back unchanged, while 0 to 255 are looked
  // up.
  if (colour < 0 || colour >= static_cast<int>(map.size())) return colour;
  return map[static_cast<std::size_t>(colour)];
}

void ShowNotDefined() { ShowInfoMessage(kSymbolNotDefined); }

// Every copy sound, once all are linked (a colour is judged by an entity with a next one).
bool CopiesSound(TEntityAddress first, TEntityAddress last) {
  TCopiedEntityCheck check;
  return ForEachChained(DrawingStore(), first, last,
                        [&](const TEntityRecord& copy) { return check.Entity(copy.addr) == 0; });
}

// Steps 8 to 13 of a read, on the opened and accepted file; 0 or -150. A refused read leaves the
// drawing as it was: the definitions it brought in go again with the copied members.
std::int16_t DefineFromFile(TRecordStore& file, const TSymbolFilePieces& p, TSymbolDefRecord& def,
                            std::string_view name, TLayerRecord& scratch) {
  bool ok = true;
  std::vector<TEntityAddress> imported;
  // Keeps a list of the definitions this read adds, so that a later refusal can take out exactly
  // those.
  ImportSymbolDefsToDrawing(p.defFirst, file, ok, &imported);
  LoadSymbolColourMap();

  TLayerAppend append = LayerAppendOf(scratch);
  append.extend = false;
  const bool copied = ok && ForEachChained(file, p.first, p.last, [&](const TEntityRecord& member) {
                        TEntityRecord coloured = member;
                        coloured.color = MappedColour(member.color);
                        TEntityRecord added;
                        return AddEntityWithChildrenIn(DrawingStore(), coloured, added, append);
                      });
  // The chain ends and the count are put into the layer record by hand; the filter below finds the
  // copies through the stored layer.
  scratch.first = append.head;
  scratch.last = append.tail;
  scratch.cnt = append.count;
  // The order matters: the copies are checked after the layer is written and all members are
  // linked.
  if (!copied || !WriteLayer(scratch) || !CopiesSound(scratch.first, scratch.last)) {
    // A symbol missing members would pass for the whole one, and a damaged member would damage the drawing.
    FreeLayerChain(append.head, append.tail);
    TakeOutDrawingSymbolDefs(imported);
    return kSymbolFileNotDefined;
  }
  TEntityFilter sources;
  InitEntityFilter(sources);
  SetFilterLayer(sources, scratch.addr);
  TDefineSymbolOptions options;
  // The copies on the scratch layer are themselves copied into the symbol, so they are deleted as
  // sources. The old attributes go too, since those of the file replace them below.
  options.deleteSources = true;
  options.replaceAttributes = true;
  // A file read is no edit of the user's: nothing of it goes into the undo journal.
  options.journal = false;
  // The base point is the origin, so members keep the coordinates of the file. The call also fails
  // when a member uses a symbol of the name being defined.
  if (!DefineSymbolFromEntities(def, sources, TVec3{}, name, options)) {
    // The layer is read again to get its current chain ends before the copies left on it are
    // freed.
    ReadLayer(scratch.addr, scratch);
    FreeLayerChain(scratch.first, scratch.last);
    TakeOutDrawingSymbolDefs(imported);
    return kSymbolFileNotDefined;
  }
  ReadSymbolDef(def, def.addr);
  CopyAttributeChainIn(p.attrFirst, file, DrawingStore(), def.attrHead, def.attrTail);
  // The extents are taken from the file, not measured from the copies; the member count is the one
  // DefineSymbolFromEntities found.
  def.min = p.min;
  def.max = p.max;
  def.refFlag = true;
  WriteSymbolDef(def);
  return kSymbolFileRead;
}

}  // namespace

std::int16_t WriteSymbolFile(const TSymbolDefRecord& def, std::string_view name) {
  const std::string target = std::string(name) + MessageString(kSymbolFileExtension);
  // All writing goes to the staging name, so a failure at any step before the rename leaves an
  // existing symbol file of that name as it was.
  const std::string staging = StagingName(target);
  TRecordStore& file = SymbolFileStore();
  if (!CreateRecordStore(staging, file)) {
    CloseRecordStoreEx(file, true, false);
    return kSymbolFileNotCreated;
  }
  bool whole = FillSymbolStore(file, def);
  // The order is needed: the store's pages go to the file first, and then the file to the disk.
  // The rename must not put a file in place whose contents are still pending.
  whole = whole && FlushRecordStores() && platform::FlushFile(file.FileHandle);
  CloseRecordStoreEx(file, !whole, false);
  if (!whole) {
    DeleteFileByName(staging);
    return kSymbolFileCopyFailed;
  }
  if (MoveFileByName(staging, target) != 0) {
    DeleteFileByName(staging);
    return kSymbolFileNotCreated;
  }
  // The folder is synced after the rename, so that the new name itself reaches the disk and not
  // just the contents.
  platform::SyncFolderOf(OemNameToSystem(target));
  return kSymbolFileWritten;
}

std::int16_t ReadSymbolFile(TSymbolDefRecord& def, std::string_view file, std::string_view name) {
  TShortString resolved(file);
  ResolveSymbolListEntry(resolved);
  TLayerRecord scratch;
  // The scratch layer is made before the file is opened, so a drawing without room for it ends the
  // read early, with nothing to close.
  if (!CreateLayerRecord(scratch)) {
    ShowNotDefined();
    return kSymbolFileNotDefined;
  }
  const std::string fileName = resolved.Str() + MessageString(kSymbolFileExtension);
  TRecordStore& store = SymbolFileStore();
  // The open mode is shared by all stores. It is changed for this one open and put back at once,
  // whether or not the file opened.
  const std::int16_t mode = StoreOpenMode();
  SetStoreOpenMode(kReadSharedMode);
  const std::int16_t opened = OpenRecordStore(fileName, store);
  SetStoreOpenMode(mode);
  std::int16_t result = kSymbolFileNotOpened;
  if (opened == kOpenStoreOk) {
    SetGaugeHighlight(true);
    ShowInfoMessage(kReadingSymbolFile);
    std::uint8_t id[kHeaderPieceSize] = {}, check[kHeaderPieceSize] = {}, counts[kHeaderPieceSize] = {},
                 extents[kHeaderPieceSize] = {};
    std::int16_t version = -1;
    const bool known = GetHeaderPiece(store, kIdSlot, id) && ReadIdentificationPiece(id, kSymbolFileId, kIdDigitsAt, version);
    const bool checked = version >= kFirstCheckedVersion;
    // Version 600 gives slots 3 and 4 with a check in slot 2; version 400 gives slots 2 and 3 with
    // no check. Unreadable digits leave version at -1, which takes the unchecked path and is then
    // refused as older than 300.
    const int countsSlot = checked ? 3 : 2;
    const bool pieces = GetHeaderPiece(store, countsSlot, counts) && GetHeaderPiece(store, countsSlot + 1, extents);
    const bool checkPassed = !checked || (GetHeaderPiece(store, 2, check) && CheckBlockMatches(counts, check));
    // A failed check is reported ahead of an unrecognised file, even when the identification text
    // does not match either.
    if (!checkPassed) {
      result = kSymbolFileCheckFailed;
    } else if (!known || !pieces || version < kOldestVersion || version > kSymbolFileVersion) {
      result = kSymbolFileNotRecognised;
    } else {
      result = DefineFromFile(store, ReadPieces(counts, extents), def, name, scratch);
      if (result == kSymbolFileNotDefined) ShowNotDefined();
    }
    SetGaugeHighlight(false);
  }
  // Reached on failure as well as success: the store is closed and the scratch layer given back
  // even when the file did not open. The members on that layer have been removed by DefineFromFile
  // before this.
  CloseRecordStoreEx(store, false, false);
  FreeLayerRecord(scratch);
  return result;
}

// On true the store stays open and the caller must close it when done; on false it is already
// closed. The definition is a loose record that points into that store, so its member and
// attribute addresses hold only while the store is open. Nothing is added to the drawing.
bool OpenSymbolFileForPreview(std::string_view path, TRecordStore& store, TSymbolDefRecord& def) {
  const std::int16_t mode = StoreOpenMode();
  SetStoreOpenMode(kReadSharedMode);
  const std::int16_t opened = OpenRecordStore(std::string(path) + MessageString(kSymbolFileExtension), store);
  SetStoreOpenMode(mode);
  if (opened != kOpenStoreOk) {
    CloseRecordStoreEx(store, false, false);
    return false;
  }
  std::uint8_t id[kHeaderPieceSize] = {}, check[kHeaderPieceSize] = {}, counts[kHeaderPieceSize] = {},
               extents[kHeaderPieceSize] = {};
  std::int16_t version = -1;
  const bool known = GetHeaderPiece(store, kIdSlot, id) && ReadIdentificationPiece(id, kSymbolFileId, kIdDigitsAt, version);
  const bool checked = version >= kFirstCheckedVersion;
  const int countsSlot = checked ? 3 : 2;
  const bool pieces = GetHeaderPiece(store, countsSlot, counts) && GetHeaderPiece(store, countsSlot + 1, extents);
  const bool checkPassed = !checked || (GetHeaderPiece(store, 2, check) && CheckBlockMatches(counts, check));
  if (!known || !pieces || !checkPassed || version < kOldestVersion || version > kSymbolFileVersion) {
    CloseRecordStoreEx(store, false, false);
    return false;
  }
  const TSymbolFilePieces p = ReadPieces(counts, extents);
  def = TSymbolDefRecord();
  ShortenSymbolName(path, def.name);
  def.first = p.first;
  def.last = p.last;
  def.attrHead = p.attrFirst;
  def.attrTail = p.attrLast;
  def.cnt = p.count;
  def.min = p.min;
  def.max = p.max;
  def.store = &store;
  return true;
}

void SetTranslateSymbolColours(bool on) {
  // The settings are read whole and written back whole, so the other insert settings keep their
  // values.
  TSymbolInsertSettings settings = SymbolInsertSettings();
  settings.translateColours = on;
  SetSymbolInsertSettings(settings);
}
bool TranslateSymbolColours() { return SymbolInsertSettings().translateColours; }

// Returns -1 when the file cannot be opened or is not accepted, and 0 when it has no SYMVERSION
// attribute. A string value is converted by atoi, so "12" gives 12 and a text without leading
// digits gives 0. The auxiliary store is used, which leaves SymbolFileStore alone.
int ReadSymbolFileVersion(std::string_view path) {
  TRecordStore& store = AuxiliaryStore();
  TSymbolDefRecord def;
  if (!OpenSymbolFileForPreview(path, store, def)) return -1;
  TAttributeRecord version;
  int value = 0;
  if (FindAttributeIn(store, def.attrHead, "SYMVERSION", version))
    value = version.typ == kAttrString ? std::atoi(std::string(version.str.View()).c_str()) : version.Int;
  CloseRecordStoreEx(store, false, false);
  return value;
}

}  // namespace kv
