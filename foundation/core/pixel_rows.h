#pragma once
// Rows of pixel bytes to and from the graphics device, and their packing into bits.
// A packed row holds pixel i in bit i mod 8 of byte i div 8 (least significant bit first).
#include <cstdint>

namespace kv {

// Hands the bytes of pixels x1..x2 of row y to the device; nothing when x2 < x1.
void PutPixelRun(int x1, int y, int x2, const std::uint8_t* buffer);
// Puts every maximal run of bytes of pixels x1..x2 that differ from the transparent value, each
// at its own x range; the transparent bytes leave the screen as it is. Nothing when x2 < x1.
void PutPixelRuns(int x1, int y, int x2, std::uint8_t transparent, const std::uint8_t* buffer);
// Reads the pixels between x1 and x2 of row y (|x2 - x1| + 1 bytes); when x2 < x1 the buffer
// runs from x1 down to x2.
void GetPixelRow(int x1, int y, int x2, std::uint8_t* buffer);
// In place: n bytes, one per pixel (non-zero = set), become n bits; the bytes after the first
// (n + 7) div 8 keep what they held. Nothing when n <= 0.
void PackBits(int n, std::uint8_t* buffer);
// In place: the bits of nbytes bytes become 8 x nbytes bytes (the buffer must hold that many),
// 1 for a set bit and 0 for a clear one, or the reverse when invert is set. Nothing when
// nbytes <= 0.
void UnpackBits(int nbytes, bool invert, std::uint8_t* buffer);

}  // namespace kv
