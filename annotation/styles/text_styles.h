#pragma once
// Text styles: a named set of text parameters kept as one section of a style file (an INI file in
// CP1250, "default.sty" in the fonts folder by default), and the drawing's memory of which style
// file belongs to it.
//
// A style holds its numbers as the texts the user edits: the height as a length text of the
// drawing's unit system, the slant as an angle text of its angle unit. In the file the height is a
// plain number in drawing units and the slant in radians, so a file reads the same in any drawing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The name of the drawing's attributes that hold the style file's path, followed by "01", "02".
inline constexpr int kStyleFilePathMessage = 6834;
inline constexpr const char* kStandardStyleName = "STANDARD";
inline constexpr double kOneMetre = 1259.8425386;  // drawing units
// The caller number of the style dialog whose styles compare by their font parameters only.
inline constexpr std::int16_t kFontOnlyCaller = 2;

class TStyleData {
 public:
  std::string StyleFile;  // full path (Windows form); empty: the file operations do nothing
  std::string Name;       // the section
  std::string Face;       // "S", "T" or "W" and the font's name
  std::string Height;     // length text
  bool ByPlotScale = false;
  bool Bold = false;
  bool Italic = false;
  std::string Width;        // bold stroke width of vector fonts, a positive integer
  std::string ItalicAngle;  // angle text
  std::string Aspect;
  bool LineDistFixed = false;
  std::int32_t LineDistFix = 0;  // 0 single .. 4 triple, by half lines
  std::string LineDistance;      // free factor

  // Name becomes `name` even when the file has no such style; a section without "Face" is no
  // style and leaves every other field as it was.
  void Load(std::string_view name);
  // False when the file could not be written (also when it has no name).
  bool Save() const;
  void Erase() const;
  // Every field but StyleFile.
  void Assign(const TStyleData& other);
  bool SectionExists(std::string_view name) const;
  bool SameAs(const TStyleData& other, std::int16_t caller) const;
  double LineFactor() const;
  std::string LineFactorText() const;
};

// Length text -> drawing units with 15 significant digits and "."; "" when it is no length.
std::string HeightToFileText(std::string_view text);
// Plain number of drawing units -> length text; "" when it is no number.
std::string HeightFromFileText(std::string_view text);
// Angle unit codes: 0..3 degrees, 4 radians, 5 gon; any other 0.
double AngleToRadians(double value, std::int16_t unit);
// Angle text of the drawing's unit -> radians with 6 significant digits; "" when no number.
std::string AngleTextToRadians(std::string_view text);
// Radians -> a direction text of the drawing's angle unit; "" when no number.
std::string AngleTextFromRadians(std::string_view text);
// Both read as lengths and within 1e-6; a text that is no length equals nothing.
bool SameLengthText(std::string_view a, std::string_view b);
void SetStyleWeightAndSlant(TStyleData& style, bool bold, bool italic, std::int16_t weight, double slant,
                            bool windowsFont);

// Writes STANDARD (SRoman, one metre) into the file.
bool CreateStandardTextStyle(std::string_view file);
// The file's styles sorted, STANDARD among them: a file without it gets it written, unless the
// file is no ".sty" file, which is never written (STANDARD is then only listed).
std::vector<std::string> ListTextStyles(std::string_view file);

// "default.sty" in the fonts folder.
std::string DefaultStyleFilePath();
// A remembered path is taken only when it names a readable regular file ending in ".sty": the
// path comes with the drawing, and a style file gets written into.
bool IsUsableStyleFile(std::string_view path);
// The style file of the open drawing: the remembered one when usable, else the default one (a
// remembered path that is not usable is reported unless quiet). remember stores the result when
// it is not the remembered file.
std::string LoadTextStyleFile(bool quiet, bool remember);
// An empty or blank path stores nothing.
void StoreStyleFilePath(std::string_view path);
bool ReadStyleFilePath(std::string& path);
// The name of piece `piece` (1..99) of the remembered path.
std::string StyleFilePathAttribute(int piece);
// Sets or appends the drawing's string attribute; false for a value that is empty or longer than
// 80 characters, or when the drawing has no room.
bool SetDrawingStringAttribute(std::string_view name, std::string_view value);

}  // namespace kv
