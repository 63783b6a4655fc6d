#include "display/views/birds_eye_inset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/store/record_store.h"
#include "display/devices/display_list_driver.h"
#include "display/devices/dpl_dll.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/view_window.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

constexpr int kInsetFrameElement = 66;  // the screen colour of window frames
constexpr std::int16_t kInsetOutlineFallback = 1;

struct TBirdsEyeInsetState {
  bool shown = false;
  TBirdsEyeRect rect;
  std::int16_t viewport = 0;  // the inset's own viewport in the display-list driver
  // The recording as the last replay drew it into the rectangle, without the outline: a moved
  // outline needs no replay of the whole recording.
  std::vector<std::uint8_t> picture;
  bool pictureKept = false;
  // What the picture was taken of: the stores' write count, the list's space and id. While they
  // stand, the recording is the same and the picture stands in for its replay.
  std::uint64_t generation = 0;
  TDisplayListSpace space;
  std::int16_t listId = 0;
};
TBirdsEyeInsetState& InsetState() { return Ctx().State<TBirdsEyeInsetState>(); }

// The recording fitted into the rectangle within its frame: list (0, 0) lands on (x, y), one list
// unit is k pixels.
struct TInsetFit {
  double x = 0, y = 0, k = 0;
  std::int32_t width = 0, height = 0;
};

std::int16_t InsetWord(double v) { return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); }

bool FitRecording(const TBirdsEyeRect& r, TInsetFit& fit) {
  const TDisplayListSpace& space = DisplayListSpace();
  const double innerWidth = r.right - r.left - 2, innerHeight = r.top - r.bottom - 2;
  if (space.width <= 0 || space.height <= 0 || innerWidth < 1 || innerHeight < 1) return false;
  fit.width = space.width;
  fit.height = space.height;
  fit.k = std::min(innerWidth / space.width, innerHeight / space.height);
  fit.x = r.left + 1 + (innerWidth - space.width * fit.k) / 2;
  fit.y = r.bottom + 1 + (innerHeight - space.height * fit.k) / 2;
  return true;
}

// The current view's window in list coordinates, smaller corner first.
bool ViewInList(std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2) {
  const TViewWindow& v = ViewWindow();
  const double xmax = Sys().sidePanelShown ? v.xmaxBesidePanel : v.xmax;
  if (!WorldToDisplayList(v.xmin, v.ymin, x1, y1) || !WorldToDisplayList(xmax, v.ymax, x2, y2)) return false;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  return true;
}

void ReplayInto(std::int16_t& viewport, TPoint16 window1, TPoint16 window2, TPoint16 device1, TPoint16 device2) {
  DisplayListCreateViewport(viewport);
  DisplayListSetViewport(viewport, window1, window2, device1, device2, CurrentDisplayListId());
  CurrentDisplayListDriver().SetOnBreak(0);
  DisplayListReplay(viewport);
}

void DrawOutline(const TBirdsEyeRect& r, const TInsetFit& fit) {
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!ViewInList(x1, y1, x2, y2)) return;
  const auto px = [&](double lx) { return std::clamp(fit.x + lx * fit.k, r.left + 1.0, r.right - 1.0); };
  const auto py = [&](double ly) { return std::clamp(fit.y + ly * fit.k, r.bottom + 1.0, r.top - 1.0); };
  const std::int16_t colour = Dev().hiliteColor > 0 ? Dev().hiliteColor : kInsetOutlineFallback;
  DeviceFrameRect(InsetWord(px(x1)), InsetWord(py(y1)), InsetWord(px(x2)), InsetWord(py(y2)), colour);
}

bool PictureCurrent(const TBirdsEyeInsetState& s) {
  const TDisplayListSpace& now = DisplayListSpace();
  return s.pictureKept && s.generation == StoreWriteGeneration() && s.listId == CurrentDisplayListId() &&
         s.space.scale == now.scale && s.space.xOffset == now.xOffset && s.space.yOffset == now.yOffset &&
         s.space.width == now.width && s.space.height == now.height;
}

// replay: the recording is drawn afresh (the rectangle is new); otherwise the picture kept of the
// last replay stands in for it while the drawing and the list's space are as they were then.
void DrawInset(TBirdsEyeInsetState& s, bool replay) {
  if (!Sys().graphicsOpen) return;
  // The window learns what changed once, at the end, rather than line by line.
  TGdtDevice* device = CurrentGraphicsDevice();
  if (device) device->BeginDraw();
  const TBirdsEyeRect& r = s.rect;
  if (replay || !PictureCurrent(s)) {
    DeviceFillRect(r.left, r.bottom, r.right, r.top, GetBackgroundColour());
    if (TInsetFit fit; FitRecording(r, fit)) {
      ReplayInto(s.viewport, {0, 0}, {InsetWord(fit.width), InsetWord(fit.height)},
                 {InsetWord(fit.x), InsetWord(fit.y)},
                 {InsetWord(fit.x + fit.width * fit.k), InsetWord(fit.y + fit.height * fit.k)});
    }
    s.picture.assign(static_cast<std::size_t>(r.right - r.left + 1) * static_cast<std::size_t>(r.top - r.bottom + 1), 0);
    s.pictureKept = DeviceGetBits(r.left, r.top, r.right, r.bottom, s.picture);
    s.generation = StoreWriteGeneration();
    s.space = DisplayListSpace();
    s.listId = CurrentDisplayListId();
  } else {
    DevicePutBits(r.left, r.top, r.right, r.bottom, s.picture);
  }
  if (TInsetFit fit; FitRecording(r, fit)) DrawOutline(r, fit);
  DeviceFrameRect(r.left, r.bottom, r.right, r.top, ScreenColours()[kInsetFrameElement]);
  if (device) device->EndDraw();
}

// What the inset covered, drawn again from the display list as the drawing window shows it.
void RepaintCovered(TBirdsEyeInsetState& s) {
  if (!Sys().graphicsOpen) return;
  const TBirdsEyeRect& r = s.rect;
  DeviceFillRect(r.left, r.bottom, r.right, r.top, GetBackgroundColour());
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const TRect16& p = Sys().viewport;
  if (!ViewInList(x1, y1, x2, y2) || p.right <= p.left || p.bottom <= p.top) return;
  const auto lx = [&](double x) { return x1 + (x - p.left) * (x2 - x1) / (p.right - p.left); };
  const auto ly = [&](double y) { return y1 + (y - p.top) * (y2 - y1) / (p.bottom - p.top); };
  ReplayInto(s.viewport, {InsetWord(lx(r.left)), InsetWord(ly(r.bottom))}, {InsetWord(lx(r.right)), InsetWord(ly(r.top))},
             {r.left, r.bottom}, {r.right, r.top});
}

void AnswerClick(const TBirdsEyeInsetState& s, TBirdsEyeEventRecord& e) {
  std::memset(e.point1, 0, sizeof e.point1 + sizeof e.point2 + sizeof e.words + sizeof e.flags);
  const TBirdsEyeRect& r = s.rect;
  if (e.button != 1 || e.x < r.left || e.x > r.right || e.y < r.bottom || e.y > r.top) return;
  TInsetFit fit;
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!FitRecording(r, fit) || !ViewInList(x1, y1, x2, y2)) return;
  const double cx = (e.x - fit.x) / fit.k, cy = (e.y - fit.y) / fit.k;
  const double w = x2 - x1, h = y2 - y1;
  e.point1[0] = InsetWord(cx - w / 2);
  e.point1[1] = InsetWord(cy - h / 2);
  e.point2[0] = InsetWord(cx - w / 2 + w);
  e.point2[1] = InsetWord(cy - h / 2 + h);
  e.flags[0] = 1;
}

template <class R>
R* RecordOf(void* record, std::size_t size) {
  return record != nullptr && size == sizeof(R) ? static_cast<R*>(record) : nullptr;
}

}  // namespace

bool BirdsEyeInsetAvailable() { return IsDisplayListActive() && DisplayListDriverLoaded(); }

bool BirdsEyeInsetShown() { return InsetState().shown; }

std::int32_t BirdsEyeInsetRequest(std::int16_t code, void* record, std::size_t size) {
  TBirdsEyeInsetState& s = InsetState();
  if (!BirdsEyeInsetAvailable()) {
    s.shown = false;
    return kBirdsEyeUnserved;
  }
  switch (code) {
    case kBirdsEyeShow: {
      auto* show = RecordOf<TBirdsEyeShowRecord>(record, size);
      if (!show) return kBirdsEyeBadRequest;
      if (s.shown && show->shown == 0) RepaintCovered(s);
      s.rect = show->rect;
      s.shown = show->shown != 0;
      s.pictureKept = false;
      if (s.shown) DrawInset(s, true);
      return kBirdsEyeDone;
    }
    case kBirdsEyeUpdate:
    case kBirdsEyeRefresh:
      if ((code == kBirdsEyeUpdate ? size != sizeof(TBirdsEyeUpdateRecord) : size != sizeof(TBirdsEyeRefreshRecord)) ||
          record == nullptr) {
        return kBirdsEyeBadRequest;
      }
      if (!s.shown) return kBirdsEyeNotShown;
      // The repaint that asks for 6 has drawn the whole window anew; the recording it replays
      // into the inset is most often the one the picture shows.
      DrawInset(s, false);
      return kBirdsEyeDone;
    case kBirdsEyeEvent: {
      auto* event = RecordOf<TBirdsEyeEventRecord>(record, size);
      if (!event) return kBirdsEyeBadRequest;
      if (!s.shown) return kBirdsEyeNotShown;
      AnswerClick(s, *event);
      return kBirdsEyeDone;
    }
    case kBirdsEyeQuery: {
      auto* query = RecordOf<TBirdsEyeQueryRecord>(record, size);
      if (!query) return kBirdsEyeBadRequest;
      query->shown = s.shown ? 1 : 0;
      return kBirdsEyeDone;
    }
    case kBirdsEyeClose:
      if (!RecordOf<TBirdsEyeCloseRecord>(record, size)) return kBirdsEyeBadRequest;
      if (s.shown) RepaintCovered(s);
      s.shown = false;
      s.pictureKept = false;
      s.picture.clear();
      return kBirdsEyeDone;
    default:
      return kBirdsEyeBadRequest;
  }
}

}  // namespace kv
