#pragma once
// The graphics device of one drawing window: the core of the drawing-window control, which owns
// the driver's entry table and offers the driver to the rest of the system (what the original
// offered as the counted interface IGDT; here the control owns its device and everyone else holds
// a plain pointer). The Qt control (TGdtDLL) and the headless window of tests and of the engine
// harness both sit on it.
//
// Coordinates and colours are 16-bit values widened to the driver's 32 bits; out values come back
// as the low 16 bits of what the driver wrote. Before the driver is loaded every operation does
// nothing and answers 0 / false.
//
// Selecting a device (FillRect, FrameRect, SetDrawMode, BeginDraw, CopyMemoryToScreen, Init,
// SelectDevice) gives SETDRIVERNUM its number and selects the display list; the other operations
// draw into whichever device was selected last, as a driver serving several windows expects.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "display/devices/display_list_driver.h"
#include "display/devices/gdt_dll_case.h"
#include "platform/desktop/window_ids.h"

namespace kv {

class TGdtDevice {
 public:
  using TResizeEvent = std::function<void(TGdtDevice& sender)>;
  // button 0 left, 1 right, 2 middle; shift the Windows shift state bits; x, y client pixels.
  using TMouseEvent = std::function<void(int button, int shift, int x, int y)>;
  using TMoveEvent = std::function<void(int shift, int x, int y)>;
  using TKeyEvent = std::function<void(int& key, int shift)>;
  using TKeyPressEvent = std::function<void(char& key)>;

  // window: the window the device draws into when Init is given window 0.
  explicit TGdtDevice(platform::TWindowId window = 0);
  ~TGdtDevice();
  TGdtDevice(const TGdtDevice&) = delete;
  TGdtDevice& operator=(const TGdtDevice&) = delete;

  // Loads the driver module (DEVICE1 as written); true when it loaded with every mandatory entry.
  bool LoadGraphicsDriver(std::string_view name);
  TGDTDLLCase* EntryTable() { return table_.get(); }
  platform::TWindowId Window() const { return window_; }
  void SetWindow(platform::TWindowId window) { window_ = window; }

  bool GetRedraw() const { return redraw_; }
  // Fires OnResize when the flag changes to true.
  void SetRedraw(bool redraw);
  const TResizeEvent& GetOnResize() const { return onResize_; }
  void SetOnResize(TResizeEvent event) { onResize_ = std::move(event); }
  void SetOnMouseMove(TMoveEvent event) { onMouseMove = std::move(event); }
  void SetOnMouseDown(TMouseEvent event) { onMouseDown = std::move(event); }
  void SetOnMouseUp(TMouseEvent event) { onMouseUp = std::move(event); }
  void SetOnKeyPress(TKeyPressEvent event) { onKeyPress = std::move(event); }
  void SetOnKeyDown(TKeyEvent event) { onKeyDown = std::move(event); }
  void SetOnKeyUp(TKeyEvent event) { onKeyUp = std::move(event); }
  TMoveEvent onMouseMove;
  TMouseEvent onMouseDown, onMouseUp;
  TKeyPressEvent onKeyPress;
  TKeyEvent onKeyDown, onKeyUp;

  void ResetClipRect();
  void CreateClipRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  void SetClipRect();
  void CopyMemoryToScreen();
  // red + 256 green + 65536 blue.
  std::int32_t PaletteColour(std::int16_t index);
  void DrawToScreen();
  void DrawToMemory();
  void ArrowCursor(std::int16_t x, std::int16_t y, std::int16_t colour);
  void FillRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour);
  void FrameRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour);
  void CrossCursor(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::int16_t colour,
                   std::int16_t zx1, std::int16_t zy1, std::int16_t zx2, std::int16_t zy2, std::int16_t zoom);
  void Dot(std::int16_t a, std::int16_t b, std::int16_t c);
  void Close();
  void GetBits(std::int16_t x1, std::int16_t ya, std::int16_t x2, std::int16_t yb, std::uint8_t* buffer);
  // Opens the device on the window (0: the control's own); the status comes back in status.
  // Answers the device number.
  std::int32_t Init(std::int16_t mode, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                    std::int16_t& status, std::uint8_t* flag, platform::TWindowId window, std::int32_t infoFlag);
  void Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour);
  void HLine(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d);
  void PutBits(std::int16_t x1, std::int16_t ya, std::int16_t x2, std::int16_t yb, std::uint8_t* buffer);
  void PutPixelRow(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d, std::uint8_t* buffer);
  void QueryPaletteCaps(std::int16_t& a, std::int16_t& b, std::int16_t& c, std::int16_t& d, std::int16_t& e);
  void QueryPaletteRGB(std::int16_t index, std::int16_t& red, std::int16_t& green, std::int16_t& blue);
  void QueryPageResolution(std::int16_t n, std::int16_t& x1, std::int16_t& y1, std::int16_t& x2, std::int16_t& y2);
  void QueryTextCount(std::int16_t& n);
  void QueryTextResolution(std::int16_t font, std::int16_t& width, std::int16_t& height);
  // Only while open.
  void RealizePalette();
  void RemoveArrowCursor();
  void RemoveCrossCursor();
  void SetDrawMode(std::int16_t mode);
  void SetPaletteRGB(std::int16_t index, std::int16_t red, std::int16_t green, std::int16_t blue);
  void SelectTextFont(std::int16_t font);
  void Text(std::int16_t x, std::int16_t y, std::string_view text, std::int16_t foreground, std::int16_t background,
            std::int16_t flag, std::uint8_t byte);
  void GetActiveRect(std::int16_t& x1, std::int16_t& y1, std::int16_t& x2, std::int16_t& y2);
  void AdoptActiveRect();
  void Polygon(std::int32_t ringCount, const std::int32_t* ringSizes, const std::int32_t* points, std::int32_t zero,
               std::int32_t colour);
  void BeginDraw();
  void EndDraw();
  // n below 0: the device's own number.
  void SelectDevice(std::int32_t n);
  std::int32_t StretchBlt(std::int32_t toMemory, std::int32_t dstX, std::int32_t dstY, std::int32_t dstW,
                          std::int32_t dstH, const gdt::TImageDescriptor* memoryContext, std::int32_t srcX,
                          std::int32_t srcY, std::int32_t srcW, std::int32_t srcH, std::int32_t rasterOp);
  void MarkOpen() { open_ = true; }
  bool CanFillPolygon() const;
  bool CanStretch() const;
  // Bands of rows drawn by several threads at once (drivers/gdt_abi.h, BANDBEGIN): the calling
  // thread draws only into rows lowRow..highRow of the device selected last, until EndBand.
  bool CanBand() const;
  void BeginBand(std::int32_t lowRow, std::int32_t highRow);
  void EndBand();
  std::int32_t DeviceNumber() const { return number_; }
  bool IsOpen() const { return open_; }

  // The window asks for its picture: the driver's memory image of this device, leaving the device
  // that was selected before selected again. Nothing before the device is opened.
  void Paint();
  // The window's size changed: OnResize, when Redraw is set.
  void Resized();

 private:
  bool Ready() const;
  void Select();

  std::unique_ptr<TGDTDLLCase> table_;
  platform::TWindowId window_;
  std::int32_t number_ = -1;
  bool redraw_ = false;
  bool open_ = false;
  TResizeEvent onResize_;
};

// The device the display pipeline draws through; nullptr until the program loads a driver.
TGdtDevice* CurrentGraphicsDevice();
// Answers the device that was current before.
TGdtDevice* SetCurrentGraphicsDevice(TGdtDevice* device);

// The forwarding procedures: each calls its operation on the current graphics device, and does
// nothing without one.
void DeviceLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour);
void DeviceFillRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour);
void DeviceFrameRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour);
void DeviceText(std::int16_t x, std::int16_t y, std::string_view text, std::int16_t foreground,
                std::int16_t background, std::int16_t flag, std::uint8_t byte);
void DeviceSetDrawMode(std::int16_t mode);
// Rows of x2 - x1 + 1 bytes from ya to yb; false, and nothing read or written, when the rectangle
// does not fit the buffer.
bool DeviceGetBits(std::int16_t x1, std::int16_t ya, std::int16_t x2, std::int16_t yb, std::span<std::uint8_t> buffer);
bool DevicePutBits(std::int16_t x1, std::int16_t ya, std::int16_t x2, std::int16_t yb, std::span<std::uint8_t> buffer);
std::int32_t DeviceStretchBlt(std::int32_t toMemory, std::int32_t dstX, std::int32_t dstY, std::int32_t dstW,
                              std::int32_t dstH, const gdt::TImageDescriptor* memoryContext, std::int32_t srcX,
                              std::int32_t srcY, std::int32_t srcW, std::int32_t srcH, std::int32_t rasterOp);
void DeviceQueryPaletteRGB(std::int16_t index, std::int16_t& red, std::int16_t& green, std::int16_t& blue);
void DeviceSetPaletteRGB(std::int16_t index, std::int16_t red, std::int16_t green, std::int16_t blue);
void DeviceRealizePalette();
void DeviceQueryPageResolution(std::int16_t n, std::int16_t& x1, std::int16_t& y1, std::int16_t& x2, std::int16_t& y2);
void DeviceQueryTextResolution(std::int16_t font, std::int16_t& width, std::int16_t& height);
void DeviceGetActiveRect(std::int16_t& x1, std::int16_t& y1, std::int16_t& x2, std::int16_t& y2);
void DeviceArrowCursor(std::int16_t x, std::int16_t y, std::int16_t colour);
void DeviceCrossCursor(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::int16_t colour,
                       std::int16_t zx1, std::int16_t zy1, std::int16_t zx2, std::int16_t zy2, std::int16_t zoom);
void DeviceDot(std::int16_t a, std::int16_t b, std::int16_t c);
void DeviceHLine(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d);
void DevicePolygon(std::int32_t ringCount, const std::int32_t* ringSizes, const std::int32_t* points, std::int32_t zero,
                   std::int32_t colour);
std::int32_t DeviceInit(std::int16_t mode, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                        std::int16_t& status, std::uint8_t* flag, platform::TWindowId window, std::int32_t infoFlag);
void DeviceClose();
void DeviceRemoveArrowCursor();
void DeviceRemoveCrossCursor();
void DeviceQueryPaletteCaps(std::int16_t& a, std::int16_t& b, std::int16_t& c, std::int16_t& d, std::int16_t& e);
void DeviceSelectTextFont(std::int16_t font);
void DeviceSetRepaintFlag();
bool DeviceCanFillPolygon();
bool DeviceCanStretch();

}  // namespace kv
