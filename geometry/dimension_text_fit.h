#pragma once
// Whether the text of a linear dimension fits between its two points on the dimension line: where
// the text's footprint meets the line, where the text is inserted, and whether the end marks stay
// inside. The dimension display and the dimensioning command ask it with the same arguments.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

// The fields of the dimension record that the fit reads (the record's own names).
struct TDimensionFitStyle {
  float dmtxtsz = 0;  // text size
  float dmarrsz = 0;  // end-mark size, a factor of the text size
  float arratio = 0;  // arrow length ratio
  float dmslnt = 0;   // text slant, radians
  std::int16_t dmtic = 0;  // 0 arrows, 1 ticks, 2 dots, other values none
  bool nolftmk = false, nortmk = false;  // first / second end mark suppressed
};

struct TDimensionTextFit {
  float markLength = 0;    // what one end mark takes of the line
  float neededLength = 0;  // the footprint, one mark and a gap on each side
  bool marksInside = true;
  TVec3 middle{};     // halfway between the two dimension points
  TVec3 insertion{};  // the text's start, half a text height below its middle line
  TVec3 nearFoot{};   // where the footprint meets the line, nearer to the first point
  TVec3 farFoot{};
};

// The text of length textLength at textAngle centred between first and second, which lie on the
// dimension line at lineAngle; factor scales the text size (2 for a text of two lines), gap is
// left on each side (the caller passes one blank's width). True when the needed length is less
// than the available one. When the footprint cannot be found at all (angles that are not
// numbers), the text's own ends stand for it and the answer is false.
bool FitDimensionText(const TDimensionFitStyle& style, float available, float factor, float gap, const TVec3& second,
                      const TVec3& first, float lineAngle, float textAngle, float textLength, TDimensionTextFit& fit);

}  // namespace kv
