#pragma once
// The regular polygon (mode 539): n sides from two points, stored as n lines and, when asked, a
// point at the centre, all in one undo step and one group of the current layer. The drawing
// settings choose how the two points define the figure (a vertex or an edge towards the second
// point, circumradius or inradius, centre or diameter) and keep n; the figure is laid out as its
// rubber band lays it out (commands2d/constructions/construction_echoes.h). The rectangle switch hands the
// command over to the rectangle command (mode 574). In building mode with double lines the
// command first makes a zone's construction layer current.
//
// Two equal points or fewer than 3 sides store nothing and ask for the second point again; an
// entity the layer refuses ends the polygon there and is reported once.
//
// RegisterPolygonModes registers the mode.
#include <cstdint>

#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr std::int16_t kRegularPolygonMode = 539;
inline constexpr std::int16_t kRectangleMode = 574;
inline constexpr std::int16_t kPolygonMenuNumber = 179;
inline constexpr std::int16_t kPolygonLabel = Msg(3426);
// The sides of every stored polygon carry these attribute flags; the centre point keeps the style's.
inline constexpr std::int16_t kPolygonSideAttribute = 3;

// ---- Helpers of the mode -----------------------------------------------------------------------

// Writes 574, the rectangle command, into the caller's result word.
void SetNextMode574(std::int16_t& result);

// Message 474 followed by the number of sides on the info line.
void ShowSideCount();

// Makes the current layer's zone's construction layer current when the zone differs from
// lastZone, when there is none, or with force, and takes that layer's workspace as the base and
// height of new entities; lastZone becomes the zone read. The result is the activation's when it
// was tried, else whether a zone was found.
bool SyncZoneConstruction(TShortString& lastZone, bool force);

void RegisterPolygonModes();

}  // namespace kv
