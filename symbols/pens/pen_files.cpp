/*
 * Reads and writes pen files, which hold one line for each pen and then one line for each colour
 * naming its pen. Pen definitions live in state shared through the context, and reading a pen file
 * overwrites them. The assignments have two homes: text lines kept by the caller, and the pen
 * table of the system variables. Functions that write temporary files first reload the current pen
 * file, because the lines they write are built from the shared definitions. A reader must take the
 * pen lines before the assignments.
 */
#include "symbols/pens/pen_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "display/pipeline/palette.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/text/number_text.h"
#include "platform/files/files.h"
#include "symbols/ports/output.h"

namespace kv {
namespace {
namespace pen_files {

// A name of 10 characters and "= Nr. [" of 7 put the number at 17; three digits and "]" make 21.
constexpr int kAssignmentPenColumn = 17;  // characters 18..20, from 0
constexpr int kAssignmentLength = 21;
constexpr int kFirstOwnColourInRgb = 241;  // colours from here on pen 1 show their own pen

// The arrays have one entry more than there are pens, so pens and colours counted from 1 index
// them directly.
struct TPenFileState {
  std::array<TPenDefinition, kPenCount + 1> pens{};
  std::array<TColourPenRgb, kPenCount + 1> colourPens{};
  std::string currentName;
  std::uint8_t plotInColour = 1;
};
TPenFileState& PenFileState() { return Ctx().State<TPenFileState>(); }

// to_chars writes a decimal point whatever the locale. A value too long for the buffer, such as
// 1e70, falls back to "0.25".
std::string FixedTwo(double value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return error == std::errc() ? std::string(text, end) : std::string("0.25");
}

// 7 becomes "007"; a number of four digits would keep all of them.
std::string ThreeDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%.3d", n);
  return text;
}

std::string ColourNamePadded(int colour) {
  std::string name;
  if (colour >= 1 && colour <= 15) {
    char text[8];
    GetColourName(colour, text);
    // The length is given explicitly, so the name need not end in a null character.
    name.assign(text, 8);
  } else {
    name = "Barva " + std::to_string(colour);
  }
  // The width must be exactly 10, or the pen number would move from its column. "Barva 16" gets
  // two blanks.
  name.resize(10, ' ');
  return name;
}

// A list of the right length is left as it is. Otherwise it is cut or extended, and empty lines
// are filled: colours 1 to 15 take their pen from the pen table, the rest pen 1.
void DefaultAssignments(std::vector<std::string>& assignments) {
  if (assignments.size() == static_cast<std::size_t>(kPenCount)) return;
  assignments.resize(kPenCount);
  for (int c = 1; c <= kPenCount; ++c) {
    if (assignments[c - 1].empty()) assignments[c - 1] = AssignmentLine(c, c <= 15 ? PenOfColour(c) : 1);
  }
}

// Either kind of slash ends the folder part, and a name without one is returned whole.
std::string FileNamePart(std::string_view name) {
  const std::size_t cut = name.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

}  // namespace pen_files
}  // namespace

std::array<TPenDefinition, kPenCount + 1>& PenDefinitions() { return pen_files::PenFileState().pens; }
std::array<TColourPenRgb, kPenCount + 1>& ColourPenRgbTable() { return pen_files::PenFileState().colourPens; }
std::string& CurrentPenFileName() { return pen_files::PenFileState().currentName; }
std::uint8_t& PlotInColour() { return pen_files::PenFileState().plotInColour; }

// The colour text is read only when plotting in colour is on and the pen has a colour. A pen
// number out of range is answered before the table is indexed.
TRgb PlotColourOfPen(int pen) {
  TRgb rgb;
  if (pen < 1 || pen > kPenCount) return rgb;
  const TPenDefinition& d = pen_files::PenFileState().pens[pen];
  // A colour text that reads as no colour plots black rather than failing the plot.
  if (pen_files::PenFileState().plotInColour == 1 && d.HasColour && !TextToColour(d.Colour, rgb)) rgb = {};
  return rgb;
}

std::string TempPenLine(int n) {
  const TPenDefinition& pen = PenDefinitions()[std::clamp(n, 1, kPenCount)];
  double width = 0;
  // ParseDouble returns true when it fails, so an unreadable or infinite width becomes 0.25. With
  // width 0.5 and clRed, pen 7 gives "007  0.50 255 000 000 4 4 99".
  if (ParseDouble(pen.Width, width) || !std::isfinite(width)) width = 0.25;
  const TRgb rgb = PlotColourOfPen(n);
  return pen_files::ThreeDigits(n) + "  " + pen_files::FixedTwo(width) + " " + pen_files::ThreeDigits(rgb.red) + " " +
         pen_files::ThreeDigits(rgb.green) + " " + pen_files::ThreeDigits(rgb.blue) + " 4 4 99";
}

std::string TempPenFileName() { return IncludeTrailingBackslash(HomeDirectory()) + "TEMP.PEN"; }

bool PenFileExists(std::string_view name) {
  std::string system;
  return platform::ResolvePath(name, system) == 0 && platform::FileExists(system);
}

// Colours count from 1 and the table from 0. Without system variables or a table the answer is pen
// 1, so callers need no check of their own.
std::int16_t PenOfColour(int colour) {
  if (colour < 1 || colour > kPenTableEntries || !HasSystemVariables() || Sys().penTable == nullptr) return 1;
  return Sys().penTable[colour - 1];
}

// A colour out of range or a missing table makes this do nothing, without telling the caller.
void SetPenOfColour(int colour, std::int16_t pen) {
  if (colour < 1 || colour > kPenTableEntries || !HasSystemVariables() || Sys().penTable == nullptr) return;
  Sys().penTable[colour - 1] = pen;
}

// Gives a whole percentage from 0 to 100 as text: "150" becomes "100" and "-5" becomes "0". Empty
// or unreadable text counts as 100.
std::string NormalizeDensity(std::string_view text) {
  if (text.empty()) return "100";
  double value = 0;
  if (ParseDouble(text, value)) {
    // A number with a decimal comma gets a second try with a point: "12,7" is read as 12.7 and
    // ends as "13".
    std::string comma(text);
    const std::size_t at = comma.find(',');
    if (at == std::string::npos) return "100";
    comma[at] = '.';
    if (ParseDouble(comma, value)) return "100";
  }
  // NaN would pass through clamp, and converting it to int is undefined, so it is caught first.
  if (std::isnan(value)) return "100";
  value = std::nearbyint(std::clamp(value, 0.0, 100.0));
  return std::to_string(static_cast<int>(value));
}

// In "RW0.25;-50:clRed" the semicolon is at index 6, so s is 7, the index of the character after
// it. The width is the 4 characters from index 2, "0.25"; the density runs from 8 to the colon at
// 10, "50"; the colour is the rest. A pen without colour keeps its old Colour text, so HasColour
// must be looked at first.
void ParsePenLineText(std::string_view line, TPenDefinition& pen) {
  pen.HasColour = false;
  const std::size_t semicolon = line.find(';');
  const std::size_t s = semicolon == std::string_view::npos ? 0 : semicolon + 1;  // 1-based, 0 none
  // True for a line ending in its semicolon, and for an empty line, where s is 0.
  if (s == line.size()) {
    pen.Density = "100";
  } else if (line.find('-') != std::string_view::npos) {
    pen.HasColour = true;
    const std::size_t from = std::min(line.size(), s + 1);  // the character after the "-"
    const std::size_t colon = line.find(':');
    // A colon standing before the density gives an empty range here instead of a negative length.
    const std::size_t to = colon == std::string_view::npos ? line.size() : std::max(colon, from);
    pen.Colour = colon == std::string_view::npos ? std::string("clBlack") : std::string(line.substr(colon + 1));
    pen.Density = NormalizeDensity(line.substr(from, to - from));
  } else {
    // Without a semicolon the whole line is tried as a density, so "RW0.25" gives 100 and an empty
    // width.
    pen.Density = NormalizeDensity(line.substr(std::min(line.size(), s)));
  }
  pen.Width = s > 3 ? std::string(line.substr(2, s - 3)) : std::string();
}

// A file with too few lines still defines its remaining pens, with the values set here.
void ParsePenLine(TTextLineReader& file, TPenDefinition& pen) {
  pen.HasColour = false;
  if (file.Eof()) {
    pen.Width = "0.25";
    pen.Density = "100";
    return;
  }
  ParsePenLineText(file.ReadLine(), pen);
}

// Must keep the form ParsePenLineText reads; the "-" is what marks a pen with a colour.
std::string PenLineText(const TPenDefinition& pen) {
  if (!pen.HasColour) return "RW" + pen.Width + ";" + pen.Density;
  return "RW" + pen.Width + ";-" + pen.Density + ":" + pen.Colour;
}

std::string AssignmentLine(int colour, int pen) {
  char number[16];
  std::snprintf(number, sizeof number, "%3d", pen);
  return pen_files::ColourNamePadded(colour) + "= Nr. [" + number + "]";
}

// Text that is too short, unreadable or outside 1 to kPenCount gives pen 1. The blanks are removed
// because AssignmentLine pads the number to three places: "[  5]" gives 5.
std::int16_t AssignmentPen(std::string_view line) {
  if (line.size() <= static_cast<std::size_t>(pen_files::kAssignmentPenColumn)) return 1;
  std::string_view digits = line.substr(pen_files::kAssignmentPenColumn, 3);
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  std::int16_t pen = 0;
  if (digits.empty() || ParseSmallInt(digits, pen) != 0 || pen < 1 || pen > kPenCount) return 1;
  return pen;
}

// Takes the number before the first blank and removes both, so calls in a row walk along the line.
// "250 120 0" gives 250 and leaves "120 0"; the last number has no blank behind it and is accepted
// up to three characters.
void TakeNumberToken(std::string& text, std::int16_t& value) {
  value = 0;
  const std::size_t blank = text.find(' ');
  if (blank != std::string::npos) {
    const std::string token = text.substr(0, blank);
    text.erase(0, blank + 1);
    if (ParseSmallInt(token, value) != 0) value = 0;
  } else if (!text.empty() && text.size() <= 3) {
    if (ParseSmallInt(text, value) != 0) value = 0;
  }
}

// Leaves the reader at the first assignment line, where its callers go on.
void ReadPenLines(TTextLineReader& file) {
  for (int n = 1; n <= kPenCount; ++n) ParsePenLine(file, PenDefinitions()[n]);
}

std::string ResolvePenFileName(std::string_view name) {
  // A full name (a system path, or one with a drive and "\") stays; a bare name lies in the pen folder.
  const bool full = (!name.empty() && (name[0] == '/' || name[0] == '\\')) ||
                    (name.find(':') != std::string_view::npos && name.find('\\') != std::string_view::npos);
  // The folder and the name are joined with nothing between them, so the path must already end in
  // its separator.
  return full ? std::string(name) : GetPath(kPenFilesPathSlot) + std::string(name);
}

bool ReadCurrentPenFile() {
  const std::string name = GetCurrentPenFileName();
  if (name.empty()) return false;
  std::vector<std::string> lines;
  if (!ReadTextLines(ResolvePenFileName(name), lines)) return false;
  TTextLineReader file(std::move(lines));
  ReadPenLines(file);
  return true;
}

// The name is used as given, without ResolvePenFileName. The assignments go into the caller's
// lines and not into the pen table. A file that cannot be read changes nothing.
bool LoadPenFile(std::string_view name, std::vector<std::string>& assignments) {
  std::vector<std::string> lines;
  if (!ReadTextLines(name, lines)) return false;
  TTextLineReader file(std::move(lines));
  ReadPenLines(file);
  pen_files::DefaultAssignments(assignments);
  if (file.Eof()) {
    ResetColourAssignments(assignments);
  } else {
    for (int c = 1; c <= kPenCount; ++c) {
      // When the assignments stop early, the pens of all the lines are reset, including those
      // already read, so no half-read set remains.
      if (file.Eof()) {
        ResetColourAssignments(assignments);
        break;
      }
      assignments[c - 1] = file.ReadLine();
    }
  }
  CurrentPenFileName() = pen_files::FileNamePart(name);
  return true;
}

bool SavePenFile(std::string_view name, const std::vector<std::string>& assignments) {
  std::vector<std::string> lines;
  lines.reserve(2 * kPenCount);
  for (int n = 1; n <= kPenCount; ++n) lines.push_back(PenLineText(PenDefinitions()[n]));
  for (int c = 1; c <= kPenCount; ++c) {
    // Colours beyond the caller's list are written with pen 1, so the second block has its full
    // length.
    lines.push_back(static_cast<std::size_t>(c) <= assignments.size() ? assignments[c - 1] : AssignmentLine(c, 1));
  }
  if (!SaveTextLinesReplacing(name, lines)) return false;
  // The current name changes after the write has succeeded; a failed save keeps the old one.
  CurrentPenFileName() = pen_files::FileNamePart(name);
  return true;
}

void ResetColourAssignments(std::vector<std::string>& assignments) {
  pen_files::DefaultAssignments(assignments);
  for (int c = 1; c <= kPenCount; ++c) {
    const int pen = c <= 15 ? PenOfColour(c) : 1;
    std::string& line = assignments[c - 1];
    // A line of full length keeps its text, and just the three number places are replaced. A
    // shorter one has no room for them and is built anew.
    if (line.size() < static_cast<std::size_t>(pen_files::kAssignmentLength)) {
      line = AssignmentLine(c, pen);
      continue;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%3d", pen);
    line.replace(pen_files::kAssignmentPenColumn, 3, std::string(number).substr(0, 3));
  }
}

// Skips the pen lines and puts the assignments into the pen table. Colours for which the file has
// no line keep the pen they had.
void LoadColourPenAssignments() {
  const std::string name = GetCurrentPenFileName();
  if (name.empty()) return;
  std::vector<std::string> lines;
  if (!ReadTextLines(ResolvePenFileName(name), lines)) return;
  TTextLineReader file(std::move(lines));
  file.Skip(kPenCount);
  for (int c = 1; c <= kPenCount && !file.Eof(); ++c) SetPenOfColour(c, AssignmentPen(file.ReadLine()));
}

bool WriteTempPenFile() {
  const std::string name = GetCurrentPenFileName();
  if (name.empty()) return false;
  std::vector<std::string> source;
  if (!ReadTextLines(ResolvePenFileName(name), source)) return false;
  TTextLineReader file(std::move(source));
  // Must come before TempPenLine and PlotColourOfPen, which read the definitions it fills, and it
  // also brings the reader to the assignments used below.
  ReadPenLines(file);
  std::vector<std::string> lines;
  lines.reserve(kPenCount);
  for (int n = 1; n <= kPenCount; ++n) lines.push_back(TempPenLine(n));
  for (int c = 1; c <= kPenCount && !file.Eof(); ++c) {
    const std::int16_t p = AssignmentPen(file.ReadLine());
    const TRgb rgb = PlotColourOfPen(p);
    ColourPenRgbTable()[c] = {p, rgb.red, rgb.green, rgb.blue};
  }
  return SaveTextLinesReplacing(TempPenFileName(), lines);
}

// The name stays empty unless the file was written. Definitions are reloaded from the current pen
// file, but the pen of each colour comes from the pen table.
bool WriteTempRgbFile(std::string& name) {
  name.clear();
  if (!ReadCurrentPenFile()) return false;
  // These two lines stand for colours 0 and 1, so the loop starts at 2.
  std::vector<std::string> lines = {"255 255 255", "0 0 0 "};
  for (int c = 2; c <= kPenCount; ++c) {
    int p = PenOfColour(c);
    if (p < 1 || p > kPenCount) p = 1;
    // Colour 250 on pen 1 shows the colour of pen 250, while colour 240 on pen 1 shows that of pen
    // 1.
    if (p == 1 && c >= pen_files::kFirstOwnColourInRgb) p = c;
    const TRgb rgb = PlotColourOfPen(p);
    lines.push_back(std::to_string(rgb.red) + " " + std::to_string(rgb.green) + " " + std::to_string(rgb.blue) + " ");
  }
  const std::string target = GetPath(kPenFilesPathSlot) + "TEMP.RGB";
  if (!SaveTextLinesReplacing(target, lines)) return false;
  name = target;
  return true;
}

bool ConvertRgbToPenFile(std::string_view source, std::string_view target) {
  std::vector<std::string> rgb;
  if (!ReadTextLines(source, rgb)) return false;
  TTextLineReader file(std::move(rgb));
  // The lines of colours 0 and 1 are passed over. Pen 1 is the plain line, so the line of colour 2
  // becomes pen 2.
  file.Skip(2);
  const std::string plain = "RW0.25;100";
  std::vector<std::string> lines = {plain};
  while (!file.Eof() && lines.size() < static_cast<std::size_t>(kPenCount)) {
    std::string line = file.ReadLine();
    std::int16_t r = 0, g = 0, b = 0;
    // The order of the three calls matters, since each removes its number from the line.
    TakeNumberToken(line, r);
    TakeNumberToken(line, g);
    TakeNumberToken(line, b);
    const bool black = r == 0 && g == 0 && b == 0;
    const bool white = r == 255 && g == 255 && b == 255;
    // Black and white become pens without a colour of their own. "250 120 0 " becomes
    // "RW0.25;-100:$000078FA".
    if (black || white) {
      lines.push_back(plain);
    } else {
      const auto channel = [](std::int16_t v) { return static_cast<std::uint8_t>(std::clamp<int>(v, 0, 255)); };
      const TRgb colour{channel(r), channel(g), channel(b)};
      lines.push_back("RW0.25;-100:" + ColourToText(colour));
    }
  }
  // The loop stops at kPenCount lines, so this can only add plain pens after a short source. The
  // assignments must start right behind them.
  lines.resize(kPenCount, plain);
  for (int c = 1; c <= kPenCount; ++c) lines.push_back(AssignmentLine(c, PenOfColour(c)));
  return SaveTextLinesReplacing(target, lines);
}

}  // namespace kv
