/*
 * Builds the table of 18 drawing scales, keeps its zoom factors in step with the screen, and moves
 * the view over the drawing. The inverse scales are the fixed side: factors are derived from them
 * through ZoomScaleCorrection, so a change of device calls for RecomputeZoomScales. ZoomToFit
 * chooses a step, makes its factor current and hands the old centre to CentreViewAt, which reads
 * that factor back from the table, so the factor has to be stored first. The history functions
 * work on the stored image itself and shift its entries in place.
 */
#include "database/drawing/zoom_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "database/ports/display.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "geometry/rounding.h"

namespace kv {
namespace {

// The scales of a new drawing, from the closest view to the widest: step n shows 1:N.
constexpr float kDefaultScales[kZoomSteps] = {1,    2,    5,    10,   20,    25,    50,    100,   200,
                                              250,  500,  1000, 2000, 2500,  5000,  10000, 20000, 50000};
constexpr std::int16_t kDefaultStep = 8;  // 1:100

struct TZoomState {
  TZoomTable table;
};

// With a window of 0 x 0, CentreViewAt puts the point itself at the origin, and ZoomToFit finds no
// step that shows a box of positive size.
class TNoDrawingWindow final : public TDrawingWindowPort {
 public:
  void DrawingWindowSize(int& width, int& height) override {
    width = 0;
    height = 0;
  }
  void UpdateViewWindow() override {}
};

TNoDrawingWindow noDrawingWindow;

double PixelAspectRatio() {
  const double aspect = HasSystemVariables() ? Dev().aspect : 0.0;
  return std::isfinite(aspect) && aspect > 0 ? aspect : 1.0;
}

// The factor of a step from its inverse scale, as RecomputeZoomScales computes it; false when it
// would leave the single range.
bool FactorFromInverse(float inverse, float& factor) {
  if (inverse == 0) return false;
  // For 1:100 with a correction of 2 this is 32 / 100 / 2 = 0.16.
  const double f = 32.0 / inverse / ZoomScaleCorrection();
  if (!FitsSingle(f)) return false;
  factor = static_cast<float>(f);
  return true;
}

}  // namespace

template <>
TDrawingWindowPort& DefaultPort<TDrawingWindowPort>() {
  return noDrawingWindow;
}

int TZoomTable::HistoryCount() const {
  const int count = Short(zoom_at::kHistoryCount);
  return count < 0 ? 0 : count > kViewHistorySize ? kViewHistorySize : count;
}

TViewHistoryEntry TZoomTable::HistoryEntry(int i) const {
  TViewHistoryEntry entry;
  // The bound is the capacity, not the count, so a slot past the count can still be read and
  // written while entries are shifted.
  if (i < 0 || i >= kViewHistorySize) return entry;
  // Entry 4 starts at 304 + 40 = 344 and ends at 354, the end of the image.
  const int at = zoom_at::kHistory + kViewHistoryEntrySize * i;
  entry.step = Short(at);
  entry.originX = Real(at + 2);
  entry.originY = Real(at + 6);
  return entry;
}

void TZoomTable::SetHistoryEntry(int i, const TViewHistoryEntry& entry) {
  if (i < 0 || i >= kViewHistorySize) return;
  const int at = zoom_at::kHistory + kViewHistoryEntrySize * i;
  SetShort(at, entry.step);
  SetReal(at + 2, entry.originX);
  SetReal(at + 6, entry.originY);
}

void TZoomTable::PushViewHistory(std::int16_t step, float originX, float originY) {
  if (step < 1) return;
  const int count = HistoryCount();
  // Runs from the oldest end so that each entry is read before it is overwritten. With five
  // entries it starts at i = 4, where entry 3 replaces the oldest.
  for (int i = std::min(count, kViewHistorySize - 1); i > 0; --i) SetHistoryEntry(i, HistoryEntry(i - 1));
  SetHistoryEntry(0, TViewHistoryEntry{step, originX, originY});
  SetShort(zoom_at::kHistoryCount, static_cast<std::int16_t>(std::min(count + 1, kViewHistorySize)));
}

bool TZoomTable::PopViewHistory(TViewHistoryEntry& entry) {
  const int count = HistoryCount();
  if (count == 0) {
    // A negative stored count reads as 0; writing 0 back puts the image in order as well.
    SetShort(zoom_at::kHistoryCount, 0);
    return false;
  }
  entry = HistoryEntry(0);
  for (int i = 0; i + 1 < count; ++i) SetHistoryEntry(i, HistoryEntry(i + 1));
  // The vacated slot is cleared so that no old view lingers in the stored image.
  SetHistoryEntry(count - 1, TViewHistoryEntry{});
  SetShort(zoom_at::kHistoryCount, static_cast<std::int16_t>(count - 1));
  return true;
}

TZoomTable& ZoomTable() { return Ctx().State<TZoomState>().table; }

double ZoomScaleCorrection() {
  const double c = HasSystemVariables() ? Dev().scaleCorrect : 0.0;
  return std::isfinite(c) && c > 0 ? c : 1.0;
}

void DefaultZoomTable(TZoomTable& table) {
  table = TZoomTable();
  for (int n = 1; n <= kZoomSteps; ++n) {
    const float scale = kDefaultScales[n - 1];
    table.SetInverseScale(n, scale);
    float factor = 0;
    if (FactorFromInverse(scale, factor)) table.SetFactor(n, factor);
    char label[kZoomLabelLength + 1];
    // Padding the number to 6 makes every label exactly 8 characters, as in "1:100   "; the
    // terminating zero stays in the buffer and is not stored.
    std::snprintf(label, sizeof label, "1:%-6d", static_cast<int>(scale));
    table.SetChars(zoom_at::kLabels + kZoomLabelLength * (n - 1), label, kZoomLabelLength);
  }
  table.SetStep(kDefaultStep);
  table.SetCurrentFactor(table.Factor(kDefaultStep));
}

void SetZoomScale(TZoomTable& table, int n, float x) {
  if (!TZoomTable::IsStep(n) || x == 0 || !std::isfinite(x)) return;
  const double factor = x / ZoomScaleCorrection();
  const double inverse = 32.0 / x;
  // Both values are checked before either is written, so a factor and its inverse scale never
  // part. The current factor is left alone, even when n is the current step.
  if (!FitsSingle(factor) || !FitsSingle(inverse)) return;
  table.SetFactor(n, static_cast<float>(factor));
  table.SetInverseScale(n, static_cast<float>(inverse));
}

void RecomputeZoomScales(TZoomTable& table) {
  for (int n = 1; n <= kZoomSteps; ++n) {
    float factor = 0;
    if (table.Factor(n) != 0 && FactorFromInverse(table.InverseScale(n), factor)) table.SetFactor(n, factor);
  }
  const int step = table.Step();
  if (TZoomTable::IsStep(step)) table.SetCurrentFactor(table.Factor(step));
}

void RecomputeZoomScales() { RecomputeZoomScales(ZoomTable()); }

void CentreViewAt(float x, float y) {
  TZoomTable& table = ZoomTable();
  const double factor = table.CurrentFactor();
  // Written as a negation so that a NaN factor is turned away too.
  if (!(factor > 0)) return;
  int width = 0, height = 0;
  DrawingWindowPort().DrawingWindowSize(width, height);
  // Half the window in drawing units: 800 pixels at a factor of 0.32 put the origin 1250 units
  // left of x.
  const double ox = x - width / 2.0 / factor;
  const double oy = y - height / 2.0 / factor;
  if (FitsSingle(ox) && FitsSingle(oy)) table.SetOrigin(static_cast<float>(ox), static_cast<float>(oy));
}

void ZoomToFit(float width, float height) {
  TZoomTable& table = ZoomTable();
  int windowWidth = 0, windowHeight = 0;
  DrawingWindowPort().DrawingWindowSize(windowWidth, windowHeight);
  const double aspect = PixelAspectRatio();
  int n = 1;
  // The loop ends before the last step, which is therefore taken untested when no closer one fits.
  for (; n < kZoomSteps; ++n) {
    if (table.InverseScale(n) == 0) break;
    const double factor = table.Factor(n);
    if (factor > 0 && windowWidth / factor * aspect > width && windowHeight / factor > height) break;
  }
  // The old centre, taken with the old factor.
  const double oldFactor = table.CurrentFactor();
  // With no positive old factor the origin itself serves as the centre.
  double cx = table.OriginX(), cy = table.OriginY();
  if (oldFactor > 0) {
    cx += windowWidth / 2.0 / oldFactor;
    cy += windowHeight / 2.0 / oldFactor;
  }
  table.SetStep(static_cast<std::int16_t>(n));
  table.SetCurrentFactor(table.Factor(n));
  if (FitsSingle(cx) && FitsSingle(cy)) CentreViewAt(static_cast<float>(cx), static_cast<float>(cy));
}

}  // namespace kv
