#pragma once
// The arc constructions of the curves menu: an arc about a centre from a start point towards an
// end point (361), through three points (364), and from a start point and a centre with a sweep
// angle (365), an arc length (366) or a chord (367). Each builds one arc record and hands it to
// mode 362, which stores it as an entity, a double line or a curved wall in one undo step; then
// the construction starts again for the next arc (366 ends after one).
//
// Also what the curve commands share: the key menu with the rubber-band toggle, the key handling
// of their point prompts, and the setters that send the curves menu to its constructions.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kCircleArcMode = 361;
inline constexpr std::int16_t kArcThreePointMode = 364;
inline constexpr std::int16_t kArcStartCentreAngleMode = 365;
inline constexpr std::int16_t kArcStartCentreLengthMode = 366;
inline constexpr std::int16_t kArcStartCentreChordMode = 367;

// The arc record through three points: an arc (type 4, the current style) about the circle
// through a, b and p, from a to b or from b to a, whichever runs through p counter-clockwise.
// False for collinear points or a p in the direction of an end; the record may be half made then.
// (geometry/arc_frames.h has the spatial arc through three points with its own frame.)
bool ArcThroughThreePoints(const TVec3& a, const TVec3& b, const TVec3& p, TEntityRecord& record);

// The key menu of a curve prompt: cleared, key 1 the rubber-band toggle when asked, the back key.
void SetCurveKeys(bool withToggle);

// A key given at a curve prompt instead of a point. F1 toggles the rubber band (in every state);
// the back key sets the state to backState; any other key, when allowGlobal is set, saves the
// state and the key and sets globalState, whose prompt runs the key as a global command (the
// saved state comes back after it); without allowGlobal the key is ignored.
void HandleCurveKey(std::int16_t key, std::int16_t& state, std::int16_t backState, std::int16_t& savedStateOut,
                    std::int16_t& keyOut, std::int16_t globalState, bool allowGlobal);

// The curves menu's next-mode setters: the mode number into the caller's result word. The one of
// mode 374 also makes the caller's one-byte block the called mode's io and writes the byte.
void SetNextMode361(std::int16_t& result);
void SetNextMode363(std::int16_t& result);
void SetNextMode364(std::int16_t& result);
void SetNextMode365(std::int16_t& result);
void SetNextMode366(std::int16_t& result);
void SetNextMode367(std::int16_t& result);
void SetNextMode368(std::int16_t& result);
void SetNextMode369(std::int16_t& result);
void SetNextMode370(std::int16_t& result);
void SetNextMode371(std::int16_t& result);
void SetNextMode372(std::int16_t& result);
void SetNextMode373(std::int16_t& result);
void SetNextMode374(std::uint8_t value, std::uint8_t& block, std::int16_t& result);
void SetNextMode375(std::int16_t& result);
void SetNextMode376(std::int16_t& result);
void SetNextMode377(std::int16_t& result);
void SetNextMode378(std::int16_t& result);
void SetNextMode379(std::int16_t& result);
void SetNextMode383(std::int16_t& result);
void SetNextMode384(std::int16_t& result);

// Registers modes 361, 364, 365, 366 and 367.
void RegisterCircleModes();

}  // namespace kv
