#pragma once
// The pixels of the current graphics device, row by row from the top, for tests that compare what
// was drawn: a picture drawn twice in exclusive-or must give the image back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "display/devices/gdt_device.h"

namespace kv::testing {

using TDeviceImage = std::vector<std::uint8_t>;

// Empty when the device cannot give its pixels.
inline TDeviceImage DeviceImage(int width, int height) {
  TDeviceImage bits(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  if (!DeviceGetBits(0, static_cast<std::int16_t>(height - 1), static_cast<std::int16_t>(width - 1), 0, bits)) {
    bits.clear();
  }
  return bits;
}

// Pixels read row by row from the top as text for a golden picture: one line a row, "." for colour
// 0, else the colour's hex digit; empty for no pixels.
inline std::string BitsPicture(const TDeviceImage& bits, int width, int height) {
  std::string out;
  if (bits.empty()) return out;
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      const int c = bits[static_cast<std::size_t>(row * width + x)];
      out += c == 0 ? '.' : "0123456789ABCDEF"[c & 15];
    }
    out += '\n';
  }
  return out;
}

// The device's pixels as such a picture; empty when the device cannot give them.
inline std::string DevicePicture(int width, int height) {
  return BitsPicture(DeviceImage(width, height), width, height);
}

// The ink of columns x0..x1 and rows y0..y1 (from the top): pixels of a colour other than 0.
inline int DeviceInk(const TDeviceImage& bits, int width, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += bits[static_cast<std::size_t>(y * width + x)] != 0;
  return n;
}

// With KV_SHOT_DIR set, the pixels into name.ppm there, to be looked at: colour 0 white, every other
// colour dark, so that the outlines show as on paper.
inline void WriteDeviceShot(const TDeviceImage& bits, int width, int height, const char* name) {
  const char* dir = std::getenv("KV_SHOT_DIR");
  if (!dir || bits.empty()) return;
  std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (std::uint8_t c : bits) {
    const char v = c == 0 ? char(255) : char(40 + (c % 4) * 40);
    out << v << v << (c == 0 ? char(255) : char(200));
  }
}

}  // namespace kv::testing
