#pragma once
// Turning a selection about a centre in the drawing plane (mode 516). The angle is typed and kept
// in the drawing settings, or given by dragging: the picks gather in set 13, a reference point
// gives the start direction and the next point the new one while the rubber band turns the picks
// (or only their extents rectangle past the echo threshold). With the copy switch on, copies are
// turned and the originals stay. Each turn is one undo step; a break keeps what was turned.
//
// Walls turned in place gather in set 12 for the wall editing command (Shift+F7, mode 1117);
// turned copies have their junctions renewed at once.
#include <cstdint>

#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

inline constexpr std::int16_t kRotateMode = 516;
inline constexpr std::int16_t kRotateLabel = Msg(3273);
// The picks of the dragging way.
inline constexpr std::int16_t kRotatePickSet = 13;

// The settings of the rotate command, by their offsets in the stored records.
namespace rotate_at {
// 780 and 782 are the layout rotation of the plot; the command's own pair lies in bytes that no
// stored layout names.
inline constexpr int kRelativeAngle = 334;   // drawing settings, byte: a typed angle counts clockwise
inline constexpr int kRotationAngle = 330;   // drawing settings, f32 radians
inline constexpr int kRotationCentre = 786;  // drawing settings, three reals
inline constexpr int kRotateCopy = 434;      // view state, byte: turn copies, keep the originals
// No stored layout names this byte (435 is the 3D mirror's copy switch).
inline constexpr int kRotateDragging = 437;  // view state, byte: the angle is given by dragging
}  // namespace rotate_at

float RotationAngle();
void SetRotationAngle(float radians);
TVec3 LastRotationCentre();
void SetLastRotationCentre(const TVec3& centre);
bool RelativeRotationAngle();
void SetRelativeRotationAngle(bool on);
bool RotateCopy();
void SetRotateCopy(bool on);
bool RotateByDragging();
void SetRotateByDragging(bool on);

// Turns every entity of the filter (or a copy of it, after the copy switch) counter-clockwise by
// angle about centre, as one undo step with the command's label. A typed angle (dragged off)
// counts clockwise under the relative switch. Entities on locked layers are counted but stay. A
// copy the store refuses leaves its original untouched and is reported once. Answers the count.
std::int32_t RotateSelection(const TEntityFilter& filter, float angle, const TVec3& centre, bool dragged);

void RegisterRotateMode();

}  // namespace kv
