// Plot layout files through the line reader and both checks: the input is written as a layout
// file into a scratch folder and read line by line from each section kind, then checked as the
// plot command and the plot run check it. What must hold for any input: no crash, no undefined
// behaviour, every item code 0..27, pen lines within their ranges, the settings the file writes
// within what the drawing keeps, and the file closed after every check.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "foundation/core/system_variables.h"
#include "output/plot/plot_layout.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The keywords as data/messages.txt ships them.
std::string LayoutFuzzKeyword(int n) {
  static const char* const words[] = {"TITLE",       "SCALE_INDEX", "REFERENCE_SCALE", "COMMENT",     "ORIGIN_X",
                                      "ORIGIN_Y",    "PAPER",       "PAPER_WIDTH",     "PAPER_LENGTH", "SHEET",
                                      "SHEET_SCALE", "WORLD_LEFT",  "WORLD_BOTTOM",    "WORLD_RIGHT", "WORLD_TOP",
                                      "PAPER_LEFT",  "PAPER_BOTTOM", "PAPER_RIGHT",    "PAPER_TOP",   "LAYERS",
                                      "END"};
  if (n >= 2220 && n <= 2240) return words[n - 2220];
  if (n == 2250) return "MULTISHEET";
  if (n == 2294) return "SCALE_TEXTS";
  if (n == 2295) return "SCALE_DIMENSIONS";
  if (n == 2303) return "PENS";
  return "";
}

const std::string& LayoutFuzzScratch() {
  static std::string folder;
  if (folder.empty()) {
    folder = "/tmp/kv_plot_layout_fuzz_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    kv::AllocSystemVariables();
    kv::Hooks().messageText = LayoutFuzzKeyword;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
  }
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr && size != 0) return 0;
  const std::string file = LayoutFuzzScratch() + "/input.lay";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  kv::TDrawingSettings& settings = kv::DrawingSettings();
  settings.SetPlotScaleIndex(1);
  settings.SetPlotPaperIndex(0);
  for (int section = kv::kSectionNone; section <= kv::kSectionPens; ++section) {
    kv::TPlotLayoutReader reader;
    kv::LoadPlotLayoutKeywords(reader);
    Check(kv::OpenFileChannel(reader.file, file, true, 0) == 0);
    for (int lines = 0; lines < 100000; ++lines) {
      reader.SectionKind = static_cast<std::uint8_t>(section);
      kv::ReadPlotLayoutLine(reader);
      Check(reader.ItemCode <= kv::kLayoutPenLine && reader.ItemKind <= kv::kLayoutNone);
      if (reader.ItemCode == kv::kLayoutPenLine)
        Check(reader.ItemValue.integer > 0 && reader.ItemValue.integer < 256 && reader.ItemMapValue >= 0 &&
              reader.ItemMapValue < 1000);
      if (reader.ItemKind == kv::kLayoutReal) Check(std::isfinite(reader.ItemValue.real));
      if (reader.ItemCode == kv::kLayoutEnd) break;
    }
    kv::CloseFileChannel(reader.file);
  }
  kv::TPlotLayoutReader reader;
  kv::CheckPlotLayoutFile(reader, file);
  Check(reader.file.handle == 0);
  bool multiSheet = false;
  kv::CheckPlotLayoutSheets(reader, file, multiSheet);
  Check(reader.file.handle == 0);
  Check(kv::TZoomTable::IsStep(settings.PlotScaleIndex()));
  Check(settings.PlotPaperIndex() >= 0 && settings.PlotPaperIndex() <= 23);
  Check(std::isfinite(settings.PlotOriginX()) && std::isfinite(settings.PlotOriginY()));
  return 0;
}
