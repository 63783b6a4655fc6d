#pragma once
// Mode 337: the user places the plot frame, the sheet as it will be plotted, on the drawing. The
// frame (the paper, the printable area inside it when that is smaller, and the grid of sheets of a
// tiled plot) follows the pointer as a rubber band; a click makes the point the plot origin.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kPlotFrameModeNumber = 337;

// What the rubber band reads while the mode waits for the point.
struct TPlotFrameEcho {
  float outerHalfWidth = 0, outerHalfLength = 0;
  float innerHalfWidth = 0, innerHalfLength = 0;
  std::int32_t columns = 1, rows = 1;
  // The printable area covers the paper (within one drawing unit): no inner frame.
  std::uint8_t PrintableIsPaper = 1;
};
TPlotFrameEcho& PlotFrameEcho();

// The rectangle centred at the centre, with the grid of sheets when the drawing plots on more
// than one; turned by the layout rotation unless raster output is on. mode 0 removes, 1 draws.
void DrawPlotFrame(const TVec3& centre, float halfWidth, float halfLength, std::int16_t mode, std::int16_t colour,
                   bool withGrid);
// The frames as mode 337 computes them, at the drawing's plot origin: shown (mode 1) while the
// plot menu waits, erased (mode 0) when the plot command ends or its setup form changes the paper.
void DrawPlotFrames(std::int16_t mode);
// The rubber band of echo kind 12 around the cursor.
void DrawPlotFrameEcho(const TVec3& cursor);

// Registers mode 337 and its echo drawer.
void RegisterPlotFrameMode();

}  // namespace kv
