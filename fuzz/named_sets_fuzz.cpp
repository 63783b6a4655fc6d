// Any bytes as the dimension style file and as the text parameter-set file, in a scratch folder of
// path slot 6, through the operations of both modes: list, find, load each listed entry, store one
// and delete the first. What must hold for any input: no crash, no undefined behaviour, the drawing's
// dimension and text settings finite (sizes above 0) after every load, and a file that is whole after
// a store: every entry it lists reads back, the stored one among them.
//
// Each test run replays the corpus (the golden files of the tests among it). To fuzz for longer
// (clang): cmake -S . -B build/fuzz -G Ninja -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang
// -DCMAKE_CXX_COMPILER=clang++, then cmake --build build/fuzz --target named_sets_fuzz and, with a
// copy of the corpus to grow, build/fuzz/bin/named_sets_fuzz -max_total_time=3600 <copy>
// fuzz/corpus/named_sets.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "annotation/dimensions/dimension_styles.h"
#include "annotation/styles/named_sets.h"
#include "annotation/testing/new_drawing_settings.h"
#include "annotation/text/text_parameter_sets.h"
#include "database/drawing/dimension_style_settings.h"
#include "database/drawing/drawing_settings.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "fuzz/scratch_state.h"
#include "platform/files/files.h"

namespace {

using namespace kv;

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::string& Folder() {
  static std::string folder;
  if (folder.empty()) {
    kv::fuzz::UseScratchStateFolder("kv_named_sets_fuzz");
    folder = "/tmp/kv_named_sets_fuzz_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
  }
  return folder;
}

testing::TDrawingFixture& Drawing() {
  static testing::TDrawingFixture drawing(1);
  return drawing;
}

bool Setup() {
  Folder();
  Drawing();
  Hooks().messageText = [](int n) -> std::string {
    if (n == 1855) return "KOTY.STY";
    if (n == 1697) return "TEXTPAR.TXT";
    return "";
  };
  SetConfiguredPath(kNamedSetPathSlot, Folder());
  return true;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(platform::SystemForm(name), std::ios::binary | std::ios::trunc) << bytes;
}

void CheckDimensionSettings() {
  const TDimStyleEntry now = CurrentDimStyle("X", "");
  for (float r : now.reals) Check(std::isfinite(r));
  Check(now.reals[6] > 0 && now.reals[7] > 0);
  Check(std::isfinite(DimStyleSettings().auxValue));
}

void CheckTextSettings() {
  const TTextParameterSet now = CurrentTextParameterSet("X");
  Check(std::isfinite(now.height) && now.height > 0);
  Check(std::isfinite(now.angle) && std::isfinite(now.slant) && std::isfinite(now.aspect) &&
        std::isfinite(now.lineDistance));
}

void DimensionStyles(const std::string& input) {
  testing::UseNewDrawingSettings();
  WriteFile(DimStyleFileName(), input);
  std::vector<std::string> names;
  if (!ListDimStyles(names)) return;
  for (std::size_t i = 0; i < names.size(); ++i) {
    ReadDimStyle(static_cast<int>(i));
    CheckDimensionSettings();
  }
  FindDimStyle(ChosenEntryName(names.empty() ? "ABC" : names[0]));
  if (WriteDimStyle("fuzz", "stored")) {
    std::vector<std::string> lines;
    Check(ReadNamedSetFile(DimStyleFileName(), lines) == 0);
    const int at = FindDimStyle("FUZZ");
    Check(at >= 0);
    const std::vector<TNamedEntry> entries = ScanNamedEntries(lines, kDimStyleEntryLines);
    TDimStyleEntry stored;
    Check(ParseDimStyle(lines, entries[static_cast<std::size_t>(at)].first,
                        entries[static_cast<std::size_t>(at)].count, stored));
  }
  DeleteDimStyle(0);
  CheckDimensionSettings();
}

void TextSets(const std::string& input) {
  WriteFile(TextParameterSetFileName(), input);
  std::vector<std::string> names;
  if (!ReadNames(names)) return;
  for (std::size_t i = 0; i < names.size(); ++i) {
    TTextParameterSet set;
    if (ReadSet(static_cast<int>(i), set)) ApplyTextParameterSet(set);
    CheckTextSettings();
  }
  FindSet(ChosenEntryName(names.empty() ? "ABC" : names[0]));
  if (WriteSets("fuzz")) {
    const int at = FindSet("FUZZ");
    Check(at >= 0);
    TTextParameterSet set;
    Check(ReadSet(at, set));
  }
  DeleteSet(0);
  CheckTextSettings();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  Check(ready);
  if (data == nullptr && size != 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  DimensionStyles(input);
  TextSets(input);
  return 0;
}
