/*
 * Drives a tablet plug-in library and turns its events into pointer moves, button actions and
 * macro text. The thin wrappers forward to the loaded library and give zero or false while none is
 * loaded. Start opens the plug-in, takes its extents and reads the button map; from then on
 * HandleEvent decodes a message, has MapTabletPoint turn the tablet point into a pixel, and sends
 * the outcome through the button map to the sink, until Stop. The mapping depends on the shared
 * system variables: either plain extents scaling, or two tablet references matched to two drawing
 * points.
 */
#include "engine/input/digitizer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "database/access/screen_world.h"
#include "engine/input/event_gate.h"
#include "engine/ports/seams.h"
#include "foundation/core/rectangles.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "platform/desktop/event_source.h"
#include "platform/files/ini_file.h"

namespace kv {
namespace {
constexpr int kTabletScreenArea = 0;
constexpr int kTabletDrawingArea = 1;
// Values of calibrationRunning, which is a float; small whole numbers are exact in it, so
// comparing with == is dependable.
constexpr float kTabletCaptureFirst = 1, kTabletCaptureSecond = 2, kTabletCaptureLow = 3, kTabletCaptureHigh = 4;
constexpr std::int32_t kTabletDefaultExtent = 1000;
constexpr double kTabletPixelLimit = 32767;
// The info line's plea for a calibration when the references give no mapping.
constexpr std::int16_t kCalibrateFirstInfo = Msg(565);

// NaN would pass through clamp and has no defined lround result, so every non-finite value becomes
// 0 first. Clamping before rounding keeps the pixel in the 16-bit range: 40000 gives 32767.
int RoundTabletPixel(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::lround(std::clamp(v, -kTabletPixelLimit, kTabletPixelLimit)));
}

// The drawing window's pixel (y upward from its bottom) of a drawing point.
void DrawingPixelOf(float x, float y, double& sx, double& sy) {
  float px = 0, py = 0;
  WorldToScreen(px, py, x, y);
  // WorldToScreen's result is shifted by the drawing area's corner, which puts both reference
  // points in the same pixel frame as the mapped position.
  const TRect16& drawing = Sys().screenAreas[kTabletDrawingArea];
  sx = double{px} + drawing.left;
  sy = double{py} + drawing.top;
}

// Not owned. The manager's destructor clears it when it still points to that manager, so it does
// not dangle.
TKavrelPD* runningTabletManager = nullptr;

class TRunningDigitizerState final : public TDigitizerStatePort {
 public:
  bool DigitizerActive() override { return runningTabletManager != nullptr && runningTabletManager->Active(); }
};

}  // namespace

// ---- Bindings -------------------------------------------------------------------------------------

void TKvPD_DLLCase::BindEntryPoints() {
  Bind(initPD, "initPD", true);
  Bind(deinitPD, "deinitPD", true);
  Bind(switchContextPD, "switchContextPD", true);
  Bind(getOutExtPD, "getOutExtPD", true);
  Bind(KvStream_print, "KvStream_print", true);
  Bind(KvStream_write, "KvStream_write", true);
  Bind(KvStream_writeInteger4, "KvStream_writeInteger4", true);
  Bind(KvStream_writeFloat, "KvStream_writeFloat", true);
  Bind(KvPD_getEvent, "KvPD_getEvent", true);
  Bind(KvPD_getXPosition, "KvPD_getXPosition", true);
  Bind(KvPD_getYPosition, "KvPD_getYPosition", true);
  Bind(KvPD_getZPosition, "KvPD_getZPosition", true);
  Bind(KvPD_getButtonNumber, "KvPD_getButtonNumber", true);
  Bind(KvPD_isButtonPressed, "KvPD_isButtonPressed", true);
  Bind(KvPD_isButtonDown, "KvPD_isButtonDown", true);
  Bind(KvPD_isButtonUp, "KvPD_isButtonUp", true);
}

// The new library is loaded aside and replaces dll_ only on success, so a failed load leaves an
// earlier one in use.
bool TPD_DLL::Load(std::string_view name) {
  auto dll = std::make_unique<TKvPD_DLLCase>(std::string(name));
  if (!dll->Load()) return false;
  dll_ = std::move(dll);
  return true;
}

std::int32_t TPD_DLL::initPD(std::intptr_t window) {
  return dll_ ? TDllCase::CallEntry(dll_->initPD, std::int32_t{0}, window) : 0;
}
void TPD_DLL::deinitPD() {
  if (dll_) TDllCase::CallEntry(dll_->deinitPD);
}
std::int32_t TPD_DLL::switchContextPD(std::int32_t context) {
  return dll_ ? TDllCase::CallEntry(dll_->switchContextPD, std::int32_t{0}, context) : 0;
}
void TPD_DLL::getOutExtPD(std::int32_t& x, std::int32_t& y) {
  // Zeroed first so that the caller gets 0, 0 without a library; SetTabletExtents turns those into
  // its default extent.
  x = y = 0;
  if (dll_) TDllCase::CallEntry(dll_->getOutExtPD, &x, &y);
}
void TPD_DLL::KvStream_print(const char* text) {
  if (dll_) TDllCase::CallEntry(dll_->KvStream_print, text);
}
void TPD_DLL::KvStream_write(const char* text) {
  if (dll_) TDllCase::CallEntry(dll_->KvStream_write, text);
}
void TPD_DLL::KvStream_writeInteger4(std::int32_t value) {
  if (dll_) TDllCase::CallEntry(dll_->KvStream_writeInteger4, value);
}
void TPD_DLL::KvStream_writeFloat(float value) {
  if (dll_) TDllCase::CallEntry(dll_->KvStream_writeFloat, value);
}
bool TPD_DLL::KvPD_getEvent(pdmod::TPdEvent& event, std::uint32_t message, std::intptr_t data) {
  return dll_ && TDllCase::CallEntry(dll_->KvPD_getEvent, std::int32_t{0}, &event, message, data) != 0;
}
std::int32_t TPD_DLL::KvPD_getXPosition(pdmod::TPdEvent event) {
  return dll_ ? TDllCase::CallEntry(dll_->KvPD_getXPosition, std::int32_t{0}, event) : 0;
}
std::int32_t TPD_DLL::KvPD_getYPosition(pdmod::TPdEvent event) {
  return dll_ ? TDllCase::CallEntry(dll_->KvPD_getYPosition, std::int32_t{0}, event) : 0;
}
std::int32_t TPD_DLL::KvPD_getZPosition(pdmod::TPdEvent event) {
  return dll_ ? TDllCase::CallEntry(dll_->KvPD_getZPosition, std::int32_t{0}, event) : 0;
}
std::int32_t TPD_DLL::KvPD_getButtonNumber(pdmod::TPdEvent event) {
  return dll_ ? TDllCase::CallEntry(dll_->KvPD_getButtonNumber, std::int32_t{0}, event) : 0;
}
bool TPD_DLL::KvPD_isButtonPressed(pdmod::TPdEvent event) {
  return dll_ && TDllCase::CallEntry(dll_->KvPD_isButtonPressed, std::int32_t{0}, event) != 0;
}
bool TPD_DLL::KvPD_isButtonDown(pdmod::TPdEvent event) {
  return dll_ && TDllCase::CallEntry(dll_->KvPD_isButtonDown, std::int32_t{0}, event) != 0;
}
bool TPD_DLL::KvPD_isButtonUp(pdmod::TPdEvent event) {
  return dll_ && TDllCase::CallEntry(dll_->KvPD_isButtonUp, std::int32_t{0}, event) != 0;
}

void TKvBtn_DLLCase::BindEntryPoints() { Bind(buttonDlg, "buttonDlg", true); }

bool TBtn_DLL::Load(std::string_view name) {
  auto dll = std::make_unique<TKvBtn_DLLCase>(std::string(name));
  if (!dll->Load()) return false;
  dll_ = std::move(dll);
  return true;
}

std::int32_t TBtn_DLL::buttonDlg(const char* iniFile, const char* section) {
  return dll_ ? TDllCase::CallEntry(dll_->buttonDlg, std::int32_t{0}, iniFile, section) : 0;
}

// ---- The gate -------------------------------------------------------------------------------------

void TGateDigitizerSink::MouseDown(int button, unsigned shiftSet, int x, int y) { gate_.MouseDown(button, shiftSet, x, y); }
void TGateDigitizerSink::MouseUp(int button, unsigned shiftSet, int x, int y) { gate_.MouseUp(button, shiftSet, x, y); }
void TGateDigitizerSink::MouseMove(unsigned shiftSet, int x, int y) { gate_.MouseMove(shiftSet, x, y); }
void TGateDigitizerSink::PostMacroText(std::string_view text) { gate_.PostMacroText(text); }

// ---- The button map -------------------------------------------------------------------------------

TButtonEntry ParseButtonEntry(std::string_view value) {
  namespace pf = platform;
  // The comparisons are exact, including case: "Shift+Left" is a mouse button with a shift state,
  // while "left" or "Ctrl+Left" falls through to the last branch and is kept as command text.
  TButtonEntry e;
  const auto mouse = [&e](int button, unsigned shift) {
    e.kind = kEntryMouse;
    e.button = static_cast<std::uint8_t>(button);
    e.shift = static_cast<std::uint8_t>(shift);
  };
  if (value == "Left") mouse(pf::kButtonLeft, 0);
  else if (value == "Shift+Left") mouse(pf::kButtonLeft, pf::kShiftSetShift);
  else if (value == "Strg+Left") mouse(pf::kButtonLeft, pf::kShiftSetCtrl);
  else if (value == "Middle") mouse(pf::kButtonMiddle, 0);
  else if (value == "Right") mouse(pf::kButtonRight, 0);
  else if (value.empty() || value == "None") e.kind = kEntryNone;
  else {
    e.kind = kEntryCommand;
    e.command = std::string(value);
  }
  return e;
}

TKavrelPD::TKavrelPD(TDigitizerSink& sink, TOpenPlugIn open) : sink_(sink), open_(std::move(open)) {
  // Without an opener from the caller, the default one loads the real library. A null result from
  // either makes Start fail.
  if (!open_) {
    open_ = []() -> std::unique_ptr<IKvPD> {
      auto dll = std::make_unique<TPD_DLL>();
      if (!dll->Load()) return nullptr;
      return dll;
    };
  }
}

TKavrelPD::~TKavrelPD() {
  // Stop has to run while plugIn_ still exists, since it calls deinitPD through it.
  Stop();
  if (runningTabletManager == this) runningTabletManager = nullptr;
}

// Only stores the corners; the centre is worked out from them in Start, so a change while running
// shows at the next Start.
void TKavrelPD::SetArea(int x1, int y1, int x2, int y2) {
  areaX1_ = x1;
  areaY1_ = y1;
  areaX2_ = x2;
  areaY2_ = y2;
}

// False also means "already running", not just a failed start. Until initPD succeeds the plug-in
// is held locally, so each failure path destroys it and leaves the members as they were.
bool TKavrelPD::Start() {
  if (active_) return false;
  std::unique_ptr<IKvPD> plugIn = open_();
  if (!plugIn) return false;
  // The setting lines go to the plug-in before initPD, so they are already written when it
  // initialises.
  for (const std::string& line : settingLines_) plugIn->KvStream_write(line.c_str());
  if (plugIn->initPD(window_) == 0) return false;
  plugIn_ = std::move(plugIn);
  std::int32_t x = 0, y = 0;
  plugIn_->getOutExtPD(x, y);
  SetTabletExtents(x, y);
  positionMode_ = 0;
  // Dividing by 2.0 keeps the half for lround: edges 0 and 1023 give 511.5, hence 512.
  centreX_ = static_cast<int>(std::lround((areaX1_ + areaX2_) / 2.0));
  centreY_ = static_cast<int>(std::lround((areaY1_ + areaY2_) / 2.0));
  // Keeps the plug-in's context in step with positionMode_, which was just set to 0.
  plugIn_->switchContextPD(0);
  active_ = true;
  LoadButtonMap();
  return true;
}

// Does nothing when not active, so the destructor may call it after an explicit Stop. deinitPD
// comes before the reset because it needs the loaded library.
void TKavrelPD::Stop() {
  if (!active_) return;
  plugIn_->deinitPD();
  ClearDigitizerPresent();
  plugIn_.reset();
  active_ = false;
}

void TKavrelPD::LoadButtonMap() {
  platform::TIniFile ini;
  ini.Load(IniFileName());
  LoadButtonMap(ini);
}

// An absent, empty or "None" T1 switches the fallbacks on, but they fill only keys the file lacks.
// With T1=None written out, T1 itself stays without action while missing T2 and T4 become right
// and middle. With T1=Middle, a missing T2 has no action.
void TKavrelPD::LoadButtonMap(const platform::TIniFile& ini) {
  // Without a first entry the puck gets the mouse's three buttons on T1, T2 and T4.
  const bool defaults = ParseButtonEntry(ini.ReadString(kDigitizerSection, "T1", "")).kind == kEntryNone;
  // Every entry is rewritten, so loading again leaves nothing of an earlier map.
  for (int i = 1; i <= kDigitizerButtons; ++i) {
    const char* fallback = "";
    if (defaults) fallback = i == 1 ? "Left" : i == 2 ? "Right" : i == 4 ? "Middle" : "";
    const std::string key = "T" + std::to_string(i);
    entries_[i - 1] = ParseButtonEntry(ini.ReadString(kDigitizerSection, key, fallback));
  }
}

// ---- Events ---------------------------------------------------------------------------------------

int TKavrelPD::HandleEvent(std::uint32_t message, std::intptr_t data) {
  pdmod::TPdEvent event = nullptr;
  if (!active_ || !plugIn_->KvPD_getEvent(event, message, data)) return 1;
  const std::int32_t x = plugIn_->KvPD_getXPosition(event);
  const std::int32_t y = plugIn_->KvPD_getYPosition(event);
  const std::int32_t n = plugIn_->KvPD_getButtonNumber(event);
  // Here "pressed" marks any event about a button, releases included; isButtonDown then tells
  // press from release.
  const bool buttonEvent = plugIn_->KvPD_isButtonPressed(event);
  const bool down = buttonEvent && plugIn_->KvPD_isButtonDown(event);
  // A button beyond T25 has no entry: it only moves the pointer.
  static const TButtonEntry kNoEntry;
  // The plug-in counts buttons from 0 and the map's keys from 1, so n = 0 uses T1's entry.
  const TButtonEntry& entry = buttonEvent && n >= 0 && n < kDigitizerButtons ? entries_[n] : kNoEntry;
  // In position mode 2 the mapping is skipped and lastX_, lastY_ stay put, so buttons act at the
  // last mapped point.
  if (positionMode_ == 0) {
    // A capture takes the left button's press only: its release comes after the point was taken.
    const int captureButton = entry.kind == kEntryMouse && down ? entry.button : -1;
    int sx = 0, sy = 0;
    if (!MapTabletPoint(x, y, captureButton, sx, sy)) {
      if (down) ShowInfoMessage(kCalibrateFirstInfo);
      return 0;
    }
    lastX_ = sx;
    // The mapped y runs upward while the sink gets it counted from the top: with a client height
    // of 800, sy = 100 becomes 700.
    lastY_ = clientHeight_ - sy;
  }
  if (!buttonEvent || entry.kind == kEntryNone) {
    sink_.MouseMove(entry.shift, lastX_, lastY_);
  } else if (entry.kind == kEntryMouse) {
    if (down) sink_.MouseDown(entry.button, entry.shift, lastX_, lastY_);
    else sink_.MouseUp(entry.button, entry.shift, lastX_, lastY_);
  } else if (!down && !entry.command.empty()) {
    // Commands are sent on release only, so one click posts the text once; the press sends
    // nothing.
    sink_.PostMacroText(entry.command);
  }
  return 0;
}

// Switches between mapped positions (0) and mode 2, where HandleEvent leaves the position alone.
// The plug-in is told each time so that both sides agree.
void TKavrelPD::ToggleContext() {
  if (!plugIn_) return;
  if (positionMode_ == 2) {
    positionMode_ = 0;
    plugIn_->switchContextPD(0);
  } else {
    positionMode_ = 2;
    plugIn_->switchContextPD(2);
  }
}

void TKavrelPD::SetTabletExtents(std::int32_t x, std::int32_t y) {
  present_ = 1;
  xmin_ = 0;
  ymin_ = 0;
  // A zero extent is replaced so that the scale divisions below cannot divide by zero.
  xmax_ = x == 0 ? kTabletDefaultExtent : x;
  ymax_ = y == 0 ? kTabletDefaultExtent : y;
  // A negative extent makes the axis run from it up to 0: -500 gives xmin_ = -500 and xmax_ = 0.
  if (xmax_ < xmin_) std::swap(xmin_, xmax_);
  if (ymax_ < ymin_) std::swap(ymin_, ymax_);
  const TRect16& screen = Sys().screenAreas[kTabletScreenArea];
  // Pixels per tablet unit, taken from the screen area as it is now: 2000 pixels over an extent of
  // 10000 give 0.2, so x = 5000 maps to 1000. A later change of the area needs another call.
  scaleX_ = static_cast<float>(double(screen.right - screen.left) / (double(xmax_) - xmin_));
  scaleY_ = static_cast<float>(double(screen.bottom - screen.top) / (double(ymax_) - ymin_));
}

bool TKavrelPD::MapTabletPoint(std::int32_t x, std::int32_t y, int button, int& sx, int& sy) {
  TSystemVariables& sys = Sys();
  const float step = sys.calibrationRunning;
  if (sys.tabletMode == 0 && step == 0) {
    sx = RoundTabletPixel(double{scaleX_} * (double(x) - xmin_));
    sy = RoundTabletPixel((double(y) - ymin_) * scaleY_);
    return true;
  }
  if (sys.tabletMode != 0) {
    // Stored before the references are checked, so the raw position is current even when the
    // mapping fails.
    sys.tabletPosition[0] = x;
    sys.tabletPosition[1] = y;
    double s1x = 0, s1y = 0, s2x = 0, s2y = 0;
    DrawingPixelOf(sys.tabletDrawingPoint[0], sys.tabletDrawingPoint[1], s1x, s1y);
    DrawingPixelOf(sys.tabletDrawingPoint2[0], sys.tabletDrawingPoint2[1], s2x, s2y);
    const double dx = s2x - s1x, dy = s2y - s1y;
    const double tx = double(sys.tabletReference2[0]) - sys.tabletReference[0];
    const double ty = double(sys.tabletReference2[1]) - sys.tabletReference[1];
    // The lengths are tested below as !(length > 0), which rejects NaN as well as zero.
    const double dl = std::hypot(dx, dy), tl = std::hypot(tx, ty);
    // Equal references (or drawing points on one pixel) carry no scale: nothing can be mapped.
    if (!(dl > 0) || !(tl > 0) || !std::isfinite(dl) || !std::isfinite(tl)) return false;
    // Scale e and the cosine and sine of the turn from the tablet line to the drawing line.
    // References (0,0) and (100,0) with pixels (10,20) and (10,220) give e = 2, c = 0, s = 1;
    // tablet point (50,0) then lands on (10,120), halfway along.
    const double e = dl / tl;
    const double c = (dx * tx + dy * ty) / (dl * tl);
    const double s = (dy * tx - dx * ty) / (dl * tl);
    const double rx = double(x) - sys.tabletReference[0], ry = double(y) - sys.tabletReference[1];
    sx = RoundTabletPixel(s1x + rx * e * c - ry * e * s);
    sy = RoundTabletPixel(s1y + rx * e * s + ry * e * c);
  } else {
    sx = RoundTabletPixel(double(x) * scaleX_);
    sy = RoundTabletPixel(double(y) * scaleY_);
  }
  // The first two steps need a left press, which HandleEvent passes as the button; other events
  // come with a different value or -1.
  if (step == kTabletCaptureFirst && button == platform::kButtonLeft) {
    sys.tabletReference[0] = x;
    sys.tabletReference[1] = y;
    sys.tabletPointCaptured = 1;
  } else if (step == kTabletCaptureSecond && button == platform::kButtonLeft) {
    sys.tabletReference2[0] = x;
    sys.tabletReference2[1] = y;
    sys.tabletPointCaptured = 1;
  } else if (step == kTabletCaptureLow) {
    // The two limit steps ignore the button: each event overwrites the limit, so the last point
    // seen during the step counts.
    xmin_ = x;
    ymin_ = y;
  } else if (step == kTabletCaptureHigh) {
    xmax_ = x;
    ymax_ = y;
  }
  return true;
}

void TKavrelPD::ClearDigitizerPresent() { present_ = 0; }

TKavrelPD* RunningDigitizer() { return runningTabletManager; }
// Takes no ownership; the caller keeps the digitizer alive, and nullptr makes the state port
// report inactive.
void SetRunningDigitizer(TKavrelPD* digitizer) { runningTabletManager = digitizer; }

void InstallDigitizerState() {
  // Static because the port is installed by address and must outlive this call.
  static TRunningDigitizerState state;
  InstallDigitizerStatePort(&state);
}

}  // namespace kv
