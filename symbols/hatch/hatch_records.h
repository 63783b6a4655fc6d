#pragma once
// A hatch lives on the entity it fills, as string attributes: one header (the pattern's name,
// style, angle, origin, scale, outline switch and colour) and one family per line family of the
// pattern, in the pattern file's order. The records are stored field by field, little-endian,
// whatever the machine; the display, the transforms, the identify command, the wall outline and
// the exchange formats all read them through these functions.
#include <array>
#include <cstdint>

#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

inline constexpr int kHatchHeaderSize = 36;
inline constexpr int kHatchLineSize = 60;
inline constexpr int kHatchNameMax = 8;
inline constexpr int kHatchDashMax = 6;

struct THatchHeader {
  char name[kHatchNameMax + 1] = {};  // length byte and at most 8 characters
  std::uint8_t pad9 = 0;              // written as read (0 in a new header)
  std::int16_t style = 4;             // pairing rule 1..4
  float angle = 0;                    // radians, added to every family's angle
  TVec3 origin{};
  float scale = 1;
  std::uint8_t outline = 1;  // 1: the entity's own outline is drawn with its hatch
  std::uint8_t pad33 = 0;
  std::int16_t colour = 0;  // 0: the entity's colour
};

struct THatchLine {
  float angle = 0;  // radians
  TVec3 origin{};   // a point on the family's first line; z written 0
  TVec3 offset{};   // x: shift along the line from one line to the next, y: spacing; z written 0
  std::int16_t dashCount = 0;                    // 0..6, 0 = solid lines
  std::array<float, kHatchDashMax> dashes{};     // lengths, >= 0
  std::array<std::uint8_t, kHatchDashMax> pen{};  // 1: the dash is drawn, 0: a gap
};

// The 36 and 60 bytes of the attribute values.
std::array<std::uint8_t, kHatchHeaderSize> EncodeHatchHeader(const THatchHeader& header);
// Bytes past `size` keep the header's present values.
void DecodeHatchHeader(const std::uint8_t* bytes, int size, THatchHeader& header);
std::array<std::uint8_t, kHatchLineSize> EncodeHatchLine(const THatchLine& line);
void DecodeHatchLine(const std::uint8_t* bytes, int size, THatchLine& line);

// The header's name as text (a stored length above 8 counts as 8).
std::string_view HatchHeaderName(const THatchHeader& header);
void SetHatchHeaderName(THatchHeader& header, std::string_view name);

// Defaults: name "Undefine", style 4, angle 0, origin 0, scale 1, outline 1, colour 0; the padding
// bytes are left as they are.
void InitHatchHeader(THatchHeader& header);
// The entity's first attribute named as headers are (message 2092); false for an empty chain or
// none found.
bool ReadHatchHeaderAttribute(const TEntityRecord& entity, TAttributeRecord& attribute);
// Defaults, then as many bytes of the value as it has (at most 36).
void ReadHatchHeader(const TAttributeRecord& attribute, THatchHeader& header);
// The attribute's name and value; with initialise it is first made a new string attribute. The
// caller adds or writes it.
void WriteHatchHeaderAttribute(TAttributeRecord& attribute, const THatchHeader& header, bool initialise);
// The first family attribute (message 2093) at or after start in its chain.
bool FindHatchLineAttribute(TRecordStore& store, TEntityAddress start, TAttributeRecord& attribute);
// A dash count outside 0..6 reads as 0.
void ReadHatchLine(const TAttributeRecord& attribute, THatchLine& line);
void WriteHatchLineAttribute(TAttributeRecord& attribute, THatchLine line, bool initialise);

// True without a header, else the header's outline switch.
bool IsHatchOutlineVisible(const TEntityRecord& entity);
// Circles, arcs, ellipses, texts, polygons, slabs, polylines and walls carry hatches of their own.
bool IsHatchableType(const TEntityRecord& entity);
// The header and every family go, `hatched` is cleared and the entity written back; erased from the
// screen first and, with redraw, drawn again.
void RemoveHatch(TEntityRecord& entity, bool redraw);
void RemoveHatchFromFilter(TEntityFilter& filter, bool redraw);
// The header's angle turned as a direction and its origin carried by the matrix; scale, style,
// colour and the families stay.
void TransformHatch(const TEntityRecord& entity, const TMat4& matrix);

}  // namespace kv
