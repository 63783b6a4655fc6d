#pragma once
// The timed shading command (mode 1075): an option menu for a shaded rendering of the entities the
// plot selection chooses. It hands the rendering to the shading sub-mode (1074) with a scratch
// layer of its own, tells how long the run took and can write the drawing window to a bitmap file.
// Its options are kept in the drawing's view state, so they are saved with it.
#include <cstdint>
#include <functional>
#include <string>

namespace kv {

inline constexpr std::int16_t kTimedShadingMode = 1075;
inline constexpr std::int16_t kShadingSubMode = 1074;

// Where the options live in the view state. The scope word is the plot selection's. The shading
// kind and quality take the two words the settings' repair already holds to 0..2 and 0..3. The
// render switch and the flag word are the hidden-line command's second tessellation and its flag
// word, whose bit 2 (the section box) is this menu's option D under the same key label.
namespace shading_at {
inline constexpr int kScope = 384;         // i16 0..2: every layer, the current layer, the named set
inline constexpr int kShadingKind = 564;   // i16 0..2
inline constexpr int kQuality = 566;       // i16 0..3
inline constexpr int kRenderSwitch = 562;  // byte
inline constexpr int kFlagWord = 632;      // i16: bit 0 option A, bit 1, bit 2 option D
}  // namespace shading_at

inline constexpr std::int16_t kShadingOptionA = 1;
inline constexpr std::int16_t kShadingFlagBit1 = 2;
inline constexpr std::int16_t kShadingOptionD = 4;

// The time operations: seconds since midnight and back; the elapsed time itself is
// ElapsedSeconds (render/hidden/hidden_line_modes.h), which counts a run across midnight.
std::int32_t SecondsOfDay(int hour, int minute, int second);
void SplitSeconds(std::int32_t seconds, int& hour, int& minute, int& second);
// "hh:mm:ss", each part led by "0" below two digits.
std::string FormatElapsed(std::int32_t seconds);

// The clock the command reads (seconds since midnight); tests set one and put back the default
// with an empty function.
void SetTimedShadingClock(std::function<std::int32_t()> clock);

void RegisterTimedShadingMode();

}  // namespace kv
