#pragma once
// The plotter pens of the program: 255 pens with width, density and an optional colour, kept in
// ".pen" text files in the pen folder (path slot 22), and what is derived from them for a plot:
// TEMP.PEN in the home (the plotter driver's pen list), TEMP.RGB (every drawing colour in the colour
// of its pen) and the colour-pen table the filled-text printing reads.
//
// A ".pen" file: 255 pen lines ("RW0.25;100", "RW0.25;-100:clBlack"), then 255 assignment lines
// ("Barva 16  = Nr. [  1]"), each line ending in CR LF. Every file written replaces the old one
// only once it stands whole.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/pens/colour_text.h"
#include "symbols/pens/pen_text_file.h"

namespace kv {

inline constexpr int kPenCount = 255;
inline constexpr int kPenFilesPathSlot = 22;

struct TPenDefinition {
  std::string Width;    // millimetres, "." as decimal point
  std::string Density;  // whole percent "0".."100"
  bool HasColour = false;
  std::string Colour;   // a colour text (colour_text.h), with HasColour
};

struct TColourPenRgb {
  std::int16_t pen = 0;
  std::uint8_t red = 0, green = 0, blue = 0;
};

// Entries 1..255 (entry 0 unused). Start empty; filled from the pen files.
std::array<TPenDefinition, kPenCount + 1>& PenDefinitions();
// Entries 1..255 for the drawing colours; filled by WriteTempPenFile.
std::array<TColourPenRgb, kPenCount + 1>& ColourPenRgbTable();
// The file name (without folder) last loaded or saved.
std::string& CurrentPenFileName();
// 1 pens plot in their colours (the default), 0 all black.
std::uint8_t& PlotInColour();

// The pen of a drawing colour 1..255 in the system record's table (1 for a colour outside, or
// without the table).
std::int16_t PenOfColour(int colour);
void SetPenOfColour(int colour, std::int16_t pen);

// ---- Lines ----
// One pen line read; at the end of the text the default pen (width "0.25", density "100") with the
// colour text left as it was.
void ParsePenLine(TTextLineReader& file, TPenDefinition& pen);
void ParsePenLineText(std::string_view line, TPenDefinition& pen);
// Whole percent 0..100 as text; "100" for an empty text or one that is no number.
std::string NormalizeDensity(std::string_view text);
std::string PenLineText(const TPenDefinition& pen);
// The assignment line of colour c with pen p: the padded colour name, "= Nr. [", the pen in three
// characters, "]".
std::string AssignmentLine(int colour, int pen);
// The pen in characters 18..20 of an assignment line; 1 when they hold no number from 1 to 255.
std::int16_t AssignmentPen(std::string_view line);
// Takes the first blank-delimited number off a text: "255 0 128" gives 255, 0 and 128 in three
// calls. A last value without a blank counts only with 1 to 3 characters; otherwise 0.
void TakeNumberToken(std::string& text, std::int16_t& value);

// ---- Files ----
// The 255 pen lines into PenDefinitions (pens past the end of the text get the default).
void ReadPenLines(TTextLineReader& file);
// The current pen file's full name: a full name stays as it is, a bare one goes into the pen folder.
std::string ResolvePenFileName(std::string_view name);
// Reads the current pen file's pens; false when it does not exist.
bool ReadCurrentPenFile();
// Loads the pens and the assignment list (255 lines, made when shorter) of a pen file; a file
// without its assignment lines, or with too few, resets the list. false, nothing changed, when the
// file cannot be read.
bool LoadPenFile(std::string_view name, std::vector<std::string>& assignments);
// Writes the pens and the assignment list; false, the old file kept, when it could not be written.
bool SavePenFile(std::string_view name, const std::vector<std::string>& assignments);
// Characters 18..20 of each line become the colour's default pen: PenOfColour for colours 1..15,
// pen 1 for the others.
void ResetColourAssignments(std::vector<std::string>& assignments);
// The current pen file's assignment lines into PenOfColour.
void LoadColourPenAssignments();
// TEMP.PEN in the home from the current pen file, and the colour-pen table. false when there is no
// pen file or TEMP.PEN could not be written. The plotter driver reads its pens from this file.
bool WriteTempPenFile();
// The colour a pen plots with: its own when it has one and PlotInColour is 1, else black.
TRgb PlotColourOfPen(int pen);
// Pen n's line of TEMP.PEN from PenDefinitions ("001  0.25 000 000 000 4 4 99").
std::string TempPenLine(int n);
// The home's TEMP.PEN.
std::string TempPenFileName();
// A file of that name exists (names found without case, as the platform finds them).
bool PenFileExists(std::string_view name);
// TEMP.RGB in the pen folder; its full name, or empty when nothing was written.
bool WriteTempRgbFile(std::string& name);
// A 256-colour ".RGB" palette as a pen file: each colour from 2 on a coloured pen. false, the
// target as it was, when the source cannot be read or the target written.
bool ConvertRgbToPenFile(std::string_view source, std::string_view target);

}  // namespace kv
