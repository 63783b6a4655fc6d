#pragma once
// Six constructions of the curves menu: the axis-parallel ellipse in a box of two corners (stored
// here), and the circles by centre and point, by diameter, through three points, tangent to three
// picked lines, and the arc of that tangent circle between its touch points. The circles and the
// arc go to the storing mode (commands2d/constructions/circle_store.h), so double lines, emphasis and curved walls
// apply to them as to every other curve; their modes hold the curve wall state from entry to end.
//
// The tangent circle of three lines is chosen by where the lines were picked: each pick on the
// inner side of its line (the side the triangle of the three lines lies on) gives the in-circle,
// one pick from the outside the ex-circle beyond that line. Parallel lines form no triangle and are
// refused; the picked lines are never changed.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kEllipseArcMode = 368;
inline constexpr std::int16_t kCircleCentreMode = 369;
inline constexpr std::int16_t kCircleDiameterMode = 370;
inline constexpr std::int16_t kCircleThreePointMode = 371;
inline constexpr std::int16_t kCircleThreeLinesMode = 383;
inline constexpr std::int16_t kArcThreeLinesMode = 384;

// The undo label of a stored ellipse.
inline constexpr std::int16_t kEllipseLabel = Msg(3291);
// The info-line messages of the constructions.
inline constexpr std::int16_t kEqualPointsMessage = Msg(442);
inline constexpr std::int16_t kNoCircleMessage = Msg(443);
inline constexpr std::int16_t kNotALineMessage = Msg(2103);
inline constexpr std::int16_t kNoTangentCircleMessage = Msg(2104);
inline constexpr std::int16_t kNoTangentArcMessage = Msg(2181);

// The rubber-band toggle's label.
inline constexpr std::int16_t kRubberBandKeyLabel = Msg(3780);

// How a key at a point prompt of these constructions is answered.
struct TEllipseKeyAnswer {
  std::int16_t onMessage = 0;   // shown when F1 switches the rubber band on
  std::int16_t offMessage = 0;  // ... and off
  std::int32_t backState = 0;   // Shift+F10 goes there (0 leaves)
  std::int32_t globalState = 0;  // any other key runs as a global command there
  bool allowGlobal = false;      // else other keys are ignored
  bool toggle = true;            // F1 toggles the rubber band
};

// F1 toggles RubberBandOn (the info line says which way), Shift+F10 sets the state to the back
// state; any other key, when global commands are allowed, is kept in keyOut, the state in
// savedStateOut, and the state becomes the global-command state. Keys that nothing takes leave
// the state as it is.
void HandleEllipseKey(std::int16_t key, std::int32_t& state, const TEllipseKeyAnswer& answer, std::int16_t& keyOut,
                      std::int32_t& savedStateOut);

// The key menu of a point prompt: cleared, key 1 the rubber-band toggle (when asked), the back key.
void SetEllipseKeys(bool withToggle);

// Registers modes 368 to 371, 383 and 384.
void RegisterEllipseModes();

}  // namespace kv
