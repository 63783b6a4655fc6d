/*
 * Keeps the palette, the screen colours and a colour map in the context, and moves them to and
 * from text files. SetDefaultPalette copies the base colours and has BuildShadingRamps derive the
 * shades from them; a palette file supplies its entries directly, and the ramps are not rebuilt
 * after it. Reading a colour number out of range falls back to colour 1, writing one changes
 * nothing. Edits stay in memory until LoadPaletteIntoDevice sends them, so it has to run after a
 * load or a change for the device to follow.
 */
#include "display/pipeline/palette.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "display/devices/gdt_device.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/files/file_dos.h"
#include "foundation/ports/shell.h"
#include "platform/text/codepages.h"
#include "platform/files/ini_file.h"

namespace kv {
namespace {

constexpr TRgb kBasePalette[kBaseColours] = {
    {0, 0, 0},       {255, 255, 255}, {255, 0, 0},    {0, 255, 0},    {0, 0, 255},    {0, 170, 170},
    {170, 0, 170},   {250, 120, 0},   {170, 170, 170}, {85, 85, 85},  {255, 85, 85},  {85, 255, 85},
    {85, 85, 255},   {85, 255, 255},  {255, 85, 255},  {255, 255, 85},
};

// The position gives a value its meaning: BackgroundColourOf picks by index, and the pen colour
// file holds one line for each position in this same order. Reordering the table would also
// misread files already saved.
constexpr std::int16_t kDefaultScreenColours[kScreenColourCount] = {
    0, 0, 6, 0, 2, 8, 3, 3, 15, 1, 15, 3, 3, 8, 1, 15,  //
    0, 0, 4, 0, 8, 9, 1, 0, 1, 8, 8, 1, 9, 1, 0, 8,     //
    9, 1, 9, 1, 3, 9, 8, 9, 1, 0, 2, 8, 9, 1, 9, 3,     //
    3, 9, 9, 1, 9, 1, 0, 9, 8, 8, 1, 0, 8, 1, 9, 14,    //
    13, 1, 1, 9,
};

// The last entry a ramp may fill; entry 226 of the default palette is colour 1's copy.
constexpr int kLastRampEntry = 226;
constexpr std::int16_t kDefaultBaseIntensity = 16;
// The program's caption in the string table, for the error box.
constexpr int kTextCaption = 1000;

struct TPaletteState {
  TColourPalette palette;
  std::array<std::int16_t, kScreenColourCount> screen{};
  std::array<std::uint8_t, kPaletteSize> map{};
};

TPaletteState& PaletteState() { return Ctx().State<TPaletteState>(); }

bool InRange(int n) { return n >= 0 && n < kPaletteSize; }

// A file's lines without their line ends; a last line without one counts, an empty end does not.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // The views point into the caller's text, which must outlive them; the same holds for Tokens.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A run of blanks or tabs counts as one separator, and a blank line gives no tokens. The loaders
// treat that differently: the palette file skips such a line, the colour map stops there, and the
// pen colour file is rejected.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) tokens.push_back(line.substr(start, at - start));
  }
  return tokens;
}

// A decimal integer (an optional sign and digits, nothing else).
bool ParseWhole(std::string_view token, long& value) {
  // from_chars takes a minus sign but no plus, so the plus is removed first. The check on end
  // below refuses a token such as "12a", and a number too large for a long fails through the error
  // code.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return false;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  return error == std::errc() && end == token.data() + token.size();
}

bool ReadText(std::string_view name, std::string& text) {
  return platform::ReadWholeFile(OemNameToSystem(name), text);
}

bool WriteText(std::string_view name, const std::string& text) {
  return platform::WriteWholeFile(OemNameToSystem(name), text);
}

// The text for reading tells the user that colour 1 is returned, so it has to change together with
// the fallback in GetPaletteRed, GetPaletteGreen and GetPaletteBlue. The number itself appears
// only in the text for writing.
void ShowColourBox(int n, int purpose) {
  std::string text = purpose == kColourForReading
                         ? platform::Utf8ToAnsi("Angeforderte Farbnummer aus Palette ist ungültig\r\n"
                                                "Farbnummer 1 (Weiss) wird zurückgegeben")
                         : platform::Utf8ToAnsi("Zápis do barevné palety není možný!\r\nNeplatné číslo barvy ") +
                               std::to_string(n) + ".";
  MessageBoxPort().ShowMessageBox(text, LoadResourceText(kTextCaption), kMbOk | kMbIconError);
}

}  // namespace

bool AllocPalette() {
  PaletteState().palette = TColourPalette{};
  return true;
}

bool AllocColourMap() {
  // A zeroed map sends every colour to 0; ResetColourMap or LoadColourMapFile has to run before
  // colours map to themselves.
  PaletteState().map.fill(0);
  return true;
}

TColourPalette& ColourPalette() { return PaletteState().palette; }

void SetDefaultPalette(TColourPalette& palette) {
  std::copy(std::begin(kBasePalette), std::end(kBasePalette), palette.entries.begin());
  BuildShadingRamps(palette);
}

void BuildShadingRamps(TColourPalette& palette) {
  // An unusable ramp length is replaced in the palette itself, so later readers of rampLength see
  // the length really used.
  if (palette.rampLength < 1 || palette.rampLength > kShadeRampLength) palette.rampLength = kShadeRampLength;
  const int length = palette.rampLength;
  std::int16_t configured = kDefaultBaseIntensity;
  // ReadConfigInt answers 0 when it found a value. The limit of 256 keeps a shade within a byte,
  // since 255 * 256 / 256 = 255; at 256 the whole ramp equals its base colour.
  const int base = ReadConfigInt("BASE_INTENSITY", configured) == 0 ? std::clamp<int>(configured, 0, 256)
                                                                    : kDefaultBaseIntensity;
  int entry = kBaseColours;
  for (int colour = 1; colour < kBaseColours; ++colour) {
    const TRgb rgb = palette.entries[static_cast<std::size_t>(colour)];
    // Intensity climbs evenly from base to 256, which is the full colour. With base 16 and 14
    // shades, the second step is round(240 / 13) + 16 = 34, so a red of 255 runs 15, 33 and so on
    // up to 255.
    for (int k = 1; k <= length && entry <= kLastRampEntry; ++k, ++entry) {
      // A ramp of one shade stays at the base intensity rather than dividing by zero. Halves round
      // to even, as the system's rounding does.
      const int intensity =
          length == 1 ? base
                      : static_cast<int>(std::nearbyint(static_cast<double>(k - 1) * (256 - base) / (length - 1))) + base;
      palette.entries[static_cast<std::size_t>(entry)] = {static_cast<std::uint8_t>(rgb.red * intensity / 256),
                                                           static_cast<std::uint8_t>(rgb.green * intensity / 256),
                                                           static_cast<std::uint8_t>(rgb.blue * intensity / 256)};
    }
  }
  // Shorter ramps leave a gap that is filled with colour 1. Fifteen ramps of 14 shades starting at
  // entry 16 end at 225 and leave just 226; ramps of 10 end at 165 and leave 166 to 226. Entries
  // after 226 are not touched.
  for (; entry <= kLastRampEntry; ++entry) palette.entries[static_cast<std::size_t>(entry)] = palette.entries[1];
}

// A bad number brings up a message box on every call, so a loop over unchecked numbers would show
// one box after another.
bool CheckColourNumber(int n, int purpose) {
  if (InRange(n)) return true;
  ShowColourBox(n, purpose);
  return false;
}

std::uint8_t GetPaletteRed(int n) {
  return ColourPalette().entries[static_cast<std::size_t>(CheckColourNumber(n, kColourForReading) ? n : 1)].red;
}
std::uint8_t GetPaletteGreen(int n) {
  return ColourPalette().entries[static_cast<std::size_t>(CheckColourNumber(n, kColourForReading) ? n : 1)].green;
}
std::uint8_t GetPaletteBlue(int n) {
  return ColourPalette().entries[static_cast<std::size_t>(CheckColourNumber(n, kColourForReading) ? n : 1)].blue;
}

void SetPaletteRed(int n, std::uint8_t value) {
  if (CheckColourNumber(n, kColourForWriting)) ColourPalette().entries[static_cast<std::size_t>(n)].red = value;
}
void SetPaletteGreen(int n, std::uint8_t value) {
  if (CheckColourNumber(n, kColourForWriting)) ColourPalette().entries[static_cast<std::size_t>(n)].green = value;
}
void SetPaletteBlue(int n, std::uint8_t value) {
  if (CheckColourNumber(n, kColourForWriting)) ColourPalette().entries[static_cast<std::size_t>(n)].blue = value;
}

// Falls back to colour 1 like the single-channel readers, but without a message box.
TRgb GetPaletteRGB(int n) { return ColourPalette().entries[static_cast<std::size_t>(InRange(n) ? n : 1)]; }

// Red sits in the lowest byte, as in a Windows COLORREF: {250, 120, 0} gives 250 + 256 * 120 =
// 30970.
std::uint32_t PaletteColourToRGB(int n) {
  const TRgb rgb = GetPaletteRGB(n);
  return rgb.red + 256u * rgb.green + 65536u * rgb.blue;
}

void SetDefaultUiColours() {
  std::copy(std::begin(kDefaultScreenColours), std::end(kDefaultScreenColours), ScreenColours().begin());
}

std::array<std::int16_t, kScreenColourCount>& ScreenColours() { return PaletteState().screen; }

std::int16_t GetBackgroundColour() { return BackgroundColourOf(Sys()); }

// The scheme comes from the argument, but the colour table is the current context's, whichever
// variables are passed in.
std::int16_t BackgroundColourOf(const TSystemVariables& s) {
  return ScreenColours()[s.colourScheme == 0 ? kScreenBackground : kScreenBackgroundAlternative];
}

std::array<std::uint8_t, kPaletteSize>& ColourMap() { return PaletteState().map; }

void ResetColourMap() {
  auto& map = ColourMap();
  for (int n = 0; n < kPaletteSize; ++n) map[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(n);
}

bool LoadColourMapFile(std::string_view name) {
  // Starting from the identity means that colours the file does not reach keep their own number.
  // The first line that is not a single whole number ends the reading, and the result is still
  // true; false means the file could not be read.
  ResetColourMap();
  std::string text;
  if (!ReadText(name, text)) return false;
  std::size_t n = 0;
  for (const std::string_view line : Lines(text)) {
    const std::vector<std::string_view> tokens = Tokens(line);
    long value = 0;
    if (n >= kPaletteSize || tokens.size() != 1 || !ParseWhole(tokens.front(), value)) break;
    // Only the low byte is kept, so 256 becomes 0 and -1 becomes 255.
    ColourMap()[n++] = static_cast<std::uint8_t>(value & 0xFF);
  }
  return true;
}

// Fills exactly 8 characters and adds no terminating zero, so callers must pass the length along.
// Colour 0 and numbers beyond the base colours have no stored name and appear as digits padded
// with blanks.
void GetColourName(int n, char (&name)[8]) {
  if (n >= 1 && n < kBaseColours) {
    std::copy_n(Sys().colourNames[n - 1], 8, name);
    return;
  }
  std::string text = std::to_string(n);
  text.resize(8, ' ');
  std::copy_n(text.data(), 8, name);
}

void GetColourNameText(int n, bool trim, TShortString& text) {
  char name[8];
  GetColourName(n, name);
  std::string_view view(name, 8);
  if (trim) {
    while (!view.empty() && (view.back() == ' ' || view.back() == '\0')) view.remove_suffix(1);
  }
  AssignShortString(text, kShortStringMax, view);
}

bool SetColourName(int n, std::string_view text) {
  if (n < 1 || n >= kBaseColours) return false;
  char* name = Sys().colourNames[n - 1];
  // Blanks go in first so that a shorter name leaves nothing of the old one behind; text beyond 8
  // characters is cut off.
  std::fill_n(name, 8, ' ');
  std::copy_n(text.data(), std::min<std::size_t>(text.size(), 8), name);
  return true;
}

bool SavePaletteRgbFile(std::string_view name) {
  std::string text;
  for (const TRgb& rgb : ColourPalette().entries) {
    text += std::to_string(rgb.red) + " " + std::to_string(rgb.green) + " " + std::to_string(rgb.blue) + "\r\n";
  }
  return WriteText(name, text);
}

bool LoadPaletteRgbFile(std::string_view name) {
  TColourPalette& palette = ColourPalette();
  std::string text;
  const std::vector<std::string_view> lines = ReadText(name, text) ? Lines(text) : std::vector<std::string_view>{};
  // Fewer lines than entries are accepted, and the entries without a line keep their present
  // colours.
  bool sound = !lines.empty() && lines.size() <= kPaletteSize;
  for (std::size_t n = 0; sound && n < lines.size(); ++n) {
    const std::vector<std::string_view> tokens = Tokens(lines[n]);
    long red = 0, green = 0, blue = 0;
    // One token that is not a number spoils the whole file, and the defaults then replace what
    // earlier lines had written to the base colours and ramps. A line of numbers that are not
    // exactly three is merely skipped, though it still uses up its entry.
    for (const std::string_view token : tokens) {
      long ignored = 0;
      if (!ParseWhole(token, ignored)) sound = false;
    }
    if (!sound || tokens.size() != 3) continue;
    ParseWhole(tokens[0], red);
    ParseWhole(tokens[1], green);
    ParseWhole(tokens[2], blue);
    palette.entries[n] = {static_cast<std::uint8_t>(red & 0xFF), static_cast<std::uint8_t>(green & 0xFF),
                          static_cast<std::uint8_t>(blue & 0xFF)};
  }
  if (!sound) SetDefaultPalette(palette);
  return sound;
}

bool SavePenColourFile(std::string_view name) {
  std::string text;
  for (const std::int16_t colour : ScreenColours()) text += std::to_string(colour) + "\r\n";
  return WriteText(name, text);
}

bool LoadPenColourFile(std::string_view name) {
  std::string text;
  // Values are gathered here and copied over after the last line has passed, so a file that fails
  // halfway never leaves a mixture. Lines beyond kScreenColourCount are ignored.
  std::array<std::int16_t, kScreenColourCount> read{};
  bool sound = ReadText(name, text);
  const std::vector<std::string_view> lines = sound ? Lines(text) : std::vector<std::string_view>{};
  sound = sound && lines.size() >= kScreenColourCount;
  for (std::size_t n = 0; sound && n < kScreenColourCount; ++n) {
    const std::vector<std::string_view> tokens = Tokens(lines[n]);
    long value = 0;
    sound = tokens.size() == 1 && ParseWhole(tokens.front(), value) && value >= INT16_MIN && value <= INT16_MAX;
    read[n] = static_cast<std::int16_t>(value);
  }
  if (!sound) {
    SetDefaultUiColours();
    return false;
  }
  ScreenColours() = read;
  return true;
}

void LoadPaletteIntoDevice() {
  // The clamp keeps the loop inside the palette when the device reports more entries, and sends
  // nothing for a size of 0 or less. The palette is realized once, after the last entry is set.
  const int size = std::clamp<int>(Sys().devicePaletteSize, 0, kPaletteSize);
  for (int n = 0; n < size; ++n) {
    const TRgb rgb = GetPaletteRGB(n);
    DeviceSetPaletteRGB(static_cast<std::int16_t>(n), rgb.red, rgb.green, rgb.blue);
  }
  DeviceRealizePalette();
}

}  // namespace kv
