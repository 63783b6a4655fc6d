#pragma once
// The visualisation export module (OvVisu.dll, libovvisu.so here) and the preview and export module
// (PvDlg.dll, libpvdlg.so) as the program and the modules both see them.
//
// Handles (area, object, instance) are 32-bit indexes into the module's own tables, 0 meaning none.
// The records are byte images, little-endian, fields one after the other at the offsets below. The
// fields that held addresses in the 32-bit original (the polygon record's loop and count arrays) are
// written 0 and never read: the arrays travel as arguments of their own, as the plot driver's record
// does.
//
// Coordinates reach the modules in metres, z up.
#include <cstdint>
#include <cstring>

namespace kv::ovabi {

// A vertex: x, y, z, u, v as singles (20 bytes); the program sends u = v = 0.
inline constexpr int kVertexFloats = 5;
inline constexpr int kVertexSize = 20;

// The polygon record (12 bytes): the loop count (openings + 1), then two address fields written 0.
inline constexpr int kPolygonSize = 12;
inline constexpr int kPolygonLoops = 0;

// The material record (64 bytes): red, green, blue 0..1; the singles 1, 1, 1, 0, 0.5, 0.2; 24 zero
// bytes; the 32-bit 16.
inline constexpr int kMaterialSize = 64;
inline constexpr int kMaterialRed = 0;
inline constexpr int kMaterialGreen = 4;
inline constexpr int kMaterialBlue = 8;
inline constexpr int kMaterialTail = 60;

// The result record of lmEndAreaObj (40 bytes): the object is usable when the 32-bit at 28 is not 0.
inline constexpr int kResultSize = 40;
inline constexpr int kResultUsable = 28;

// The instance record (8 bytes): the instance handle, then a word the program sets to 0.
inline constexpr int kInstanceSize = 8;

// The scene description (260 bytes): 16-bit 0, 16-bit -1, from byte 4 a zero-terminated name (CP1250).
inline constexpr int kSceneSize = 260;
inline constexpr int kSceneName = 4;

// OvVisu.
using TBeginAreaObj = void(std::int32_t zero, float angle, std::int32_t* area);
using TEndAreaObj = void(std::int32_t area, std::int32_t* object, std::uint8_t* result);
using TAreaObjAddTri = void(std::int32_t area);
// loops[i] holds counts[i] vertices; loops[0] is the outer loop, the others its openings.
using TAreaObjAddPol = void(std::int32_t area, std::int32_t zero, const std::uint8_t* polygon, std::int32_t minusOne,
                            const std::uint8_t* material, std::int32_t zero2, const float* const* loops,
                            const std::int32_t* counts);
using TMakeIObj = void(std::int32_t object, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                       std::int32_t e, std::int32_t f, const float* matrix, std::uint8_t* instance);
using TDelIObj = void(std::uint8_t* instance, std::int32_t* scratch);
using TDelObj = void(std::int32_t* object);

// PvDlg. The instances are count records of kInstanceSize bytes one after the other.
using TShowPreview = std::int32_t(std::int32_t count, const std::uint8_t* instances, std::int32_t one,
                                  const std::uint8_t* scene);
// Writes the instances to `fileName` (UTF-8); not 0 when written.
using TExportNoDialog = std::int32_t(std::int32_t count, const std::uint8_t* instances, std::int32_t one,
                                     const std::uint8_t* scene, const char* fileName);
using TExportSupported = std::int16_t();

inline void PutFloat(std::uint8_t* at, float value) { std::memcpy(at, &value, 4); }
inline float GetFloat(const std::uint8_t* at) {
  float value;
  std::memcpy(&value, at, 4);
  return value;
}
inline void PutInt(std::uint8_t* at, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}
inline std::int32_t GetInt(const std::uint8_t* at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                                   static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24);
}

}  // namespace kv::ovabi
