#pragma once
// Operations on text records (type 7): the text style of a new text from the drawing settings, the
// text's length in font units, and a text made from a property record (type 15).
#include "database/records/entity_record.h"

namespace kv {

// Text kinds of InitTextStyle: 1 dimension texts, 2 the second text kind, others general texts.
inline constexpr int kTextKindGeneral = 0;
inline constexpr int kTextKindDimension = 1;
inline constexpr int kTextKindSecond = 2;

// len := the sum of the glyph widths of the text in its font.
void UpdateTextWidth(TEntityRecord& record);
// base, hite, height, width, slant, aspect, font and angle from the drawing settings; for kinds
// other than 1 leading blanks are stripped, start moving one blank advance along the text angle
// for each, and trailing blanks are stripped. Then UpdateTextWidth.
void InitTextStyle(TEntityRecord& record, int kind);
// A text record at the property's text position, size and angle with its text.
void MakeTextFromRecord(const TEntityRecord& record, TEntityRecord& text);

}  // namespace kv
