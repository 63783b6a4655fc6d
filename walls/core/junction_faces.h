#pragma once
// The faces where two walls meet and the own axes of the two junctions of each pair: the butt corner
// of walls that continue each other, the mitre corner, the tee, the end landing on a joint of two
// walls, and a curved wall closed on itself.
//
// A is always the wall whose end is joined at the point P, B the other wall and C the third wall of a
// three-wall join. Every construction works on copies and fills its result only on success, so a
// caller that writes walls and junctions from the result on success alone leaves the drawing
// untouched by a failure.
//
// An own axis is a copy of its wall's carrier with the along and height extent of the face and the
// two flag bits of the junction's corner (bit 1 the wall's end, bit 0 its plus side). A face runs
// from its wall's minus side to its plus side where it cuts the wall's end; the two faces of a pair
// are one line (SameAxis), possibly of opposite senses.
#include <cstdint>

#include "geometry/vectors.h"
#include "geometry/wall_axis.h"

namespace kv {

struct TJunctionFaces {
  TWallAxis a, b;        // the walls' axes as they are to be stored
  TWallAxis ownA, ownB;  // the junctions' own axes
  TWallAxis faceA, faceB;
};

// Reverses the axis when s < 0.
void OrientAxis(TWallAxis& axis, float s);

// The own axis collapsed to its flagged end and then spread over the face's along extent there,
// with the face's heights; the flags are kept.
void FitJunctionToFace(const TWallAxis& face, TWallAxis& own);
// The own axis over the face's along extent, with bit 0 set when the face runs forward along it and
// bit 1 clear, both bits inverted when flip is set.
void FitJunctionToFaceByOrder(const TWallAxis& face, TWallAxis& own, bool flip);
// The own axis of a three-wall end: over the face's along extent, reversed (back >= front) in the
// second order; bit 0 set when the face reaches the wall's plus side line, bit 1 = atEnd.
void FitJunctionToFaceBySide(const TWallAxis& face, TWallAxis& own, bool atEnd, bool secondOrder);

// The butt corner of two walls that continue each other (parallel, concentric, or meeting at ends
// of both with tangents within 0.01 where one of them is an arc): each wall's end moves to the
// midpoint of the two ends (out.a, out.b), and the face spans only the overlap of the widths and
// heights there. False when the walls do not continue each other or do not overlap. Clears the
// axis error word.
bool ContinuationFaces(const TWallAxis& a, const TWallAxis& b, const TVec3& p, TJunctionFaces& out);
// The mitre corner: the face from the crossing of the minus side lines to that of the plus side
// lines, from the higher base to the lower top. False when the carriers do not cross, the heights
// do not overlap or an axis error is pending at its end (it clears the word first). out.a and out.b
// are the inputs: the junctions' own ranges move the walls' ends when they are added.
bool MitreFaces(const TWallAxis& a, const TWallAxis& b, const TVec3& p, TJunctionFaces& out);
// The tee of A's end onto B's side: the face on B's side line facing A, between A's side lines.
// B's own axis marks that region of B's side (bit 0 the side A lands on). False when the carriers
// do not cross, the heights do not overlap or an axis error is pending after the crossings are
// taken; the caller clears the word before whatever crossings of its own should count. out.a and
// out.b are the inputs: A's end moves with its junction's range when it is added, and B keeps its
// range (a landing beyond B's end is the caller's to extend).
bool TeeFaces(const TWallAxis& a, const TWallAxis& b, const TVec3& p, TJunctionFaces& out);

// The order of a three-wall join of A onto the joint of B and C: secondOrder is set when A and C
// lie on opposite sides of B, or when C points further along B than A does. False, and the first
// order, when A or C lies within 1 of B's line.
bool ThreeWallOrder(const TWallAxis& a, const TWallAxis& b, const TWallAxis& c, bool& secondOrder);
// Of the two ends of a face, the one nearer the middle of A.
TVec3 NearerFaceEnd(const TWallAxis& a, const TWallAxis& face);
// Cuts a tee's face at the joint's corner n (its start when v > 0, else its end), makes B's face
// the same line in B's face's sense, and fits A's own axis by side and B's own axis to it.
void ClipSharedFace(TWallAxis& ownA, TWallAxis& ownB, TWallAxis& faceA, const TVec3& n, float v,
                    TWallAxis& faceB, bool atEnd, bool secondOrder);

struct TThreeWallFaces {
  std::int16_t kindA;       // kThreeWallFirst or kThreeWallSecond
  TWallAxis ownAB, faceAB;  // A's junction against B
  TWallAxis ownAC, faceAC;  // A's junction against C
  TWallAxis ownB, faceB;    // B's tee side (kTeeSide)
  TWallAxis ownC, faceC;    // C's tee side (kTeeSide)
};

// A's end landing on B's side where B's junction (of kind kindOfJ, face faceOfJ) joins it to C:
// A's end is cut by two faces, against B and against C, meeting at the end of J's face nearer A's
// middle. False when either tee fails. Both tees are built on A as given, so the four junctions can
// be added together afterwards; the walls' ranges are left to the junctions' range rule.
bool ThreeWallFaces(const TWallAxis& a, const TWallAxis& b, const TWallAxis& c, std::int16_t kindOfJ,
                    const TWallAxis& faceOfJ, const TVec3& p, TThreeWallFaces& out);

// A curved wall closed on itself: when its arc runs one full turn within its width, closedWall runs
// exactly one turn from the wall's start, and its two ends meet at the face across its end; ownEnd
// and ownStart are the butt corners at the end and at the start. False, and nothing written, for a
// straight wall or an arc that misses the turn by more than its width.
bool ClosingFaces(const TWallAxis& wall, TWallAxis& closedWall, TWallAxis& ownEnd, TWallAxis& ownStart,
                  TWallAxis& face);

}  // namespace kv
