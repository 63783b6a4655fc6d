#pragma once
// The evaluation cursor: walks one wall side by side and gives, piece by piece, the areas of its
// faces, the openings that cut them (negative areas), and its end faces, each with the room
// polyline the piece faces. A macro drives it step by step and keeps the cursor in a variable, so
// the cursor is a handle into a table of the walls' context (never 0), not an address: a handle
// that is unknown, forged or already freed is refused and touches nothing. ResetContext frees every
// cursor.
#include <cfloat>
#include <cstdint>
#include <string>

#include "database/layers/layers.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"
#include "walls/measure/opening_measure.h"

namespace kv {

// No point known: never a sane single, so a macro can test for it.
inline constexpr TVec3 kUndefinedPoint{FLT_MAX, FLT_MAX, FLT_MAX};

// Item codes given with each piece.
inline constexpr std::int16_t kItemWallFace = 0;  // 1..6 an opening of that kind
inline constexpr std::int16_t kItemJunctionBase = 10;  // 11..16 a junction of kind 1..6
inline constexpr std::int16_t kItemOther = -1;

// Operations.
inline constexpr std::int16_t kEvaluationCreate = 0;
inline constexpr std::int16_t kEvaluationBegin = 1;
inline constexpr std::int16_t kEvaluationSide = 2;
inline constexpr std::int16_t kEvaluationNext = 3;
inline constexpr std::int16_t kEvaluationFree = 4;

// One cursor.
struct TWallEvaluation {
  // The wall's mitred box, adjusted by its junctions: side A at acrossMin, side B at acrossMax.
  float AcrossA = 0, AcrossB = 0;
  float BottomZ = 0, TopZ = 0;
  float StartA = 0, EndA = 0;
  float StartB = 0, EndB = 0;
  std::uint8_t EdgeFlags[6] = {};
  TEntityAddress Cursor;  // the next item of the wall's chain
  std::int16_t Side = 0;  // 0 A, 1 B, 2 the start end face, 3 the end end face
  std::uint8_t EndOpenA = 0, EndOpenB = 0;  // end face 2 / 3 may be measured
  TEntityAddress Wall;
  std::uint8_t EndRetry = 0;  // the end face is measured in its second variant
  std::uint8_t LastRoomValid = 0;
  TEntityAddress LastRoom;
  std::uint8_t RoomLayerValid = 0;
  TEntityAddress RoomLayer;
  std::uint8_t RoomPickFlag = 0;
};

// What each call gives back; every call resets it first (texts empty, item code -1, the measure
// reset, the point undefined, status -1).
struct TWallEvaluationResult {
  std::int16_t status = -1;  // 0 done (more to come), 1 the side is done, -1 refused
  TVec3 point = kUndefinedPoint;
  std::string roomText, wallText, pieceText;
  TOpeningMeasure measure;
  std::int16_t itemCode = kItemOther;
};

// The cursor's single entry. op 0 creates a cursor into the handle; 1 begins on the wall; 2 chooses
// the side; 3 gives the next piece; 4 frees the cursor (the handle becomes 0).
void WallEvaluation(std::int16_t op, std::int32_t& handle, const TEntityRecord& wall, std::int16_t side,
                    TWallEvaluationResult& result);
// The cursors alive now (for tests and the macro machine's end-of-run check).
int WallEvaluationCursorCount();
// Frees every cursor alive: a macro that ends leaves none behind.
void FreeAllWallEvaluations();

}  // namespace kv
