// Pen files, colour files and the plotter's pen list as text through their parsers: one input is
// read as the lines of a ".pen" file (pen lines, densities, colours, assignment lines), of a ".RGB"
// file (numbers taken off each line, in both table forms) and loaded and converted as files in a
// scratch folder. What must hold for any input: no crash, no undefined behaviour, densities whole
// percents 0..100, assignment pens 1..255, files written whole.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "output/pens/pen_table_conversions.h"
#include "symbols/pens/pen_files.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::string& Scratch() {
  static std::string folder;
  if (folder.empty()) {
    folder = "/tmp/kv_pen_files_fuzz_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    kv::AllocSystemVariables();
    kv::AllocPenTable();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
  }
  return folder;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr && size != 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string& folder = Scratch();
  for (const std::string& line : Lines(text)) {
    kv::TPenDefinition pen;
    kv::ParsePenLineText(line, pen);
    const int density = std::stoi(pen.Density);
    Check(density >= 0 && density <= 100 && std::to_string(density) == pen.Density);
    const std::int16_t assigned = kv::AssignmentPen(line);
    Check(assigned >= 1 && assigned <= kv::kPenCount);
    kv::TRgb colour;
    kv::TextToColour(line, colour);
    std::string rest = line;
    for (int i = 0; i < 4; ++i) {
      const std::size_t before = rest.size();
      std::int16_t value = 0;
      kv::TakeNumberToken(rest, value);
      Check(rest.size() <= before);
    }
    for (int form : {kv::kPenTableForm, kv::kPenTableFractionForm}) kv::ParsePenRgbLine(line, 2, form);
  }
  const std::string source = folder + "/input";
  {
    std::ofstream out(source, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  std::vector<std::string> assignments;
  Check(kv::LoadPenFile(source, assignments));
  Check(assignments.size() == static_cast<std::size_t>(kv::kPenCount));
  Check(kv::SavePenFile(folder + "/saved.pen", assignments));
  std::vector<std::string> saved;
  Check(kv::ReadTextLines(folder + "/saved.pen", saved) && saved.size() >= static_cast<std::size_t>(kv::kPenCount));
  Check(kv::ConvertRgbToPenFile(source, folder + "/converted.pen"));
  std::vector<std::string> converted;
  Check(kv::ReadTextLines(folder + "/converted.pen", converted) && converted.size() == 2u * kv::kPenCount);
  return 0;
}
