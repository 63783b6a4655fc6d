#pragma once
// The small modes the plot command calls from its menu: 331 chooses the plot scale, 335 does
// nothing, 336 asks one question.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kPlotScaleMode = 331;  // io TPlotModeRequest
inline constexpr std::int16_t kPlotIdleMode = 335;
inline constexpr std::int16_t kPlotQuestionMode = 336;

// The plot command's block: set to 1 when the mode changed a plot setting.
struct TPlotModeRequest {
  std::uint8_t changed = 0;
};

void RegisterPlotPaperModes();

}  // namespace kv
