/*
 * Keeps the bird's-eye rectangle and its shown flag in a record held by the context, and carries
 * them between the configuration file, the display's inset and the ports that ask about the
 * window. AllocBirdEye has to come first, since the operations return early without a record. A
 * request is built from the record and the current view, and its status travels back through Send
 * to the caller. Showing refits the rectangle first, while update, refresh and query send it as it
 * stands. The record's flag says what is wanted, BirdsEyeInsetShown what the display really has.
 */
#include "shell/birds_eye/birds_eye_placement.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "display/pipeline/device_mapping.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "display/ports/shell.h"
#include "engine/ports/shell.h"
#include "foundation/core/context.h"
#include "foundation/core/rectangles.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"

namespace kv {
namespace {

constexpr int kBirdEyeKeyword = 76;  // BIRDEYE; then LEFT, BOTTOM, RIGHT, TOP
constexpr TBirdEye kBirdEyeDefaults{};

struct TBirdEyeState {
  std::unique_ptr<TBirdEye> record;
};
TBirdEyeState& BirdEyeState() { return Ctx().State<TBirdEyeState>(); }

// n counts from the switch: 0 is the shown setting and 1 to 4 are the sides in the order left,
// bottom, right, top, which the loops over sides[] rely on.
std::string BirdEyeKey(int n) { return std::string(ConfigKeyword(kBirdEyeKeyword + n).View()); }

std::int16_t BirdEyeWord(double v) { return static_cast<std::int16_t>(std::trunc(v)); }

// The screen area: minimum x, minimum y, maximum x, maximum y.
const TRect16& ScreenArea() { return Sys().screenAreas[kAreaDevice]; }

// A file that does not open and a value that does not read both count as not shown.
bool ReadShownSetting() {
  TConfigFile file;
  bool shown = false;
  if (OpenIniFile(file, ConfigFileName()) != 0 || ReadIniBoolean(file, BirdEyeKey(0), shown) != 0) return false;
  return shown;
}

TBirdsEyeRect PlacedRect(const TBirdEye& b) { return {b.left, b.bottom, b.right, b.top}; }

// The view window goes out as a width and a height in drawing units, the area as its four bounds
// in pixels.
void FillViewData(float (&window)[2], std::int16_t (&area)[4]) {
  const TViewWindow& v = ViewWindow();
  window[0] = v.xmax - v.xmin;
  window[1] = v.ymax - v.ymin;
  const TRect16& view = Sys().screenAreas[kAreaDrawingWindow];
  area[0] = view.left;
  area[1] = view.top;
  area[2] = view.right;
  area[3] = view.bottom;
}

// A request that failed says so in the trace: the window is an extra, and its absence no error.
std::int32_t Sent(std::int16_t code, std::int32_t status) {
  if (status != kBirdsEyeDone && status != kBirdsEyeUnserved) {
    WriteTraceLine("BirdsEye request " + std::to_string(code) + " answered " + std::to_string(status));
  }
  return status;
}

// The record's size is taken from its type, so the code and the record type must belong together;
// the compiler does not check the pair.
template <class R>
std::int32_t Send(std::int16_t code, R& record) {
  return Sent(code, BirdsEyeInsetRequest(code, &record, sizeof record));
}

// b must be the context's own record: PlaceBirdEye writes the fitted sides there, and PlacedRect
// then reads them from b. Building the rectangle before placing it would send the unfitted sides.
std::int32_t SendShow(TBirdEye& b) {
  PlaceBirdEye(b.left, b.bottom, b.right, b.top);
  TBirdsEyeShowRecord r;
  FillViewData(r.viewWindow, r.viewArea);
  r.extra[0] = Sys().viewportWidth;
  r.extra[1] = Sys().viewportHeight;
  r.rect = PlacedRect(b);
  r.shown = b.shown ? 1 : 0;
  return Send(kBirdsEyeShow, r);
}

class TBirdsEyeWindow final : public TBirdsEyeWindowPort {
 public:
  bool BirdsEyeArea(TIntRect& rect) override {
    const TBirdEye* b = BirdEyeRecord();
    // The flag alone is not enough: where the display does not serve the inset, the flag can stay
    // true as configured with nothing on the screen.
    if (b == nullptr || !b->shown || !BirdsEyeInsetShown()) return false;
    // Both bounds belong to the window, hence the 1 added: left 420 and right 620 give a width of
    // 201.
    rect = {b->left, b->bottom, b->right - b->left + 1, b->top - b->bottom + 1};
    return true;
  }
  // The window takes no pointer of the raster-image editing.
  void BirdsEyePointer(int, int) override {}
};

class TBirdsEyeRedraw final : public TBirdsEyePort {
 public:
  void UpdateBirdsEye() override {
    if (BirdsEyeInsetShown()) UpdateBirdEye();
  }
  void RefreshBirdsEye() override {
    if (BirdsEyeInsetShown()) RefreshBirdEye();
  }
};

// The shown state; the coordinate panels are the coordinate window's, which installs itself over
// this one.
class TBirdsEyeScreenStatus final : public TScreenStatusPort {
 public:
  bool BirdsEyeShown() override {
    TIntRect rect{};
    return birdsEye.BirdsEyeArea(rect);
  }
  bool CoordinateDisplayOn() override { return DefaultPort<TScreenStatusPort>().CoordinateDisplayOn(); }
  void RefreshStatusPanels() override { DefaultPort<TScreenStatusPort>().RefreshStatusPanels(); }
  TBirdsEyeWindow birdsEye;
};

// The ports are installed by address, so these objects live as long as the program. They hold no
// placement of their own and read the record at each call.
TBirdsEyeWindow birdsEyeWindow;
TBirdsEyeScreenStatus birdsEyeStatus;
TBirdsEyeRedraw birdsEyeRedraw;

}  // namespace

bool AllocBirdEye() {
  // A repeated call replaces the record with the defaults and leaves pointers from BirdEyeRecord
  // dangling.
  BirdEyeState().record.reset(new (std::nothrow) TBirdEye{});
  return BirdEyeState().record != nullptr;
}

void FreeBirdEye() { BirdEyeState().record.reset(); }

TBirdEye* BirdEyeRecord() { return BirdEyeState().record.get(); }

bool RectInsideScreen(std::int16_t left, std::int16_t bottom, std::int16_t right, std::int16_t top) {
  const TRect16& s = ScreenArea();
  // The area's top field holds the smallest y, so bottom is compared with it and top with the
  // area's bottom. The strict tests reject empty and reversed rectangles.
  return left >= s.left && bottom >= s.top && right <= s.right && top <= s.bottom && left < right && bottom < top;
}

void FitRectToScreen(std::int16_t& left, std::int16_t& bottom, std::int16_t& right, std::int16_t& top) {
  const TRect16& s = ScreenArea();
  const auto shift = [](std::int16_t& a, std::int16_t& b, int by) {
    a = static_cast<std::int16_t>(a + by);
    b = static_cast<std::int16_t>(b + by);
  };
  // Each shift moves a pair of sides together and so keeps the size. On a 640 by 480 screen, 600,
  // -20, 700, 30 goes up by 20 and left by 61 to 539, 0, 639, 50.
  if (left < s.left) shift(left, right, s.left - left);
  if (bottom < s.top) shift(bottom, top, s.top - bottom);
  if (right > s.right) shift(left, right, s.right - right);
  if (top > s.bottom) shift(bottom, top, s.bottom - top);
  // A rectangle wider than the screen fails here: -10 to 700 is moved to 0 to 710, then to -71 to
  // 639, and its left side is outside again.
  if (RectInsideScreen(left, bottom, right, top)) return;
  const TRect16& view = Sys().screenAreas[kAreaDrawingWindow];
  const double w = view.right - view.left, h = view.bottom - view.top;
  // The replacement takes a fiftieth of the view's size to each side of the middle. A width of 639
  // gives 306.72, cut to 306, and 332.28, cut to 332 and raised to 333. The added 1 keeps right
  // above left even for a view of no width.
  left = BirdEyeWord(w / 2 - w / 50);
  bottom = BirdEyeWord(h / 2 - h / 50);
  right = static_cast<std::int16_t>(BirdEyeWord(w / 2 + w / 50) + 1);
  top = static_cast<std::int16_t>(BirdEyeWord(h / 2 + h / 50) + 1);
}

void PlaceBirdEye(std::int16_t left, std::int16_t bottom, std::int16_t right, std::int16_t top) {
  TBirdEye* b = BirdEyeRecord();
  if (b == nullptr) return;
  if (!RectInsideScreen(left, bottom, right, top)) FitRectToScreen(left, bottom, right, top);
  b->left = left;
  b->bottom = bottom;
  b->right = right;
  b->top = top;
}

void LoadBirdEyePlacement() {
  TBirdEye* b = BirdEyeRecord();
  if (b == nullptr) return;
  *b = kBirdEyeDefaults;
  std::int16_t sides[4] = {b->left, b->bottom, b->right, b->top};
  TConfigFile file;
  bool all = OpenIniFile(file, ConfigFileName()) == 0;
  if (all) {
    for (int n = 0; n < 4; ++n) {
      std::int16_t value = 0;
      if (ReadIniInt16(file, BirdEyeKey(n + 1), value) == 0) {
        sides[n] = value;
      } else {
        // The loop goes on after a missing side, so the others are still taken from the file.
        all = false;
      }
    }
  }
  // Four stored sides stay as they are even off the screen, because SendShow fits them later. A
  // mixture with defaults is fitted now: left -5 with the default right 10 becomes 0 and 15.
  if (!all) FitRectToScreen(sides[0], sides[1], sides[2], sides[3]);
  b->left = sides[0];
  b->bottom = sides[1];
  b->right = sides[2];
  b->top = sides[3];
}

void SaveBirdEyePlacement() {
  const TBirdEye* b = BirdEyeRecord();
  if (b == nullptr) return;
  TConfigFile file;
  if (OpenIniFile(file, ConfigFileName()) == 0) {
    WriteIniBoolean(file, BirdEyeKey(0), b->shown);
    const std::int16_t sides[4] = {b->left, b->bottom, b->right, b->top};
    for (int n = 0; n < 4; ++n) WriteIniInt16(file, BirdEyeKey(n + 1), sides[n]);
    // The status of closing the file tells whether the changes reached it.
    if (CloseIniFile(file) != 0) WriteTraceLine("SaveBirdEyePlacement: vxad.cfg not written");
  }
  CloseBirdEye();
}

bool IsInBirdEye(std::int16_t x, std::int16_t y) {
  const TBirdEye* b = BirdEyeRecord();
  if (b == nullptr || !b->shown) return false;
  return PointInRect16(x, y, TRect16{b->left, b->bottom, b->right, b->top});
}

std::int32_t ShowBirdEye() {
  TBirdEye* b = BirdEyeRecord();
  if (b == nullptr) return kBirdsEyeNotShown;
  // The flag is read afresh because LoadBirdEyePlacement leaves it false. A false setting still
  // sends the request, with shown as 0.
  b->shown = ReadShownSetting();
  return SendShow(*b);
}

std::int32_t UpdateBirdEye() {
  const TBirdEye* b = BirdEyeRecord();
  if (b == nullptr) return kBirdsEyeNotShown;
  TBirdsEyeUpdateRecord r;
  FillViewData(r.viewWindow, r.viewArea);
  r.rect = PlacedRect(*b);
  r.word = Sys().activeArea;
  return Send(kBirdsEyeUpdate, r);
}

std::int32_t RefreshBirdEye() {
  const TBirdEye* b = BirdEyeRecord();
  if (b == nullptr) return kBirdsEyeNotShown;
  TBirdsEyeRefreshRecord r;
  const TViewWindow& v = ViewWindow();
  // Unlike the other requests, this one carries the view window's corners, not its width and
  // height.
  r.viewWindow[0] = v.xmin;
  r.viewWindow[1] = v.ymin;
  r.viewWindow[2] = v.xmax;
  r.viewWindow[3] = v.ymax;
  r.rect = PlacedRect(*b);
  return Send(kBirdsEyeRefresh, r);
}

std::int32_t QueryBirdEye(bool& shown) {
  shown = false;
  const TBirdEye* b = BirdEyeRecord();
  if (b == nullptr) return kBirdsEyeNotShown;
  TBirdsEyeQueryRecord r;
  FillViewData(r.viewWindow, r.viewArea);
  r.rect = PlacedRect(*b);
  const std::int32_t status = Send(kBirdsEyeQuery, r);
  // A failed request leaves shown false, whatever the record holds.
  shown = status == kBirdsEyeDone && r.shown != 0;
  return status;
}

std::int32_t BirdEyeEvent(TBirdsEyeEventRecord& event) {
  if (BirdEyeRecord() == nullptr) return kBirdsEyeNotShown;
  return Send(kBirdsEyeEvent, event);
}

std::int32_t CloseBirdEye() {
  if (BirdEyeRecord() == nullptr) return kBirdsEyeNotShown;
  TBirdsEyeCloseRecord r;
  return Send(kBirdsEyeClose, r);
}

void SetBirdEyeShown(bool shown) {
  TBirdEye* b = BirdEyeRecord();
  if (b == nullptr) return;
  TConfigFile file;
  if (OpenIniFile(file, ConfigFileName()) == 0) {
    WriteIniBoolean(file, BirdEyeKey(0), shown);
    CloseIniFile(file);
  }
  // Set before SendShow, which copies the flag into its request. It changes even when the file
  // could not be opened.
  b->shown = shown;
  if (shown) {
    SendShow(*b);
  } else {
    CloseBirdEye();
  }
}

bool BirdOpen() {
  TBirdEye* b = BirdEyeRecord();
  if (b == nullptr) return false;
  b->shown = true;
  // An answer of done is not enough, since the inset must also report itself shown. Otherwise the
  // flag goes back to false, so that IsInBirdEye claims no points. The configuration file is not
  // touched.
  if (SendShow(*b) == kBirdsEyeDone && BirdsEyeInsetShown()) return true;
  b->shown = false;
  return false;
}

void BirdClose() {
  if (BirdEyeRecord() != nullptr) CloseBirdEye();
}

bool BirdShow() {
  TBirdEye* b = BirdEyeRecord();
  if (b == nullptr) return false;
  // A window already on the screen is not requested again.
  if (BirdsEyeInsetShown()) return true;
  return BirdOpen();
}

bool BirdHide(std::uint8_t& shown) {
  shown = 0;
  if (BirdEyeRecord() == nullptr) return false;
  bool now = false;
  // The state is asked for, not changed; a query that is not answered with done gives false and
  // leaves shown at 0.
  if (QueryBirdEye(now) != kBirdsEyeDone) return false;
  shown = now ? 1 : 0;
  return true;
}

bool BirdNextEvent(TBirdEventExchange& event) {
  if (BirdEyeRecord() == nullptr) return false;
  TBirdsEyeEventRecord r;
  r.x = event.x;
  r.y = event.y;
  r.button = event.click ? 1 : 0;
  r.keyCode = event.keyCode;
  const std::int32_t status = BirdEyeEvent(r);
  // Cleared before the status is looked at, so a failed request leaves no flags or label from an
  // earlier event.
  for (std::uint8_t& f : event.flags) f = 0;
  for (std::int16_t& w : event.label) w = 0;
  if (status != kBirdsEyeDone) return false;
  event.label[0] = r.words[0];
  event.label[1] = r.words[1];
  for (int i = 0; i < 6; ++i) event.flags[i] = r.flags[i];
  // The corners arrive in display-list coordinates and mean something only with the zoom flag.
  // Without it point1 and point2 keep the caller's values, so flags[0] must be tested before they
  // are used.
  if (event.flags[0] != 0) {
    DisplayListToWorld(r.point1[0], r.point1[1], event.point1[0], event.point1[1]);
    DisplayListToWorld(r.point2[0], r.point2[1], event.point2[0], event.point2[1]);
  }
  return true;
}

void InstallBirdsEyeServices() {
  InstallBirdsEyeWindowPort(&birdsEyeWindow);
  // The coordinate window puts its own status port over this one, so this has to run before it.
  InstallScreenStatusPort(&birdsEyeStatus);
  InstallPort<TBirdsEyePort>(&birdsEyeRedraw);
}

void RemoveBirdsEyeServices() {
  InstallBirdsEyeWindowPort(nullptr);
  InstallScreenStatusPort(nullptr);
  InstallPort<TBirdsEyePort>(nullptr);
}

}  // namespace kv
