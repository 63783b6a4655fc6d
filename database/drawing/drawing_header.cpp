/*
 * Moves the state of a drawing between memory and block 0 of its record store, and sets that state
 * up for a new drawing. Reading copies the block, takes the version from the header text and goes
 * on only if it is in the readable range; then each area is unpacked into the shared state, with
 * impossible links and counts made nil or empty and lost links counted in linkDamage. Writing
 * fills a copy of the block from the same state and puts back everything but slot 0. Load and
 * store use the same offsets, so a layout change has to be made in both.
 */
#include "database/drawing/drawing_header.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/entity_io.h"
#include "database/records/entity_record.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "geometry/rounding.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

using TBlock = std::uint8_t[kBlockSize];

// String positions of the version's four digits in the header text.
constexpr int kDigitPositions[4] = {31, 32, 34, 35};
// Counts towards the length byte of the header text, so a message of n characters is stored with
// length n + 1, which HeaderVersion checks.
constexpr char kHeaderTextEnd = 26;

void TraceFix(const char* what, long long value) {
  char line[120];
  std::snprintf(line, sizeof line, "Header block: %s %lld taken as empty", what, value);
  Trace(line);
}

void TraceAddressFix(const char* what, TEntityAddress a) {
  char line[120];
  std::snprintf(line, sizeof line, "Header block: %s %d:%d is no record, taken as nil", what, a.block, a.offset);
  Trace(line);
}

// Nil, or a record slot of the store: a block the store has and not a block's header slot.
bool IsRecordOrNil(const TRecordStore& store, TEntityAddress a) {
  // In a store of 10 blocks an address in block 9 passes and one in block 10 does not; offset 0 is
  // refused in every block.
  return IsNilAddress(a) || (IsValidAddress(a) && a.block < store.BlockCount && a.offset != 0);
}

// A slot address the store would have if its file went on: the file was cut short before it.
bool PastStoreEnd(const TRecordStore& store, TEntityAddress a) {
  // The counterpart for links that are well formed but lie too far out: in a store of 10 blocks,
  // block 10 with offset 1 counts and block 10 with offset 0 does not.
  return !IsNilAddress(a) && IsValidAddress(a) && a.offset != 0 && a.block >= store.BlockCount;
}

// Here pastEnd counts a part of dropped, but CountLayerLinksPastEnd raises pastEnd alone, so in
// the end it can be the larger of the two.
void NoteDroppedLink(const TRecordStore& store, TEntityAddress a) {
  THeaderLinkDamage& damage = DrawingHeader().linkDamage;
  ++damage.dropped;
  if (PastStoreEnd(store, a)) ++damage.pastEnd;
}

// counted: a link of the drawing's own header, whose loss the opening reports.
TEntityAddress CheckedAddress(const TRecordStore& store, TEntityAddress a, const char* what, bool counted = false) {
  if (IsRecordOrNil(store, a)) return a;
  TraceAddressFix(what, a);
  // ReadStoreFirstLayer works on whichever store it is given and leaves counted off, so its losses
  // stay out of the damage of the open drawing.
  if (counted) NoteDroppedLink(store, a);
  return NilAddress();
}

// The layers of the list, each looked at for links past the file's end; at most one more than a
// drawing may hold, and no further than a link that leads to no record.
void CountLayerLinksPastEnd(const TRecordStore& store, TEntityAddress first) {
  TEntityAddress at = first;
  // The limit on n ends the walk when damaged links form a ring. A next link past the end is
  // counted in the pass that reads it and then stops the loop.
  for (int n = 0; n <= kMaxLayerCount && !IsNilAddress(at) && IsRecordOrNil(store, at); ++n) {
    TLayerRecord layer;
    if (!ReadLayer(at, layer)) return;
    // These links are only counted; the layer records are not changed.
    for (const TEntityAddress link : {layer.next, layer.first, layer.last, layer.attrHead, layer.attrTail}) {
      if (PastStoreEnd(store, link)) ++DrawingHeader().linkDamage.pastEnd;
    }
    at = layer.next;
  }
}

// The header text as written: message 1222, at most 34 characters, and the character 26.
std::string HeaderText() {
  std::string text = MessageText(Msg(1222)).substr(0, kHeaderTextLength);
  text += kHeaderTextEnd;
  return text;
}

// Block 0 of a store, copied: the page may leave the cache at the next store call.
bool CopyBlockZero(TRecordStore& store, TBlock& block) {
  TStorePage* page = nullptr;
  if (!LoadBlock(store, 0, page, false) || !page) return false;
  std::memcpy(block, page->bytes, kBlockSize);
  return true;
}

// -1 unless the header text has the length of message 1222 plus one and its digits parse.
std::int16_t HeaderVersion(const TBlock& block) {
  const std::uint8_t* text = block + header_at::kHeaderText;
  // The length is compared first, so that digits are not read out of a block that holds some other
  // text.
  if (text[0] != static_cast<std::size_t>(HeaderText().size())) return -1;
  char digits[4];
  for (int i = 0; i < 4; ++i) digits[i] = static_cast<char>(text[kDigitPositions[i]]);
  std::int16_t version = 0;
  // ParseSmallInt returns 0 on success. The digits 0, 6, 0, 0 of "06.00" give version 600.
  return ParseSmallInt(std::string_view(digits, 4), version) == 0 ? version : -1;
}

// The layers of the list from the first, at most one more than a drawing may hold.
std::int16_t CountListedLayers(TEntityAddress first) {
  std::int16_t count = 0;
  TEntityAddress at = first;
  // A result of kMaxLayerCount + 1 means too many layers or a list that runs in a ring; a layer
  // that cannot be read ends the count with those before it.
  while (count <= kMaxLayerCount && !IsNilAddress(at)) {
    TLayerRecord layer;
    if (!ReadLayer(at, layer)) break;
    ++count;
    at = layer.next;
  }
  return count;
}

// The three anchors are checked before anything follows them, since both the damage count and the
// recount walk the list from firstLayer. A stored count within the range is taken as it stands and
// is not compared with the list.
void LoadLayerAnchors(const TBlock& block) {
  TRecordStore& store = DrawingStore();
  TDrawingState& state = DrawingState();
  state.firstLayer = CheckedAddress(store, GetAddress(block, header_at::kFirstLayer), "first layer", true);
  state.lastLayer = CheckedAddress(store, GetAddress(block, header_at::kLastLayer), "last layer", true);
  state.scratchLayer = CheckedAddress(store, GetAddress(block, header_at::kScratchLayer), "scratch layer", true);
  CountLayerLinksPastEnd(store, state.firstLayer);
  const std::int16_t count = GetI16(block, header_at::kLayerCount);
  if (count >= 0 && count <= kMaxLayerCount) {
    state.layerCount = count;
  } else {
    // Counted again, so that a drawing with more layers than allowed is still seen as such.
    state.layerCount = CountListedLayers(state.firstLayer);
    char line[120];
    std::snprintf(line, sizeof line, "Header block: layer count %d, %d layers in the list", count,
                  state.layerCount);
    Trace(line);
  }
}

// The settings are copied as raw bytes, so their addresses are checked afterwards and in place.
// Only a bad address is replaced by nil; the other settings bytes stay as read.
void CheckSettingsAddresses(TDrawingSettings& settings) {
  const TRecordStore& store = DrawingStore();
  const struct {
    int at;
    const char* what;
  } fields[] = {{settings_at::kCurrentLayer, "current layer"},
                {settings_at::kAnchorA, "settings anchor 712"},
                {settings_at::kAnchorB, "settings anchor 764"},
                {settings_at::kAttributeHead, "attribute head"},
                {settings_at::kAttributeTail, "attribute tail"}};
  for (const auto& f : fields) {
    const TEntityAddress a = settings.Address(f.at);
    if (!IsRecordOrNil(store, a)) {
      TraceAddressFix(f.what, a);
      NoteDroppedLink(store, a);
      settings.SetAddress(f.at, NilAddress());
    }
  }
}

// A descriptor is taken only when its fill is 0..7, its count not negative and both bucket
// addresses are record slots or nil; otherwise the set is loaded empty.
void LoadSelectionSets(const TBlock& block) {
  // The repair is made in a copy, as the block is constant; the whole image is then decoded in one
  // call at the end.
  std::uint8_t image[kSelectionSetsImageSize];
  std::memcpy(image, block + header_at::kSelectionSets, sizeof image);
  const TRecordStore& store = DrawingStore();
  for (int n = 0; n < kSelectionSetCount; ++n) {
    // A descriptor holds the first bucket's address at 0, the count at 4, the last bucket's
    // address at 8 and the fill at 12.
    std::uint8_t* p = image + n * kSelectionSetImageSize;
    const std::int16_t fill = GetI16(p, 12);
    const std::int32_t count = GetI32(p, 4);
    if (fill >= 0 && fill <= kSelectionSlots && count >= 0 && IsRecordOrNil(store, GetAddress(p, 0)) &&
        IsRecordOrNil(store, GetAddress(p, 8)))
      continue;
    char line[160];
    std::snprintf(line, sizeof line,
                  "Header block: selection set %d (fill %d, count %ld, buckets %d:%d, %d:%d) emptied", n, fill,
                  static_cast<long>(count), GetI16(p, 0), GetI16(p, 2), GetI16(p, 8), GetI16(p, 10));
    Trace(line);
    // Only the addresses that fail are counted as lost. A set emptied because of its fill, say 9
    // with two usable addresses, adds nothing to linkDamage.
    for (const int at : {0, 8}) {
      if (!IsRecordOrNil(store, GetAddress(p, at))) NoteDroppedLink(store, GetAddress(p, at));
    }
    // The values come from a new TSelectionSet, so an emptied set equals one that never held
    // anything.
    const TSelectionSet empty;
    PutAddress(p, 0, empty.first);
    PutI32(p, 4, empty.count);
    PutAddress(p, 8, empty.last);
    PutI16(p, 12, empty.fill);
  }
  DecodeSelectionSets(image);
}

// Four 16-bit values at 0 to 6 and two 32-bit reals at 8 and 12, taken without a range check.
// StoreEntityStyle writes the same offsets.
void LoadEntityStyle(const TBlock& block) {
  const std::uint8_t* p = block + header_at::kEntityStyle;
  TEntityStyle& style = CurrentEntityStyle();
  style.color = GetI16(p, 0);
  style.linetype = GetI16(p, 2);
  style.width = GetI16(p, 4);
  style.attr = GetI16(p, 6);
  style.factor = GetF32(p, 8);
  style.ovrshut = GetF32(p, 12);
}

void StoreEntityStyle(std::uint8_t* block) {
  std::uint8_t* p = block + header_at::kEntityStyle;
  const TEntityStyle& style = CurrentEntityStyle();
  PutI16(p, 0, style.color);
  PutI16(p, 2, style.linetype);
  PutI16(p, 4, style.width);
  PutI16(p, 6, style.attr);
  PutF32(p, 8, style.factor);
  PutF32(p, 12, style.ovrshut);
}

void LoadSymbolGlobals(const TBlock& block) {
  TSymbolGlobals& globals = SymbolGlobals();
  std::memcpy(globals.bytes, block + header_at::kSymbolGlobals, kSymbolGlobalsSize);
  const TRecordStore& store = DrawingStore();
  // Head and tail are checked separately, so one can become nil while the other keeps its address.
  globals.SetHead(CheckedAddress(store, globals.Head(), "symbol list head", true));
  globals.SetTail(CheckedAddress(store, globals.Tail(), "symbol list tail", true));
  // Only a negative count is reset; the number is not compared with the list.
  if (globals.Count() < 0) {
    TraceFix("symbol definition count", globals.Count());
    globals.SetCount(0);
  }
}

void LoadNameSlots(const TBlock& block) {
  TDrawingHeaderState& header = DrawingHeader();
  for (int i = 0; i < kHeaderNameSlots; ++i) {
    const char* oem = reinterpret_cast<const char*>(block + header_at::kNameSlots + kHeaderNameLength * i);
    // Names lie in the block in the OEM code page and in memory in the ANSI one; StoreNameSlots
    // converts them back. In both directions the copy is limited to the slot's length, so a
    // conversion cannot run into the next slot.
    const std::string ansi = platform::OemToAnsi(std::string_view(oem, kHeaderNameLength));
    std::memcpy(header.names[i], ansi.data(), std::min<std::size_t>(ansi.size(), kHeaderNameLength));
    header.nameValues[i] = GetI16(block, header_at::kNameValues + 2 * i);
  }
}

void StoreNameSlots(std::uint8_t* block) {
  const TDrawingHeaderState& header = DrawingHeader();
  for (int i = 0; i < kHeaderNameSlots; ++i) {
    const std::string oem = platform::AnsiToOem(std::string_view(header.names[i], kHeaderNameLength));
    std::memcpy(block + header_at::kNameSlots + kHeaderNameLength * i, oem.data(),
                std::min<std::size_t>(oem.size(), kHeaderNameLength));
    PutI16(block, header_at::kNameValues + 2 * i, header.nameValues[i]);
  }
}

void LoadValueLists(const TBlock& block) {
  for (int i = 0; i < kValueLists; ++i) {
    TValueList& list = DrawingHeader().valueLists[i];
    std::memcpy(list.bytes, block + header_at::kValueLists[i], kValueListSize);
    // The count bounds the entries in use, so one outside 0 to kValueListEntries empties the list.
    // Only the count is changed; the entry bytes stay.
    const std::int16_t count = list.Count();
    if (count < 0 || count > kValueListEntries) {
      TraceFix("value list count", count);
      list.SetCount(0);
    }
  }
}

void LoadZoomTable(const TBlock& block) {
  TZoomTable& zoom = ZoomTable();
  // The image is copied first and repaired in place, before RecomputeZoomScales works from it.
  std::memcpy(zoom.bytes, block + header_at::kZoomTable, kZoomTableImageSize);
  RepairZoomTable(zoom.bytes);
}

}  // namespace

TDrawingHeaderState& DrawingHeader() { return Ctx().State<TDrawingHeaderState>(); }
// The symbol globals are part of the header state, so resetting that state resets them as well.
TSymbolGlobals& SymbolGlobals() { return DrawingHeader().symbolGlobals; }

// The order matters. The view state is zero-filled first and the settings then write the two view
// fields they own; the other way round those fields would be lost. Resetting the header state
// would also clear the version, which is therefore carried across.
void DefaultDrawingHeader() {
  DefaultViewState(ViewState());
  DefaultDrawingSettings(DrawingSettings(), ViewState());
  CurrentEntityStyle().attr = 0;
  ResetEntityStyle();
  ResetSelectionSets();
  DefaultZoomTable(ZoomTable());
  TDrawingHeaderState& header = DrawingHeader();
  const std::int16_t version = header.version;
  header = TDrawingHeaderState();
  header.version = version;
  // An unused name is blank and not zero-filled, after the reset above has zeroed it.
  for (auto& name : header.names) std::memset(name, ' ', kHeaderNameLength);
  header.symbolGlobals.SetHead(NilAddress());
  header.symbolGlobals.SetTail(NilAddress());
  // A copy of a settings byte, so it can be taken only once the settings have their defaults;
  // ReadDrawingHeader renews it after loading.
  header.signalSwitch = DrawingSettings().Byte(settings_at::kSignalSwitch);
}

// Returns false for a block that cannot be read or a version outside the range; by then only the
// version and linkDamage have changed, and the rest of the state is as before. The version is -1
// when none could be read, so a caller can tell that from a version that is too new.
bool ReadDrawingHeader(std::int16_t& version) {
  TBlock block;
  version = CopyBlockZero(DrawingStore(), block) ? HeaderVersion(block) : -1;
  DrawingHeader().version = version;
  // Cleared before the first check, because the loaders below add to it.
  DrawingHeader().linkDamage = {};
  if (version < kOldestReadableVersion || version > kProgramVersion) return false;

  LoadLayerAnchors(block);
  TDrawingSettings& settings = DrawingSettings();
  std::memcpy(settings.bytes, block + header_at::kSettings, kDrawingSettingsSize);
  CheckSettingsAddresses(settings);
  std::memcpy(ViewState().bytes, block + header_at::kViewState, kViewStateSize);
  LoadSelectionSets(block);
  LoadEntityStyle(block);
  LoadSymbolGlobals(block);
  LoadZoomTable(block);
  LoadNameSlots(block);
  LoadValueLists(block);
  // The quantity switches are kept in a settings blob of the drawing's attributes, loaded above.
  LoadQuantityLength();
  LoadQuantityKeyIncrement();
  DrawingHeader().signalSwitch = settings.Byte(settings_at::kSignalSwitch);
  RecomputeZoomScales();
  DrawingWindowPort().UpdateViewWindow();
  // The saved switch is not taken over: a drawing opens with it off, whatever the view bytes just
  // loaded say.
  ViewState().SetByte(view_at::kFrontFacesOnly, 0);
  // A drawing saved while the globe or the panel was up opens on a screen that shows neither.
  ViewState().SetOverlayShown(false);
  return true;
}

// One step count serves layers and entities together, so the limit bounds the whole walk even if a
// chain runs in a ring; a layer with 60 entities uses 61 steps. A layer that cannot be read ends
// the search with false, while an entity that cannot be read ends only its layer's chain.
bool DrawingHoldsReference() {
  TRecordStore& store = DrawingStore();
  const std::int32_t limit = StoreWalkLimit(store);
  std::int32_t steps = 0;
  TEntityAddress layerAt = DrawingState().firstLayer;
  for (; steps < limit && !IsNilAddress(layerAt); ++steps) {
    TLayerRecord layer;
    if (!ReadLayer(layerAt, layer)) return false;
    for (TEntityAddress at = layer.first; steps < limit && !IsNilAddress(at); ++steps) {
      int type = 0;
      TEntityAddress next;
      // Reads just the type and the link, as the rest of the record is not needed to find a
      // reference.
      if (!ReadStoredHeaderTypeAndNext(at, type, next)) break;
      if (type == static_cast<int>(TEntityType::xref)) return true;
      at = next;
    }
    layerAt = layer.next;
  }
  return false;
}

// ReadDrawingHeader refuses versions above the program's own, so the higher stamp is kept for
// drawings that hold a reference.
std::int16_t DrawingVersionToWrite() { return DrawingHoldsReference() ? kProgramVersion : kPlainDrawingVersion; }

// Starts from a copy of the current block, so bytes that belong to no area below go back
// unchanged. False means that block 0 could not be loaded, and then nothing has been written to
// the page.
bool WriteDrawingHeader() {
  TRecordStore& store = DrawingStore();
  const std::int16_t version = DrawingVersionToWrite();
  TBlock block;
  if (!CopyBlockZero(store, block)) return false;

  std::uint8_t* text = block + header_at::kHeaderText;
  // Cleared over its full length, so that a shorter message leaves no remains of a longer one.
  std::memset(text, 0, header_at::kHeaderTextField);
  const std::string header = HeaderText();
  text[0] = static_cast<std::uint8_t>(header.size());
  std::memcpy(text + 1, header.data(), header.size());
  // "06.00" or "10.00": its characters 1, 2, 4 and 5 are the version's four digits.
  int rest = version;
  // Filled from the last digit: version 1000 puts 0, 0, 0 and then 1, and 600 gets its leading
  // zero. The position between the digit pairs is skipped and keeps the character of the message.
  for (int i = 3; i >= 0; --i, rest /= 10) text[kDigitPositions[i]] = static_cast<std::uint8_t>('0' + rest % 10);

  const TDrawingState& state = DrawingState();
  PutAddress(block, header_at::kFirstLayer, state.firstLayer);
  PutAddress(block, header_at::kLastLayer, state.lastLayer);
  PutI16(block, header_at::kLayerCount, state.layerCount);
  PutAddress(block, header_at::kScratchLayer, state.scratchLayer);
  std::memcpy(block + header_at::kSettings, DrawingSettings().bytes, kDrawingSettingsSize);
  std::memcpy(block + header_at::kViewState, ViewState().bytes, kViewStateSize);
  std::uint8_t sets[kSelectionSetsImageSize];
  EncodeSelectionSets(sets);
  std::memcpy(block + header_at::kSelectionSets, sets, sizeof sets);
  StoreEntityStyle(block);
  std::memcpy(block + header_at::kSymbolGlobals, SymbolGlobals().bytes, kSymbolGlobalsSize);
  std::memcpy(block + header_at::kZoomTable, ZoomTable().bytes, kZoomTableImageSize);
  StoreNameSlots(block);
  for (int i = 0; i < kValueLists; ++i)
    std::memcpy(block + header_at::kValueLists[i], DrawingHeader().valueLists[i].bytes, kValueListSize);

  // The allocation header (slot 0) stays the store's.
  TStorePage* page = nullptr;
  // The page is asked for only now, with everything prepared, so no other store call comes between
  // getting it and copying into it.
  if (!LoadBlock(store, 0, page, true) || !page) return false;
  std::memcpy(page->bytes + kSlotSize, block + kSlotSize, kBlockSize - kSlotSize);
  return true;
}

// Nil stands for an empty list, a link that is no record and a block that could not be loaded; the
// caller cannot tell them apart. The version is not checked.
TEntityAddress ReadStoreFirstLayer(TRecordStore& store) {
  TBlock block;
  if (!CopyBlockZero(store, block)) return NilAddress();
  return CheckedAddress(store, GetAddress(block, header_at::kFirstLayer), "first layer");
}

// Gives the bytes as stored: the head, tail and count are not checked here as LoadSymbolGlobals
// does for the open drawing. On failure the buffer is zeroed, so it never keeps old contents.
bool ReadStoreSymbolGlobals(TRecordStore& store, std::uint8_t (&buffer)[kSymbolGlobalsSize]) {
  TBlock block;
  if (!CopyBlockZero(store, block)) {
    std::memset(buffer, 0, sizeof buffer);
    return false;
  }
  std::memcpy(buffer, block + header_at::kSymbolGlobals, kSymbolGlobalsSize);
  return true;
}

}  // namespace kv
