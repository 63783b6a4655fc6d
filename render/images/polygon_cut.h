#pragma once
// The polygon cut of POF pictures (mode 3005): a polygon drawn or picked over a picture shown in an
// image slot either erases the picture inside it (a copy of the whole picture, the inside filled)
// or cuts it out (a new picture of the polygon's bounding rectangle, the outside filled).
//
// Every cut writes a new file created exclusively in the destination's folder, written through to
// the disk and renamed over the destination only once the row sweep is done; a break or a failure
// deletes it, so that no existing file (the picture itself included, when it is the destination)
// is ever left half written.
#include <cstdint>
#include <string>
#include <string_view>

#include "geometry/vectors.h"
#include "platform/files/files.h"

namespace kv {

inline constexpr std::int16_t kPolygonCutMode = 3005;
inline constexpr int kCutVertexMax = 36;
// CutPicture's answer for no room, a file that cannot be made or read, a failed write or rename.
inline constexpr std::int16_t kCutFailed = -1;

// The slot under the polygon (0 for none) and its file name: the first slot holding a vertex, else
// the first used slot that an edge crosses, else the first slot lying inside the polygon.
int FindPictureUnderPolygon(int n, const TVec3* vertices, std::string& fileName);
// The polygon's vertices in place, from drawing units to picture pixels of a picture of height h
// shown in the slot at zoom step z: x counts columns from the left edge, y rows from the top.
void PolygonToPicturePixels(int slot, int z, std::int32_t h, int n, TVec3* vertices);
// The zoom step of the view's scale index: the inverse of ZoomStepScaleIndex.
int ZoomStepOfScaleIndex(int t);

// The cut as the mode starts it: the vertices converted (PolygonToPicturePixels) and the cut made
// (CutPicturePixels). 0 done or stopped; kCutFailed; 1 the source could not be closed; else the
// error of GetImageFileInfo.
std::int16_t CutPicture(std::string_view source, int slot, std::string_view destination, bool cutOut, int fill,
                        int z, int n, TVec3* vertices);
// The cut on vertices already in picture pixels.
std::int16_t CutPicturePixels(std::string_view source, std::string_view destination, bool cutOut, int fill, int n,
                              const TVec3* vertices);

// The text shown before the cut (message 2552 or 2551 with the names and the fill put in).
std::string CutSummaryText(std::string_view source, std::string_view destination, bool cutOut, int fill);
void ShowCutSummary(std::string_view source, std::string_view destination, bool cutOut, int fill);
// Every used slot showing the file takes its picture's size; the screen is refreshed when one did.
void ResizeSlotsForFile(std::string_view name);
// how 0 opens for reading, 1 creates (or, when that fails, opens for writing), 2 opens for reading
// and writing: 0, or -1 on failure and for any other how.
std::int16_t OpenPixelFile(std::string_view name, platform::THandle& handle, int how);

void RegisterPolygonCutMode();

}  // namespace kv
