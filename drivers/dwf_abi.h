#pragma once
// The DWF writer module (KvDwf.dll, libkvdwf.so here) as the program and the module both see it.
// Texts are zero-terminated ANSI (CP1250); line ends are 16-bit device coordinates passed as 32-bit
// values, y up.
#include <cstdint>

namespace kv::dwfabi {

inline constexpr int kColourCount = 256;

// The colour map, passed by value: the count (always 256), then red, green, blue and 255 for each
// palette colour.
struct TDwfColorMap {
  std::int32_t count;
  std::uint8_t rgba[kColourCount][4];
};
static_assert(sizeof(TDwfColorMap) == 1028);

using TDwfOpen = std::int32_t(const char* fileName, const char* company, const char* creator, const char* title);
using TDwfClose = std::int32_t();
using TDwfWriteColorMap = void(TDwfColorMap map);
using TDwfWriteColorIndex = void(std::int32_t colour);
using TDwfLineWriteAttributes = void(std::int32_t weight, std::int32_t cap);
using TDwfWriteLine = void(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
using TDwfOpen1 = std::int32_t(const char* fileName);
using TDwfWriteKeywords = void(const char* keywords);
using TDwfWriteBackground = void(std::int32_t colour);

}  // namespace kv::dwfabi
