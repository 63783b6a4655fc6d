#pragma once
// The text builders that append lengths, areas, volumes and points in the open drawing's unit
// system (database/drawing_lengths.h), beside those of foundation/text_builders.h. Like them,
// each cuts its result to the capacity `max` (kept to 0..255) of its target.
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

// FormatCurrentLength of x, which carries no sign.
void AppendLength(TShortString& dst, int max, float x);
// The length with "-" in front when `withSign` is set and x < 0.
void AppendSignedLength(TShortString& dst, int max, bool withSign, float x);
void AppendArea(TShortString& dst, int max, float x);
void AppendVolume(TShortString& dst, int max, float x);
void AppendPaperLength(TShortString& dst, int max, float x);
// The coordinates as FormatCurrentLength writes them, in the form of AppendPointTexts
// (foundation/text_builders.h): style 0 bracketed, any other over the template messages.
void AppendPoint(TShortString& dst, int max, const TVec3& point, bool with3D, int style);

}  // namespace kv
