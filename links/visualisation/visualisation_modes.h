#pragma once
// The visualisation preview as modes: 3013 waits for its next event and then runs the preview; 3015
// only runs the 3D view definition (mode 1001) and returns.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kVisualisationMode = 3013;
inline constexpr std::int16_t kVisualisationViewMode = 3015;
inline constexpr std::int16_t kViewDefinitionMode = 1001;

void RegisterVisualisationModes();

}  // namespace kv
