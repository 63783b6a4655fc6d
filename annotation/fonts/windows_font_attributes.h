#pragma once
// The Windows font a text, a dimension or a wall dimension carries in its attributes, and the
// ones a room keeps for its three labels.
//
// Attribute 6788 (a string) holds the font reference: a kind letter ("T" TrueType, "W" another
// Windows font) and the face name. Attribute 6789 holds the LOGFONT: a value of exactly 80
// characters whose first 60 bytes are the structure in its Windows layout (height, width,
// escapement, orientation and weight as 32-bit little-endian integers; italic, underline,
// strike-out, character set, output precision, clip precision, quality, pitch and family as bytes;
// the face name as 32 zero-terminated bytes, ANSI code page) and whose last 20 carry nothing. The
// names are the texts of the messages, found without case; a room's names end in the label's
// suffix character.
#include <cstdint>
#include <string_view>

#include "database/ports/annotation.h"
#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kLogFontBytes = 60;

// The 80-character value of attribute 6789 for a LOGFONT, its last 20 characters zeros.
TShortString LogFontAttributeValue(const TLogFont& font);
// The LOGFONT of such a value; false, font untouched, unless the value is exactly 80 long.
bool DecodeLogFontValue(std::string_view value, TLogFont& font);
// A LOGFONT of 60 zero bytes.
void ClearLogFont(TLogFont& font);

// The value of 6788, with its kind letter; false when the entity has none.
bool ReadWindowsFontNameAttribute(const TEntityRecord& entity, TShortString& faceName);
// True when the entity has attribute 6789; the LOGFONT is taken only from a value of exactly 80
// characters, else it stays as it was.
bool ReadLogFontAttribute(const TEntityRecord& entity, TLogFont& font);

// The face of 6788 without its kind letter; "Courier New" without the attribute.
TShortString GetWindowsFontFaceName(const TEntityRecord& entity);
// From the entity's LOGFONT; without one (or with one that is not 80 characters long) weight 400,
// italic 0, character set 1.
std::int32_t GetEntityFontWeight(const TEntityRecord& entity);
bool IsEntityFontBold(const TEntityRecord& entity);
std::int32_t GetEntityFontItalic(const TEntityRecord& entity);
std::int32_t GetEntityFontCharSet(const TEntityRecord& entity);

// ---- Writing -------------------------------------------------------------------------------------
// Every command that makes or changes a text, a dimension or a wall dimension writes its style name
// (attribute 6787) and, in a Windows font, its font reference and LOGFONT. The writers never remove
// a stale 6788 or 6789; an append the full store refuses is not reported.

// Replaces the value of the named string attribute (cut to 80 characters) or appends a new one
// (hidden, kind 2) and writes the entity back, its chain having changed. Values are byte strings.
void SetEntityStringAttribute(TEntityRecord& entity, std::string_view name, std::string_view value);
// 6787 := styleName; in a Windows font also 6788 := faceName and 6789 := the LOGFONT value.
void WriteTextStyleAttributes(TEntityRecord& entity, bool windowsFont, std::string_view styleName,
                              std::string_view faceName, const TLogFont& logFont);
// The same with every name followed by the label's suffix (RoomLabelSuffix).
void WriteRoomTextStyleAttributes(TEntityRecord& room, int kind, bool windowsFont, std::string_view styleName,
                                  std::string_view faceName, const TLogFont& logFont);
// The value of 6787; false when the entity has none.
bool ReadTextStyleNameAttribute(const TEntityRecord& entity, TShortString& styleName);
// 6787, 6788 and 6789 in that order; true only when all three are there, stopping at the first
// missing one.
bool ReadTextStyleAttributes(const TEntityRecord& entity, TShortString& styleName, TShortString& faceName,
                             TLogFont& logFont);

// ---- Room labels ---------------------------------------------------------------------------------

// The suffix of a label's text kind: "3" for 4, "1" for 5, "2" for 6, "3" for any other.
char RoomLabelSuffix(int kind);
// As the plain reads, with the names of the kind's label.
bool ReadRoomFontNameAttribute(const TEntityRecord& room, int kind, TShortString& faceName);
bool ReadRoomLogFontAttribute(const TEntityRecord& room, int kind, TLogFont& font);
// The text kind of a label attribute by the last character of its trimmed name: "1" kind 5, "2"
// and "3" kind 6, "4" kind 4; false for any other.
bool LabelTextKind(const TAttributeRecord& label, int& kind);
// Whether the room draws the label's kind in a Windows font: bit 0 of its flag byte for kind 4,
// bit 1 for 5, bit 2 for 6.
bool LabelUsesWinFont(const TEntityRecord& room, const TAttributeRecord& label);

}  // namespace kv
