#pragma once
// Holes of closed polylines: sub-contours that are taken off the polyline's area, hatched around
// and drawn with it. Polylines become holes of another and holes become polylines of their own
// again by handing over their path and attribute chains (nothing is copied); the hole-editing
// mode, polyline editing and the room and ceiling commands share these operations, and the two
// tests that tell whether a polyline may become a hole of another.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

// The selection set that holds the outer polyline alone while its holes are edited.
inline constexpr int kOuterPolylineSet = 9;

// True when the set holds exactly one entity, which is then read into the record.
bool SingleMember(int set, TEntityRecord& record);

// The hole with a segment nearest to the point, when nearer than the pick aperture (the later of
// equally near ones loses).
bool FindHoleNear(const TEntityRecord& polyline, const TVec3& point, TEntityRecord& hole);

// The polyline's computed texts from its length (holes included) and area (holes taken off);
// drawn when asked.
void UpdateHoleTexts(TEntityRecord& polyline, bool draw);

// Erases the polyline, journals it before the change when asked, frees the hole with its chains,
// stores the polyline and reads it again.
void RemoveHole(TEntityRecord& polyline, const TEntityRecord& hole, bool journal);

// The hole becomes a closed polyline of its own on the polyline's layer, in the current style,
// with the hole's path, attributes, number and kind; added to the set when asked, journalled as
// created when asked. Then the hole leaves the polyline. False, with the user told and nothing
// changed, when the new polyline cannot be stored.
bool DetachHole(TEntityRecord& polyline, TEntityRecord& hole, bool journal, int set, bool addToSet);

// Every polyline of the filter becomes a hole of the polyline, which must be the only member of
// set 9 (else info 1602, false). Polylines that own holes themselves are refused (info 5867); the
// break key stops after the polyline being handled. count: the holes added.
bool AttachHoles(TEntityRecord& polyline, TEntityFilter& filter, int& count);

// 1: info 5863; more: the count and message 5862 on the command input line.
void ShowHoleCount(int n);

// Results of HoleMatches.
inline constexpr int kHoleOwnerUnreadable = 1;
inline constexpr int kHoleCandidateUnreadable = 2;
inline constexpr int kHoleNotPolylines = 3;
inline constexpr int kHoleCandidateHasHoles = 4;
inline constexpr int kHoleAlreadyThere = 5;
// 0, or 5 when a hole of the owner has the candidate's outline (by the fingerprint of vertex
// roots and area terms), 1 to 4 as above.
int HoleMatches(TEntityAddress owner, TEntityAddress candidate);

// Results of CheckHolePlacement.
inline constexpr int kPlacementOuterUnreadable = 1;
inline constexpr int kPlacementCandidateUnreadable = 2;
inline constexpr int kPlacementNotPolylines = 3;
inline constexpr int kPlacementOutside = 4;    // a point of the candidate outside or in a hole
inline constexpr int kPlacementEnclosing = 5;  // the outer polyline lies inside the candidate
inline constexpr int kPlacementCrossing = 6;   // the outlines properly cross
int CheckHolePlacement(TEntityAddress outer, TEntityAddress candidate);

}  // namespace kv
