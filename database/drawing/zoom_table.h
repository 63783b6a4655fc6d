#pragma once
// The zoom table of the drawing: the pan origin, the current zoom factor and step, and the 18 zoom
// steps, each a zoom factor (pixels per drawing unit on this screen) and its inverse scale (the N
// of 1:N). It is stored with the drawing in the header block as its 354-byte image.
//
// Image (little-endian): 0 origin x, 4 origin y, 8 current zoom factor (f32); 12 current step
// (i16, 1..18; 0 a free zoom); 14 the 18 zoom factors, 86 the 18 inverse scales (f32); 158 18
// labels of 8 characters; 302 the history count (i16, 0..5), 304 five history entries of 10 bytes.
//
// The factors depend on the screen (the device's scale correction, ZoomScaleCorrection) and are
// recomputed from the inverse scales whenever a drawing is loaded.
#include <cstdint>

#include "database/store/byte_image.h"

namespace kv {

inline constexpr int kZoomTableImageSize = 354;
inline constexpr int kZoomSteps = 18;
inline constexpr int kZoomLabelLength = 8;

namespace zoom_at {
inline constexpr int kOriginX = 0;
inline constexpr int kOriginY = 4;
inline constexpr int kFactor = 8;
inline constexpr int kStep = 12;
inline constexpr int kFactors = 14;
inline constexpr int kInverseScales = 86;
inline constexpr int kLabels = 158;
inline constexpr int kHistoryCount = 302;
inline constexpr int kHistory = 304;
}  // namespace zoom_at

inline constexpr int kViewHistorySize = 5;
inline constexpr int kViewHistoryEntrySize = 10;

// A remembered view: a zoom step and the pan origin.
struct TViewHistoryEntry {
  std::int16_t step = 0;
  float originX = 0, originY = 0;
};

struct TZoomTable : TByteImage<kZoomTableImageSize> {
  float OriginX() const { return Real(zoom_at::kOriginX); }
  float OriginY() const { return Real(zoom_at::kOriginY); }
  void SetOrigin(float x, float y) {
    SetReal(zoom_at::kOriginX, x);
    SetReal(zoom_at::kOriginY, y);
  }
  float CurrentFactor() const { return Real(zoom_at::kFactor); }
  void SetCurrentFactor(float f) { SetReal(zoom_at::kFactor, f); }
  std::int16_t Step() const { return Short(zoom_at::kStep); }
  void SetStep(std::int16_t n) { SetShort(zoom_at::kStep, n); }
  // Steps 1..18; another n reads 0 and writes nothing.
  float Factor(int n) const { return IsStep(n) ? Real(zoom_at::kFactors + 4 * (n - 1)) : 0.0f; }
  void SetFactor(int n, float f) {
    if (IsStep(n)) SetReal(zoom_at::kFactors + 4 * (n - 1), f);
  }
  float InverseScale(int n) const { return IsStep(n) ? Real(zoom_at::kInverseScales + 4 * (n - 1)) : 0.0f; }
  void SetInverseScale(int n, float s) {
    if (IsStep(n)) SetReal(zoom_at::kInverseScales + 4 * (n - 1), s);
  }
  // The plot's scale: the world drawing units one inch of paper covers at step n, 32 x N at 1:N
  // (a drawing unit is 1/32 inch); 0 outside 1..18. Unlike the zoom factor it does not depend on
  // the screen.
  double PlotFactor(int n) const { return 32.0 * InverseScale(n); }
  static constexpr bool IsStep(int n) { return n >= 1 && n <= kZoomSteps; }

  // The history of table views, newest first. The count comes from the file: a negative one reads
  // as 0 and one above the capacity as full.
  int HistoryCount() const;
  TViewHistoryEntry HistoryEntry(int i) const;  // 0-based; an empty entry outside the capacity
  void SetHistoryEntry(int i, const TViewHistoryEntry& entry);
  // A view at a free zoom (step below 1) is not remembered; the oldest falls off a full history.
  void PushViewHistory(std::int16_t step, float originX, float originY);
  // Takes the newest view off; false when there is none.
  bool PopViewHistory(TViewHistoryEntry& entry);
};
static_assert(sizeof(TZoomTable) == kZoomTableImageSize, "the zoom table is its stored image");

// The open drawing's zoom table.
TZoomTable& ZoomTable();

// The one device value between zoom factors and drawing scales: the scale correction of the device
// settings. A step of 1:N has the factor 32 / N / c, and a zoom factor times c is 32 / N again, so
// the table, a free zoom's scale text and every stored zoom agree on what 1:N is. A value that is
// no positive number counts as 1, so that no factor ever comes from a division by zero.
double ZoomScaleCorrection();

// The zoom table of a new drawing: the scales 1:1 to 1:50000 with their labels, step 1:100
// current, the origin at 0, no history.
void DefaultZoomTable(TZoomTable& table);

// Step n (1..18): factor := x / ZoomScaleCorrection(), inverse scale := 32 / x. Nothing outside
// 1..18, or when x is 0 or either value would leave the single range.
void SetZoomScale(TZoomTable& table, int n, float x);
// Every factor n that is not 0 and whose inverse scale is not 0 := (32 / inverse scale) /
// ZoomScaleCorrection() (a value outside the single range leaves the factor as it was); then the
// current factor := the factor of the current step when that lies in 1..18.
void RecomputeZoomScales(TZoomTable& table);
void RecomputeZoomScales();
// The origin such that (x, y) lies in the middle of the drawing window. Nothing while the current
// factor is not positive.
void CentreViewAt(float x, float y);
// Walks the steps from 1 and stops at step 18, at a step whose inverse scale is 0, or at the first
// step whose window (the drawing window's size over the factor, its width scaled by the pixel
// aspect) is wider than width and taller than height. That step becomes current with its factor,
// and the old centre of the window stays the centre.
void ZoomToFit(float width, float height);
// The step whose window shows at least a world width x height, as the raster images' scale sets ask
// for it after switching lists.
inline void ChooseScaleForSize(float width, float height) { ZoomToFit(width, height); }

}  // namespace kv
