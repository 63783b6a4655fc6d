#pragma once
// The placement cursor of measured placement: a reference point on a wall face and a position
// moved along that face by typed offsets, then a width typed from it. Offsets are chords measured
// on the wall's axis; on a curved wall they become arc lengths on the face, so that the numbers
// the user types are the distances a tape across the wall's axis would show. The cursor never
// leaves the face's range: a step that would is ignored.
//
// Two arrows mark the reference point and the current position on the screen, in the highlight
// colour; each drawn arrow remembers its length, so that it is erased as drawn even when the view
// changed in between.
#include <cstdint>
#include <type_traits>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"
#include "geometry/wall_axis.h"

namespace kv {

struct TOpeningCursor {
  TVec3 Point{};          // reference point on the near face, clamped into the face's range
  std::int16_t Direction = 1;  // +1 when the wall point picked lies further along than Point
  TWallAxis WallAxis{};
  TWallAxis FaceAxis{};   // the face on Point's side
  float Position = 0;     // along value on the face of the current position
  float LastOffset = 0;   // the offset typed last in the first-offset step
  float WidthOffset = 0;  // the width typed so far in the width step
  float LastWidth = 0;    // the width typed last
  float MarkA = 0, MarkB = 0;  // along values of the drawn position marks
  std::uint8_t MarkAShown = 0, MarkBShown = 0;
  std::uint8_t ReferenceShown = 0;
  float offsetStart = 0;  // the position the typed offsets count from (the reference, then each
                          // opening's far end)
  float offsetSum = 0;    // the offsets typed since, as one chord
  float faceStart = 0, faceEnd = 0;  // the face's along range
  float markLength = 0;              // the arrows' length when they were drawn
};
static_assert(std::is_trivially_destructible_v<TOpeningCursor>);

// Set-up for the wall picked at wallPoint after the reference point: selection set 12 cleared,
// the reference moved onto the near face and clamped into its range, no marks shown.
void InitOpeningCursor(TOpeningCursor& cursor, const TVec3& reference, const TVec3& wallPoint, float lastOffset,
                       float lastWidth, const TEntityRecord& wall);

// The face along value that a chord x measured on the wall's axis from Point covers, with x's
// sign; x itself on a straight wall.
float FaceOffsetOfChord(const TOpeningCursor& cursor, float x);
// value + step when that stays within the face's range (a tolerance of a ten-thousandth of its
// ends' size), else value.
float StepWithinRange(const TOpeningCursor& cursor, float step, float value);

// A typed first offset: the position moves by it in the cursor's direction. Offsets add up as one
// chord from where they started, so that 500 and 500 on a curved wall land where 1000 would.
void MoveCursor(TOpeningCursor& cursor, float x);
// A typed width: added to the width so far when the end stays on the face.
void MoveCursorWidth(TOpeningCursor& cursor, float x);
// The width so far becomes part of the position, where the next offsets start.
void CommitCursorWidth(TOpeningCursor& cursor);
// The world point of the position plus the width so far, on the face at Point's height.
TVec3 CursorPoint(const TOpeningCursor& cursor);

// Erases what is shown, then draws the reference arrow, the arrow at CursorPoint and, with
// withFirstMark, the arrow at the position.
void DrawCursorMarks(TOpeningCursor& cursor, bool withFirstMark);
void EraseCursorMarks(TOpeningCursor& cursor);
// The cursor goes: its marks erased, and with backToView the view before the zoom to the wall
// restored.
void DropCursor(TOpeningCursor& cursor, bool backToView);

// The distance from the reference in the info line (6319 along the face on a straight wall; 6320
// to the position and, in the width step, 6321 and the width so far on a curved one), and message
// 6284 in the status bar.
void ShowCursorDistance(const TOpeningCursor& cursor, bool widthStep);

}  // namespace kv
