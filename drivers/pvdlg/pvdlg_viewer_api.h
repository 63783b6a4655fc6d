#pragma once
// The preview module's viewer, a library of its own (libpvdlgview.so beside libpvdlg.so): only it
// links Qt Widgets, so an export, which shows nothing, never loads the toolkit. libpvdlg.so loads it
// when a preview is asked for.
#include <cstdint>

inline constexpr const char* kPvDlgViewerFile = "libpvdlgview.so";
inline constexpr const char* kPvDlgViewerEntry = "PvDlgShowViewer";

extern "C" {
// Shows `count` triangles (12 singles each: three corners x, y, z in metres, z up, then red, green,
// blue 0..1) in the modal viewer titled by the scene's name (CP1250). 0 without an application to
// show it in.
using TPvDlgShowViewer = std::int32_t(const float* triangles, std::int32_t count, const char* sceneName);
}
