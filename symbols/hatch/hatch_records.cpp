/*
 * Turns hatch headers and line families into fixed-size byte records and back, and keeps them as
 * string attributes in an entity's attribute chain, one attribute name for the header and another
 * for the families. The encoders and decoders handle bytes alone; the read and write functions
 * wrap them around an attribute record, which the caller must still save, as TransformHatch does.
 * The header attribute is what marks a hatch: removal, transformation and the outline test all
 * look for it first and treat an entity without one as not hatched.
 */
#include "symbols/hatch/hatch_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/message_attributes.h"
#include "database/ports/display.h"
#include "database/store/entity_address.h"
#include "database/store/record_store.h"
#include "foundation/text/message_numbers.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

// Searching and writing build the attribute name from the same number, so a change here would hide
// the hatches already stored in drawings.
constexpr std::int16_t kHeaderNameMessage = Msg(2092);
constexpr std::int16_t kFamilyNameMessage = Msg(2093);

// Byte positions of the stored records.
namespace hatch_header_at {
// The name takes nine bytes, a length and eight characters, so one pad byte puts the style on the
// even position 10. These positions are the stored format and must not move.
constexpr int kName = 0;
constexpr int kPad9 = 9;
constexpr int kStyle = 10;
constexpr int kAngle = 12;
constexpr int kOrigin = 16;
constexpr int kScale = 28;
constexpr int kOutline = 32;
constexpr int kPad33 = 33;
constexpr int kColour = 34;
}  // namespace hatch_header_at

namespace line_at {
// Six dashes of four bytes run from 30 to 53, so the six pen flags start at 54 and the record ends
// at 60.
constexpr int kAngle = 0;
constexpr int kOrigin = 4;
constexpr int kOffset = 16;
constexpr int kDashCount = 28;
constexpr int kDashes = 30;
constexpr int kPen = 54;
}  // namespace line_at

static_assert(hatch_header_at::kColour + 2 == kHatchHeaderSize, "the header's last field ends the record");
static_assert(line_at::kPen + kHatchDashMax == kHatchLineSize, "the pen flags end the family record");

// Three singles of four bytes: an origin at 16 fills the header up to its scale at 28.
void StorePoint(std::uint8_t* p, const TVec3& v) {
  StoreSingle(p, v.x);
  StoreSingle(p + 4, v.y);
  StoreSingle(p + 8, v.z);
}

TVec3 LoadPoint(const std::uint8_t* p) { return {LoadSingle(p), LoadSingle(p + 4), LoadSingle(p + 8)}; }

// A stored value shorter than the record (a damaged or older drawing) is decoded from a copy whose
// tail holds the record's present bytes, so every field past the stored ones keeps its value.
template <int N, class Record, class Encode, class Apply>
void DecodeOver(const std::uint8_t* bytes, int size, Record& record, Encode encode, Apply apply) {
  // The image must be taken from the record before the stored bytes go over it. A header value of
  // 28 bytes, for example, replaces everything up to the origin, while scale, outline and colour
  // keep what the record held. Bytes past N are ignored, and with a null pointer or no size the
  // record's own bytes are decoded again.
  std::array<std::uint8_t, N> image = encode(record);
  const int n = std::clamp(size, 0, N);
  if (n > 0 && bytes != nullptr) std::memcpy(image.data(), bytes, static_cast<std::size_t>(n));
  apply(image.data(), record);
}

// The count bounds loops over the dash and pen arrays, so it must lie from 0 to kHatchDashMax.
bool ValidDashCount(std::int16_t n) { return n >= 0 && n <= kHatchDashMax; }

// The attribute's value as stored: its length and bytes (a string attribute keeps any byte).
const std::uint8_t* ValueBytes(const TAttributeRecord& attribute) {
  return reinterpret_cast<const std::uint8_t*>(attribute.str.ch);
}

// With initialise the attribute is first set up as a new string attribute; without it, fields
// other than name and value stay as they were read. The size must fit the one-byte length, which
// both record sizes, 36 and 60, do.
void WriteRecordAttribute(TAttributeRecord& attribute, std::int16_t message, const std::uint8_t* bytes, int size,
                          bool initialise) {
  if (initialise) InitAttribute(attribute, kAttrString);
  attribute.name = MessageAttributeName(message);
  attribute.str.len = static_cast<std::uint8_t>(size);
  std::memcpy(attribute.str.ch, bytes, static_cast<std::size_t>(size));
}

// An entity that names no store belongs to the drawing's own.
TRecordStore& StoreOf(const TEntityRecord& entity) { return entity.store != nullptr ? *entity.store : DrawingStore(); }

}  // namespace

std::array<std::uint8_t, kHatchHeaderSize> EncodeHatchHeader(const THatchHeader& header) {
  std::array<std::uint8_t, kHatchHeaderSize> out{};
  std::uint8_t* p = out.data();
  std::memcpy(p + hatch_header_at::kName, header.name, kHatchNameMax + 1);
  // The pad bytes are carried along, so a header that is decoded and encoded again gives back the
  // same bytes.
  p[hatch_header_at::kPad9] = header.pad9;
  StoreInt16(p + hatch_header_at::kStyle, header.style);
  StoreSingle(p + hatch_header_at::kAngle, header.angle);
  StorePoint(p + hatch_header_at::kOrigin, header.origin);
  StoreSingle(p + hatch_header_at::kScale, header.scale);
  p[hatch_header_at::kOutline] = header.outline;
  p[hatch_header_at::kPad33] = header.pad33;
  StoreInt16(p + hatch_header_at::kColour, header.colour);
  return out;
}

void DecodeHatchHeader(const std::uint8_t* bytes, int size, THatchHeader& header) {
  DecodeOver<kHatchHeaderSize>(bytes, size, header, EncodeHatchHeader, [](const std::uint8_t* p, THatchHeader& h) {
    std::memcpy(h.name, p + hatch_header_at::kName, kHatchNameMax + 1);
    h.pad9 = p[hatch_header_at::kPad9];
    h.style = LoadInt16(p + hatch_header_at::kStyle);
    h.angle = LoadSingle(p + hatch_header_at::kAngle);
    h.origin = LoadPoint(p + hatch_header_at::kOrigin);
    h.scale = LoadSingle(p + hatch_header_at::kScale);
    h.outline = p[hatch_header_at::kOutline];
    h.pad33 = p[hatch_header_at::kPad33];
    h.colour = LoadInt16(p + hatch_header_at::kColour);
  });
}

std::array<std::uint8_t, kHatchLineSize> EncodeHatchLine(const THatchLine& line) {
  std::array<std::uint8_t, kHatchLineSize> out{};
  std::uint8_t* p = out.data();
  StoreSingle(p + line_at::kAngle, line.angle);
  // The families lie in the entity's plane: their z is never kept.
  StorePoint(p + line_at::kOrigin, {line.origin.x, line.origin.y, 0});
  StorePoint(p + line_at::kOffset, {line.offset.x, line.offset.y, 0});
  StoreInt16(p + line_at::kDashCount, line.dashCount);
  for (int i = 0; i < kHatchDashMax; ++i) {
    // The last dash, index 5, starts at 30 + 20 = 50 and ends just before the pen flags.
    StoreSingle(p + line_at::kDashes + 4 * i, line.dashes[i]);
    p[line_at::kPen + i] = line.pen[i];
  }
  return out;
}

void DecodeHatchLine(const std::uint8_t* bytes, int size, THatchLine& line) {
  DecodeOver<kHatchLineSize>(bytes, size, line, EncodeHatchLine, [](const std::uint8_t* p, THatchLine& l) {
    l.angle = LoadSingle(p + line_at::kAngle);
    l.origin = LoadPoint(p + line_at::kOrigin);
    l.offset = LoadPoint(p + line_at::kOffset);
    // Taken as stored, without a range check; ReadHatchLine makes that check after decoding.
    l.dashCount = LoadInt16(p + line_at::kDashCount);
    for (int i = 0; i < kHatchDashMax; ++i) {
      l.dashes[i] = LoadSingle(p + line_at::kDashes + 4 * i);
      l.pen[i] = p[line_at::kPen + i];
    }
  });
}

// The view points into the header, so it must not outlive it. The length is read as unsigned
// because a plain char may be signed: a byte of 200 would become negative and slip past the limit,
// while here it gives 8.
std::string_view HatchHeaderName(const THatchHeader& header) {
  // A damaged length byte must not reach past the eight characters of the field.
  const int n = std::min<int>(static_cast<std::uint8_t>(header.name[0]), kHatchNameMax);
  return {header.name + 1, static_cast<std::size_t>(n)};
}

// Longer names are cut to eight characters. The field is cleared first so that a shorter name
// leaves none of the old one in the stored bytes; the name passed in must therefore not point into
// this same header.
void SetHatchHeaderName(THatchHeader& header, std::string_view name) {
  const std::size_t n = std::min<std::size_t>(name.size(), kHatchNameMax);
  std::memset(header.name, 0, sizeof header.name);
  header.name[0] = static_cast<char>(n);
  std::memcpy(header.name + 1, name.data(), n);
}

void InitHatchHeader(THatchHeader& header) {
  SetHatchHeaderName(header, "Undefine");
  header.style = 4;
  header.angle = 0;
  header.origin = {0, 0, 0};
  header.scale = 1;
  header.outline = 1;
  header.colour = 0;
}

bool ReadHatchHeaderAttribute(const TEntityRecord& entity, TAttributeRecord& attribute) {
  if (IsNilAddress(entity.attrHead)) return false;
  return FindAttributeIn(StoreOf(entity), entity.attrHead, MessageAttributeName(kHeaderNameMessage), attribute);
}

// The defaults go in first, so the fields missing from a short stored value get them instead of
// whatever the caller's header held.
void ReadHatchHeader(const TAttributeRecord& attribute, THatchHeader& header) {
  InitHatchHeader(header);
  DecodeHatchHeader(ValueBytes(attribute), attribute.str.len, header);
}

void WriteHatchHeaderAttribute(TAttributeRecord& attribute, const THatchHeader& header, bool initialise) {
  const auto bytes = EncodeHatchHeader(header);
  WriteRecordAttribute(attribute, kHeaderNameMessage, bytes.data(), kHatchHeaderSize, initialise);
}

bool FindHatchLineAttribute(TRecordStore& store, TEntityAddress start, TAttributeRecord& attribute) {
  if (IsNilAddress(start)) return false;
  return FindAttributeIn(store, start, MessageAttributeName(kFamilyNameMessage), attribute);
}

// No defaults are set here: fields missing from a short value keep what the caller's line held. A
// dash count out of range becomes 0, so the family counts as one without dashes.
void ReadHatchLine(const TAttributeRecord& attribute, THatchLine& line) {
  DecodeHatchLine(ValueBytes(attribute), attribute.str.len, line);
  if (!ValidDashCount(line.dashCount)) line.dashCount = 0;
}

// The line is taken by value, so correcting a bad count does not change the caller's record.
void WriteHatchLineAttribute(TAttributeRecord& attribute, THatchLine line, bool initialise) {
  if (!ValidDashCount(line.dashCount)) line.dashCount = 0;
  const auto bytes = EncodeHatchLine(line);
  WriteRecordAttribute(attribute, kFamilyNameMessage, bytes.data(), kHatchLineSize, initialise);
}

// An entity without a hatch header shows its outline; only a header with a zero outline flag hides
// it.
bool IsHatchOutlineVisible(const TEntityRecord& entity) {
  TAttributeRecord attribute;
  if (!ReadHatchHeaderAttribute(entity, attribute)) return true;
  THatchHeader header;
  ReadHatchHeader(attribute, header);
  return header.outline != 0;
}

bool IsHatchableType(const TEntityRecord& entity) {
  switch (entity.type) {
    case TEntityType::circle:
    case TEntityType::arc:
    case TEntityType::ellipse:
    case TEntityType::chars:
    case TEntityType::polygon:
    case TEntityType::slab3d:
    case TEntityType::polyline:
    case TEntityType::wall:
      return true;
    default:
      return false;
  }
}

void RemoveHatch(TEntityRecord& entity, bool redraw) {
  TAttributeRecord attribute;
  if (!ReadHatchHeaderAttribute(entity, attribute)) return;
  // The erase comes before any deletion, while the entity still has its hatch attached, so that
  // what is erased matches what was drawn.
  EditDisplayPort().DrawEntity(entity, kDrawErase);
  DeleteAttribute(attribute, entity.attrHead, entity.attrTail);
  TRecordStore& store = StoreOf(entity);
  // A family that a damaged chain keeps after its deletion is found again: that ends the search.
  TEntityAddress deleted;
  // Starts as nil, which no found family's address equals, so the first one is not taken for a
  // repeat.
  SetNilAddress(deleted);
  // Each pass searches again from the head of the chain, as the attribute just deleted is no place
  // to go on from.
  while (FindHatchLineAttribute(store, entity.attrHead, attribute) && !SameAddress(attribute.addr, deleted)) {
    deleted = attribute.addr;
    DeleteAttribute(attribute, entity.attrHead, entity.attrTail);
  }
  entity.hatched = false;
  // Saves the cleared flag and the chain's ends before the entity is drawn again.
  UpdateEntity(entity);
  if (redraw) EditDisplayPort().DrawEntity(entity, kDrawDraw);
}

void RemoveHatchFromFilter(TEntityFilter& filter, bool redraw) {
  TEntityRecord record;
  // The loop ends when an address can no longer be read, which is also how the end of the filter
  // shows. Entities without a hatch pass through unchanged.
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(record, a); a = NextFilteredEntity(record, filter)) {
    RemoveHatch(record, redraw);
  }
}

void TransformHatch(const TEntityRecord& entity, const TMat4& matrix) {
  if (!entity.hatched) return;
  TAttributeRecord attribute;
  if (!ReadHatchHeaderAttribute(entity, attribute)) return;
  THatchHeader header;
  ReadHatchHeader(attribute, header);
  // The angle follows its direction; atan2 keeps it under a scale too, where the cosine of the
  // scaled direction is no longer a cosine.
  const TVec4 d = TransformVec4({std::cos(header.angle), std::sin(header.angle), 0}, 0, matrix);
  // Stretching x by 2 turns a direction of 45 degrees into (1.41, 0.71), about 26.6 degrees. When
  // the matrix leaves nothing of the direction in x and y there is no angle to take, and the old
  // one stays.
  if (d.x != 0 || d.y != 0) header.angle = static_cast<float>(std::atan2(d.y, d.x));
  // The origin is a point, so it also follows the matrix's shift, which a direction must not.
  header.origin = TransformPoint(header.origin, matrix);
  // The attribute was just read from the chain, so it is refilled without being set up anew and
  // then saved. The family attributes are not touched.
  WriteHatchHeaderAttribute(attribute, header, false);
  WriteAttribute(attribute);
}

}  // namespace kv
