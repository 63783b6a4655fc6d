#pragma once
// Polylines from pieces and back: lines and arcs that meet end to end joined into one polyline,
// a polyline exploded into lines and arcs, and the corner between two segments of one polyline
// filleted or chamfered by exploding it, working on two of its pieces and joining them again.
//
// Pieces are taken from the visible editable layers only: a piece the layer would not let go of
// could not be deleted and would stay beside its copy in the polyline. An explode either makes
// every piece or none: a refused piece takes back those made before it and the polyline stays.
// The join finds each next piece through an index of the pieces' ends, so a long chain costs no
// walk of the set per piece.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

// The selection sets the joins and corner edits work in.
inline constexpr int kPiecesSet = 15;
inline constexpr int kScratchSet = 12;
inline constexpr int kDetachedHolesSet = 14;

// The nearest line, arc or polyline of the visible editable layers at the point: a line or arc is
// answered; a polyline shows info 3027, nothing info 3028.
bool PiecePickEntity(const TVec3& point, TEntityRecord& piece);

// A line's first and second point; an arc's start and end point counter-clockwise.
void PieceEnds(const TEntityRecord& piece, TVec3& start, TVec3& end);

// The piece appended to the polyline, the end of it within 1 unit of `end` made its last point.
// False, nothing changed, when the records are not a polyline and a line or arc or neither end of
// the piece lies that close.
bool AppendPiece(TEntityRecord& polyline, const TEntityRecord& piece, const TVec3& end);

struct TJoinOptions {
  bool keepPieces = false;       // the pieces stay in the drawing beside the polyline
  bool useCurrentStyle = true;   // else the first piece's style
  bool alreadyCollected = false; // set 15 holds the pieces; else every line and arc is taken
};

// One polyline from the piece and every piece of set 15 that follows on from it end to end, the
// chain starting at the end nearer the pick. Closed when the chain comes back to its start. The
// pieces leave set 15 and, unless kept, the drawing. False, with the user told, when the polyline
// cannot be stored.
bool JoinPieces(const TEntityRecord& piece, const TVec3& pick, const TJoinOptions& options,
                TEntityRecord& polyline);

// Every segment of the polyline's outline (holes too when asked) as a line or arc on its layer in
// its style, journalled as created and put into the set when set > 0; then the polyline deleted.
// A piece the store refuses takes back every piece made so far: the polyline stays as it was and
// the refusal is reported once. False then, or when the polyline gave no piece.
bool ExplodePolyline(TEntityRecord& polyline, bool withHoles, int set);
// The polyline's own outline into the set (holes are not exploded).
bool ExplodeToSet(TEntityRecord& polyline, int set);

// The end of A that coincides with an end of B.
bool SharedEnd(const TEntityRecord& a, const TEntityRecord& b, TVec3& end);

// A point on a piece of set a next to a free end of it (one no other piece of set a shares),
// found through scratch set b.
bool FindChainStart(int a, int b, TVec3& point);

// What a rebuilt polyline takes over from the one it was exploded from.
struct TRebuildSource {
  bool closed = false;
  bool hatched = false;
  bool kindOne = false;
  bool hadHoles = false;
  TEntityAddress attrHead;  // a copy of its attributes (none: nothing to copy)
  TEntityRecord firstPiece;  // the piece a closed polyline starts from
  TVec3 pick{};
};

// Every piece of set 15 joined into polylines, one for each chain; the first takes the holes of
// set 14, and each the attributes, hatching and kind of the source.
void RebuildFromPieces(const TRebuildSource& source);

// The fillet or chamfer of two pieces picked at the points (the corner settings' radius and
// distances). Results shown as info messages.
void FilletPieces(const TEntityRecord& a, const TEntityRecord& b, const TVec3& pickA, const TVec3& pickB);
void ChamferPieces(const TEntityRecord& a, const TEntityRecord& b, const TVec3& pickA, const TVec3& pickB);

// The corner of the polyline between the segments at the two picks, filleted or chamfered, as one
// undo step: holes detached, the outline exploded, the two pieces worked and everything joined
// again. False when the two pieces do not meet (info 4869; the polyline is rebuilt all the same)
// or the polyline cannot be exploded.
bool PolylineCorner(TEntityRecord& polyline, const TVec3& pick, const TVec3& second, bool fillet);

}  // namespace kv
