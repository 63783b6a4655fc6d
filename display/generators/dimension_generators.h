#pragma once
// The generator of linear dimensions (type 10): the dimension line, the extension lines, the end
// marks (arrows, ticks or dots), the measurement with its limits or tolerances, and for leader
// dimensions the leader with its shoulder and arrow. Each part is a line, circle or text record of
// its own, which the drawing settings' target word sends on:
//
//   0 (any other value)  drawn through the walk's callbacks while the context's drawingFlagD is set
//   1, 3                 added to the drawing's current layer (journalled in the caller's undo
//                        step) and drawn; with 3 the texts are left out
//   2                    handed to the export writer (TExportWriterPort)
//
// The computed layout is written back into the dimension's record.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/drawing/drawing_settings.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

// Drawing settings the generator reads: the target word, the switch that gives the parts the
// current style instead of the dimension's, and the text angle, which holds the angle of the text
// part being made and is put back afterwards.
inline constexpr int kDimensionTargetAt = settings_at::kDimOutputMode;  // i16
inline constexpr int kDimensionPartsCurrentStyleAt = 651;            // byte
inline constexpr int kTextPartAngleAt = 268;           // f32

inline constexpr std::int16_t kDimensionPartsDrawn = 0;
inline constexpr std::int16_t kDimensionPartsAdded = 1;
inline constexpr std::int16_t kDimensionPartsExported = 2;
inline constexpr std::int16_t kDimensionPartsAddedWithoutTexts = 3;

// The character of the fonts that shows plus-minus.
inline constexpr char kPlusMinusCharacter = '\x80';

// The dimension's parts; the record afterwards holds the measured length (dmdis), the first foot
// (dmpt3), the text's position and angle (dmtxtpt, dmtang) and the line's angle (dmangl). Nothing
// but its measuring points (with drawingFlagG) without drawContents.
void VectoriseDimension(TDisplayContext& ctx, TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                        TSegmentCallback segment, const TMat4& matrix);
// The same on a copy, for the drawing vectoriser.
void DrawDimensionEntity(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                         TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix);

// The direction of the dimension line by its type: 0 horizontal, 1 vertical, 2 from p2 to p1, 3 the
// given angle, any other horizontal.
float DimensionAngle(std::int16_t type, const TVec3& p1, const TVec3& p2, float angle);
// So that texts read from the left or from below: brought into [0, 2pi) (whatever the angle; one
// that is not a number counts as 0), then turned by pi when it lies above 91 degrees and up to
// 271 degrees, and left so.
float NormaliseTextAngle(float a);
// Within 4 degrees of each other or of opposite directions.
bool AnglesNearParallel(float a, float b);
// t and p2 lie strictly on the same side of the line through d1 and d2.
bool SideOfDimensionLine(const TVec3& t, const TVec3& p2, const TVec3& d1, const TVec3& d2);

}  // namespace kv
