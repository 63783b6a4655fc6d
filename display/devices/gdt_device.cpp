/*
 * Turns drawing calls into calls on a loaded driver's entry table and routes the program's free
 * Device functions to one current device. A free function fetches the current pointer from the
 * context's state, the method checks Ready, and the call then goes to the table, in some methods
 * after Select has told the driver which device number is meant. LoadGraphicsDriver has to succeed
 * before Init can obtain that number, and Init or MarkOpen sets the open flag that Paint and
 * RealizePalette wait for. The selected device is state inside the driver, shared by its windows,
 * so the order of calls on different devices matters.
 */
#include "display/devices/gdt_device.h"

#include <string>

#include "drivers/kvdevice32/kvdevice32.h"
#include "foundation/core/context.h"
#include "foundation/files/paths.h"
#include "platform/files/files.h"

namespace kv {

namespace {

// The pointer does not own its device: whoever created the device destroys it, and the device's
// destructor clears the pointer if it is still current.
struct TDeviceState {
  TGdtDevice* current = nullptr;
};

// Returned by reference, so SetCurrentGraphicsDevice's assignment lands in the context's own state
// and the next lookup sees it.
TDeviceState& DeviceState() { return Ctx().State<TDeviceState>(); }

// An out value: the driver fills a 32-bit temporary that starts from the caller's 16-bit value;
// its low 16 bits go back.
class TOut {
 public:
  // Seeding with the target means that an entry which writes nothing leaves the caller's value as
  // it was: -5 widens to -5 and its low 16 bits give -5 again.
  explicit TOut(std::int16_t& target) : target_(target), value_(target) {}
  // The write back happens when the object goes out of scope, so the caller's variable still holds
  // its old value just after the driver call. Higher bits are dropped: 70000 comes back as 4464,
  // and 40000 as -25536.
  ~TOut() { target_ = static_cast<std::int16_t>(static_cast<std::uint16_t>(value_ & 0xFFFF)); }
  // A copy would hold its own temporary and write it to the same target on destruction,
  // overwriting the driver's result.
  TOut(const TOut&) = delete;
  TOut& operator=(const TOut&) = delete;
  // Lets a call site write &out where the driver expects a pointer to 32 bits. The address of the
  // TOut object itself is therefore not what & gives.
  std::int32_t* operator&() { return &value_; }

 private:
  // Held by reference, so the target has to outlive this object.
  std::int16_t& target_;
  std::int32_t value_;
};

}  // namespace

TGdtDevice* CurrentGraphicsDevice() { return DeviceState().current; }

// Ownership does not change hands. The earlier device is returned so that a caller can put it back
// after a temporary switch; nullptr is accepted and leaves no current device.
TGdtDevice* SetCurrentGraphicsDevice(TGdtDevice* device) {
  TGdtDevice* before = DeviceState().current;
  DeviceState().current = device;
  return before;
}

// The table object exists from construction on, which lets Ready dereference table_ without a null
// check.
TGdtDevice::TGdtDevice(platform::TWindowId window) : table_(std::make_unique<TGDTDLLCase>("")), window_(window) {}

TGdtDevice::~TGdtDevice() {
  // Without this the free functions would go on calling through a pointer to a destroyed device.
  // Another device that has become current in the meantime is left alone.
  if (CurrentGraphicsDevice() == this) SetCurrentGraphicsDevice(nullptr);
  table_.reset();
  // The number is still -1 when Init never obtained one, and then there is nothing to give back.
  if (number_ >= 0) GDT_ReleaseGDTInfo(number_);
}

// The old table is destroyed as the new one takes its place, so a pointer obtained earlier from
// EntryTable no longer holds. After a failed load the new table stays, Ready answers false and the
// drawing methods do nothing.
bool TGdtDevice::LoadGraphicsDriver(std::string_view name) {
  table_ = std::make_unique<TGDTDLLCase>(name);
  return table_->Load() && table_->complete;
}

// Entries are bound only while a complete driver is loaded; every optional one then has its stand-in.
bool TGdtDevice::Ready() const { return table_->Loaded() && table_->complete; }

// Depends on number_, so Init stores the number before it calls this. The display list chosen is
// the one current at the time of the call, not one remembered by the device.
void TGdtDevice::Select() {
  if (!Ready()) return;
  table_->SETDRIVERNUM(number_);
  DisplayListSelect(CurrentDisplayListId());
}

void TGdtDevice::SetRedraw(bool redraw) {
  // Compares with the old flag before overwriting it, so setting true twice fires once. The new
  // flag is stored before the handler runs, and a handler that asks GetRedraw sees true.
  const bool fire = redraw && !redraw_;
  redraw_ = redraw;
  if (fire && onResize_) onResize_(*this);
}

void TGdtDevice::Resized() {
  if (redraw_ && onResize_) onResize_(*this);
}

void TGdtDevice::ResetClipRect() {
  if (Ready()) table_->RESETCLIPRECT();
}
void TGdtDevice::CreateClipRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  if (Ready()) table_->CREATECLIPRECT(left, top, right, bottom);
}
void TGdtDevice::SetClipRect() {
  if (Ready()) table_->SETCLIPRECT();
}

void TGdtDevice::CopyMemoryToScreen() {
  // Select makes the same check for itself, but the table call after it needs its own guard.
  if (!Ready()) return;
  Select();
  table_->CPYMEM2SCR();
}

std::int32_t TGdtDevice::PaletteColour(std::int16_t index) {
  if (!Ready()) return 0;
  // Start at zero so that a channel the driver does not write counts as 0.
  std::int32_t red = 0, green = 0, blue = 0;
  table_->QPALRGB(index, &red, &green, &blue);
  // Each channel is cut to one byte so that it cannot spill into its neighbour. Red 255, green
  // 128, blue 1 give 255 + 32768 + 65536 = 98559.
  return (red & 0xFF) + 256 * (green & 0xFF) + 65536 * (blue & 0xFF);
}

void TGdtDevice::DrawToScreen() {
  if (Ready()) table_->SETDC2SCR();
}
void TGdtDevice::DrawToMemory() {
  if (Ready()) table_->SETDC2MEM();
}
void TGdtDevice::ArrowCursor(std::int16_t x, std::int16_t y, std::int16_t colour) {
  if (Ready()) table_->ARROWCUR(x, y, colour);
}

void TGdtDevice::FillRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour) {
  if (!Ready()) return;
  Select();
  table_->BAR(x1, y1, x2, y2, colour);
}

void TGdtDevice::FrameRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour) {
  if (!Ready()) return;
  Select();
  table_->BOX(x1, y1, x2, y2, colour);
}

void TGdtDevice::CrossCursor(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                             std::int16_t colour, std::int16_t zx1, std::int16_t zy1, std::int16_t zx2,
                             std::int16_t zy2, std::int16_t zoom) {
  if (Ready()) table_->CHCUR(x, y, width, height, colour, zx1, zy1, zx2, zy2, zoom);
}

void TGdtDevice::Dot(std::int16_t a, std::int16_t b, std::int16_t c) {
  if (Ready()) table_->DOT(a, b, c);
}

// The driver closes whichever device is selected, hence the number first. number_ is kept, since
// the destructor still needs it to release the device information. The open flag drops even when
// no driver is loaded, which stops Paint and RealizePalette.
void TGdtDevice::Close() {
  if (Ready()) {
    table_->SETDRIVERNUM(number_);
    table_->GCLOSE();
  }
  open_ = false;
}

void TGdtDevice::GetBits(std::int16_t x1, std::int16_t ya, std::int16_t x2, std::int16_t yb, std::uint8_t* buffer) {
  if (Ready()) table_->GETBITS(x1, ya, x2, yb, buffer);
}

// The order counts: the number comes first, because Select and the active rectangle both use it,
// and GINIT then runs on the selected device. Without a ready driver, status keeps its value and
// the answer is the number held so far, -1 if there has been none.
std::int32_t TGdtDevice::Init(std::int16_t mode, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                              std::int16_t& status, std::uint8_t* flag, platform::TWindowId window,
                              std::int32_t infoFlag) {
  if (!Ready()) return number_;
  // A window given here serves for this call and is not stored in window_.
  number_ = GDT_setGDTInfo(window != 0 ? window : window_, infoFlag);
  Select();
  GDT_setGDTActRect(number_);
  {
    // The inner block ends the life of out right after GINIT, so status is already written when
    // the rest of Init runs.
    TOut out(status);
    table_->GINIT(mode, x1, y1, x2, y2, &out, flag);
  }
  open_ = true;
  // Kept in a named local so that the characters behind c_str stay valid throughout the SETININAME
  // call.
  const std::string ini = platform::SystemForm(IniFileName());
  table_->SETININAME(ini.c_str());
  return number_;
}

void TGdtDevice::Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour) {
  if (Ready()) table_->LN(x1, y1, x2, y2, colour);
}
void TGdtDevice::HLine(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
  if (Ready()) table_->HLN(a, b, c, d);
}
void TGdtDevice::PutBits(std::int16_t x1, std::int16_t ya, std::int16_t x2, std::int16_t yb, std::uint8_t* buffer) {
  if (Ready()) table_->PUTBITS(x1, ya, x2, yb, buffer);
}
// The driver's pixel-run entry is bound but, as in the program this follows, never called.
void TGdtDevice::PutPixelRow(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::uint8_t*) {}

void TGdtDevice::QueryPaletteCaps(std::int16_t& a, std::int16_t& b, std::int16_t& c, std::int16_t& d,
                                  std::int16_t& e) {
  if (!Ready()) return;
  // Locals are destroyed in reverse order, so a is written last. If a caller passes one variable
  // for several parameters, the value of the leftmost of them remains.
  TOut oa(a), ob(b), oc(c), od(d), oe(e);
  table_->QPALCAP(&oa, &ob, &oc, &od, &oe);
}

// Unlike PaletteColour, the channels are not cut to a byte but come back with 16 bits each.
// Without a ready driver the caller's variables stay untouched, so they need a sensible value
// beforehand.
void TGdtDevice::QueryPaletteRGB(std::int16_t index, std::int16_t& red, std::int16_t& green, std::int16_t& blue) {
  if (!Ready()) return;
  TOut r(red), g(green), b(blue);
  table_->QPALRGB(index, &r, &g, &b);
}

void TGdtDevice::QueryPageResolution(std::int16_t n, std::int16_t& x1, std::int16_t& y1, std::int16_t& x2,
                                     std::int16_t& y2) {
  if (!Ready()) return;
  TOut a(x1), b(y1), c(x2), d(y2);
  table_->QPGRES(n, &a, &b, &c, &d);
}

// The driver's text-count entry is bound but never called: the count stays as it was.
void TGdtDevice::QueryTextCount(std::int16_t&) {}

void TGdtDevice::QueryTextResolution(std::int16_t font, std::int16_t& width, std::int16_t& height) {
  if (!Ready()) return;
  TOut w(width), h(height);
  table_->QTXTRES(font, &w, &h);
}

void TGdtDevice::RealizePalette() {
  // A loaded driver is not enough here: the open flag has to be set by Init or MarkOpen, and Close
  // takes it away again.
  if (Ready() && open_) table_->REALIZEPAL();
}
void TGdtDevice::RemoveArrowCursor() {
  if (Ready()) table_->RMARROWCUR();
}
void TGdtDevice::RemoveCrossCursor() {
  if (Ready()) table_->RMCHCUR();
}

void TGdtDevice::SetDrawMode(std::int16_t mode) {
  if (!Ready()) return;
  Select();
  table_->SDRWMODE(mode);
}

void TGdtDevice::SetPaletteRGB(std::int16_t index, std::int16_t red, std::int16_t green, std::int16_t blue) {
  if (Ready()) table_->SPALRGB(index, red, green, blue);
}
void TGdtDevice::SelectTextFont(std::int16_t font) {
  if (Ready()) table_->STXT(font);
}

void TGdtDevice::Text(std::int16_t x, std::int16_t y, std::string_view text, std::int16_t foreground,
                      std::int16_t background, std::int16_t flag, std::uint8_t byte) {
  if (!Ready()) return;
  // A string_view need not end in a zero character, while the entry receives a bare pointer
  // without a length. The copy supplies the terminator and lives until the call returns.
  const std::string terminated(text);
  table_->TXT(x, y, terminated.c_str(), foreground, background, flag, byte);
}

// Asks the device library directly by number, not the driver's table, and so has no Ready check.
void TGdtDevice::GetActiveRect(std::int16_t& x1, std::int16_t& y1, std::int16_t& x2, std::int16_t& y2) {
  TOut a(x1), b(y1), c(x2), d(y2);
  GDT_getActRect(number_, &a, &b, &c, &d);
}

// The library takes the new active rectangle first and the driver is told afterwards. The first
// step also runs without a ready driver.
void TGdtDevice::AdoptActiveRect() {
  GDT_setGDTActRect(number_);
  if (!Ready()) return;
  // The driver resizes the page of the device selected: this one, not the last one drawn on.
  Select();
  table_->SETACTRECT();
}

void TGdtDevice::Polygon(std::int32_t ringCount, const std::int32_t* ringSizes, const std::int32_t* points,
                         std::int32_t zero, std::int32_t colour) {
  if (Ready()) table_->POLYGN(ringCount, ringSizes, points, zero, colour);
}

// EndDraw does not select again, so a different device selected between the two calls is the one
// still selected when ENDDRAW runs.
void TGdtDevice::BeginDraw() {
  if (!Ready()) return;
  Select();
  table_->BEGINDRAW();
}
void TGdtDevice::EndDraw() {
  if (Ready()) table_->ENDDRAW();
}

void TGdtDevice::SelectDevice(std::int32_t n) {
  if (!Ready()) return;
  // Number 0 is a real choice and is passed on; a negative n falls back to number_. For a device
  // with number 2, n = -1 selects 2 and n = 0 selects 0.
  table_->SETDRIVERNUM(n < 0 ? number_ : n);
  DisplayListSelect(CurrentDisplayListId());
}

// Does not select this device first, so a caller serving several windows selects it beforehand. An
// answer of 0 can also mean that no driver is ready.
std::int32_t TGdtDevice::StretchBlt(std::int32_t toMemory, std::int32_t dstX, std::int32_t dstY, std::int32_t dstW,
                                    std::int32_t dstH, const gdt::TImageDescriptor* memoryContext, std::int32_t srcX,
                                    std::int32_t srcY, std::int32_t srcW, std::int32_t srcH, std::int32_t rasterOp) {
  if (!Ready()) return 0;
  return table_->STRETCHBITBLT(toMemory, dstX, dstY, dstW, dstH, memoryContext, srcX, srcY, srcW, srcH, rasterOp);
}

// These three questions test Ready before they read the table's flag, so the answer is false until
// a complete driver is loaded.
bool TGdtDevice::CanFillPolygon() const { return Ready() && table_->canPolygon; }
bool TGdtDevice::CanStretch() const { return Ready() && table_->canStretch; }
bool TGdtDevice::CanBand() const { return Ready() && table_->canBand; }
void TGdtDevice::BeginBand(std::int32_t lowRow, std::int32_t highRow) {
  if (Ready()) table_->BANDBEGIN(lowRow, highRow);
}
void TGdtDevice::EndBand() {
  if (Ready()) table_->BANDEND();
}

void TGdtDevice::Paint() {
  if (!Ready() || !open_) return;
  // Read before the switch, because a paint request can arrive while another device is being drawn
  // on. With device 0 selected and device 2 painting, the sequence is read 0, set 2, copy, set 0.
  // Select is not used here, so the display list selection is left alone.
  const std::int32_t before = table_->GETDRIVERNUM();
  table_->SETDRIVERNUM(number_);
  table_->CPYMEM2SCR();
  // A negative number means there is no earlier device to return to, and this one stays selected.
  if (before >= 0) table_->SETDRIVERNUM(before);
}

// ---- forwarding -------------------------------------------------------------------------------

namespace {

// Runs the call at once, within this function, which is why the lambdas below may capture their
// parameters by reference. With no current device the lambda is skipped and out parameters keep
// their values.
template <class F>
void OnCurrent(F&& call) {
  if (TGdtDevice* device = CurrentGraphicsDevice()) call(*device);
}

// Whether a rectangle of rows x1..x2 between ya and yb fits a buffer of one byte per pixel.
bool BitsFit(std::int16_t x1, std::int16_t ya, std::int16_t x2, std::int16_t yb, std::size_t size) {
  // Has to come before the casts: a negative width would turn into a huge unsigned number. The
  // rows need no such test, as ya and yb may come in either order.
  if (x2 < x1) return false;
  // The subtraction is done in int, so extreme 16-bit coordinates do not overflow. For x1 = 10, x2
  // = 19, ya = 5, yb = 3 the width is 10 and the rows are 3, so the buffer needs 30 bytes.
  const auto width = static_cast<std::size_t>(x2 - x1 + 1);
  const auto rows = static_cast<std::size_t>((ya > yb ? ya - yb : yb - ya) + 1);
  return width * rows <= size;
}

}  // namespace

void DeviceLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour) {
  OnCurrent([&](TGdtDevice& d) { d.Line(x1, y1, x2, y2, colour); });
}
void DeviceFillRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour) {
  OnCurrent([&](TGdtDevice& d) { d.FillRect(x1, y1, x2, y2, colour); });
}
void DeviceFrameRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour) {
  OnCurrent([&](TGdtDevice& d) { d.FrameRect(x1, y1, x2, y2, colour); });
}
void DeviceText(std::int16_t x, std::int16_t y, std::string_view text, std::int16_t foreground,
                std::int16_t background, std::int16_t flag, std::uint8_t byte) {
  OnCurrent([&](TGdtDevice& d) { d.Text(x, y, text, foreground, background, flag, byte); });
}
void DeviceSetDrawMode(std::int16_t mode) {
  OnCurrent([&](TGdtDevice& d) { d.SetDrawMode(mode); });
}
// The size is checked here because GetBits passes on a bare pointer and the driver never learns
// the buffer's length. True means that a device was current and the rectangle fitted; it does not
// tell whether a driver was ready.
bool DeviceGetBits(std::int16_t x1, std::int16_t ya, std::int16_t x2, std::int16_t yb, std::span<std::uint8_t> buffer) {
  TGdtDevice* d = CurrentGraphicsDevice();
  if (!d || !BitsFit(x1, ya, x2, yb, buffer.size())) return false;
  d->GetBits(x1, ya, x2, yb, buffer.data());
  return true;
}
// Same check and same meaning of the answer as in DeviceGetBits, here to keep the driver from
// reading past the end of the buffer.
bool DevicePutBits(std::int16_t x1, std::int16_t ya, std::int16_t x2, std::int16_t yb, std::span<std::uint8_t> buffer) {
  TGdtDevice* d = CurrentGraphicsDevice();
  if (!d || !BitsFit(x1, ya, x2, yb, buffer.size())) return false;
  d->PutBits(x1, ya, x2, yb, buffer.data());
  return true;
}
std::int32_t DeviceStretchBlt(std::int32_t toMemory, std::int32_t dstX, std::int32_t dstY, std::int32_t dstW,
                              std::int32_t dstH, const gdt::TImageDescriptor* memoryContext, std::int32_t srcX,
                              std::int32_t srcY, std::int32_t srcW, std::int32_t srcH, std::int32_t rasterOp) {
  TGdtDevice* d = CurrentGraphicsDevice();
  return d ? d->StretchBlt(toMemory, dstX, dstY, dstW, dstH, memoryContext, srcX, srcY, srcW, srcH, rasterOp) : 0;
}
void DeviceQueryPaletteRGB(std::int16_t index, std::int16_t& red, std::int16_t& green, std::int16_t& blue) {
  OnCurrent([&](TGdtDevice& d) { d.QueryPaletteRGB(index, red, green, blue); });
}
void DeviceSetPaletteRGB(std::int16_t index, std::int16_t red, std::int16_t green, std::int16_t blue) {
  OnCurrent([&](TGdtDevice& d) { d.SetPaletteRGB(index, red, green, blue); });
}
void DeviceRealizePalette() {
  OnCurrent([](TGdtDevice& d) { d.RealizePalette(); });
}
void DeviceQueryPageResolution(std::int16_t n, std::int16_t& x1, std::int16_t& y1, std::int16_t& x2, std::int16_t& y2) {
  OnCurrent([&](TGdtDevice& d) { d.QueryPageResolution(n, x1, y1, x2, y2); });
}
void DeviceQueryTextResolution(std::int16_t font, std::int16_t& width, std::int16_t& height) {
  OnCurrent([&](TGdtDevice& d) { d.QueryTextResolution(font, width, height); });
}
void DeviceGetActiveRect(std::int16_t& x1, std::int16_t& y1, std::int16_t& x2, std::int16_t& y2) {
  OnCurrent([&](TGdtDevice& d) { d.GetActiveRect(x1, y1, x2, y2); });
}
void DeviceArrowCursor(std::int16_t x, std::int16_t y, std::int16_t colour) {
  OnCurrent([&](TGdtDevice& d) { d.ArrowCursor(x, y, colour); });
}
void DeviceCrossCursor(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::int16_t colour,
                       std::int16_t zx1, std::int16_t zy1, std::int16_t zx2, std::int16_t zy2, std::int16_t zoom) {
  OnCurrent([&](TGdtDevice& d) { d.CrossCursor(x, y, width, height, colour, zx1, zy1, zx2, zy2, zoom); });
}
void DeviceDot(std::int16_t a, std::int16_t b, std::int16_t c) {
  OnCurrent([&](TGdtDevice& d) { d.Dot(a, b, c); });
}
// The fourth parameter is called e because d already names the device inside the lambda.
void DeviceHLine(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t e) {
  OnCurrent([&](TGdtDevice& d) { d.HLine(a, b, c, e); });
}
void DevicePolygon(std::int32_t ringCount, const std::int32_t* ringSizes, const std::int32_t* points, std::int32_t zero,
                   std::int32_t colour) {
  OnCurrent([&](TGdtDevice& d) { d.Polygon(ringCount, ringSizes, points, zero, colour); });
}
std::int32_t DeviceInit(std::int16_t mode, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                        std::int16_t& status, std::uint8_t* flag, platform::TWindowId window, std::int32_t infoFlag) {
  TGdtDevice* d = CurrentGraphicsDevice();
  // -1 is also the number of a device that has not been initialised, so a caller can treat both
  // cases alike.
  return d ? d->Init(mode, x1, y1, x2, y2, status, flag, window, infoFlag) : -1;
}
void DeviceClose() {
  OnCurrent([](TGdtDevice& d) { d.Close(); });
}
void DeviceRemoveArrowCursor() {
  OnCurrent([](TGdtDevice& d) { d.RemoveArrowCursor(); });
}
void DeviceRemoveCrossCursor() {
  OnCurrent([](TGdtDevice& d) { d.RemoveCrossCursor(); });
}
void DeviceQueryPaletteCaps(std::int16_t& a, std::int16_t& b, std::int16_t& c, std::int16_t& d, std::int16_t& e) {
  // The device is called g here, since d is one of the out parameters.
  OnCurrent([&](TGdtDevice& g) { g.QueryPaletteCaps(a, b, c, d, e); });
}
void DeviceSelectTextFont(std::int16_t font) {
  OnCurrent([&](TGdtDevice& d) { d.SelectTextFont(font); });
}
// Sets the open flag without going through Init, so that Paint and RealizePalette get past their
// open check. It does not give the device a number.
void DeviceSetRepaintFlag() {
  OnCurrent([](TGdtDevice& d) { d.MarkOpen(); });
}
bool DeviceCanFillPolygon() {
  TGdtDevice* d = CurrentGraphicsDevice();
  // The null test comes first, so having no current device answers false.
  return d && d->CanFillPolygon();
}
bool DeviceCanStretch() {
  TGdtDevice* d = CurrentGraphicsDevice();
  return d && d->CanStretch();
}

}  // namespace kv
