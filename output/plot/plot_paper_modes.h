#pragma once
// The small modes the plot command calls from its menu: 335 does nothing, 336 asks one question.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kPlotIdleMode = 335;
inline constexpr std::int16_t kPlotQuestionMode = 336;

void RegisterPlotPaperModes();

}  // namespace kv
