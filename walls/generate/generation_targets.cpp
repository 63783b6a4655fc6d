/*
 * Takes generated entities from an unlinked layer to their destination in the drawing or in a
 * layer file. CreateTargetLayer makes the layer, a generator fills it, and FinishTarget3D then
 * merges it, links it in or writes it out, discarding what is not linked. Layer and entity records
 * are local copies, so the code reads them again after calls that change the stored ones. Arriving
 * entities are journalled only when they are on a linked layer.
 */
#include "walls/generate/generation_targets.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/zone_layers.h"
#include "database/ports/display.h"
#include "database/undo/entity_journal.h"
#include "database/store/record_store.h"
#include "database/undo/journalled_edits.h"
#include "display/pipeline/display_messages.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "symbols/library/layer_files.h"

namespace kv {

namespace {
namespace generation_targets {

constexpr std::int16_t kFacesSuffix = Msg(6385);
constexpr std::int16_t kSymbolsSuffix = Msg(6386);
// The facade's suffix has a number of its own: 6463 names the wall dimensions' text-size refusal.
constexpr std::int16_t kFacadeSuffix = Msg(6477);
constexpr std::int16_t kAxisPolygonsSuffix = Msg(6590);

// Gathers the addresses before the caller touches anything, because deleting or moving an entity
// changes the chain being followed. An unreadable layer gives an empty list; an unreadable entity
// ends the list with those found before it.
std::vector<TEntityAddress> LayerEntities(TEntityAddress layer) {
  std::vector<TEntityAddress> out;
  TLayerRecord l;
  if (!ReadLayer(layer, l)) return out;
  // Bounded by the layer's count and a margin: a damaged chain must not run on for ever.
  const std::int64_t bound = static_cast<std::int64_t>(std::max<std::int32_t>(l.cnt, 0)) * 2 + 16;
  // A count of 10 allows 36 steps, and a zero or negative count still allows 16.
  for (TEntityAddress at = l.first; !IsNilAddress(at) && static_cast<std::int64_t>(out.size()) < bound;) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) break;
    out.push_back(at);
    at = r.next;
  }
  return out;
}

// The field has a fixed width and no terminator: blanks fill a short name, and a long one is cut.
void SetPaddedName(TLayerRecord& layer, std::string_view name) {
  std::memset(layer.name, ' ', kLayerNameLength);
  std::memcpy(layer.name, name.data(), std::min<std::size_t>(name.size(), kLayerNameLength));
}

}  // namespace generation_targets
}  // namespace

using namespace generation_targets;

std::string GenerationText(std::int16_t n) {
  TShortString s;
  AssignMessageText(s, kShortStringMax, n);
  return std::string(s.View());
}

void ShowOnInputLine(std::int16_t before, std::string_view text, std::int16_t after) {
  TShortString line;
  AppendMessageText(line, kShortStringMax, before);
  AppendText(line, kShortStringMax, text);
  AppendMessageText(line, kShortStringMax, after);
  SetInputLineText(line.View());
}

bool GenerationBroken() { return BreakPort().CheckBreak() != kBreakNone; }

std::string LayerNameText(const TLayerRecord& layer) {
  return std::string(TrimRightSpaces(std::string_view(layer.name, kLayerNameLength)));
}

// The target is nil on every failing path, which DiscardTarget and FinishTarget3D accept. Because
// ok is also an input, one failure in a row of calls stops the later ones from making layers.
void CreateTargetLayer(TEntityAddress& target, bool& ok) {
  SetNilAddress(target);
  if (!ok) return;
  TLayerRecord layer;
  if (CreateLayerRecord(layer)) {
    target = layer.addr;
  } else {
    ok = false;
  }
}

void EmptyLayerUndoable(TLayerRecord& layer) {
  for (TEntityAddress at : LayerEntities(layer.addr)) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) continue;
    DeleteEntityUndoable(r, true);
  }
  ReadLayer(layer.addr, layer);
}

void JournalLayerEntitiesCreated(TEntityAddress layer) {
  for (TEntityAddress at : LayerEntities(layer)) {
    TEntityRecord r;
    if (ReadEntity(r, at)) JournalEntityCreated(r);
  }
}

// The old contents go first, so that the emptying cannot take the entities that arrive afterwards.
void MergeIntoLayer(TEntityAddress target, TLayerRecord& layer) {
  ShowOnInputLine(kMergingIntoMessage, LayerNameText(layer), kNameColonMessage);
  EmptyLayerUndoable(layer);
  for (TEntityAddress at : LayerEntities(target)) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) continue;
    // An entity that cannot be moved stays on the target unjournalled, and goes when the caller
    // discards the target.
    if (!MoveEntityToLayer(r, layer.addr)) continue;
    // The move changes the stored record; writing back the earlier copy would undo that.
    ReadEntity(r, at);
    r.index = 0;
    EnsureEntityNumber(r);
    UpdateEntity(r);
    JournalEntityCreated(r);
  }
  ReadLayer(layer.addr, layer);
}

bool LinkTargetLayer(TEntityAddress target, std::string_view name) {
  TLayerRecord layer;
  if (!ReadLayer(target, layer)) return false;
  if (!AppendLayer(layer)) return false;
  CopyLayerProperties(layer, DrawingSettings().CurrentLayer());
  SetPaddedName(layer, name);
  TEntityAddress other;
  // The search uses the name as cut to the field, so two long names with the same beginning clash.
  // Finding this very layer is no clash.
  if (FindLayerByName(std::string(TrimRightSpaces(std::string_view(layer.name, kLayerNameLength))), other) &&
      !SameAddress(other, layer.addr))
    MakeUniqueLayerName(layer.name);
  layer.Visible = false;
  if (!WriteLayer(layer)) return false;
  // Journalled only after the write has succeeded, the layer ahead of its entities.
  JournalLayerCreated(layer);
  JournalLayerEntitiesCreated(layer.addr);
  return true;
}

void WriteTargetLayerFile(TEntityAddress target, std::string_view name) {
  TLayerRecord layer;
  if (!ReadLayer(target, layer) || IsNilAddress(layer.first)) return;
  // Nothing is put between folder and name, so the path slot has to end in its own separator.
  const std::string path = GetPath(kLayerFilePathSlot) + std::string(name);
  ShowOnInputLine(kWritingLayerFileMessage, path, kNameColonMessage);
  const std::int16_t result = WriteLayerFile(target, path);
  if (result != kLayerFileDone) ShowFileErrorText(result, LayerFileName(path));
}

void DiscardTarget(TEntityAddress& target) {
  if (IsNilAddress(target)) return;
  DeleteAllLayerEntities(target);
  TLayerRecord layer;
  if (ReadLayer(target, layer)) FreeLayerRecord(layer);
  SetNilAddress(target);
}

// Refuses ".." anywhere but a single dot only when it stands alone: "A.B" passes, "A..B" does not.
// The unsigned cast lets bytes above 127 through, which as negative chars would count as control
// characters.
bool IsPlainTargetName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
           c == '<' || c == '>' || c == '|';
  });
}

// ---- 3D targets ---------------------------------------------------------------------------------

std::int16_t Target3DSuffixMessage(std::string_view kind) {
  if (kind == "PL3") return kFacesSuffix;
  if (kind == "SM3") return kSymbolsSuffix;
  if (kind == "FAC") return kFacadeSuffix;
  return kAxisPolygonsSuffix;
}

std::string TargetName3D(std::string_view name, bool intoDrawing, std::string_view kind, std::string_view zone) {
  std::string result;
  if (name.empty() && intoDrawing) {
    TLayerRecord layer;
    if (FindZoneLayer(layer, zone, kind, false)) {
      result = LayerNameText(layer);
    } else if (FindZoneLayer(layer, zone, kind, true)) {
      // Made only to learn the name it would get; taken away again at once.
      result = LayerNameText(layer);
      RemoveLayer(layer.addr);
    } else {
      result = std::string(zone) + std::string(kind);
    }
  } else {
    const std::string suffix = GenerationText(Target3DSuffixMessage(kind));
    std::string stem = std::string(zone) + std::string(name);
    // With a suffix of three characters the stem has room for five, so zone "A1" and name
    // "KITCHEN" give "A1KIT" plus the suffix. The stem is cut rather than the suffix, which tells
    // the kinds apart.
    const std::size_t room = suffix.size() >= kTargetNameMax ? 0 : kTargetNameMax - suffix.size();
    if (stem.size() > room) stem.resize(room);
    result = stem + suffix;
  }
  if (result.size() > kTargetNameMax) result.resize(kTargetNameMax);
  ShowInfoText(result);
  return result;
}

// Whether `name` is empty decides the route, together with `intoDrawing`; the layer or file name
// itself comes from `buffer`.
void FinishTarget3D(TEntityAddress& target, std::string_view buffer, std::string_view name, std::string_view kind,
                    std::string_view zone, bool intoDrawing) {
  TLayerRecord record;
  if (IsNilAddress(target) || !ReadLayer(target, record)) return;
  if (name.empty() && intoDrawing) {
    TLayerRecord layer;
    // Looked up without making it first, so that a layer already there keeps its visibility and is
    // not journalled as new.
    bool found = FindZoneLayer(layer, zone, kind, false);
    if (!found && FindZoneLayer(layer, zone, kind, true)) {
      layer.Visible = false;
      WriteLayer(layer);
      JournalLayerCreated(layer);
      found = true;
    }
    if (found) MergeIntoLayer(target, layer);
    DiscardTarget(target);
  } else if (intoDrawing) {
    const std::string wanted(TrimRightSpaces(buffer));
    TEntityAddress at;
    TLayerRecord layer;
    if (FindLayerByName(wanted, at) && ReadLayer(at, layer)) {
      MergeIntoLayer(target, layer);
      DiscardTarget(target);
    } else if (LinkTargetLayer(target, wanted)) {
      // The target is now a layer of the drawing, so only the address is let go; DiscardTarget
      // would delete the entities just linked in.
      SetNilAddress(target);
    } else {
      DiscardTarget(target);
    }
  } else {
    WriteTargetLayerFile(target, buffer);
    DiscardTarget(target);
  }
  SetNilAddress(target);
}

}  // namespace kv
