#pragma once
// Copying a selection many times in a regular pattern, branched to from the copy command: the
// rectangular array (mode 513) on a grid along x and y whose axes may be turned, and the polar
// array (mode 514) around a centre, each copy optionally turned with its place. Both can raise each
// copy by a height step. Item 1 (1, 1) is the original; counts count it and are used by their
// absolute values. Every run is one undo step; a break or a copy the drawing refuses ends it at
// once, keeping what was placed.
//
// With the automatic selection on (bit 15 of its word), the word is held at 0 for the run, the
// copies gather in set 15 and join the word's set at the end (CollectCopies).
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/records/entity_transform.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

inline constexpr std::int16_t kRectangularArrayMode = 513;
inline constexpr std::int16_t kPolarArrayMode = 514;
inline constexpr std::int16_t kRectangularArrayLabel = Msg(3416);
inline constexpr std::int16_t kPolarArrayLabel = Msg(3461);
// The originals of a run, and the copies gathered for the automatic selection.
inline constexpr std::int16_t kArrayOriginalsSet = 9;
inline constexpr std::int16_t kArrayCopiesSet = 15;

// The array commands keep their one remembered switch, the progress display of the rectangular
// array, as settings blob 47 of the drawing (version 1, one byte). The drawing settings have no
// byte left for it. A write the drawing refuses keeps the value for the run.
inline constexpr int kArraySettingsBlob = 47;
bool ArrayProgress();
void SetArrayProgress(bool on);

struct TRectangularArray {
  std::int32_t countX = 1, countY = 1;  // items along each axis, the original included
  float spacingX = 0, spacingY = 0;
  float heightStepX = 0, heightStepY = 0;  // z added per step of the x and the y index
  bool turned = false;
  float angle = 0;  // of the turned grid, radians
};

struct TPolarArray {
  std::int32_t count = 0;  // items around the centre, the original included; 0 as many as fit a turn
  float stepAngle = 0;     // radians between neighbours
  float heightStep = 0;
  bool rotateCopies = true;
  TVec3 centre{};
  TVec3 reference{};  // the point of the selection that travels around the centre
};

// One copy of the source: raised by (i - 1) h1 + (j - 1) h2 (the vector's z), added with its
// children on the source's layer, turned when rotate is set, moved by the vector, numbered as a
// copy and journalled; into set 15 with collect; drawn and counted. False, nothing added, when the
// drawing refuses the copy.
bool PlaceArrayCopy(const TEntityRecord& source, bool rotate, std::int32_t& runningNumber, bool collect,
                    std::int32_t& counter, float h1, float h2, std::int32_t j, std::int32_t i, TVec3& vector,
                    TEntityRotation& rotation);

// The items a polar array makes of its count and step: the count itself, or with 0 as many as fit
// in a full turn, at most 32767; a step too small to measure gives 1 (no copy).
std::int32_t PolarItemCount(std::int32_t count, float stepAngle);

// The runs over the selection of the filter; each answers the number of copies placed.
std::int32_t RunRectangularArray(const TEntityFilter& filter, const TRectangularArray& array);
std::int32_t RunPolarArray(const TEntityFilter& filter, const TPolarArray& array);

// Info line of the rectangular run: the x index of its count, the y index of its count.
void ShowArrayProgress(std::int32_t i, std::int32_t j, std::int32_t countX, std::int32_t countY);

void RegisterArrayCopyModes();

}  // namespace kv
