#pragma once
// The small modes the plot command calls from its menu: 331 chooses the plot scale, 333 the plot
// paper of the paper table (and the user paper's size), 335 does nothing, 336 asks one question.
#include <cstdint>
#include <string>

namespace kv {

inline constexpr std::int16_t kPlotScaleMode = 331;  // io TPlotModeRequest
inline constexpr std::int16_t kPlotPaperMode = 333;  // io TPlotModeRequest
inline constexpr std::int16_t kPlotIdleMode = 335;
inline constexpr std::int16_t kPlotQuestionMode = 336;

// The plot command's block: set to 1 when the mode changed a plot setting.
struct TPlotModeRequest {
  std::uint8_t changed = 0;
};

// The 8-character function-key label of a paper-table index (0 the user paper, 1..23).
std::string GetPaperName(int index);
// The info line: the plot paper's length and width in the drawing's unit system.
void ShowPaperSizeInfo();

void RegisterPlotPaperModes();

}  // namespace kv
