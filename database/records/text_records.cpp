/*
 * Fills in the style of a text record from the drawing settings, or turns a property record into a
 * text record. Both ways end by measuring the text, since len depends on the final characters and
 * font number.
 */
#include "database/records/text_records.h"

#include <cmath>

#include "database/drawing/drawing_state.h"
#include "database/ports/annotation.h"
#include "database/records/entity_io.h"

namespace kv {

void UpdateTextWidth(TEntityRecord& record) { record.len = VectorTextLength(record.txt, record.fontNum); }

void InitTextStyle(TEntityRecord& record, int kind) {
  const TDrawingSettings& settings = DrawingSettings();
  record.base = settings.DefaultBase();
  record.hite = settings.DefaultHeight();
  const TTextStyleSettings style = TextStyleSettings(settings, kind);
  record.txtsiz = style.height;
  record.width = style.width;
  record.slant = style.slant;
  record.aspect = style.aspect;
  record.font = style.font;
  // Needed before the blank metrics and the final width, which both go by fontNum.
  record.fontNum = VectorFontPort().FindVectorFont(record.font);
  record.ang = settings.TextAngle();
  if (kind != kTextKindDimension) {
    int leading = 0;
    while (leading < record.txt.len && record.txt.ch[leading] == ' ') ++leading;
    if (leading > 0) {
      std::int16_t cellHeight = 0, blankWidth = 0;
      VectorFontPort().GetVectorFontMetrics(record.fontNum, cellHeight, blankWidth);
      // A font without a cell height or a text without an aspect has no advance to give.
      if (cellHeight != 0 && record.aspect != 0) {
        // The conversion to double avoids an integer division, where 30 / 60 would give 0. With
        // txtsiz 40 and aspect 2 each blank advances 0.5 x 40 / 2 = 10.
        const double advance = double(blankWidth) / cellHeight * record.txtsiz / record.aspect;
        record.start.x = static_cast<float>(record.start.x + leading * advance * std::cos(double(record.ang)));
        record.start.y = static_cast<float>(record.start.y + leading * advance * std::sin(double(record.ang)));
      }
      // A text of blanks only becomes empty here, and the trailing loop then has nothing to do.
      record.txt = TShortString(record.txt.View().substr(static_cast<std::size_t>(leading)));
    }
    while (record.txt.len > 0 && record.txt.ch[record.txt.len - 1] == ' ') --record.txt.len;
  }
  UpdateTextWidth(record);
}

void MakeTextFromRecord(const TEntityRecord& record, TEntityRecord& text) {
  // The full copy comes first, so fields not set below, such as color, carry over from the
  // property.
  text = record;
  text.type = TEntityType::chars;
  text.start = record.prop_strt;
  text.txtsiz = record.prop_size;
  text.ang = record.prop_ang;
  text.txt = record.prop_str;
  text.base = 0;
  text.hite = 0;
  text.font = TShortString();
  text.fontNum = 0;
  text.slant = 0;
  text.aspect = 1;
  UpdateTextWidth(text);
}

}  // namespace kv
