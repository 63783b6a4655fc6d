/*
 * Holds the options dialog's working copies, paints the marker preview into a pixel array and
 * carries a chosen background into the palette. The constructor copies colours and the switch from
 * the global state, the setters change the copies only, and Finish writes back on OK. Applying a
 * background changes the driver's and the program's palettes, then the palette file, and refreshes
 * the screen last.
 */
#include "shell/dialogs/options_model.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "database/drawing/drawing_state.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/graphics_startup.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"

namespace kv {
namespace {

constexpr std::string_view kOptionsDefaultPalette = "DEFAULT";
constexpr std::string_view kOptionsPaletteFolder = "INIT\\";
constexpr std::size_t kOptionsPaletteNameLength = 8;
constexpr std::uint8_t kOptionsListOn = 2;

// Red is the lowest byte: (10, 120, 200) gives 10 + 30720 + 13107200 = 13137930, or C8780A in
// hexadecimal.
std::uint32_t OptionsColourValue(const TRgb& c) {
  return c.red + (std::uint32_t{c.green} << 8) + (std::uint32_t{c.blue} << 16);
}

void SetProgramColour(int n, const TRgb& c) {
  SetPaletteRed(n, c.red);
  SetPaletteGreen(n, c.green);
  SetPaletteBlue(n, c.blue);
}

void SetDriverColour(int n, const TRgb& c) {
  DeviceSetPaletteRGB(static_cast<std::int16_t>(n), c.red, c.green, c.blue);
  DeviceRealizePalette();
}

// The preview's pixels, drawn as a GDI rectangle and lines would be.
class TPreviewCanvas {
 public:
  explicit TPreviewCanvas(TOptionsPreview& pixels) : pixels_(pixels) {}
  void Put(int x, int y, const TRgb& c) {
    // Pixels outside are dropped, which lets Preview draw a rectangle larger than the canvas.
    if (x >= 0 && y >= 0 && x < kOptionsPreviewSize && y < kOptionsPreviewSize) {
      pixels_[static_cast<std::size_t>(y * kOptionsPreviewSize + x)] = c;
    }
  }
  // Right and bottom exclusive; the frame of a pen two wide straddles the outline, one pixel out
  // and one in, and the brush fills what lies within it.
  void Rectangle(int x1, int y1, int x2, int y2, const TRgb& pen, const TRgb& brush) {
    // For x1 = 10 and x2 = 20 the brush fills columns 11 to 18, and the pen takes 9, 10, 19 and
    // 20.
    for (int y = y1 + 1; y <= y2 - 2; ++y)
      for (int x = x1 + 1; x <= x2 - 2; ++x) Put(x, y, brush);
    for (int x = x1 - 1; x <= x2; ++x) {
      for (int y : {y1 - 1, y1, y2 - 1, y2}) Put(x, y, pen);
    }
    for (int y = y1 - 1; y <= y2; ++y) {
      for (int x : {x1 - 1, x1, x2 - 1, x2}) Put(x, y, pen);
    }
  }

 private:
  TOptionsPreview& pixels_;
};

}  // namespace

std::int16_t TOptionsModel::QueryPaletteCapability() {
  // The preset -1 is the answer if the query leaves it unchanged; as it is not 0, the palette
  // switch is then disabled.
  std::int16_t capability = -1, b = 0, c = 0, d = 0, e = 0;
  DeviceQueryPaletteCaps(capability, b, c, d, e);
  return capability;
}

TOptionsModel::TOptionsModel(std::int16_t paletteCapability) {
  // Both start equal; Finish compares them to tell whether the background was changed.
  background_ = initialBackground_ = TRgb{GetPaletteRed(0), GetPaletteGreen(0), GetPaletteBlue(0)};
  cross_ = GetPaletteRGB(CurrentEntityStyle().color);
  marker_ = GetPaletteRGB(Dev().hiliteColor);
  paletteAdjustEnabled_ = paletteCapability == 0;
  paletteAdjustTick_ = paletteAdjustEnabled_ && Sys().paletteAdjust != 0;
}

void TOptionsModel::SetFangMarkSize(int size) { markSize_ = std::clamp(size, 0, kOptionsMarkSizeMax); }

std::string TOptionsModel::SnapMarkColor() const { return ColourValueText(OptionsColourValue(marker_)); }

// Read from the palette in use, so a colour that is only chosen in the dialog does not show here
// yet.
std::uint32_t TOptionsModel::AktuelleColor() const { return PaletteColourToRGB(0); }

bool TOptionsModel::ChooseBackground(const TRgb& colour) {
  if (colour == background_) return false;
  background_ = colour;
  return true;
}

TOptionsPreview TOptionsModel::Preview() const {
  TOptionsPreview pixels{};
  TPreviewCanvas canvas(pixels);
  const int w = kOptionsPreviewSize, h = kOptionsPreviewSize;
  // Size 4 gives half = 5 around the centre 17: the marker's rectangle runs from 12 to 24, and its
  // frame covers columns 11, 12, 23 and 24.
  const int cx = w / 2, cy = h / 2, half = markSize_ + 1;
  // From -1 to 36 the frame falls wholly outside the canvas, so this call just fills all 34 x 34
  // pixels with the background.
  canvas.Rectangle(-1, -1, w + 2, h + 2, marker_, background_);
  canvas.Rectangle(cx - half, cy - half, cx + half + 2, cy + half + 2, marker_, background_);
  // The cross comes last, so that it lies over the marker's frame and filling.
  for (int y = 0; y < h; ++y) canvas.Put(cx, y, cross_);
  for (int x = 0; x < w; ++x) canvas.Put(x, cy, cross_);
  return pixels;
}

void TOptionsModel::Finish(int modalResult) {
  if (modalResult != kOptionsResultOk) return;
  // A disabled box shows no tick even when the stored switch is on; storing it regardless would
  // clear that setting on OK.
  if (paletteAdjustEnabled_) Sys().paletteAdjust = paletteAdjustTick_ ? 1 : 0;
  if (background_ != initialBackground_) ApplyBackgroundColour(background_);
}

void ApplyBackgroundColour(const TRgb& colour) {
  SetDriverColour(0, colour);
  SetProgramColour(0, colour);
  const TRgb inverse{static_cast<std::uint8_t>(255 - colour.red), static_cast<std::uint8_t>(255 - colour.green),
                     static_cast<std::uint8_t>(255 - colour.blue)};
  // Colour 0 has just taken the new value, so the search starts at 1. With (10, 120, 200) an equal
  // entry becomes (245, 135, 55). For a whole number 255 - c never equals c, so the inverse always
  // differs from the background.
  for (int n = 1; n < kBaseColours; ++n) {
    if (GetPaletteRGB(n) != colour) continue;
    SetProgramColour(n, inverse);
    SetDriverColour(n, inverse);
  }
  TSystemVariables& sys = Sys();
  // The name has to be there before the path is built from it, and it stays in the system
  // variables afterwards.
  if (sys.graficRgb.Empty()) AssignShortString(sys.graficRgb, kOptionsPaletteNameLength, kOptionsDefaultPalette);
  const std::string file =
      HomeDirectory() + std::string(kOptionsPaletteFolder) + std::string(sys.graficRgb.View()) + ".RGB";
  // Reading back a file that was not written would put the default palette in place of the user's.
  if (SavePaletteRgbFile(file)) LoadPaletteRgbFile(file);
  RefreshScreen(sys.displayListMode == kOptionsListOn ? kOptionsRefreshWithList : kOptionsRefreshWithoutList);
}

std::string ColourValueText(std::uint32_t colour) {
  struct TNamedColour {
    std::uint32_t value;
    const char* name;
  };
  // The values have blue in the highest byte, as OptionsColourValue builds them, so 0x0000FF is
  // red and 0xFF0000 blue.
  static constexpr TNamedColour kNamed[] = {
      {0x000000, "clBlack"}, {0x000080, "clMaroon"}, {0x008000, "clGreen"},   {0x008080, "clOlive"},
      {0x800000, "clNavy"},  {0x800080, "clPurple"}, {0x808000, "clTeal"},    {0x808080, "clGray"},
      {0xC0C0C0, "clSilver"}, {0x0000FF, "clRed"},   {0x00FF00, "clLime"},    {0x00FFFF, "clYellow"},
      {0xFF0000, "clBlue"},  {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"},   {0xFFFFFF, "clWhite"},
  };
  for (const TNamedColour& named : kNamed)
    if (named.value == colour) return named.name;
  // A "$", eight digits and the closing null take 10 of the 16 characters; (10, 120, 200) is
  // written "$00C8780A".
  char text[16];
  std::snprintf(text, sizeof text, "$%08X", colour);
  return text;
}

}  // namespace kv
