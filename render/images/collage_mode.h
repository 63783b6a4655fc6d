#pragma once
// The image collage (mode 1099): pictures streamed onto the drawing window at chosen points and zoom
// steps, square spots of pixels painted or erased, and the screen handed to the screen picture
// output to be saved. The drawing is not changed: the collage lasts until the window is redrawn.
#include <cstdint>
#include <string_view>

#include "files/file_menu.h"
#include "render/images/image_output.h"

namespace kv {

inline constexpr std::int16_t kCollageMode = 1099;

// The stored scale index whose zoom factor stands for a zoom step: 8 - z below 0, else 10 - z.
int ZoomStepScaleIndex(int z);
// The next zoom step: PgDn enlarges (a step within -1..1 becomes 2, at most 9), PgUp reduces (one
// within -1..1 becomes -2, at least -10).
int NextZoomStep(int z, bool enlarge);
// A square of 2h + 1 pixels of colour index `colour` around device pixel (x, y), clipped to the
// window's columns and rows.
void PaintSpot(std::int32_t x, std::int32_t y, int h, std::uint8_t colour, const TOutputWindow& window);
// A picture file at device position (x, y) (its lower-left corner) at a zoom step: POF files are
// streamed, other pictures loaded and stretched to their size at that step. 0 when drawn.
std::int16_t DrawCollagePicture(std::int32_t x, std::int32_t y, std::string_view fileName, std::int16_t zoom,
                                bool mirror, bool inverted, bool transparent, bool usePalette);

void RegisterCollageMode();

}  // namespace kv
