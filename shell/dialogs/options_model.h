#pragma once
// The options dialog TFOptions without its widgets: the main window's interface options it edits
// (bubble help, reference point, snap marker, virtual intersections, the marker's size), the
// background colour of the drawing window and the palette-adjust switch; the marker preview it
// draws; and the background colour's application to the palette, the driver and the palette file.
//
// The dialog only edits copies: the main window takes the five options back on OK, and the colour
// and the palette switch change nothing unless the dialog ends with OK.
#include <array>
#include <cstdint>
#include <string>

#include "display/pipeline/palette.h"

namespace kv {

inline constexpr int kOptionsPreviewSize = 34;
inline constexpr int kOptionsMarkSizeMax = 12;
inline constexpr int kOptionsResultOk = 1;
inline constexpr int kOptionsResultCancel = 2;
inline constexpr std::string_view kOptionsSection = "OPTIONS";
inline constexpr int kOptionsDefaultLeft = 200;
inline constexpr int kOptionsDefaultTop = 100;
// What the screen is refreshed with once the background changed: the drawing area, the image
// windows and the state word, and the drawing redrawn from the display list or regenerated.
inline constexpr std::uint16_t kOptionsRefreshWithList = 0x350;
inline constexpr std::uint16_t kOptionsRefreshWithoutList = 0x390;

// The 34 x 34 preview: RGB pixels, row by row from the top.
using TOptionsPreview = std::array<TRgb, kOptionsPreviewSize * kOptionsPreviewSize>;

class TOptionsModel {
 public:
  // The colours from the palette as it is now: the background (colour 0), the cross (the current
  // entity colour's) and the marker (the device's highlight colour's); the palette switch from the
  // system variables, offered only when the graphics driver's palette query answers 0.
  explicit TOptionsModel(std::int16_t paletteCapability = QueryPaletteCapability());

  // The graphics driver's palette query; -1 without a driver.
  static std::int16_t QueryPaletteCapability();

  // The published properties the main window fills and reads back.
  bool InfoAnzeigen = false;
  bool ReferencePunktAnzeigen = false;
  bool FangTypAnzeigen = false;
  bool VirtuelleSchnittpunkte = false;
  int FangMarkSize() const { return markSize_; }
  // Kept to the track bar's 0 to 12.
  void SetFangMarkSize(int size);
  // The marker colour as the platform writes a colour ("clRed", "$00102030").
  std::string SnapMarkColor() const;
  // Palette colour 0 as a Windows colour value (red + 256 green + 65536 blue).
  std::uint32_t AktuelleColor() const;

  const TRgb& Background() const { return background_; }
  const TRgb& InitialBackground() const { return initialBackground_; }
  const TRgb& CrossColour() const { return cross_; }
  const TRgb& MarkerColour() const { return marker_; }
  // A colour chosen in the colour dialog; false when it is the one already chosen.
  bool ChooseBackground(const TRgb& colour);

  bool PaletteAdjustEnabled() const { return paletteAdjustEnabled_; }
  bool PaletteAdjustTicked() const { return paletteAdjustTick_; }
  void SetPaletteAdjustTicked(bool ticked) { paletteAdjustTick_ = ticked; }

  // The marker preview at the track bar's size.
  TOptionsPreview Preview() const;

  // The dialog's end with its modal result: with OK the palette switch is stored and a background
  // that differs from the initial one is applied; otherwise nothing changes.
  void Finish(int modalResult);

 private:
  int markSize_ = 4;
  TRgb background_{}, initialBackground_{}, cross_{}, marker_{};
  bool paletteAdjustEnabled_ = false;
  bool paletteAdjustTick_ = false;
};

// Palette colour 0 becomes colour, in the program's palette and the driver's; colours 1 to 15 that
// equal it take its inverse, so that nothing drawn in them vanishes; the palette is written to the
// home's INIT folder under the palette name ("DEFAULT" when it has none) and read back, and the
// screen refreshed. A palette that cannot be written is not read back: the palette in use stays.
void ApplyBackgroundColour(const TRgb& colour);

// Delphi's ColorToString for a colour value: a standard colour's name, else "$00BBGGRR".
std::string ColourValueText(std::uint32_t colour);

}  // namespace kv
