/*
 * Rescales a text height and width factor by the entry its font has in a text file of font
 * factors. The file is read anew on every call; the font name, or the font file of a Windows face,
 * is put in upper case and looked up in its lines, and the entry found supplies the height factor
 * and aspect.
 */
#include "dxf/import/dxf_font_factor.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "dxf/mapping/font_files.h"
#include "dxf/mapping/import_mapping.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_file.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

namespace {

constexpr std::int16_t kFontFactorFileName = Msg(2099);

bool ReadFontFactorFile(std::vector<std::string>& lines) {
  TShortString name;
  GetMessageString(kFontFactorFileName, name);
  std::ifstream in(GetPath(5) + name.Str());
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // Files with CR LF line ends leave the CR on the line after getline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, 80));
  }
  return true;
}

}  // namespace

float DxfFontFactor(std::string_view font, int direction, bool windowsFont, float& width, std::string_view reference,
                    float height) {
  std::vector<std::string> lines;
  if (!ReadFontFactorFile(lines)) return height;
  std::string key(font);
  if (windowsFont) {
    std::string_view face = reference;
    if (direction == 1 && !face.empty()) face.remove_prefix(1);
    key = FontFileForFace(face);
  }
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  const TFontFactor f = ReadFontFactorLines(lines, key, windowsFont);
  // Both near-zero guards keep the width usable: aspect 0.8 with width 0.5 gives 1.6, and aspect 0
  // with width 0.5 gives 2.
  double aspect = std::fabs(f.aspect) < 1e-6 ? 1.0 : f.aspect;
  const double w = std::fabs(width) < 1e-6f ? 1.0 : width;
  width = static_cast<float>(aspect / w);
  if (direction == 1) return f.height == 0 ? height : static_cast<float>(height / f.height);
  return static_cast<float>(height * f.height);
}

}  // namespace kv
