#pragma once
// The HLI building-model reader (HLIPARSR.dll, libhliparsr.so here) and writer (hliwrite.dll,
// libhliwrite.so) as the program and the modules both see them.
//
// Records are byte images, little-endian, each field at a fixed offset; texts are 256 bytes, a length
// byte and up to 255 characters (CP1250). Lengths are doubles in the file's length unit. The files
// themselves are JSON documents (UTF-8) that only the two modules read and write.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kv::hliabi {

inline constexpr int kTextSize = 256;

// Header.
inline constexpr int kHeaderName = 0;
inline constexpr int kHeaderUnit = 256;
inline constexpr int kHeaderAngle = 260;
inline constexpr int kHeaderThird = 264;
inline constexpr int kHeaderSize = 268;

// Project.
inline constexpr int kProjectName = 0;
inline constexpr int kProjectNumber = 256;
inline constexpr int kProjectInfo = 512;  // seven texts
inline constexpr int kProjectInfoCount = 7;
inline constexpr int kProjectDates = 2304;  // day, month, year twice
inline constexpr int kProjectUser = 2328;
inline constexpr int kProjectTail = 2584;
inline constexpr int kProjectSize = 2588;

// Every object record begins with its floor numbers and, except the floor, its name.
inline constexpr int kFloorNumber = 0;
inline constexpr int kSecondNumber = 4;
inline constexpr int kObjectName = 8;

// Floor.
inline constexpr int kFloorHeight = 12;
inline constexpr int kFloorFlag = 44;
inline constexpr int kFloorName = 48;
inline constexpr int kFloorSize = 304;

// Wall.
inline constexpr int kWallNumber = 264;
inline constexpr int kWallStart = 268;  // x, y, z
inline constexpr int kWallEnd = 292;
inline constexpr int kWallWidth = 316;
inline constexpr int kWallHeight = 324;
inline constexpr int kWallKind = 332;
inline constexpr int kWallAxisOffset = 336;
inline constexpr int kWallRoofFlag = 344;
inline constexpr int kWallOpenings = 348;
inline constexpr int kWallValue352 = 352;
inline constexpr int kWallGroup = 356;
inline constexpr int kWallValue360 = 360;
inline constexpr int kWallSize = 364;

// Element (an opening of a wall).
inline constexpr int kElementNumber = 264;
inline constexpr int kElementType = 268;
inline constexpr int kElementWall = 528;
inline constexpr int kElementStart = 532;
inline constexpr int kElementSill = 548;
inline constexpr int kElementPlacement1 = 2180;
inline constexpr int kElementDepth = 2208;
inline constexpr int kElementPlacement = 3784;
inline constexpr int kElementWidth = 3804;
inline constexpr int kElementHeight = 3812;
inline constexpr int kElementValue5388 = 5388;
inline constexpr int kElementSwing = 5400;
inline constexpr int kElementSize = 5404;

// Column. Rectangular: 324 width, 332 depth; circular: 324 radius; oval: 324 length of the
// straight sides, 332 radius of the ends, both turned by 316. Polygonal: the pairs from 316.
inline constexpr int kColumnNumber = 264;
inline constexpr int kColumnPoint = 268;  // x, y, z
inline constexpr int kColumnTop = 308;
inline constexpr int kColumnAngle = 316;
inline constexpr int kColumnSize1 = 324;
inline constexpr int kColumnSize2 = 332;
inline constexpr int kColumnSize3 = 340;
inline constexpr int kColumnTail = 348;  // three int32 written 100, 1, 0
inline constexpr int kColumnPairs = 316;
inline constexpr int kColumnMaxPairs = 100;
inline constexpr int kColumnValueCount = 1916;  // pairs x 2
inline constexpr int kColumnPolygonAngle = 1920;
inline constexpr int kColumnSize = 1928;

// 2D line and text.
inline constexpr int kLineLayer = 0;
inline constexpr int kLineStart = 272;
inline constexpr int kLineEnd = 288;
inline constexpr int kLineColour = 304;
inline constexpr int kLineSize = 308;
inline constexpr int kTextLayer = 0;
inline constexpr int kTextValue = 272;
inline constexpr int kTextPosition = 528;
inline constexpr int kTextRecordSize = 544;

// Roof: the number of its surfaces at 276 (the reader fills it).
inline constexpr int kRoofValues = 264;  // three int32 written 1, 0, 0
inline constexpr int kRoofSurfaces = 276;
inline constexpr int kRoofSize = 280;

// Roof surface: kind 1 or 4 a roof plane drawn as its outline, 2 a slab of 3 to 36 vertices.
inline constexpr int kSurfaceKind = 264;
inline constexpr int kSurfaceThickness = 276;
inline constexpr int kSurfaceEdges = 284;
inline constexpr int kSurfaceOpenings = 288;
inline constexpr int kSurfaceValue300 = 300;
inline constexpr int kSurfaceDirection = 308;  // 1.0: the thickness is vertical
inline constexpr int kSurfaceSize = 316;
inline constexpr int kSlabMinVertices = 3;
inline constexpr int kSlabMaxVertices = 36;
inline constexpr int kContourMaxVertices = 100;

// Roof edge.
inline constexpr int kEdgeStart = 264;  // x, y, z
inline constexpr int kEdgeEnd = 288;
inline constexpr int kEdgeValue312 = 312;  // int32 1
inline constexpr int kEdgeAngle = 316;     // double 90.0
inline constexpr int kEdgeValue324 = 324;  // int32 1
inline constexpr int kEdgeValue328 = 328;  // int32 0
inline constexpr int kEdgeSize = 332;

// Roof opening.
inline constexpr int kOpeningKind = 264;  // int32 3
inline constexpr int kOpeningThickness = 268;
inline constexpr int kOpeningEdges = 276;
inline constexpr int kOpeningSize = 284;

// Attribute of an element.
inline constexpr int kAttributeName = 0;
inline constexpr int kAttributeValue = 256;
inline constexpr int kAttributeInts = 512;  // 1, 0, 0
inline constexpr int kAttributeSize = 524;

// The callback indexes of the reader, in the order the program registers them.
enum THliCallbackIndex : std::int32_t {
  kHliHeader = 0,
  kHliProject = 1,
  kHliFloor = 2,
  kHliWall = 3,
  kHliElement = 4,
  kHli2DLine = 5,
  kHli2DText = 6,
  kHliRoof = 7,
  kHliRectColumn = 8,
  kHliCircleColumn = 9,
  kHliOvalColumn = 10,
  kHliPolygonColumn = 11,
  kHliCallbackCount = 12,
};

// Unit codes of the header.
inline constexpr std::int32_t kUnitMillimetre = 1;
inline constexpr std::int32_t kUnitTenthMillimetre = 2;
inline constexpr std::int32_t kUnitHundredthMillimetre = 3;
inline constexpr std::int32_t kUnitInch = 4;
inline constexpr std::int32_t kAngleDegree = 1;
inline constexpr std::int32_t kAngleGon = 2;

// A callback gets the record and the address of its result (0 done, else failed).
using THliCallback = void(const std::uint8_t* record, std::int32_t* result);

// Reader.
using THliOpen = std::int32_t(const char* fileName, std::int32_t maxLength);  // 1 opened
using THliRead = std::int32_t(std::int32_t flags);                           // 0 read through
using THliClose = void(std::int32_t readResult);
using THliGetLastError = std::int32_t();
using THliGetErrorMessage = void(char* text, std::int32_t max);
using THliSetCallBack = void(std::int32_t index, THliCallback* callback);
// Surfaces of the roof being reported, 1..count; 1 when filled.
using THliGetRoofSurface = std::int32_t(std::int32_t surface, std::uint8_t* record);
// Edge 1..n of a surface (opening 0) or of one of its openings (1..m); 1 when filled.
using THliGetRoofEdge = std::int32_t(std::int32_t surface, std::int32_t opening, std::int32_t edge,
                                     std::uint8_t* record);
using THliGetRoofOpening = std::int32_t(std::int32_t surface, std::int32_t opening, std::uint8_t* record);
// The attributes of the element being reported: opened, walked (1 while one was filled), closed.
using THliAttributeOpen = std::int32_t();
using THliAttributeClose = void();
using THliGetAttribute = std::int32_t(std::uint8_t* record);
using THliGetAttributeInt = std::int32_t();

// Writer. Each Write* answers 1 when written.
using THliWriteOpen = std::int32_t(const char* fileName);  // 0 refused
using THliWriteClose = std::int32_t(std::int32_t footerResult);
using THliWrite = std::int32_t(const std::uint8_t* record);
// Running names (number -> name) the writer asks for while it writes a roof and its surfaces.
using THliNameCallback = void(std::int32_t number, char* name);
using THliWriteRoof = std::int32_t(const std::uint8_t* record, THliNameCallback* surfaceNames);
using THliWriteRoofSurface = std::int32_t(const std::uint8_t* record, THliNameCallback* edgeNames,
                                          THliNameCallback* openingNames);
using THliWriteFooter = std::int32_t();
// The value of an attribute the writer is about to write.
using THliAttributeCallback = std::int32_t(const std::uint8_t* attribute);
using THliSetAttribCallBack = std::int32_t(std::int32_t kind, THliAttributeCallback* callback);
using THliEndAttributeWriting = std::int32_t();

inline void PutInt(std::uint8_t* at, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}
inline std::int32_t GetInt(const std::uint8_t* at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                                   static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24);
}
inline void PutDouble(std::uint8_t* at, double value) { std::memcpy(at, &value, 8); }
inline double GetDouble(const std::uint8_t* at) {
  double value;
  std::memcpy(&value, at, 8);
  return value;
}
inline void PutText(std::uint8_t* at, std::string_view text) {
  const std::size_t n = text.size() < kTextSize - 1 ? text.size() : kTextSize - 1;
  at[0] = static_cast<std::uint8_t>(n);
  std::memcpy(at + 1, text.data(), n);
}
inline std::string GetText(const std::uint8_t* at) {
  return std::string(reinterpret_cast<const char*>(at + 1), at[0]);
}

static_assert(kHeaderSize == kHeaderThird + 4 && kProjectSize == kProjectTail + 4);
static_assert(kProjectInfo + kProjectInfoCount * kTextSize <= kProjectDates && kProjectUser + kTextSize == kProjectTail);
static_assert(kFloorSize == kFloorName + kTextSize && kWallSize == kWallValue360 + 4);
static_assert(kElementSize == kElementSwing + 4 && kObjectName + kTextSize == kElementNumber);
static_assert(kColumnPairs + kColumnMaxPairs * 16 == kColumnValueCount && kColumnSize == kColumnPolygonAngle + 8);
static_assert(kLineSize == kLineColour + 4 && kTextRecordSize == kTextPosition + 16);
static_assert(kEdgeSize == kEdgeValue328 + 4 && kSurfaceSize == kSurfaceDirection + 8);
static_assert(kAttributeSize == kAttributeInts + 12 && kOpeningSize == kOpeningEdges + 8);

}  // namespace kv::hliabi
