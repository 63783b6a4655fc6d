#pragma once
// The values of building elements (walls, openings, junctions and building-part polylines): their
// measured sizes by value code, the texts of their info columns as element lists show them, the
// messages that label those columns, their titles, and their catalogue attributes.
//
// An element's catalogue entry is an attribute named message 2155 followed by a kind name (at
// most 8 characters); an element without one takes the drawing's attribute of that name.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/records/attributes.h"
#include "database/records/entity_record.h"

namespace kv {

// The value codes of GetElementValue and GetPolylineElementValue.
inline constexpr int kValueExCenter = 3;     // wall ExCenter, opening Depth
inline constexpr int kValueBase = 4;         // the base (an opening's above its wall's)
inline constexpr int kValueHeight = 5;       // hite - base
inline constexpr int kValueWindowBase = 6;   // a window's base above its wall's
inline constexpr int kValueFloorOffset = 7;  // an opening's sill
inline constexpr int kValueLength = 8;       // a wall's mean length, an opening's chord, a junction's length
inline constexpr int kValueArea = 9;         // an opening's measured area, a junction's face
inline constexpr int kValueVolume = 10;
inline constexpr int kValueWidth = 11;       // a wall's width, a door's or window's wall's width
inline constexpr int kValueTop = 88;         // an opening's (a polyline's) top
inline constexpr int kValueRise = 89;        // a polyline's top - base

// Columns of the info texts run 1..33; labels exist for 1..17.
inline constexpr int kElementInfoColumns = 33;

// True and the value, or false (x = 0) when the code does not apply to the element, or when what
// it is measured against cannot be read: an opening whose wall is gone knows no base, width or top.
bool GetElementValue(int code, const TEntityRecord& entity, double& x);
// Polylines only: 4 the base, 88 the top, 89 top - base; false otherwise.
bool GetPolylineElementValue(int code, const TEntityRecord& entity, double& x);

// The text of an info column; empty when nothing applies.
std::string GetElementInfoText(const TEntityRecord& entity, int column);
// The message labelling a column; 2704 where the element has no such column.
std::int16_t ValueNameMessage(const TEntityRecord& entity, int column);
// The title of the element; empty for an element that has none.
std::string ElementTitleText(const TEntityRecord& entity);

// The kind name the catalogue gives the element (empty when it gives none).
std::string ElementKindName(const TEntityRecord& entity);
// The attribute name of a kind name: message 2155 followed by the name cut to 8 characters (a name
// that already starts with message 2155's text is taken as it stands).
std::string ElementAttributeName(std::string_view kindName);
// The element's attribute of the kind name; when it has none, the drawing's attribute of that name.
bool FindElementAttribute(const TEntityRecord& entity, std::string_view kindName, TAttributeRecord& attribute);
// withText: the attribute's text value, a blank when there is none; otherwise, for a linked
// attribute, its upper-cased table name, "." and its upper-cased field name (empty for others).
std::string GetElementAttributeText(const TEntityRecord& entity, bool withText, std::string_view kindName);
// The catalogue's description of the element: the record of its kind whose key is the text of the
// element's attribute of that kind; empty when the catalogue has none.
std::string GetElementCatalogueText(const TEntityRecord& entity);
// An opening's jamb kind name: message 2748's for a window, 2749's for doors; empty otherwise.
std::string OpeningKindName(const TEntityRecord& entity);
// Whether the drawing's attribute of the element's kind names a record that fixes its size (holds
// message 5908's text).
bool ElementInfoHasField(const TEntityRecord& entity);

}  // namespace kv
