#include "display/pipeline/view_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "database/access/screen_world.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "display/devices/display_list_driver.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/screen_areas.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "geometry/tolerance.h"

namespace kv {

namespace {

constexpr int kRecordingMarginAt = 1016;  // i16 of the drawing settings

// The corners of a world rectangle in list coordinates, and whether they lie in the list with at
// least one unit per viewport pixel.
bool FitsList(double xmin, double ymin, double xmax, double ymax, std::int32_t& x1, std::int32_t& y1,
              std::int32_t& x2, std::int32_t& y2) {
  if (!WorldToDisplayList(xmin, ymin, x1, y1) || !WorldToDisplayList(xmax, ymax, x2, y2)) return false;
  const TDisplayListSpace& space = DisplayListSpace();
  if (x1 < 0 || y1 < 0 || x2 < 0 || y2 < 0) return false;
  if (x2 > space.width || y2 > space.height) return false;
  const TSystemVariables& s = Sys();
  return s.viewportWidth <= x2 - x1 && s.viewportHeight <= y2 - y1;
}

double ViewXmax(const TViewWindow& v) { return Sys().sidePanelShown ? v.xmaxBesidePanel : v.xmax; }

}  // namespace

TViewWindow& ViewWindow() { return Ctx().State<TViewWindow>(); }

namespace {
// The list holds the drawing as the view of its recording projected and cut it; the projection is
// told by the view kind and the view's matrices, the cut by the section box (its switch and
// corners) and the section planes (their flags and heights), which can change while the matrices
// stay: switching the box on must not replay the lines it now cuts away.
constexpr int kSectionBoxFrom = 276, kSectionBoxTo = 302;     // switch, then both corners
constexpr int kSectionPlanesFrom = 634, kSectionPlanesTo = 636;  // the planes' flags
constexpr int kSectionHeightsFrom = 664, kSectionHeightsTo = 672;  // lower and upper height
static_assert(kSectionHeightsTo <= kViewStateSize);
struct TRecordedView {
  std::int16_t kind = 0;
  TViewMatrices matrices{};
  std::uint8_t cut[(kSectionBoxTo - kSectionBoxFrom) + (kSectionPlanesTo - kSectionPlanesFrom) +
                   (kSectionHeightsTo - kSectionHeightsFrom)] = {};
};
struct TListMappingState {
  bool listMapping = false;
  bool stale = false;
  TRecordedView recorded;
};
TListMappingState& ListMapping() { return Ctx().State<TListMappingState>(); }

TRecordedView CurrentView() {
  TRecordedView view;
  const TViewState& state = ViewState();
  view.kind = state.ViewKind();
  ViewDisplayPort().GetViewMatrices(view.matrices);
  std::uint8_t* out = view.cut;
  for (const auto& [from, to] : {std::pair{kSectionBoxFrom, kSectionBoxTo}, std::pair{kSectionPlanesFrom, kSectionPlanesTo},
                                 std::pair{kSectionHeightsFrom, kSectionHeightsTo}})
    out = std::copy(state.bytes + from, state.bytes + to, out);
  return view;
}

bool SameMatrix(const TMat4& a, const TMat4& b) { return std::equal(std::begin(a.m), std::end(a.m), std::begin(b.m)); }

bool SameProjection(const TRecordedView& a, const TRecordedView& b) {
  return a.kind == b.kind && SameMatrix(a.matrices.parallel, b.matrices.parallel) &&
         SameMatrix(a.matrices.perspective, b.matrices.perspective) &&
         SameMatrix(a.matrices.effective, b.matrices.effective) && std::equal(std::begin(a.cut), std::end(a.cut), b.cut);
}
}  // namespace

bool ListMappingActive() { return ListMapping().listMapping; }
void NoteScreenMapping() { ListMapping().listMapping = false; }

void UseViewWorldWindow() {
  const TViewWindow& v = ViewWindow();
  if (ViewXmax(v) > v.xmin && v.ymax > v.ymin) SetWorldWindow(v.xmin, v.ymin, ViewXmax(v), v.ymax);
}
void MarkDisplayListStale() { ListMapping().stale = true; }
bool DisplayListStale() { return ListMapping().stale || !SameProjection(ListMapping().recorded, CurrentView()); }

bool IsDisplayListActive() { return Sys().displayListMode == 2; }

void UpdateViewWindow() {
  TSystemVariables& s = Sys();
  TViewWindow& v = ViewWindow();
  const std::int16_t before = s.activeArea;
  SelectScreenArea(kAreaDrawingWindow);
  ScreenToWorld(v.xmin, v.ymin, 0, 0);
  ScreenToWorld(v.xmax, v.ymax, s.viewportWidth, s.viewportHeight);
  float pixel = 0;
  ScreenToWorldLength(pixel, 1);
  v.pixelSizeX = v.pixelSizeY = pixel;
  // Picks, snaps and point comparisons measure their apertures in device pixels of the view the
  // user points into; left at its starting value they would shrink to a fraction of a pixel at
  // a plan's usual zoom.
  if (std::isfinite(pixel) && pixel > 0) GeometryState().WorldPixelSize = pixel;
  v.centre = TVec3{(v.xmin + v.xmax) / 2, (v.ymin + v.ymax) / 2, 0};
  float unusedY = 0;
  ScreenToWorld(v.xmaxBesidePanel, unusedY, static_cast<float>(s.drawingWidthBesidePanel - 1), 0);
  if (IsDisplayListActive()) {
    const TDisplayListSpace& space = DisplayListSpace();
    SetDeviceWindow(0, 0, space.width, space.height);
    SetWorldWindow(v.listXmin, v.listYmin, v.listXmax, v.listYmax);
    DisplayListWindowFits(true);
  } else {
    SetWorldWindow(v.xmin, v.ymin, ViewXmax(v), v.ymax);
  }
  SelectScreenArea(before);
}

void ComputeDisplayListWindow() {
  TViewWindow& v = ViewWindow();
  v.listXmin = v.xmin;
  v.listYmin = v.ymin;
  v.listXmax = ViewXmax(v);
  v.listYmax = v.ymax;
  const double margin = DrawingSettings().Short(kRecordingMarginAt);
  EnlargeWindow(margin, v.listXmin, v.listYmin, v.listXmax, v.listYmax);
}

void SetupDisplayListWindow(bool reset) {
  if (!IsDisplayListActive()) return;
  if (reset) {
    DisplayListClear(CurrentDisplayListId());
  } else {
    UpdateViewWindow();
  }
  ComputeDisplayListWindow();
  const TViewWindow& v = ViewWindow();
  ComputeDisplayListSpace(v.listXmin, v.listYmin, v.listXmax, v.listYmax);
  const TDisplayListSpace& space = DisplayListSpace();
  SetDeviceWindow(0, 0, space.width, space.height);
  SetWorldWindow(v.listXmin, v.listYmin, v.listXmax, v.listYmax);
  ListMapping().listMapping = true;
  if (reset) {
    ListMapping().stale = false;
    ListMapping().recorded = CurrentView();
  }
  DisplayListWindowFits(true);
}

bool DisplayListWindowFits(bool setViewport) {
  const TViewWindow& v = ViewWindow();
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!FitsList(v.xmin, v.ymin, ViewXmax(v), v.ymax, x1, y1, x2, y2)) return false;
  if (setViewport) {
    const TRect16& p = Sys().viewport;
    DisplayListSetViewport(CurrentViewportId(), {static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1)},
                           {static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2)}, {p.left, p.top},
                           {p.right, p.bottom}, CurrentDisplayListId());
  }
  return true;
}

bool WorldRectLeavesDisplayList(double xmin, double ymin, double xmax, double xmaxBesidePanel, double ymax) {
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  return !FitsList(xmin, ymin, Sys().sidePanelShown ? xmaxBesidePanel : xmax, ymax, x1, y1, x2, y2);
}

TViewPixelMapping::TViewPixelMapping() : saved_(DeviceMapping()), listed_(IsDisplayListActive()) {
  if (!listed_) return;
  const TRect16& area = Sys().screenAreas[kAreaDrawingWindow];
  SetDeviceWindow(area.left, area.top, area.right, area.bottom);
  UseViewWorldWindow();
}

TViewPixelMapping::~TViewPixelMapping() {
  if (!listed_) return;
  DeviceMapping() = saved_;
  ComputeDeviceMapping();
}

}  // namespace kv
