#pragma once
// Filling the element data sheet from an element: the values of its items, the labels of its rows,
// its title, and per element kind the field kinds, the item rules and which items the user may
// edit in the entity sheet and in the criteria sheet.
#include "database/records/entity_record.h"
#include "walls/data_sheet/data_sheet.h"

namespace kv {

// Walls, openings, junctions and polylines of Typ 1 to 3; any other entity leaves the sheet as it
// was. Every Initial is a copy of its Value, every Changed flag cleared.
void FillDataSheet(TDataSheet& sheet, const TEntityRecord& entity);
// After a fill from the first of several elements: the sheet adapted to editing them together
// (no title; the sizes a catalogue link fixes stay editable; rooms' computed texts are not shown).
void PrepareGroupDataSheet(TDataSheet& sheet, const TEntityRecord& entity);
// Whether the item is one the user may change in a sheet of the role for this element.
bool IsElementItemEnabled(const TEntityRecord& entity, int item, std::uint8_t role);

}  // namespace kv
