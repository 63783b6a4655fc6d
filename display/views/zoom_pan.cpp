/*
 * Computes and applies changes of the drawing window's view, and runs the zoom window mode 511 and
 * the zoom command mode 512. The view is the step, factor and origin in the shared zoom table: the
 * factor is pixels per drawing unit, the origin is the window's lower left corner, and step 0
 * marks a free scale. Changes write the table and then bring the view window and screen up to
 * date. Mode 512 collects two corners or the drawing's extents and hands them to mode 511, which
 * may ask before leaving the display list and then zooms.
 */
#include "display/views/zoom_pan.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/access/display_context.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "display/devices/display_list_driver.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/view_window.h"
#include "display/views/magnifier_region.h"
#include "display/ports/shell.h"
#include "engine/ports/display.h"
#include "engine/commands/toggle_commands.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "geometry/rounding.h"
#include "geometry/single.h"

namespace kv {
namespace {

constexpr std::int16_t kBelowFirstLevel = Msg(106);
constexpr std::int16_t kBeyondLastLevel = Msg(107);
constexpr std::int16_t kNoPreviousView = Msg(144);
constexpr std::int16_t kEmptyZoomWindow = Msg(294);
constexpr std::int16_t kZoomLimited = Msg(2174);
constexpr std::int16_t kLargestZoomText = Msg(2175);
constexpr double kLargestZoomDefault = 200;
// The share of the drawing window's width and height left free on each side by a zoom to the
// drawing's extents.
constexpr double kExtentsMargin = 0.03;

constexpr std::uint16_t kRefreshNewScale = kRefreshViewWindow | kRefreshRedraw | kRefreshScreenRequest;
// Lacks the view window flag because ZoomStep and PanView have already called UpdateViewWindow
// when they refresh with it.
constexpr std::uint16_t kRefreshNewView = kRefreshRedraw | kRefreshScreenRequest;

struct TZoomPanState {
  TZoomPanValues values;
};

struct TZoomViewport {
  double width = 0, height = 0;
};

// A negative window size becomes 0, which ComputeZoomBox then treats as an empty zoom window.
TZoomViewport ZoomViewport() {
  int width = 0, height = 0;
  DrawingWindowPort().DrawingWindowSize(width, height);
  return {static_cast<double>(std::max(width, 0)), static_cast<double>(std::max(height, 0))};
}

// The origin that keeps the window centre when the scale goes from `from` to `to`; false when
// either scale is not positive or the origin would leave the single range.
bool ZoomCentreKeptOrigin(double from, double to, float& x, float& y) {
  // The negated tests also turn away a NaN, which a plain test for <= 0 would let through to the
  // division.
  if (!(from > 0) || !(to > 0)) return false;
  const TZoomViewport v = ZoomViewport();
  // The centre lies half the window's pixels divided by the scale away from the origin. Going from
  // 2 to 4 in a window 1000 wide gives k = 0.25 and moves x by 125: the centre was at x + 250 and
  // is now at x + 125 + 125.
  const double k = 1 / from - 1 / to;
  const double nx = x + k * v.width / 2, ny = y + k * v.height / 2;
  // Both values are tested before either is written, so a failure leaves x and y as they came and
  // the callers go on with the old origin.
  if (!FitsSingle(nx) || !FitsSingle(ny)) return false;
  x = static_cast<float>(nx);
  y = static_cast<float>(ny);
  return true;
}

// The best entry for a view of `perPixel` drawing units per pixel, by the rule of
// FindNearestScaleIndex; 0 when no entry is zoomed further in.
int ZoomBestEntry(double perPixel) {
  // v is positive for an entry zoomed further in than the view asks, and the smallest positive v
  // wins. With factors 4, 2, 1 and 0.4 units per pixel, v(1) is 0.375 and v(2) is -0.25, so entry
  // 1 is returned. Callers take the entry after it, here factor 2, which still shows the whole
  // view.
  const TZoomTable& table = ZoomTable();
  const int count = ZoomEntryCount();
  const auto v = [&](int i) { return 1 - 1 / (table.Factor(i) * perPixel); };
  // Entry 1 sets the upper bound, so the search counts on the table starting with its closest
  // scale: if v(1) is not positive, no later entry can be chosen.
  double least = count >= 1 && table.Factor(1) > 0 ? v(1) : 0;
  int best = 0;
  for (int i = 1; i <= count; ++i) {
    if (!(table.Factor(i) > 0)) continue;
    const double vi = v(i);
    // On equal values the later entry wins, so that best + 1 steps past entries with the same
    // factor.
    if (vi > 0 && vi <= least) {
      least = vi;
      best = i;
    }
  }
  return best;
}

// The entry stepping goes to, or a number outside 1..count.
int ZoomStepTarget(int steps) {
  // From a free scale the nearest entry already lies outward, so one step out takes it as it is.
  // At scale 2.5 with factors 4, 2, 1 the nearest is entry 2: a step of 1 goes to entry 2, a step
  // of -1 to entry 1.
  const int step = ZoomTable().Step();
  if (step == 0) return steps == 1 ? FindNearestScaleIndex() : FindNearestScaleIndex() + steps;
  return step + steps;
}

// Entry n of the table (in range and with a scale) with the centre kept.
bool ZoomApplyEntry(int n) {
  // The origin is worked out while the table still holds the old factor. If the centre cannot be
  // kept, the entry is applied with the origin unchanged; false means the entry has no scale and
  // nothing was written.
  TZoomTable& table = ZoomTable();
  const float to = table.Factor(n);
  if (!(to > 0)) return false;
  float x = table.OriginX(), y = table.OriginY();
  if (ZoomCentreKeptOrigin(table.CurrentFactor(), to, x, y)) table.SetOrigin(x, y);
  table.SetStep(static_cast<std::int16_t>(n));
  table.SetCurrentFactor(to);
  return true;
}

// Pixels divided by the scale are drawing units, so 800 pixels at scale 2 reach 400 units from the
// origin. A scale that is not positive counts as leaving, which also keeps it out of the
// divisions.
bool ZoomRectLeaves(float x, float y, double scale) {
  if (!(scale > 0)) return true;
  const TZoomViewport v = ZoomViewport();
  const double beside = std::max(Sys().drawingWidthBesidePanel - 1, 0);
  return WorldRectLeavesDisplayList(x, y, x + v.width / scale, x + beside / scale, y + v.height / scale);
}

void ZoomViewChanged() {
  UpdateViewWindow();
  DisplayShellPort().UpdateScaleStatus();
}

// The limit comes from a message text, so it can change without the code. Text that is no number,
// or a number not above 0, gives way to the default of 200 before the scale correction divides it.
double LargestZoomScale() {
  double largest = 0;
  if (!ParseDouble(MessageText(kLargestZoomText), largest) || !(largest > 0)) largest = kLargestZoomDefault;
  return largest / ZoomScaleCorrection();
}

// Whether the view window that UpdateViewWindow makes of a stored scale and origin holds the box.
bool ViewHoldsBox(const TVec3& lo, const TVec3& hi, float scale, float originX, float originY,
                  const TZoomViewport& v) {
  const double zoom = scale;
  // The far edges are rounded to single before the comparison; compared in double, a box could
  // seem to fit that the rounded window cuts off.
  const float xmax = Single(v.width / zoom + originX), ymax = Single(v.height / zoom + originY);
  return lo.x >= originX && lo.y >= originY && hi.x <= xmax && hi.y <= ymax;
}

// What a zoom window comes to: the new step (0 free), scale and origin.
struct TZoomBoxResult {
  bool empty = true;
  bool limited = false;
  std::int16_t step = 0;
  double scale = 0;
  float originX = 0, originY = 0;
};

// Changes nothing in the table, so ZoomToBox and ZoomBoxLeavesDisplayList get the same view from
// it. The corners may come in either order. An early return leaves `empty` set, which the callers
// take as no view to go to.
TZoomBoxResult ComputeZoomBox(const TVec3& corner1, const TVec3& corner2, bool project) {
  TZoomBoxResult r;
  TVec3 a = corner1, b = corner2;
  if (project) {
    TVec3 lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    TVec3 hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    ProjectedBox(lo, hi);
    a = lo;
    b = hi;
  }
  // The box in window pixels as the view window maps them (ScreenToWorld, no pixel aspect): a
  // device aspect not yet set must not make every box look flat.
  const TZoomViewport v = ZoomViewport();
  const double current = ZoomTable().CurrentFactor();
  // Widening one operand to double makes the subtraction a double one, so corners far apart cannot
  // overflow the single range. A box without width or height ends as empty.
  const double w = std::fabs(double{b.x} - a.x) * current, h = std::fabs(double{b.y} - a.y) * current;
  if (!(w > 0) || !(h > 0) || !(v.width > 0) || !(v.height > 0) || !(current > 0)) return r;
  // A projected box is the drawing's extents: its outermost lines keep a margin from the window's
  // edges, where a line on the last pixel is hard to see and a rounding can clip it away.
  const double fill = project ? 1 - 2 * kExtentsMargin : 1;
  // The direction needing more units per pixel decides, and `current` cancels out. Extents of 500
  // by 500 in a window of 1000 by 800 give 500 / 940 = 0.53 and 500 / 752 = 0.66; the height wins
  // and the free scale is about 1.5.
  const double perPixel = std::max(w / (v.width * fill), h / (v.height * fill)) / current;
  if (!std::isfinite(perPixel) || !(perPixel > 0)) return r;
  const int count = ZoomEntryCount();
  const int best = ZoomBestEntry(perPixel);
  // A box smaller than the closest entry calls for gets entry 1 even with snapping off. Otherwise
  // the table is used only when snapping is on, and then the entry after `best`, or the last one
  // if there is none after it.
  if (count > 0 && (best == 0 || DrawingSettings().ZoomSnapToTable())) {
    r.step = static_cast<std::int16_t>(best == 0 ? 1 : best == count ? count : best + 1);
    r.scale = ZoomTable().Factor(r.step);
  }
  // The scale is still 0 when no entry was chosen, and not positive when the chosen entry has
  // none; both cases go on with a free scale.
  const bool free = !(r.scale > 0);
  if (free) {
    r.step = 0;
    r.scale = 1 / perPixel;
    const double largest = LargestZoomScale();
    if (r.scale > largest) {
      r.scale = largest;
      r.limited = true;
    }
  }
  const double cx = (double{a.x} + b.x) / 2, cy = (double{a.y} + b.y) / 2;
  const TVec3 lo{std::min(a.x, b.x), std::min(a.y, b.y), 0}, hi{std::max(a.x, b.x), std::max(a.y, b.y), 0};
  // A free scale fits the box from the window's first pixel to its last, so the scale and origin,
  // stored as singles, can put its far side a rounding beyond the view window, where the clip
  // takes away the lines on it: the scale gives way by the least step that keeps the box inside.
  for (int k = -24; k < 0; ++k) {
    const double ox = cx - v.width / 2 / r.scale, oy = cy - v.height / 2 / r.scale;
    // A value outside the single range returns with `empty` still set, before the casts below
    // could overflow.
    if (!FitsSingle(ox) || !FitsSingle(oy) || !FitsSingle(r.scale)) return r;
    r.originX = static_cast<float>(ox);
    r.originY = static_cast<float>(oy);
    if (!free || ViewHoldsBox(lo, hi, static_cast<float>(r.scale), r.originX, r.originY, v)) break;
    r.scale *= 1 - std::ldexp(1.0, k);
  }
  r.empty = false;
  return r;
}

}  // namespace

TZoomPanValues& ZoomPanValues() { return Ctx().State<TZoomPanState>().values; }

// The stored setting is held to 0..kZoomSteps, because the loops here use the count as the last
// index into the table.
int ZoomEntryCount() { return std::clamp<int>(DrawingSettings().Short(settings_at::kZoomEntries), 0, kZoomSteps); }

// Unlike ZoomStep, this pays no heed to the lock and adds nothing to the view history.
// RepaintDrawing runs while the table still holds the old view.
void ZoomToScaleIndex(int n) {
  if (n > ZoomEntryCount()) return ShowInfoMessage(kBeyondLastLevel);
  if (n < 1) return ShowInfoMessage(kBelowFirstLevel);
  RepaintDrawing(0);
  ZoomApplyEntry(n);
  RefreshScreen(kRefreshNewScale);
}

// The result is at least 1, even for an empty table, so callers must still compare it with
// ZoomEntryCount. A scale equal to an entry gives that entry: at scale 2 with factors 4, 2, 1,
// v(2) is 0, entry 1 is best and 2 is returned.
int FindNearestScaleIndex() {
  const double current = ZoomTable().CurrentFactor();
  if (!(current > 0)) return 1;
  const int count = ZoomEntryCount();
  const int best = ZoomBestEntry(1 / current);
  return best == 0 ? 1 : best == count ? count : best + 1;
}

// Does nothing, without a message, while the view is locked. With `redraw` false the table and
// view window are changed but the screen is left to the caller.
void ZoomStep(int steps, bool redraw) {
  if (ZoomPanValues().locked) return;
  const int n = ZoomStepTarget(steps);
  if (n > ZoomEntryCount()) return ShowInfoMessage(kBeyondLastLevel);
  if (n < 1) return ShowInfoMessage(kBelowFirstLevel);
  TZoomTable& table = ZoomTable();
  // Taken before ZoomApplyEntry overwrites the table, and pushed only after it succeeded, so a
  // refused step leaves no entry in the history.
  const TViewHistoryEntry before{table.Step(), table.OriginX(), table.OriginY()};
  if (!ZoomApplyEntry(n)) return;
  ZoomViewChanged();
  if (redraw) RefreshScreen(kRefreshNewView);
  table.PushViewHistory(before.step, before.originX, before.originY);
}

// Takes the entry with the smallest difference in factor on either side, where
// FindNearestScaleIndex prefers the one further out. On a tie the lower index stays. An empty
// table leaves the step as it was.
void ReselectZoomEntry() {
  TZoomTable& table = ZoomTable();
  const double current = table.CurrentFactor();
  int best = 0;
  double bestDistance = 0;
  for (int n = 1; n <= ZoomEntryCount(); ++n) {
    const double distance = std::fabs(double(table.Factor(n)) - current);
    if (best == 0 || distance < bestDistance) {
      best = n;
      bestDistance = distance;
    }
  }
  if (best != 0) {
    if (table.Factor(best) != table.CurrentFactor()) {
      if (ZoomApplyEntry(best)) RefreshScreen(kRefreshNewScale);
    } else {
      table.SetStep(static_cast<std::int16_t>(best));
    }
  }
  ZoomViewChanged();
}

// x and y carry the old origin in and the new one out, and stay untouched when false is returned.
// With a fraction of 0.25, a width of 1000 and scale 2, a pan left takes 125 units off x.
bool ComputePannedOrigin(std::int16_t key, float& x, float& y, double scale) {
  if (!(scale > 0)) return false;
  const TZoomViewport v = ZoomViewport();
  const double f = DrawingSettings().PanFraction();
  double nx = x, ny = y;
  switch (key) {
    case kPanHomeKey:
      // Home ignores the origin passed in and puts the remembered home point in the window's
      // centre.
      nx = ZoomPanValues().homeX - v.width / 2 / scale;
      ny = ZoomPanValues().homeY - v.height / 2 / scale;
      break;
    case kPanUpKey: ny += v.height * f / scale; break;
    case kPanLeftKey: nx -= v.width * f / scale; break;
    case kPanRightKey: nx += v.width * f / scale; break;
    case kPanDownKey: ny -= v.height * f / scale; break;
    default: return false;
  }
  if (!FitsSingle(nx) || !FitsSingle(ny)) return false;
  x = static_cast<float>(nx);
  y = static_cast<float>(ny);
  return true;
}

// Keeps the scale, so the scale status needs no update, and adds nothing to the view history.
void PanView(std::int16_t key, bool redraw) {
  if (ZoomPanValues().locked) return;
  TZoomTable& table = ZoomTable();
  float x = table.OriginX(), y = table.OriginY();
  if (!ComputePannedOrigin(key, x, y, table.CurrentFactor())) return;
  table.SetOrigin(x, y);
  UpdateViewWindow();
  if (redraw) RefreshScreen(kRefreshNewView);
}

void PushViewHistory(std::int16_t step, float originX, float originY) {
  ZoomTable().PushViewHistory(step, originX, originY);
}

// Hands out the entry unchecked, unlike RestorePreviousView, and leaves the three outputs
// untouched when the history is empty.
bool PopViewHistory(std::int16_t& step, float& originX, float& originY) {
  TViewHistoryEntry entry;
  if (!ZoomTable().PopViewHistory(entry)) return false;
  step = entry.step;
  originX = entry.originX;
  originY = entry.originY;
  return true;
}

void RestorePreviousView() {
  TZoomTable& table = ZoomTable();
  const int count = ZoomEntryCount();
  TViewHistoryEntry entry;
  // Entries that cannot be shown are used up on the way to one that can. Step 0, a free scale, is
  // among those passed over, since the history holds no factor for it.
  while (table.PopViewHistory(entry)) {
    // The history comes with the drawing: a step it names may be no entry of this table.
    if (entry.step < 1 || entry.step > count || !(table.Factor(entry.step) > 0)) continue;
    if (!std::isfinite(entry.originX) || !std::isfinite(entry.originY)) continue;
    table.SetStep(entry.step);
    table.SetCurrentFactor(table.Factor(entry.step));
    table.SetOrigin(entry.originX, entry.originY);
    ZoomViewChanged();
    RefreshScreen(kRefreshNewScale);
    return;
  }
  ShowInfoMessage(kNoPreviousView);
}

// Works out the view ZoomStep would go to without changing the table. A step off the table's end
// answers false, because ZoomStep would only show a message and stay in the view.
bool ZoomLeavesDisplayList(int steps) {
  const int n = ZoomStepTarget(steps);
  if (n < 1 || n > ZoomEntryCount()) return false;
  const TZoomTable& table = ZoomTable();
  float x = table.OriginX(), y = table.OriginY();
  ZoomCentreKeptOrigin(table.CurrentFactor(), table.Factor(n), x, y);
  return ZoomRectLeaves(x, y, table.Factor(n));
}

bool PanLeavesDisplayList(std::int16_t key) {
  const TZoomTable& table = ZoomTable();
  float x = table.OriginX(), y = table.OriginY();
  // A pan that cannot be worked out counts as leaving, the opposite of the answer
  // ZoomLeavesDisplayList gives for a step it cannot take.
  if (!ComputePannedOrigin(key, x, y, table.CurrentFactor())) return true;
  return ZoomRectLeaves(x, y, table.CurrentFactor());
}

// Replaces min and max by the box around their points as the current view transforms them. The
// perspective case samples the middles of the box's twelve edges, the other case its eight
// corners, cut first to the section box if there is one.
void ProjectedBox(TVec3& min, TVec3& max) {
  TDisplayContext ctx;
  InitDisplayContext(ctx);
  TVec3 points[12];
  int n = 0;
  if (ctx.projKind == kProjectionPerspective) {
    const float xs[2] = {min.x, max.x}, ys[2] = {min.y, max.y}, zs[2] = {min.z, max.z};
    const float mx = (min.x + max.x) / 2, my = (min.y + max.y) / 2, mz = (min.z + max.z) / 2;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        // Each pass adds the middle of one edge along x, one along y and one along z; four passes
        // fill the twelve places.
        points[n++] = TVec3{mx, ys[i], zs[j]};
        points[n++] = TVec3{xs[i], my, zs[j]};
        points[n++] = TVec3{xs[i], ys[j], mz};
      }
  } else {
    TVec3 lo = min, hi = max;
    if (ctx.sectionBox) {
      lo = TVec3{std::max(lo.x, ctx.cutMin.x), std::max(lo.y, ctx.cutMin.y), std::max(lo.z, ctx.cutMin.z)};
      hi = TVec3{std::min(hi.x, ctx.cutMax.x), std::min(hi.y, ctx.cutMax.y), std::min(hi.z, ctx.cutMax.z)};
    }
    // The three low bits of i pick the side on each axis: i = 5 takes hi.x, lo.y and hi.z.
    for (int i = 0; i < 8; ++i)
      points[n++] = TVec3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
  }
  bool any = false;
  TVec3 lo{}, hi{};
  for (int i = 0; i < n; ++i) {
    TVec3 p = points[i];
    // Points the transform refuses are left out. The first accepted point starts the box, so the
    // zeros lo and hi begin with do not pull it towards the origin.
    if (!TransformPointForView(ctx, p, ctx.viewMatrix, true)) continue;
    if (!any) {
      lo = hi = p;
      any = true;
      continue;
    }
    lo = TVec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = TVec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  // With no point accepted, the caller keeps the box it passed in.
  if (!any) return;
  min = lo;
  max = hi;
}

// Nothing is pushed or changed before the box proves usable. The old view goes into the history
// and RepaintDrawing runs before the table is overwritten.
void ZoomToBox(const TVec3& corner1, const TVec3& corner2, bool project) {
  const TZoomBoxResult r = ComputeZoomBox(corner1, corner2, project);
  if (r.empty) return ShowInfoMessage(kEmptyZoomWindow);
  TZoomTable& table = ZoomTable();
  table.PushViewHistory(table.Step(), table.OriginX(), table.OriginY());
  RepaintDrawing(0);
  table.SetStep(r.step);
  table.SetCurrentFactor(static_cast<float>(r.scale));
  table.SetOrigin(r.originX, r.originY);
  if (r.limited) ShowInfoMessage(kZoomLimited);
  RefreshScreen(kRefreshNewScale);
}

bool ZoomBoxLeavesDisplayList(const TVec3& corner1, const TVec3& corner2, bool project) {
  const TZoomBoxResult r = ComputeZoomBox(corner1, corner2, project);
  // An empty box answers false, so mode 511 asks no question and goes on to ZoomToBox, which shows
  // the message.
  return !r.empty && ZoomRectLeaves(r.originX, r.originY, r.scale);
}

namespace {

constexpr std::int16_t kZoomWindowMode = 511;
constexpr std::int16_t kZoomCommandMode = 512;
constexpr std::int16_t kZoomCommandMenu = 129;
constexpr std::int16_t kAskLeavingList = Msg(1636);
constexpr std::int16_t kFirstCornerPrompt = Msg(291);
constexpr std::int16_t kSecondCornerPrompt = Msg(292);
constexpr std::int16_t kRecomputingExtents = Msg(74);
constexpr std::int16_t kSnapOn = Msg(2633), kSnapOff = Msg(2634);
constexpr std::int16_t kListOn = Msg(2370), kListOff = Msg(2371);
constexpr std::int16_t kPixelZoomOnMessage = Msg(2612), kPixelZoomOffMessage = Msg(2613);
constexpr std::int16_t kViewWordOn = Msg(2608), kViewWordOff = Msg(2609);
constexpr std::int16_t kPixelZoomScalePrompt = Msg(2097);

// Mode 511's steps.
enum : std::uint8_t { kZoomWindowLeave = 0, kZoomWindowRun = 1, kZoomWindowAsk = 2 };

// Holds the yes/no request because its answer is read in StepZoomWindow, after EnterZoomWindow has
// returned.
struct TZoomWindowState {
  std::uint8_t step = kZoomWindowLeave;
  TYesNoRequest answer;
};

TVec3 ZoomCorner(const float (&p)[3]) { return TVec3{p[0], p[1], p[2]}; }

// Leaves the mode in either case; a refused question arrives here with kZoomWindowLeave and
// changes nothing.
std::int16_t ZoomWindowRun(TZoomWindowState& s, const TMode511Request* request) {
  if (s.step == kZoomWindowRun && request != nullptr)
    ZoomToBox(ZoomCorner(request->point), ZoomCorner(request->point2), request->project != 0);
  return kModeLeave;
}

std::int16_t EnterZoomWindow(TZoomWindowState& s, const TMode511Request* request) {
  if (request == nullptr) return kModeLeave;
  s.step = kZoomWindowRun;
  // The box is computed only when a list is active and the setting asks for the question;
  // otherwise the zoom runs at once within this call.
  if (IsDisplayListActive() && DrawingSettings().ZoomAskLeavingList() &&
      ZoomBoxLeavesDisplayList(ZoomCorner(request->point), ZoomCorner(request->point2), request->project != 0)) {
    s.step = kZoomWindowAsk;
    ShowInfoMessage(kAskLeavingList);
    ClearMenuShowExitKey();
    std::int16_t result = kModeLeave;
    RequestYesNo(0, s.answer, result);
    return result;
  }
  return ZoomWindowRun(s, request);
}

std::int16_t StepZoomWindow(TZoomWindowState& s, const TMode511Request* request) {
  if (s.step == kZoomWindowAsk) s.step = s.answer.answer ? kZoomWindowRun : kZoomWindowLeave;
  return ZoomWindowRun(s, request);
}

// Mode 512's states.
enum : std::uint8_t { kZoomLeave = 0, kZoomFirst = 1, kZoomSecond = 2, kZoomRun = 4, kZoomPixelScale = 5,
                      kZoomPixelPlace = 6 };

struct TZoomCommandState {
  std::uint8_t state = kZoomLeave;
  std::uint8_t extents = 0;  // the corners are the drawing's extents
  float saved[2][3] = {};    // the remembered corners, put back when the command leaves
  float corners[2][3] = {};
  // Receives the integer input through its address, so it lives in the state and not in a local of
  // StepZoomCommand.
  std::int16_t pixelScale = 1;
  TPointRequest point;
  TMode511Request zoom;
  TIntegerRequest integer;
};

// The conditions here must match the ones in StepZoomCommand: keys 5 to 18 belong to the first
// corner, 6 and 7 also need pixel zoom on, and 18 a display list mode other than 0.
void ZoomCommandKeys(const TZoomCommandState& s) {
  ClearKeyMenu();
  SetMenuNumber(kZoomCommandMenu);
  SetKeyLabel(1, Msg(3691), true);
  SetKeyLabel(2, Msg(3807), true);
  SetToggleKeyLabel(3, Msg(4248), DrawingSettings().ZoomSnapToTable(), s.state == kZoomFirst);
  if (s.state == kZoomFirst) {
    const bool pixelZoom = PixelZoomPort().PixelZoomOn();
    SetToggleKeyLabel(5, Msg(4053), pixelZoom, true);
    if (pixelZoom) {
      SetKeyLabel(6, Msg(4074), true);
      SetKeyLabel(7, Msg(4052), true);
    }
    SetToggleKeyLabel(16, Msg(4038), ViewState().ViewDisplayWord() != 0, true);
    SetToggleKeyLabel(17, Msg(3824), DrawingSettings().Flag(settings_at::kHatchingSwitch), true);
    if (Sys().displayListMode != 0) SetToggleKeyLabel(18, Msg(3812), IsDisplayListActive(), true);
  }
  ShowExitKey();
}

std::int16_t AskZoomCorner(TZoomCommandState& s) {
  ZoomCommandKeys(s);
  TSystemVariables& sys = Sys();
  if (s.state == kZoomSecond) {
    // The first corner becomes the base point the echo starts from; while the first corner is
    // being asked for there is none, so the flag is cleared below.
    std::copy(s.corners[0], s.corners[0] + 3, sys.basePoint);
    sys.basePointSet = 1;
    sys.echoKind = 0;  // the rubber rectangle from the first corner
  } else {
    sys.basePointSet = 0;
  }
  ShowPromptMessage(s.state == kZoomFirst ? kFirstCornerPrompt : kSecondCornerPrompt);
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// Needs `saved` as EnterZoomCommand filled it. A second call writes the same values again, so it
// can follow a leave that has already happened.
void LeaveZoomCommand(TZoomCommandState& s) {
  s.state = kZoomLeave;
  Sys().basePointSet = 0;
  std::copy(&s.saved[0][0], &s.saved[0][0] + 6, &ZoomPanValues().corners[0][0]);
}

std::int16_t ZoomToCorners(TZoomCommandState& s, bool project) {
  // Tells the next StepZoomCommand that mode 511 has run and the command is to end.
  s.state = kZoomRun;
  Sys().basePointSet = 0;
  std::copy(&s.corners[0][0], &s.corners[0][0] + 6, &ZoomPanValues().corners[0][0]);
  std::int16_t result = kModeLeave;
  RequestMode511(s.corners[0], s.corners[1], s.zoom, result);
  // Set after RequestMode511 has been given s.zoom, and before the return that lets mode 511 run
  // and read it.
  s.zoom.project = project ? 1 : 0;
  return result;
}

// Without `recompute` the stored layer extents are used even if they are out of date; with it they
// are updated first, since GetDrawingExtents reads them next. The zoom projects the box, which
// also gives it the margin.
std::int16_t ZoomToExtents(TZoomCommandState& s, bool recompute) {
  if (recompute) {
    ShowPromptMessage(kRecomputingExtents);
    UpdateLayerExtents();
  }
  TVec3 min{}, max{}, centre{};
  GetDrawingExtents(min, max, centre, false);
  const float a[3] = {min.x, min.y, min.z}, b[3] = {max.x, max.y, max.z};
  std::copy(a, a + 3, s.corners[0]);
  std::copy(b, b + 3, s.corners[1]);
  s.extents = 1;
  return ZoomToCorners(s, true);
}

// Goes on from whatever the last return asked for, with the state telling which it was. The run
// and pixel zoom states come first because s.point still holds the earlier corner or key and must
// not be read as a new answer.
std::int16_t StepZoomCommand(TZoomCommandState& s) {
  if (s.state == kZoomRun) {
    LeaveZoomCommand(s);
    return kModeLeave;
  }
  if (s.state == kZoomPixelScale || s.state == kZoomPixelPlace) {
    // A magnification below 1 would show nothing: such an answer leaves the old one.
    if (s.state == kZoomPixelScale && s.pixelScale >= 1) PixelZoomPort().SetPixelZoomScale(s.pixelScale);
    s.state = kZoomFirst;
    return AskZoomCorner(s);
  }
  if (s.point.kind == kPointGiven) {
    std::copy(s.point.point, s.point.point + 3, s.corners[s.state == kZoomFirst ? 0 : 1]);
    if (s.state == kZoomFirst) {
      s.state = kZoomSecond;
      return AskZoomCorner(s);
    }
    return ZoomToCorners(s, false);
  }
  const std::int16_t key = s.point.key;
  const bool first = s.state == kZoomFirst;
  if (key == kBackKey) {
    LeaveZoomCommand(s);
    return kModeLeave;
  }
  // Keys 1 and 2 work at either corner. The others need `first`; a key not accepted falls through
  // to the end and the same corner is asked for again.
  if (key == FunctionKeyCode(1)) return ZoomToExtents(s, false);
  if (key == FunctionKeyCode(2)) return ZoomToExtents(s, true);
  if (first && key == FunctionKeyCode(3)) {
    TDrawingSettings& settings = DrawingSettings();
    settings.SetZoomSnapToTable(!settings.ZoomSnapToTable());
    ShowInfoMessage(settings.ZoomSnapToTable() ? kSnapOn : kSnapOff);
  } else if (first && key == FunctionKeyCode(5)) {
    TPixelZoomPort& pixelZoom = PixelZoomPort();
    pixelZoom.SetPixelZoomOn(!pixelZoom.PixelZoomOn());
    ShowInfoMessage(pixelZoom.PixelZoomOn() ? kPixelZoomOnMessage : kPixelZoomOffMessage);
  } else if (first && key == FunctionKeyCode(6) && PixelZoomPort().PixelZoomOn()) {
    s.state = kZoomPixelScale;
    // Starts the input from the present scale, so an input that leaves the variable alone sets the
    // same scale again.
    s.pixelScale = PixelZoomPort().PixelZoomScale();
    std::int16_t result = kModeLeave;
    RequestGetInteger(&s.pixelScale, 3, kPixelZoomScalePrompt, 1, s.integer, result);
    return result;
  } else if (first && key == FunctionKeyCode(7) && PixelZoomPort().PixelZoomOn()) {
    s.state = kZoomPixelPlace;
    return kMagnifierRegionMode;
  } else if (first && key == FunctionKeyCode(16)) {
    // A word of 0 becomes 1, and whatever else it holds becomes 0.
    const bool on = ViewState().ViewDisplayWord() == 0;
    ViewState().SetViewDisplayWord(on ? 1 : 0);
    ShowInfoMessage(on ? kViewWordOn : kViewWordOff);
  } else if (first && key == FunctionKeyCode(17)) {
    ToggleHatching();
  } else if (first && key == FunctionKeyCode(18) && Sys().displayListMode != 0) {
    const bool on = !IsDisplayListActive();
    // Mode 0 is shut out by the condition above, so this key switches between 2 for on and 1 for
    // off. Switching off clears the current list, and the refresh regenerates the picture either
    // way.
    Sys().displayListMode = on ? 2 : 1;
    if (!on) DisplayListClear(CurrentDisplayListId());
    ShowInfoMessage(on ? kListOn : kListOff);
    RefreshScreen(kRefreshRegenerate | kRefreshScreenRequest);
  }
  return AskZoomCorner(s);
}

std::int16_t EnterZoomCommand(TZoomCommandState& s) {
  // Saved before the first prompt, because ZoomToCorners overwrites the remembered corners with
  // the command's own.
  std::copy(&ZoomPanValues().corners[0][0], &ZoomPanValues().corners[0][0] + 6, &s.saved[0][0]);
  s.state = kZoomFirst;
  return AskZoomCorner(s);
}

}  // namespace

void RegisterZoomModes() {
  RegisterMode(kZoomWindowMode,
               DefineMode<TZoomWindowState, const TMode511Request*>(EnterZoomWindow, StepZoomWindow));
  // Mode 512 also registers LeaveZoomCommand, as it has corners and a base point to put back; mode
  // 511 changes neither and registers no such function.
  RegisterMode(kZoomCommandMode, DefineMode<TZoomCommandState, void>(EnterZoomCommand, StepZoomCommand,
                                                                     [](TZoomCommandState& s) { LeaveZoomCommand(s); }));
}

}  // namespace kv
