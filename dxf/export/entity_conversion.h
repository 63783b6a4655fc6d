#pragma once
// One drawing entity as the writer module's records: the common part (layer, line type, colour),
// the DXF kinds the program's 2D entities have, the kinds an imported entity came from (its "VX_"
// markers), and the vectoriser's segments for every type without a counterpart.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "database/records/entity_record.h"
#include "dxf/export/writer_records.h"

namespace kv {

struct TDisplayContext;

// Marker attributes of entities that came from a DXF file.
inline constexpr std::string_view kVxArc = "VX_ARC";
inline constexpr std::string_view kVxEllipse = "VX_ELLIPSE";
inline constexpr std::string_view kVxPolyline = "VX_POLYLINE";
inline constexpr std::string_view kVxSpline = "VX_SPLINE";
inline constexpr std::string_view kVxPoint = "VX_POINT";
inline constexpr std::string_view kVxAttDef = "VX_ATTDEF";
inline constexpr std::string_view kVxTag = "VX_TAG";

// The first marker present with the value 1, in the order arc, ellipse, polyline, spline; its type
// (4, 6, 25 or 9), 0 when none.
int FindWriterMarker(TEntityAddress attributeHead);

// The style name of a text; the caller's face stands for the entity's own when given.
std::string TextStyleExportName(const TEntityRecord& text, std::string_view face = {});

// Each coordinate over the export unit divisor.
dxfout::TDxfPoint ToExportUnits(const TVec3& p);

// The colour a record carries: 0 and from 256 up as 1, then through the colour map.
std::int16_t MappedExportColour(std::int16_t colour);

// Converts the entity, sends what it makes to the module (records a conversion makes on its way
// first), with the caller's face for a text in a Windows font.
void SendEntity(const TEntityRecord& entity, std::string_view face = {});

// The entity's vectorised segments as lines; with a layer name every record goes on that layer. The
// context is the current view's without hatches and texts; adjust changes it further.
void SendEntityVectorised(const TEntityRecord& entity, std::string_view layerName = {},
                          const std::function<void(TDisplayContext&)>& adjust = {});

// A part that the vectoriser of an entity being exported hands back as an entity of its own (a
// dimension's lines, arrows and text): sent as SendEntity does, on the layer of that entity.
void SendEntityPart(const TEntityRecord& part, std::string_view face = {});

}  // namespace kv
