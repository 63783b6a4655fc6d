/*
 * Moves whole layers between the drawing and layer files, finding a layer by the name the lists
 * show. An import creates a record, has the file port fill it, derives its names, looks for a
 * layer to replace and hands the result to EnterReadLayer, which does the list, journal and screen
 * work. An export looks the layer up and leaves the writing to the port. Both tell the office hook
 * of a success when one is set. Layers travel as addresses; a TLayerRecord here is a local copy,
 * read again after calls that work on the stored layer by address.
 */
#include "files/layers/layer_transfer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_name_lookup.h"
#include "database/layers/layer_names.h"
#include "database/ports/display.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "files/drawing_caption.h"
#include "files/layers/layer_order.h"
#include "files/ports/symbols.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace layer_transfer {

std::string_view TrimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names are compared over their full blank-padded width, with no terminator. Only a to z are
// folded, so "Wall" matches "WALL", but other OEM letters must be equal byte for byte.
bool SameName8(const char* a, const char* b) {
  for (int i = 0; i < kLayerNameSize; ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// Every entity of the layer journalled as created, in chain order, bounded by the store's slots.
void JournalLayerEntitiesCreated(const TLayerRecord& layer) {
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = layer.first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord entity;
    // An unreadable entity ends the walk, since the address of the next one is known only from its
    // record.
    if (!ReadEntity(entity, at)) break;
    JournalEntityCreated(entity);
    at = entity.next;
  }
}

void AnnounceReplaced(const TLayerRecord& old) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, kReplacedLayerMessage);
  AppendText(text, kShortStringMax, LayerListName(old));
  AppendMessageText(text, kShortStringMax, kReplacedLayerEndMessage);
  ShowInfoText(text.View());
}

std::string WithLayerFileExtension(std::string_view name) { return std::string(name) + ".LY6"; }

}  // namespace layer_transfer
}  // namespace

std::string LayerListName(const TLayerRecord& layer) {
  TShortString text;
  GetLayerDisplayName(layer, text);
  return text.Str();
}

std::vector<std::string> LayerNameList() {
  std::vector<std::string> names;
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    names.push_back(LayerListName(layer));
    return true;
  });
  return names;
}

void MakeLayerName8(std::string_view name, char (&name8)[kLayerNameSize], std::string& longName) {
  // Trimming comes before the length test: "WALLS" followed by six blanks is 11 characters long
  // but counts as 5 and needs no long name.
  name = layer_transfer::TrimmedRight(name);
  longName.clear();
  // Exactly 8 characters still fit and leave longName empty; from 9 on the name is shortened.
  if (name.size() <= static_cast<std::size_t>(kLayerNameSize)) {
    std::fill(name8, name8 + kLayerNameSize, ' ');
    std::copy(name.begin(), name.end(), name8);
    return;
  }
  ShortenLayerName(name, name8);
  longName = std::string(name);
}

// Leaves `address` untouched when nothing matches, so the result must be tested before it is used.
bool FindOtherLayerWithName(const char (&name8)[kLayerNameSize], std::string_view longName, TEntityAddress exclude,
                            TEntityAddress& address) {
  bool found = false;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
    if (SameAddress(at, exclude)) return true;
    // An empty longName must not take part, or it would be compared with the list names; name8
    // then decides alone.
    if (layer_transfer::SameName8(layer.name, name8) || (!longName.empty() && LayerListName(layer) == longName)) {
      address = at;
      found = true;
      return false;
    }
    return true;
  });
  return found;
}

void EnterReadLayer(TEntityAddress address, const char (&name8)[kLayerNameSize], std::string_view longName,
                    TEntityAddress replaced, bool makeCurrent) {
  using namespace layer_transfer;
  TLayerRecord layer;
  // Returns before the undo step is opened, so a failed read leaves no step without its end.
  if (!ReadLayer(address, layer)) return;
  BeginUndoStep();
  std::memcpy(layer.name, name8, kLayerNameSize);
  WriteLayer(layer);
  AppendLayer(layer);
  // The number counts from 0: with layerCount at 5 it is 4. It is set after the append, hence the
  // second write.
  layer.num = static_cast<std::int16_t>(DrawingState().layerCount - 1);
  WriteLayer(layer);
  if (!longName.empty()) SetLayerLongName(address, longName);
  if (makeCurrent) MakeLayerCurrent(address, true);
  TLayerRecord old;
  if (!IsNilAddress(replaced) && ReadLayer(replaced, old)) {
    AnnounceReplaced(old);
    // The old layer has to be erased while its entities still exist.
    if (old.Visible) RedrawLayer(old, 0);
    // The old layer leaves the journal under the name before the new layer enters it under the same.
    RemoveLayerJournalled(replaced);
  }
  // Read afresh so that the journal gets the layer as stored after the naming and the switch of
  // current layer.
  if (ReadLayer(address, layer)) {
    JournalLayerCreated(layer);
    JournalLayerEntitiesCreated(layer);
  }
  EndUndoStep(kReadLayerFileLabel);
  if (ReadLayer(address, layer) && layer.Visible) RedrawLayer(layer, 1);
}

std::int16_t ExportLayerFile(std::string_view name, std::string_view fileName) {
  TEntityAddress found = NilAddress();
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
    // The match is exact, case included, and the first layer in list order wins.
    if (LayerListName(layer) != name) return true;
    found = at;
    return false;
  });
  if (IsNilAddress(found)) return kNoSuchLayer;
  const std::int16_t result = SymbolFilesPort().WriteLayerFile(found, fileName);
  const TOfficeFileHooks& office = OfficeFileHooks();
  if (result == 0 && office.noticeLayerFile) {
    office.noticeLayerFile(layer_transfer::WithLayerFileExtension(fileName), true, "");
  }
  return result;
}

std::int16_t ImportLayerFile(std::string_view name, std::string_view fileName, bool replace) {
  if (DrawingState().layerCount >= GetMaxLayerCount()) return kNoSuchLayer;
  TLayerRecord layer;
  if (!CreateLayerRecord(layer)) return kNoSuchLayer;
  const std::int16_t result = SymbolFilesPort().ReadLayerFile(layer.addr, fileName, false, false);
  // The record is not in the list yet, so freeing it is enough. The layer to replace is looked up
  // only after a good read, so a failed one leaves it in place.
  if (result != 0) {
    FreeLayerRecord(layer);
    return result;
  }
  char name8[kLayerNameSize];
  std::string longName;
  MakeLayerName8(name, name8, longName);
  TEntityAddress replaced = NilAddress();
  if (replace) {
    TEntityAddress other;
    if (FindOtherLayerWithName(name8, longName, layer.addr, other)) replaced = other;
  }
  EnterReadLayer(layer.addr, name8, longName, replaced, true);
  const TOfficeFileHooks& office = OfficeFileHooks();
  if (office.noticeLayerFile) {
    office.noticeLayerFile(layer_transfer::WithLayerFileExtension(fileName), false,
                           layer_transfer::WithLayerFileExtension(name));
  }
  return 0;
}

}  // namespace kv
