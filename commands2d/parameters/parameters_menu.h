#pragma once
// The drawing parameters menu (mode 100, root menu page 2 F10): the drawing's general settings,
// kept with the drawing, switched and typed on its keys, and the way to the units (modes 101 and
// 102), the value lists (mode 103) and the drawing password (mode 106). Typed values are stored as
// typed: the settings check brings them into range when the drawing is opened again.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kParametersMenuMode = 100;
inline constexpr std::int16_t kParametersMenuNumber = 2;

// Text sizes given on paper or in the drawing: the text height and the dimension text height of
// the settings from one to the other, by the scale of the current zoom step (nothing at a free
// zoom, which has no scale to convert by).
void ConvertTextSizesToPaper(bool toPaper);

void RegisterParametersMenuMode();

}  // namespace kv
