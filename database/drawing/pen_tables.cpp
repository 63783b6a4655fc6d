/*
 * Copies the pen tables between memory and the string attributes of the drawing. Loading replaces
 * a missing or differently typed attribute by default pens, while saving rewrites an existing
 * attribute or appends a new one. Both find an attribute by its configuration keyword and stop
 * when no pen table is allocated.
 */
#include "database/drawing/pen_tables.h"

#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"

namespace kv {
namespace {

// Table t uses keyword 82 + t, so the six names must stay consecutive.
constexpr int kFirstPenKeyword = 82;  // "PENNUM1"

std::int16_t* Pens(int table) {
  if (!HasSystemVariables() || !Sys().penTable) return nullptr;
  return Sys().penTable + kPensPerTable * table;
}

}  // namespace

void LoadPenTablesFromAttributes() {
  const TEntityAddress head = DrawingSettings().AttributeHead();
  for (int t = 0; t < kPenTables; ++t) {
    std::int16_t* pens = Pens(t);
    if (!pens) return;
    TAttributeRecord attribute;
    const bool stored = FindAttribute(head, ConfigKeyword(kFirstPenKeyword + t).View(), attribute) &&
                        attribute.typ == kAttrString;
    for (int j = 0; j < kPensPerTable; ++j) {
      // The casts to unsigned keep a byte above 127 from spreading its sign into the other half:
      // bytes 0x68 and 0xC5 give 0xC568, which is -15000 as a short.
      pens[j] = stored ? static_cast<std::int16_t>(static_cast<std::uint8_t>(attribute.str.ch[2 * j]) |
                                                   static_cast<std::uint8_t>(attribute.str.ch[2 * j + 1]) << 8)
                       : 1;
    }
  }
}

bool SavePenTablesToAttributes() {
  bool saved = true;
  TDrawingSettings& settings = DrawingSettings();
  for (int t = 0; t < kPenTables; ++t) {
    const std::int16_t* pens = Pens(t);
    if (!pens) return false;
    const TShortString name = ConfigKeyword(kFirstPenKeyword + t);
    TAttributeRecord attribute;
    const bool exists = FindAttribute(settings.AttributeHead(), name.View(), attribute);
    if (!exists) {
      InitAttribute(attribute, kAttrString);
      attribute.name = name;
    }
    attribute.typ = kAttrString;
    attribute.str.len = 2 * kPensPerTable;
    for (int j = 0; j < kPensPerTable; ++j) {
      const auto pen = static_cast<std::uint16_t>(pens[j]);
      attribute.str.ch[2 * j] = static_cast<char>(pen & 0xFF);
      attribute.str.ch[2 * j + 1] = static_cast<char>(pen >> 8);
    }
    if (exists) {
      saved &= WriteAttribute(attribute);
    } else {
      // AddAttribute may change both ends of the chain; they go back into the settings before the
      // next table searches from the head.
      TEntityAddress head = settings.AttributeHead();
      TEntityAddress tail = settings.AttributeTail();
      const bool added = AddAttribute(attribute, head, tail);
      settings.SetAttributeHead(head);
      settings.SetAttributeTail(tail);
      saved &= added;
    }
  }
  return saved;
}

}  // namespace kv
