#pragma once
// The hard-copy key: a picture of the graphics screen and a text copy of the console, as the
// hard-copy option asks, under names made of the clock tick count in the plot output folder
// (path slot 9).
#include <cstdint>
#include <functional>
#include <string>

namespace kv {

// The tick count in decimal, padded at the end with "_" to 8 characters, or its last 8 characters.
std::string HardcopyBaseName(std::int32_t ticks);
// Option 0 nothing; 1 or 3 the screen into base + message 1965; 2 or 3 the console into base +
// message 2403.
void ScreenHardCopy();
// Where the tick count comes from (GetTimeTicks by default); a seam kept for tests, nullptr the
// default again.
void SetHardcopyTicksSource(std::function<std::int32_t()> source);
// Installs the key's service for the engine.
void InstallHardcopyKey();

}  // namespace kv
