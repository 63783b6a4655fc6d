#pragma once
// The view window of the drawing: what part of the world the drawing window shows at the current
// pan origin and zoom, the world length of one pixel, and the window the display list records
// (the view window enlarged by the drawing's recording margin), which decides whether a redraw can
// be replayed from the list.
#include <cstdint>

#include "display/pipeline/device_mapping.h"
#include "geometry/vectors.h"

namespace kv {

struct TViewWindow {
  float ymax = 0, ymin = 0, xmax = 0, xmin = 0;
  float xmaxBesidePanel = 0;  // the world x of the last pixel beside the side panel
  float pixelSizeX = 0, pixelSizeY = 0;
  TVec3 centre{};
  double listXmin = 0, listYmin = 0, listXmax = 0, listYmax = 0;  // the recording window
};

TViewWindow& ViewWindow();

// The view record and the mapping for the drawing window, from area 1 at the current zoom and
// pan; the active area is put back afterwards.
void UpdateViewWindow();
// The recording window: the view window (beside the panel when it is shown) enlarged on every side
// by the drawing's margin (settings offset 1016) times its half size.
void ComputeDisplayListWindow();
// With the display list on: a new recording window around the view (the list cleared with reset,
// else the view window recomputed first), its list space, and the mapping into that space.
void SetupDisplayListWindow(bool reset);
// Whether the view can be replayed from the list: its corners in list coordinates inside the list,
// and the list holding at least one unit per viewport pixel. With setViewport the display list
// gets the viewport and the window in list coordinates.
bool DisplayListWindowFits(bool setViewport);
// The opposite test for a world rectangle, setting nothing: true when it could not be replayed.
bool WorldRectLeavesDisplayList(double xmin, double ymin, double xmax, double xmaxBesidePanel, double ymax);
// The world window of the view as it was last computed (nothing before the first), for the screen
// mapping of the drawing window.
void UseViewWorldWindow();
// The display-list state word is 2.
bool IsDisplayListActive();

// The list records in its own space only while the mapping SetupDisplayListWindow made stands; a
// screen area selected since maps into screen pixels. An entity drawn into the list then (by a
// command, between repaints) would land elsewhere in the list than its neighbours, so the list no
// longer stands for the drawing: it is not replayed nor picked from until the next full repaint
// records it anew. Nor does it once the view kind or the view's matrices differ from those it was
// recorded in: it holds the drawing as that projection showed it.
bool ListMappingActive();
void NoteScreenMapping();
void MarkDisplayListStale();
bool DisplayListStale();

// Fills and pictures write device pixels straight onto the page the window shows, never into the
// display list, so they are mapped by the view's own pixels even while a repaint records the list in
// its larger space; the recording's mapping is put back afterwards. Without the list it changes
// nothing.
class TViewPixelMapping {
 public:
  TViewPixelMapping();
  ~TViewPixelMapping();
  TViewPixelMapping(const TViewPixelMapping&) = delete;
  TViewPixelMapping& operator=(const TViewPixelMapping&) = delete;

 private:
  TDeviceMapping saved_;
  bool listed_;
};

}  // namespace kv
