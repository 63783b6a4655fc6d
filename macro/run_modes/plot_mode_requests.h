#pragma once
// The blocks with which the macro modes ask the plot job's modes: the job begin (341), the plot run
// (342) and the job end (343). The macro holds the job's context as a 431-byte record; the blocks
// point at the mode's copy of it, and whatever the plot modes leave in it goes back to the macro.
// Until the plot modes are part of the program the engine answers these numbers as unknown modes.
#include <cstdint>
#include <string_view>

#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

inline constexpr int kPlotContextImageSize = 431;
using TPlotContextImage = std::uint8_t[kPlotContextImageSize];

inline constexpr std::int16_t kPlotBeginMode = 341;
inline constexpr std::int16_t kPlotRunMode = 342;
inline constexpr std::int16_t kPlotEndMode = 343;

// Not yet answered: no job was begun.
inline constexpr std::int16_t kPlotJobNotBegun = -1;

struct TMacroPlotBeginBlock {
  TPlotContextImage* context = nullptr;
  std::int16_t pixelSize = 0;
  std::int16_t driverOption = 0;
  float pageWidth = 0;
  float pageLength = 0;
  std::uint8_t toFile = 0;
  TShortString fileName;
  std::int16_t copies = 0;
  std::int16_t jobStatus = kPlotJobNotBegun;  // out
};

struct TMacroPlotRunBlock {
  TPlotContextImage* context = nullptr;
  TEntityFilter* selection = nullptr;
  std::uint8_t orderFlag1 = 0;
  std::uint8_t orderFlag2 = 0;
  std::uint8_t orderFlag3 = 0;
  TVec3 paperMin{}, paperMax{};
  TVec3 worldMin{}, worldMax{};
  TVec3 plotOrigin{};
  float rotation = 0;
  TShortString layoutFile;
  std::uint8_t useFrameLayer = 0;
  std::uint8_t variant = 1;  // 1 or 2
};

struct TMacroPlotEndBlock {
  TPlotContextImage* context = nullptr;
};

void RequestPlotBeginFor(TMacroPlotBeginBlock& block, std::int16_t& result);
void RequestPlotRunFor(TMacroPlotRunBlock& block, std::int16_t& result);
void RequestPlotEndFor(TMacroPlotEndBlock& block, std::int16_t& result);

}  // namespace kv
