#include "foundation/core/pixel_rows.h"

#include <algorithm>
#include <climits>

#include "foundation/ports/display.h"

namespace kv {
namespace {

// The pixel count of x1..x2, 0 when x2 < x1 or when the range would not fit a count.
int RunLength(int x1, int x2) {
  const long long count = static_cast<long long>(x2) - x1 + 1;
  return count > 0 && count <= INT_MAX ? static_cast<int>(count) : 0;
}

}  // namespace

void PutPixelRun(int x1, int y, int x2, const std::uint8_t* buffer) {
  const int count = RunLength(x1, x2);
  if (count > 0) DisplayPort().DevicePutBits(x1, y, x2, buffer, count);
}

void PutPixelRuns(int x1, int y, int x2, std::uint8_t transparent, const std::uint8_t* buffer) {
  const int count = RunLength(x1, x2);
  int i = 0;
  while (i < count) {
    while (i < count && buffer[i] == transparent) ++i;
    const int start = i;
    while (i < count && buffer[i] != transparent) ++i;
    if (i > start) PutPixelRun(x1 + start, y, x1 + i - 1, buffer + start);
  }
}

void GetPixelRow(int x1, int y, int x2, std::uint8_t* buffer) {
  const int low = std::min(x1, x2);
  const int high = std::max(x1, x2);
  const int count = RunLength(low, high);
  if (count == 0) return;
  DisplayPort().DeviceGetBits(low, y, high, buffer, count);
  if (x2 < x1) std::reverse(buffer, buffer + count);
}

void PackBits(int n, std::uint8_t* buffer) {
  // Byte k is written only after pixels 0..8k+7 have been read, so the packing can share the buffer.
  std::uint8_t acc = 0;
  for (int i = 0; i < n; ++i) {
    if (buffer[i] != 0) acc = static_cast<std::uint8_t>(acc | (1u << (i % 8)));
    if (i % 8 == 7) {
      buffer[i / 8] = acc;
      acc = 0;
    }
  }
  if (n > 0 && n % 8 != 0) buffer[n / 8] = acc;
}

void UnpackBits(int nbytes, bool invert, std::uint8_t* buffer) {
  if (nbytes <= 0 || nbytes > INT_MAX / 8) return;
  // From the end: byte i div 8 lies before every byte already written, so it is still packed.
  const std::uint8_t set = invert ? 0 : 1;
  for (int i = 8 * nbytes - 1; i >= 0; --i) {
    const bool bit = (buffer[i / 8] >> (i % 8)) & 1u;
    buffer[i] = bit ? set : static_cast<std::uint8_t>(1 - set);
  }
}

}  // namespace kv
