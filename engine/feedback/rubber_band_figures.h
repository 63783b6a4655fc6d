#pragma once
// The figures of the rubber band's second family (lines, arcs and construction lines in the
// current style's colour, and the polyline codes with their value display), drawn for the
// rubber band's dispatch (rubber_band.cpp).
#include "engine/feedback/rubber_band.h"

namespace kv {

// What every setter starts with: the echo record, its display context made anew for the view of
// the moment.
TEchoRecord& StartEchoRecord();
// Draws the figure of code (positive); a code without a figure draws nothing.
void DrawSecondFamilyFigure(int code, TEchoRecord& record, const TVec3& cursor);
// The info text of the polyline codes' values: the length and, when the area switch is on and it
// is above 0, the area, each with its offset, in the message set of the display mode.
void ShowEchoValues(const TEchoRecord& record, double length, double area);
// The polyline codes 64 to 68.
void DrawEchoPathFigure(int code, TEchoRecord& record, const TVec3& cursor);

}  // namespace kv
