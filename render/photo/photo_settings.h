#pragma once
// The settings the photo commands read: how picture measurements are rounded, whether their files
// carry a unit line, how a band lies against its axis, whether arcs are closed, whether triangle
// faces show their edges, which panes show the photographs, and the element keys' switches.
//
// They belong to the drawing, but neither the drawing settings nor the view state has bytes for
// them that no stored layout names, so they are the drawing's settings blob 53 (version 1,
// 17 bytes): rounding byte at 0, units-in-files byte at 1, band mode i16 at 2, closing byte at 4,
// pane mask byte at 5, face-edge mode i16 at 6, polyline shape, arc form, polygon form and slab
// bytes at 8 to 11, slab height f32 at 12, text switches byte at 16. A missing blob, or one of
// another length or version, reads as the defaults (all 0); values out of their range read as 0.
// A write the drawing refuses (none open, a read-only store) keeps the values for the program's
// run, until a write succeeds.
#include <cstdint>

namespace kv {

inline constexpr int kPhotoSettingsBlob = 53;
inline constexpr std::uint8_t kPhotoSettingsVersion = 1;

// 0 none, 1 whole millimetres, 2 whole centimetres.
std::int16_t PhotoRounding();
void SetPhotoRounding(std::int16_t rounding);
// Point lists and photo set-up files are written with a unit line.
bool PhotoUnitsInFiles();
void SetPhotoUnitsInFiles(bool on);
// 1 the band lies left of its axis, 3 right of it, other values centred.
std::int16_t PhotoBandMode();
void SetPhotoBandMode(std::int16_t mode);
// Arcs through three points are closed into their chord.
bool PhotoClosingSwitch();
void SetPhotoClosingSwitch(bool on);
// Triangle faces get visible edges only in mode 4.
std::int16_t FaceEdgeMode();
void SetFaceEdgeMode(std::int16_t mode);
// Bit n: pane n shows the photographs.
std::uint16_t PhotoPaneMask();
void SetPhotoPaneMask(std::uint16_t mask);

// The switches of the photo element command's keys.
struct TPhotoElementSwitches {
  std::int16_t polylineShape = 0;  // 0 polygon, 1 tessellated, 2 closed 3D lines, 3 and 4 triangle faces
  std::int16_t arcForm = 0;        // 0 an arc, 1 a polygon, 2 3D lines
  std::int16_t polygonForm = 0;    // 0 or 1
  bool slab = false;
  float slabHeight = 0;
  std::uint8_t textSwitches = 0;  // values 1, 2, 4, 8
};
TPhotoElementSwitches PhotoElementSwitches();
void SetPhotoElementSwitches(const TPhotoElementSwitches& switches);

}  // namespace kv
