#pragma once
// The colour palette: colour numbers 0 to 255 of entities, grid marks and screen elements turned
// into RGB. Sixteen base colours, fifteen brightness ramps for shading, the 68 colour numbers of
// the screen elements, the colour translation map, the colour names, and the two text files that
// replace the defaults: the palette file (.RGB, 256 lines "red green blue") and the screen-colour
// file (.PAL, 68 lines of one number).
//
// An invalid colour number asked of the checked operations shows an error box every time and
// stands for colour 1 (reading) or changes nothing (writing); the unchecked ones (GetPaletteRGB,
// PaletteColourToRGB) answer colour 1 without a box, as their callers pass 16-bit entity colours.
// The files are written as a whole new file renamed over the old one, so a failed write keeps the
// old file; a file that cannot be read sets the defaults.
#include <array>
#include <cstdint>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

struct TSystemVariables;

inline constexpr int kPaletteSize = 256;
inline constexpr int kBaseColours = 16;
inline constexpr int kShadeRampLength = 14;
inline constexpr int kScreenColourCount = 68;
// The screen elements that the display itself reads.
inline constexpr int kScreenBackground = 0;
inline constexpr int kScreenBackgroundAlternative = 16;
inline constexpr int kScreenPaneFrame = 56;
// CheckColourNumber's purposes.
inline constexpr int kColourForReading = 1;
inline constexpr int kColourForWriting = 2;

struct TRgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const TRgb&) const = default;
};

struct TColourPalette {
  std::array<TRgb, kPaletteSize> entries{};
  // The ramp length a palette was built with; anything outside 1..14 counts as 14.
  std::int16_t rampLength = kShadeRampLength;
};

// The palette, the screen-colour table and the colour map of the program, zero-filled until set
// (the palette black, every screen element colour 0, the map all 0). True.
bool AllocPalette();
bool AllocColourMap();
TColourPalette& ColourPalette();

// The base colours, then BuildShadingRamps.
void SetDefaultPalette(TColourPalette& palette);
// Entries 16 on: for each base colour 1..15 a ramp of L shades (L the palette's ramp length) from
// the base intensity B (configuration BASE_INTENSITY, 16 when missing, kept to 0..256) up to full
// brightness; then every entry up to 226 that no ramp filled takes colour 1. A ramp of one shade
// has intensity B.
void BuildShadingRamps(TColourPalette& palette);

// True for 0..255; otherwise an error box (German for reading, Czech for writing, as the system
// always showed them) and false.
bool CheckColourNumber(int n, int purpose);
std::uint8_t GetPaletteRed(int n);
std::uint8_t GetPaletteGreen(int n);
std::uint8_t GetPaletteBlue(int n);
void SetPaletteRed(int n, std::uint8_t value);
void SetPaletteGreen(int n, std::uint8_t value);
void SetPaletteBlue(int n, std::uint8_t value);
// Without a box: colour 1's components for a number outside 0..255.
TRgb GetPaletteRGB(int n);
// Entries 0 up to the device's palette size (Sys().devicePaletteSize, at most 256) into the
// graphics device, then realized.
void LoadPaletteIntoDevice();
// red + 256 green + 65536 blue (a Windows colour value); colour 1's for a number outside 0..255.
std::uint32_t PaletteColourToRGB(int n);

// The screen-colour table: its defaults, an element, and the background colour (element 0 or 16
// by the colour scheme switch of the system record).
void SetDefaultUiColours();
std::array<std::int16_t, kScreenColourCount>& ScreenColours();
std::int16_t GetBackgroundColour();
// The same for system variables the caller already holds.
std::int16_t BackgroundColourOf(const TSystemVariables& s);

// The colour translation map: entry n is the colour that colour n is output as.
std::array<std::uint8_t, kPaletteSize>& ColourMap();
void ResetColourMap();
// The identity first, then one integer a line for entries 0 to 255 (its low byte) until a line
// does not read or 256 are read. True when the file could be opened.
bool LoadColourMapFile(std::string_view name);

// The 8-character name of colours 1 to 15 (from the system record); for another number the number,
// padded with blanks to 8 characters.
void GetColourName(int n, char (&name)[8]);
// The same as a short string; trim removes the trailing blanks.
void GetColourNameText(int n, bool trim, TShortString& text);
// The name of colour 1 to 15 := the text, cut or padded with blanks to 8 characters; false, nothing
// changed, for another number.
bool SetColourName(int n, std::string_view text);

// The .RGB file (an OEM name): written as 256 lines; read when it holds 1 to 256 lines (a line of
// three tokens sets its entry, another number of tokens leaves it, a token that is no integer sets
// the default palette), else the default palette. Save: false when it could not be written (the
// old file kept); load: false when the default palette was set instead.
bool SavePaletteRgbFile(std::string_view name);
bool LoadPaletteRgbFile(std::string_view name);
// The .PAL file: 68 lines of one integer; read whole or not at all (then the defaults).
bool SavePenColourFile(std::string_view name);
bool LoadPenColourFile(std::string_view name);

}  // namespace kv
