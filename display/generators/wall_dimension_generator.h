#pragma once
// The generator of wall dimensions (type 35): the inner, parts and outer rows of a wall dimension
// with their extension lines, delimiters, length texts, the openings' size and sill texts and the
// recesses' own dimensions and labels. It does not draw by itself: every piece is a line (type 1),
// arc (type 4) or text (type 7) record, a part, which the drawing settings' target word sends on
// as it does for the dimensions of type 10:
//
//   0 (any other value)  drawn through the walk's callbacks while the context's drawingFlagD is set
//   1, 3                 added to the drawing's current layer (journalled in the caller's undo
//                        step) and drawn
//   2                    handed to the export writer (TExportWriterPort)
//
// A record whose Size is not above 0, or whose rows are all switched off, is marked by a circle of
// half the delimiter size about its axis' centre.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kWallDimInnerReadError = 77;  // store error: an inner-chain point
inline constexpr std::int16_t kWallDimPartsReadError = 78;  // store error: a parts-chain point

void VectoriseWallDimension(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                            TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix);

// Who owns a text of a wall dimension: the text slot that places it (1 to 5), the point record
// holding that slot (chain 1 inner, 2 parts) or the wall dimension itself (chain 0, the outer
// row), where it would start without a hand placement and its direction without a hand turn. The
// pieces of one text (the sill prefix and value, the two label lines) share their owner.
struct TWallDimTextOwner {
  std::int16_t slot = 0;
  std::int16_t chain = 0;
  TEntityAddress point{};
  TVec3 anchor{};
  float baseAngle = 0;
  std::int32_t serial = 0;  // counts the texts laid out; equal for the pieces of one text
};

// A segment of a row along a straight wall: its two row points p (at along t0) and q (at t), the
// row distance, whether it is its row's first, the row nearest the wall, its length text as laid
// out (shown, its place, whether it fits) and the slot flags of that text.
struct TWallDimRowSegment {
  TVec3 p{}, q{};
  float t0 = 0, t = 0;
  float distance = 0;
  bool first = false;
  bool nearest = false;
  bool textShown = false;
  bool textFits = true;
  bool byHand = false;
  TVec3 textStart{};
  float textAngle = 0;
  float baseAngle = 0;
  bool middleLine = false;  // a middle extension line replaces the extension line at q
};

// What one walk of a wall dimension hands on instead of drawing. A sink that takes segments gets
// every segment of the rows along a straight wall with its length text, and the lines,
// delimiters and extension lines of those rows are left out.
class TWallDimSink {
 public:
  virtual ~TWallDimSink() = default;
  // A line, arc or text made; false when it could not be taken.
  virtual bool Part(TEntityRecord& part) = 0;
  // Told before Part of each text, with its owner.
  virtual void Text(const TWallDimTextOwner& /*owner*/, const TEntityRecord& /*text*/) {}
  virtual bool TakesSegments() const { return false; }
  virtual void Segment(const TWallDimRowSegment& /*segment*/) {}
  // The circle at the wall's centre that keeps a wall dimension without a drawn row visible and
  // pickable; a sink that turns the rows into entities of their own has no use for it.
  virtual bool TakesMarker() const { return true; }
};

// The wall dimension laid out as the drawing lays it out, its pieces handed to the sink; the
// layout's text scale is the screen's.
void WalkWallDimension(const TEntityRecord& dim, TWallDimSink& sink);

// Registers the generator for type 35.
void RegisterWallDimensionGenerator();

}  // namespace kv
