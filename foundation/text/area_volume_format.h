#pragma once
// Areas and volumes as texts in the drawing's unit systems: square or cubic feet, inches or acres
// in the imperial systems, square or cubic metres, centimetres or millimetres in the metric ones.
// The unit words are messages (89 feet, 90 inches, 481 the square prefix, 1097 acres, 1331..1333
// and 1517..1519 the metric square and cubic units). The sign is never written.
#include "foundation/text/length_format.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kAreaKind = 0;
inline constexpr int kVolumeKind = 1;

// x in square (kind 0) or cubic (kind 1) drawing units. An area in acres that is too large for
// the count is also shown on the info line. An unknown system gives the empty text.
void FormatAreaOrVolumeAs(TShortString& text, TLengthUnitSystem system, int kind, double x,
                          const TLengthSettings& settings);

}  // namespace kv
