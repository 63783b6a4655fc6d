/*
 * Takes entities off a layer by rewriting their headers with another layer address, chosen per
 * entity or once for all. IsLayerInList vets an address read from an attribute before an entity is
 * sent there. The move loop follows the source layer's entity chain, and each pass settles the
 * target, the move, the attribute and the redraw in that order. Layer groups are closed before the
 * source is read and again after the loop.
 */
#include "database/layers/move_to_layers.h"

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"

namespace kv {

bool IsLayerInList(TEntityAddress address) {
  if (IsNilAddress(address)) return false;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = DrawingState().firstLayer;
  // The step limit ends the walk even if the links form a loop; a layer that cannot be read ends
  // it as "not in the list".
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    if (SameAddress(at, address)) return true;
    TLayerRecord layer;
    if (!ReadLayer(at, layer)) return false;
    at = layer.next;
  }
  return false;
}

std::int32_t MoveLayerEntitiesToLayers(TEntityAddress layer, TEntityAddress& target, std::int32_t& count,
                                       bool byAttribute, bool untransformed) {
  count = 0;
  CloseAllLayerGroups();
  TDisplayContext screen;
  VectoriserPort().InitDisplayContext(screen, TDisplayContextKind::screen);
  TLayerRecord source;
  if (!ReadLayerOrFail(layer, source)) return 0;
  const TEntityAddress defaultTarget = byAttribute ? DrawingSettings().CurrentLayer() : target;
  const std::string name = MessageText(Msg(166));
  std::int32_t left = 0;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = source.first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord record;
    // Without the record the successor is unknown, so the walk cannot go on.
    if (!ReadEntity(record, at)) break;
    // Moving links the entity in at the tail of another layer: its successor here is taken first.
    at = record.next;
    ++count;
    TEntityAddress to = defaultTarget;
    TAttributeRecord attribute;
    const bool hasAttribute =
        byAttribute && !IsNilAddress(record.attrHead) && FindAttribute(record.attrHead, name, attribute);
    if (hasAttribute) {
      // The type is tested before Adr is used: an attribute of this name that holds an integer
      // sends its entity to the current layer.
      const bool named = attribute.typ == kAttrAddress && IsLayerInList(attribute.Adr);
      to = named ? attribute.Adr : DrawingSettings().CurrentLayer();
    }
    target = to;
    const bool home = SameAddress(to, layer);
    bool moved = false;
    if (!home && !IsNilAddress(to)) {
      // The changed layer address is what makes WriteEntityHeader relink the entity; it returns
      // false, for instance, when the target layer is locked.
      record.layer = to;
      moved = WriteEntityHeader(record);
    }
    if (!moved) ++left;
    // The attribute goes only where the entity's header can be written again; an entity that
    // could not move keeps it, so that it still knows where it belongs.
    if (hasAttribute && (moved || (home && IsLayerEditableFor(layer)))) {
      DeleteAttribute(attribute, record.attrHead, record.attrTail);
      // The move stored the header before DeleteAttribute changed the chain ends in the record, so
      // the header has to be written once more.
      WriteEntityHeader(record);
    }
    if (untransformed) {
      VectoriserPort().DrawEntityUntransformed(record, kDrawDraw);
    } else {
      VectoriserPort().DrawEntityInContext(screen, record);
    }
  }
  CloseAllLayerGroups();
  return left;
}

}  // namespace kv
