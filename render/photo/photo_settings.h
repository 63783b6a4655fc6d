#pragma once
// The settings the photo commands read: how picture measurements are rounded, whether their files
// carry a unit line, how a band lies against its axis, whether arcs are closed, whether triangle
// faces show their edges, and which panes show the photographs.
#include <cstdint>

namespace kv {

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

}  // namespace kv
