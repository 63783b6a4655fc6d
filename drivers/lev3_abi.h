#pragma once
// The level-3 shading driver's binary interface: the blocks the program hands to the driver's two
// entry points, "lev3_init" and "lev3_zf", and the optional record entry "lev3_rec". Every field
// has a fixed width and offset; the only departure from the blocks the drivers were first written
// for is that addresses (the command's data, command 1's two operations) are 64-bit pointers, which
// makes the command block 32 bytes and command 1's data 16.
#include <cstddef>
#include <cstdint>

namespace kv::lev3 {

inline constexpr std::uint32_t kHandshakeCode = 100;
inline constexpr std::uint32_t kCommandCode = 107;

// The handshake of "lev3_init": the driver ORs its capability bits into capabilities.
struct THandshake {
  std::uint32_t code = kHandshakeCode;
  std::uint32_t size = 16;
  std::uint16_t zero = 0;
  std::uint8_t unused[2] = {};
  std::uint32_t capabilities = 0;
};
static_assert(sizeof(THandshake) == 16);
static_assert(offsetof(THandshake, capabilities) == 12);

// One command of "lev3_zf": result goes in as the caller's word and comes back as the driver's
// (negative: failed; -1001 the driver declines this form of the command).
struct TCommand {
  std::uint32_t code = kCommandCode;
  std::uint32_t size = 32;
  std::int16_t command = 0;
  std::uint8_t unused[2] = {};
  std::int32_t result = 0;
  std::uint32_t dataSize = 0;
  std::uint32_t unused2 = 0;
  void* data = nullptr;
};
static_assert(sizeof(TCommand) == 32);
static_assert(offsetof(TCommand, command) == 8);
static_assert(offsetof(TCommand, result) == 12);
static_assert(offsetof(TCommand, dataSize) == 16);
static_assert(offsetof(TCommand, data) == 24);

// The command codes.
inline constexpr std::int16_t kOpenDevice = 1;
inline constexpr std::int16_t kCloseDevice = 2;
inline constexpr std::int16_t kPolygon = 3;
inline constexpr std::int16_t kPolygonWithEdges = 5;
inline constexpr std::int16_t kViewport = 16;
inline constexpr std::int16_t kFinishPicture = 32;
inline constexpr std::int16_t kBeginPicture = 48;
inline constexpr std::int16_t kBeginPictureSecond = 64;

inline constexpr std::int32_t kDeclined = -1001;
inline constexpr std::int32_t kDeviceFailed = -1000;

// The capability bit of a driver that shades.
inline constexpr std::uint32_t kCanShade = 0x100;
// Command 1's answer bits: set when the device cannot shade smoothly, cannot take the device-smooth
// attribute, and the third device flag.
inline constexpr std::int32_t kNoSmoothShading = 0x1;
inline constexpr std::int32_t kNoDeviceSmooth = 0x2;
inline constexpr std::int32_t kNoThirdFlag = 0x4;

// Command 1's data: the program's operations that put pixels on its graphics device.
using TDotOperation = void(std::int16_t x, std::int16_t y, std::int16_t colour);
using THLineOperation = void(std::int16_t x1, std::int16_t x2, std::int16_t y, std::int16_t colour);
struct TDeviceOperations {
  TDotOperation* dot = nullptr;
  THLineOperation* hline = nullptr;
};
static_assert(sizeof(TDeviceOperations) == 16);

// Command 16's data: the viewport in device pixels. The polygons' y grows upward within it: a
// vertex's device row is top + bottom - y.
struct TViewport {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
static_assert(sizeof(TViewport) == 16);

inline constexpr int kBatchVertices = 37;
struct TBatchVertex {
  std::int32_t x = 0, y = 0, z = 0;  // device pixels; z 0 (far) .. 32767 (near)
  std::int32_t colour = 0;           // smooth shading: 64 x the palette index
};
// The polygon attribute word, byte 0's flags.
inline constexpr std::uint8_t kAttrNoEdges = 0x01;
inline constexpr std::uint8_t kAttrConvex = 0x04;
inline constexpr std::uint8_t kAttrSmooth = 0x08;
inline constexpr std::uint8_t kAttrDeviceSmooth = 0x10;
inline constexpr std::uint8_t kAttrHole = 0x20;
inline constexpr std::uint8_t kAttrHoleBox = 0x40;
inline constexpr std::uint8_t kAttrDrawEdges = 0x80;

// Commands 3 and 5's data: one polygon. attributes[1] is the face colour, attributes[2] the edge
// colour. Bit (i - 1) % 8 of edges[(i - 1) / 8] draws the edge from vertex i to the next.
struct TPolygonBatch {
  std::int32_t count = 0;
  std::uint8_t attributes[4] = {};
  TBatchVertex vertices[kBatchVertices] = {};
  std::uint8_t edges[5] = {};
  std::uint8_t unused[3] = {};
};
static_assert(sizeof(TPolygonBatch) == 608);
static_assert(offsetof(TPolygonBatch, attributes) == 4);
static_assert(offsetof(TPolygonBatch, vertices) == 8);
static_assert(offsetof(TPolygonBatch, edges) == 600);

using TInitEntry = void(THandshake* block);
using TCommandEntry = void(TCommand* block);
// The optional record sink of the 3D element output: 0 when it took the record.
using TRecordEntry = std::int32_t(std::int16_t code, const void* data, std::uint32_t size);

}  // namespace kv::lev3
