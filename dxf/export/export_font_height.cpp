#include "dxf/export/export_font_height.h"

#include <cmath>
#include <fstream>
#include <vector>

#include "dxf/mapping/font_files.h"
#include "dxf/mapping/import_mapping.h"
#include "foundation/files/paths.h"
#include "foundation/core/system_variables.h"
#include "platform/codepages.h"

namespace kv {

std::string FontFactorFileName() { return GetPath(kFontFactorPathSlot) + MessageText(kFontFactorFileMessage); }

double ExportTextHeight(std::string_view font, bool windowsFont, std::string_view face, float& widthFactor,
                        double height) {
  std::ifstream in(platform::OemToUtf8(FontFactorFileName()));
  if (!in) return height;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const std::string key = windowsFont ? FontFileForFace(face) : std::string(font);
  const TFontFactor f = ReadFontFactorLines(lines, key, windowsFont);
  const double w = std::fabs(widthFactor) < 1e-6 ? 1.0 : widthFactor;
  widthFactor = static_cast<float>(f.aspect / w);
  return height * f.height;
}

}  // namespace kv
