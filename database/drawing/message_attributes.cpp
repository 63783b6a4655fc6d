/*
 * Finds, sets and deletes attributes of entities and layers by a message number whose text is the
 * attribute's name. The setters search the owner's attribute chain first: a match of the right
 * type is changed in place and written alone, otherwise a new attribute joins the chain and the
 * owner is written too, because its record holds the ends of that chain. The layer functions read
 * the layer from its address, while the entity functions work on the caller's record.
 */
#include "database/drawing/message_attributes.h"

#include <cmath>

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_record.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// The nearest integer, halves to the even one, held within the 32-bit range (a damaged single
// must not make the conversion undefined).
std::int32_t RoundToInt(float v) {
  // NaN would fail both range tests below and reach the cast, so it gives 0 here, as do the
  // infinities. In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  if (!std::isfinite(v)) return 0;
  const double r = std::nearbyint(static_cast<double>(v));
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(r);
}

// When the name belongs to an attribute of another type the result is false, though found may have
// been filled by then; SetLayerTextAttribute therefore initialises the record again before it
// creates one.
bool FindStringAttribute(TRecordStore& store, TEntityAddress head, std::int16_t message, TAttributeRecord& found) {
  return FindAttributeIn(store, head, MessageAttributeName(message).View(), found) &&
         (found.typ == kAttrString || found.typ == kAttrDynamicString);
}

}  // namespace

TShortString MessageAttributeName(std::int16_t message) {
  TShortString name;
  AssignMessageText(name, kAttributeNameMax, message);
  return name;
}

void SetEntityPointAttribute(TEntityRecord& record, std::int16_t message, std::int32_t x, std::int32_t y,
                             std::int32_t z) {
  TRecordStore& store = RecordStoreOf(record);
  const TVec3 point{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  TAttributeRecord attribute;
  if (FindAttributeIn(store, record.attrHead, MessageAttributeName(message).View(), attribute) &&
      attribute.typ == kAttrPoint) {
    attribute.Pnt = point;
    WriteAttribute(attribute);
    return;
  }
  InitAttribute(attribute, kAttrPoint);
  attribute.name = MessageAttributeName(message);
  attribute.Pnt = point;
  // Adding can change the chain's head and tail, which live in the entity, so the entity is
  // written after a successful add.
  if (AddAttributeIn(attribute, store, record.attrHead, record.attrTail)) UpdateEntity(record);
}

bool GetEntityPointAttribute(const TEntityRecord& record, std::int16_t message, std::int32_t& x, std::int32_t& y,
                             std::int32_t& z) {
  x = y = z = 0;
  TAttributeRecord attribute;
  if (!FindAttributeIn(RecordStoreOf(record), record.attrHead, MessageAttributeName(message).View(), attribute) ||
      attribute.typ != kAttrPoint) {
    return false;
  }
  x = RoundToInt(attribute.Pnt.x);
  y = RoundToInt(attribute.Pnt.y);
  z = RoundToInt(attribute.Pnt.z);
  return true;
}

// The name alone decides here: an attribute of whatever type is deleted, whereas the getters and
// setters also check the type.
void DeleteEntityAttributeByMessage(TEntityRecord& record, std::int16_t message) {
  TAttributeRecord attribute;
  if (!FindAttributeIn(RecordStoreOf(record), record.attrHead, MessageAttributeName(message).View(), attribute)) {
    return;
  }
  DeleteAttribute(attribute, record.attrHead, record.attrTail);
  UpdateEntity(record);
}

void SetLayerTextAttribute(std::int16_t message, TEntityAddress address, std::string_view text) {
  TLayerRecord layer;
  if (!ReadLayer(address, layer)) return;
  TRecordStore& store = layer.store ? *layer.store : DrawingStore();
  TAttributeRecord attribute;
  if (FindStringAttribute(store, layer.attrHead, message, attribute)) {
    AssignShortString(attribute.str, kAttributeStringMax, text);
    WriteAttribute(attribute);
    return;
  }
  InitAttribute(attribute, kAttrString);
  attribute.name = MessageAttributeName(message);
  AssignShortString(attribute.str, kAttributeStringMax, text);
  if (AddAttributeIn(attribute, store, layer.attrHead, layer.attrTail)) WriteLayer(layer);
}

bool GetLayerTextAttribute(std::int16_t message, TEntityAddress address, TShortString& text, int max) {
  TLayerRecord layer;
  if (!ReadLayer(address, layer)) return false;
  TAttributeRecord attribute;
  if (!FindStringAttribute(layer.store ? *layer.store : DrawingStore(), layer.attrHead, message, attribute)) {
    return false;
  }
  AssignShortString(text, max, attribute.str.View());
  return true;
}

}  // namespace kv
