/*
 * Turns entities into their text names and finds them again from such a text. A lookup splits the
 * text, checks the drawing, finds the layer, and then tries three sources in turn: an index of
 * numbers already met, a walk along the layer, and the items hanging on the layer's walls. The
 * index lives in the context and describes one layer of one record store at a time; the layer walk
 * rebuilds it, and it must be forgotten when a drawing closes.
 */
#include "automation/server/cad_id.h"

#include <charconv>
#include <unordered_map>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/records/wall_items.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/number_text.h"
#include "foundation/text/short_string.h"

namespace kv {

namespace {

constexpr std::string_view kFreshLayerName = "INVALID*";

// A decimal integer with an optional sign, nothing else.
std::int32_t CadIdNumber(std::string_view text) {
  std::string_view digits = text;
  // from_chars takes a minus sign but no plus, so "+5" needs its sign removed first.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be used up: "7:2" stops at the colon and is refused, as is a number beyond
  // 32 bits such as 3000000000.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  }
  return value;
}

// The numbers of one layer's entities met by the last walk, first in walk order.
struct TCadIdIndexState {
  // store and layerKey say what the numbers belong to; built tells a walked layer without entities
  // from one not walked yet.
  const TRecordStore* store = nullptr;
  std::uint32_t layerKey = 0;
  bool built = false;
  std::unordered_map<std::int32_t, TEntityAddress> numbers;
};

TCadIdIndexState& CadIdIndex() { return Ctx().State<TCadIdIndexState>(); }

// An index entry holds while its record still lies on the layer with the number.
bool IndexedEntity(TEntityAddress layer, std::int32_t number, TEntityRecord& record) {
  TCadIdIndexState& index = CadIdIndex();
  if (!index.built || index.store != &DrawingStore() || index.layerKey != AddressKey(layer)) return false;
  const auto found = index.numbers.find(number);
  // A number missing from the index proves nothing, since the entity may have been added after the
  // walk; the caller walks the layer again.
  if (found == index.numbers.end()) return false;
  TEntityRecord candidate;
  if (!ReadEntity(candidate, found->second)) return false;
  // The record may have been renumbered or moved since the walk. Reading into a candidate leaves
  // the caller's record untouched when the entry no longer holds.
  if (candidate.index != number || AddressKey(candidate.layer) != AddressKey(layer)) return false;
  record = candidate;
  return true;
}

// Walks the layer's own chain (the current layer is not touched), rebuilding the index.
bool WalkLayerForNumber(TEntityAddress layer, std::int32_t number, TEntityRecord& record) {
  TCadIdIndexState& index = CadIdIndex();
  // Emptied before it is labelled for the new layer, so that numbers of two layers never mix.
  index.numbers.clear();
  index.store = &DrawingStore();
  index.layerKey = AddressKey(layer);
  index.built = true;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer);
  bool found = false;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    // With a duplicate number try_emplace keeps the first address, the same entity the test below
    // picks. The walk goes on after a match so that the index covers the whole layer.
    index.numbers.try_emplace(r.index, r.addr);
    if (!found && r.index == number) {
      record = r;
      found = true;
    }
  }
  return found;
}

// Openings, junctions and wall dimensions hang on their wall, not on the layer's chain.
bool WalkWallItemsForNumber(TEntityAddress layer, std::int32_t number, TEntityRecord& record) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer);
  // Narrows the walk to the layer's walls, whose items are then searched one by one. Items found
  // this way do not enter the index.
  FilterAllowType(filter, static_cast<int>(TEntityType::wall));
  bool found = false;
  TEntityRecord wall;
  for (TEntityAddress a = FirstFilteredEntity(filter); !found && ReadEntity(wall, a);
       a = NextFilteredEntity(wall, filter)) {
    ForEachWallItem(wall, [&](const TEntityRecord& item) {
      // Returning true asks for the next item, false ends the search at this wall; found then ends
      // the walk over the walls.
      if (item.index != number) return true;
      record = item;
      found = true;
      return false;
    });
  }
  return found;
}

}  // namespace

std::string TCADID::DrawingPart() const {
  const std::size_t first = text_.find(':');
  return first == std::string::npos ? std::string() : text_.substr(0, first);
}

// Stricter than ParseCadId: "HOUSE:WALLS" has no layer part here, while ParseCadId reads WALLS
// from it.
std::string TCADID::LayerPart() const {
  const std::size_t first = text_.find(':');
  if (first == std::string::npos) return {};
  const std::size_t second = text_.find(':', first + 1);
  return second == std::string::npos ? std::string() : text_.substr(first + 1, second - first - 1);
}

std::int32_t TCADID::NumberPart() const {
  const std::size_t first = text_.find(':');
  if (first == std::string::npos) return -1;
  const std::size_t second = text_.find(':', first + 1);
  if (second == std::string::npos) return -1;
  return CadIdNumber(std::string_view(text_).substr(second + 1));
}

// The rebuilt text keeps a text without any ":" whole in front: "X" with number 5 is "X::5".
std::string TCADID::Head() const {
  const std::size_t first = text_.find(':');
  return first == std::string::npos ? text_ : text_.substr(0, first);
}

void TCADID::SetLayerPart(std::string_view layer) {
  // The right side is built completely from the old text before the assignment. If NumberPart
  // throws on a malformed number, the text stays as it was.
  text_ = Head() + ":" + std::string(layer) + ":" + std::to_string(NumberPart());
}

// The old number is not parsed, so a malformed one can be replaced.
void TCADID::SetNumberPart(std::int32_t n) { text_ = Head() + ":" + LayerPart() + ":" + std::to_string(n); }

std::string CadIdFromEntity(const TEntityRecord& record) {
  if (IsNilAddress(record.layer)) return {};
  TLayerRecord layer;
  if (!ReadLayer(record.layer, layer)) return {};
  TShortString name;
  GetLayerDisplayName(layer, name);
  if (name.View().empty() || name.View() == kFreshLayerName) return {};
  return Sys().drawingName.Str() + ":" + name.Str() + ":" + std::to_string(record.index);
}

void ParseCadId(std::string_view cadId, std::string& drawing, std::string& layer, std::int32_t& number) {
  // Cleared before cadId is read, so cadId must not be a view into either string.
  drawing.clear();
  layer.clear();
  number = -1;
  const std::size_t first = cadId.find(':');
  if (first == std::string_view::npos) return;
  drawing = cadId.substr(0, first);
  const std::size_t second = cadId.find(':', first + 1);
  // Without a second ":" the rest names the layer and the number stays -1.
  if (second == std::string_view::npos) {
    layer = cadId.substr(first + 1);
    return;
  }
  layer = cadId.substr(first + 1, second - first - 1);
  // Drawing and layer are already set when a malformed number throws.
  number = CadIdNumber(cadId.substr(second + 1));
}

std::int16_t FindEntityByCadId(std::string_view cadId, TEntityRecord& record) {
  if (cadId.empty()) return kCadIdEmpty;
  std::string drawing, layerName;
  std::int32_t number = -1;
  ParseCadId(cadId, drawing, layerName, number);
  TShortString asked(drawing), open(Sys().drawingName.View());
  UpperCaseOem(asked);
  UpperCaseOem(open);
  // Both sides are upper-cased copies, so "house" matches HOUSE. A text without ":" has an empty
  // drawing part and normally ends here.
  if (!(asked == open)) return kCadIdOtherDrawing;
  TEntityAddress layer;
  if (layerName.size() > 255 || !FindLayerByName(layerName, layer)) return kCadIdNoLayer;
  TLayerRecord layerRecord;
  if (!ReadLayerOrFail(layer, layerRecord)) return kCadIdNoLayer;
  // Cheapest first. The walk runs only when the index has no valid entry, the wall items only when
  // the layer's own chain lacks the number.
  if (IndexedEntity(layer, number, record) || WalkLayerForNumber(layer, number, record) ||
      WalkWallItemsForNumber(layer, number, record)) {
    return kCadIdFound;
  }
  return kCadIdNoEntity;
}

void ForgetCadIdIndex() {
  TCadIdIndexState& index = CadIdIndex();
  // The store's address alone would not reveal that the same store now holds another drawing; with
  // built false the next lookup has to walk.
  index.built = false;
  index.numbers.clear();
}

}  // namespace kv
