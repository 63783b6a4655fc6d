#pragma once
// Attributes whose names are message texts: the name is the text of the message, cut to 12
// characters, so that the attributes of a drawing carry the names the message file gives them
// (those texts are data: once drawings hold them they stay as they are).
#include <cstdint>
#include <string_view>

#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"

namespace kv {

struct TEntityRecord;

// The attribute name of message n.
TShortString MessageAttributeName(std::int16_t message);

// Sets the entity's point attribute to (x, y, z) as singles and writes it; a missing one is
// created, added to the entity's chain, and the entity is then written completely.
void SetEntityPointAttribute(TEntityRecord& record, std::int16_t message, std::int32_t x, std::int32_t y,
                             std::int32_t z);
// The point rounded to the nearest integers (halves to the even one); 0, 0, 0 and false when the
// entity has no such point attribute.
bool GetEntityPointAttribute(const TEntityRecord& record, std::int16_t message, std::int32_t& x, std::int32_t& y,
                             std::int32_t& z);
// Deletes the attribute when the entity has it, and then writes the entity completely.
void DeleteEntityAttributeByMessage(TEntityRecord& record, std::int16_t message);

// Sets the string value (cut to 80 characters) of the layer's attribute, or creates the attribute
// and then writes the layer. Nothing when the layer cannot be read; the layer is not written when
// the new attribute cannot be added.
void SetLayerTextAttribute(std::int16_t message, TEntityAddress layer, std::string_view text);
// The value cut to max characters; false (the text untouched) when the layer cannot be read or has
// no such string attribute.
bool GetLayerTextAttribute(std::int16_t message, TEntityAddress layer, TShortString& text, int max);

}  // namespace kv
