/*
 * Keeps an entity's style name, font reference and LOGFONT as string attributes in its attribute
 * chain. Plain entities and room labels share the same private helpers: suffix 0 selects the plain
 * attribute name, any other character is appended to it. Writing packs the LOGFONT with
 * LogFontAttributeValue and passes it to SetEntityStringAttribute; reading finds the record by
 * name, checks that it is a string and unpacks it with DecodeLogFontValue. The packing and
 * unpacking functions must agree on each byte offset, because the stored value carries no version
 * or field marks.
 */
#include "annotation/fonts/windows_font_attributes.h"

#include <cstring>

#include "database/access/entity_access.h"
#include "database/drawing/message_attributes.h"
#include "database/records/child_records.h"
#include "foundation/text/message_numbers.h"

namespace kv {

namespace {

constexpr std::int16_t kStyleNameAttribute = Msg(6787);
constexpr std::int16_t kFontNameAttribute = Msg(6788);
constexpr std::int16_t kLogFontAttribute = Msg(6789);
// Serves both as the size written and as the exact size the decoder demands, so a change here
// would make values already stored fail to decode.
constexpr int kLogFontValueLength = 80;

// Shifting gives the same byte order on every machine, and the unsigned cast makes the shifts well
// defined for negative values: -12 is 0xFFFFFFF4 and is stored as F4 FF FF FF.
void PutLittleEndian32(std::uint8_t* at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t GetLittleEndian32(const std::uint8_t* at) {
  std::uint32_t u = 0;
  // Each byte is widened to unsigned 32 bits before the shift; as a plain int, a top byte of 0x80
  // or more would be shifted into the sign bit.
  for (int i = 0; i < 4; ++i) u |= std::uint32_t{at[i]} << (8 * i);
  return static_cast<std::int32_t>(u);
}

// The attribute name of a message, with a room label's suffix when one is given.
TShortString FontAttributeName(std::int16_t message, char suffix) {
  TShortString name = MessageAttributeName(message);
  if (suffix != 0) AppendStringMax(name, kAttributeNameMax, std::string_view(&suffix, 1));
  return name;
}

// A record of the right name but another type gives false, and found may then already be filled,
// so callers read it only after true.
bool FindFontAttribute(const TEntityRecord& entity, std::int16_t message, char suffix, TAttributeRecord& found) {
  return FindAttributeIn(RecordStoreOf(entity), entity.attrHead, FontAttributeName(message, suffix).View(), found) &&
         (found.typ == kAttrString || found.typ == kAttrDynamicString);
}

bool ReadFontName(const TEntityRecord& entity, char suffix, TShortString& faceName) {
  TAttributeRecord attribute;
  if (!FindFontAttribute(entity, kFontNameAttribute, suffix, attribute)) return false;
  faceName = attribute.str;
  return true;
}

bool ReadLogFont(const TEntityRecord& entity, char suffix, TLogFont& font) {
  TAttributeRecord attribute;
  if (!FindFontAttribute(entity, kLogFontAttribute, suffix, attribute)) return false;
  // The result is not passed on: a value of the wrong length still counts as present and leaves
  // font as it was, so a caller that wants fallback values sets them in font before the call.
  DecodeLogFontValue(attribute.str.View(), font);
  return true;
}

// The entity's LOGFONT when it has a whole one.
bool EntityLogFont(const TEntityRecord& entity, TLogFont& font) {
  TAttributeRecord attribute;
  // Here a value of the wrong length does count as missing, which sends the weight, italic and
  // character set getters to their defaults.
  return FindFontAttribute(entity, kLogFontAttribute, 0, attribute) && DecodeLogFontValue(attribute.str.View(), font);
}

void WriteStyleAttributes(TEntityRecord& entity, char suffix, bool windowsFont, std::string_view styleName,
                          std::string_view faceName, const TLogFont& logFont) {
  SetEntityStringAttribute(entity, FontAttributeName(kStyleNameAttribute, suffix).View(), styleName);
  if (!windowsFont) return;
  SetEntityStringAttribute(entity, FontAttributeName(kFontNameAttribute, suffix).View(), faceName);
  SetEntityStringAttribute(entity, FontAttributeName(kLogFontAttribute, suffix).View(),
                           LogFontAttributeValue(logFont).View());
}

}  // namespace

void SetEntityStringAttribute(TEntityRecord& entity, std::string_view name, std::string_view value) {
  TRecordStore& store = RecordStoreOf(entity);
  TAttributeRecord attribute;
  const std::string_view cut = value.substr(0, kAttributeStringMax);
  if (FindAttributeIn(store, entity.attrHead, name, attribute)) {
    // The found record is written back with its other fields unchanged. The ends of the chain do
    // not move, so the entity itself needs no update on this path.
    attribute.str = TShortString(cut);
    WriteAttribute(attribute);
    return;
  }
  InitAttribute(attribute, kAttrString);
  attribute.name = TShortString(name.substr(0, kAttributeNameMax));
  attribute.str = TShortString(cut);
  if (AddAttributeIn(attribute, store, entity.attrHead, entity.attrTail)) UpdateEntity(entity);
}

void WriteTextStyleAttributes(TEntityRecord& entity, bool windowsFont, std::string_view styleName,
                              std::string_view faceName, const TLogFont& logFont) {
  WriteStyleAttributes(entity, 0, windowsFont, styleName, faceName, logFont);
}

void WriteRoomTextStyleAttributes(TEntityRecord& room, int kind, bool windowsFont, std::string_view styleName,
                                  std::string_view faceName, const TLogFont& logFont) {
  WriteStyleAttributes(room, RoomLabelSuffix(kind), windowsFont, styleName, faceName, logFont);
}

bool ReadTextStyleNameAttribute(const TEntityRecord& entity, TShortString& styleName) {
  TAttributeRecord attribute;
  if (!FindFontAttribute(entity, kStyleNameAttribute, 0, attribute)) return false;
  styleName = attribute.str;
  return true;
}

bool ReadTextStyleAttributes(const TEntityRecord& entity, TShortString& styleName, TShortString& faceName,
                             TLogFont& logFont) {
  // On false, outputs read before the missing attribute have already been replaced: with 6787
  // present and 6788 absent, styleName is new while faceName and logFont are untouched.
  return ReadTextStyleNameAttribute(entity, styleName) && ReadWindowsFontNameAttribute(entity, faceName) &&
         ReadLogFontAttribute(entity, logFont);
}

TShortString LogFontAttributeValue(const TLogFont& font) {
  std::uint8_t bytes[kLogFontValueLength] = {};
  // The order fixes the offsets 0, 4, 8, 12 and 16 that DecodeLogFontValue reads back.
  const std::int32_t words[] = {font.height, font.width, font.escapement, font.orientation, font.weight};
  for (int i = 0; i < 5; ++i) PutLittleEndian32(bytes + 4 * i, words[i]);
  const std::uint8_t flags[] = {font.italic,        font.underline,     font.strikeOut, font.charSet,
                                font.outPrecision,  font.clipPrecision, font.quality,   font.pitchAndFamily};
  std::memcpy(bytes + 20, flags, sizeof flags);
  std::memcpy(bytes + 28, font.faceName, sizeof font.faceName);
  // The length is given explicitly because the value holds zero bytes: a height of 1250 is stored
  // as E2 04 00 00, and a C string would end there after two characters.
  return TShortString(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

bool DecodeLogFontValue(std::string_view value, TLogFont& font) {
  // Tested before anything is written, so font stays whole on failure and the reads below, which
  // reach byte 59, stay inside the value.
  if (value.size() != kLogFontValueLength) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
  font.height = GetLittleEndian32(bytes);
  font.width = GetLittleEndian32(bytes + 4);
  font.escapement = GetLittleEndian32(bytes + 8);
  font.orientation = GetLittleEndian32(bytes + 12);
  font.weight = GetLittleEndian32(bytes + 16);
  font.italic = bytes[20];
  font.underline = bytes[21];
  font.strikeOut = bytes[22];
  font.charSet = bytes[23];
  font.outPrecision = bytes[24];
  font.clipPrecision = bytes[25];
  font.quality = bytes[26];
  font.pitchAndFamily = bytes[27];
  std::memcpy(font.faceName, bytes + 28, sizeof font.faceName);
  // A name that fills all 32 bytes is cut so that it ends as a C string does.
  font.faceName[sizeof font.faceName - 1] = 0;
  return true;
}

void ClearLogFont(TLogFont& font) { font = TLogFont(); }

bool ReadWindowsFontNameAttribute(const TEntityRecord& entity, TShortString& faceName) {
  return ReadFontName(entity, 0, faceName);
}

bool ReadLogFontAttribute(const TEntityRecord& entity, TLogFont& font) { return ReadLogFont(entity, 0, font); }

TShortString GetWindowsFontFaceName(const TEntityRecord& entity) {
  TShortString reference;
  if (!ReadWindowsFontNameAttribute(entity, reference)) return "Courier New";
  // "TArial" gives "Arial". An empty reference is returned as it is, since substr(1) of an empty
  // view throws; the default face is only for a missing attribute.
  return reference.Empty() ? reference : TShortString(reference.View().substr(1));
}

std::int32_t GetEntityFontWeight(const TEntityRecord& entity) {
  TLogFont font;
  return EntityLogFont(entity, font) ? font.weight : 400;
}

// Only a weight of exactly 700 counts: 600 and 900 give false, as does the default 400.
bool IsEntityFontBold(const TEntityRecord& entity) { return GetEntityFontWeight(entity) == 700; }

std::int32_t GetEntityFontItalic(const TEntityRecord& entity) {
  TLogFont font;
  return EntityLogFont(entity, font) ? font.italic : 0;
}

std::int32_t GetEntityFontCharSet(const TEntityRecord& entity) {
  TLogFont font;
  return EntityLogFont(entity, font) ? font.charSet : 1;
}

char RoomLabelSuffix(int kind) {
  switch (kind) {
    case 5: return '1';
    case 6: return '2';
    default: return '3';
  }
}

bool ReadRoomFontNameAttribute(const TEntityRecord& room, int kind, TShortString& faceName) {
  return ReadFontName(room, RoomLabelSuffix(kind), faceName);
}

bool ReadRoomLogFontAttribute(const TEntityRecord& room, int kind, TLogFont& font) {
  return ReadLogFont(room, RoomLabelSuffix(kind), font);
}

// Not the inverse of RoomLabelSuffix, which names the font attributes and not the label: a label
// name ending in "4" has kind 4, and its font is kept under suffix "3".
bool LabelTextKind(const TAttributeRecord& label, int& kind) {
  std::string_view name = label.name.View();
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) return false;
  switch (name.back()) {
    case '1': kind = 5; return true;
    case '2':
    case '3': kind = 6; return true;
    case '4': kind = 4; return true;
    default: return false;
  }
}

bool LabelUsesWinFont(const TEntityRecord& room, const TAttributeRecord& label) {
  int kind = 0;
  // The kind is tested first because a kind left at 0 would shift by -4, which is undefined. Kinds
  // 4 to 6 shift by 0 to 2: for kind 5, a flag of 2 gives (2 >> 1) & 1 = 1.
  return LabelTextKind(label, kind) && ((room.WinFontFlag >> (kind - 4)) & 1) != 0;
}

}  // namespace kv
