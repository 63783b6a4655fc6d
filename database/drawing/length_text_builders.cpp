/*
 * Formats each value into a local string and then appends it, so the text already in the target is
 * kept and the limit `max` is applied in the append step alone.
 */
#include "database/drawing/length_text_builders.h"

#include "database/drawing/drawing_lengths.h"
#include "foundation/text/text_builders.h"

namespace kv {

void AppendLength(TShortString& dst, int max, float x) {
  TShortString text;
  FormatCurrentLength(text, x);
  AppendText(dst, max, text.View());
}

void AppendSignedLength(TShortString& dst, int max, bool withSign, float x) {
  // The sign must go in before the length, which is written without one. Zero and negative zero
  // are not below 0 and get none.
  if (withSign && x < 0) AppendChar(dst, max, '-');
  AppendLength(dst, max, x);
}

void AppendArea(TShortString& dst, int max, float x) {
  TShortString text;
  FormatCurrentArea(text, x);
  AppendText(dst, max, text.View());
}

void AppendVolume(TShortString& dst, int max, float x) {
  TShortString text;
  FormatCurrentVolume(text, x);
  AppendText(dst, max, text.View());
}

void AppendPaperLength(TShortString& dst, int max, float x) {
  TShortString text;
  FormatPaperLength(text, x);
  AppendText(dst, max, text.View());
}

void AppendPoint(TShortString& dst, int max, const TVec3& point, bool with3D, int style) {
  TShortString x, y, z;
  FormatCurrentLength(x, point.x);
  FormatCurrentLength(y, point.y);
  // Without `with3D` z stays empty, and the flag passed on below tells the builder so.
  if (with3D) FormatCurrentLength(z, point.z);
  AppendPointTexts(dst, max, x.View(), y.View(), z.View(), with3D, style);
}

}  // namespace kv
