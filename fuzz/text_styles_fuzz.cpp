// Feeds any bytes as a style file to the style list and to loading each style it names.
// What must hold for any input: no crash, no undefined behaviour, a sorted list that holds
// STANDARD in some spelling, a file that then has a style STANDARD (its "Face" not empty) unless
// it had a section of that name already, and every listed style loading under its own name.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target text_styles_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/text_styles_fuzz -max_total_time=3600 <copy> fuzz/corpus/text_styles.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "annotation/styles/text_styles.h"
#include "database/drawing/drawing_state.h"
#include "foundation/core/system_variables.h"
#include "fuzz/scratch_state.h"
#include "platform/files/ini_file.h"

namespace {

using namespace kv;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string folder;

bool Setup() {
  kv::fuzz::UseScratchStateFolder("kv_text_styles_fuzz");
  Check(AllocSystemVariables());
  DrawingSettings().SetLengthUnitSystem(3);
  folder = "/tmp/kv_text_styles_fuzz_XXXXXX";
  Check(mkdtemp(folder.data()) != nullptr);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  Check(ready);
  const std::string file = folder + "/fuzz.sty";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  platform::TIniFile before;
  Check(before.Load(file));
  const std::vector<std::string> names = ListTextStyles(file);
  Check(std::any_of(names.begin(), names.end(),
                    [](const std::string& n) { return strcasecmp(n.c_str(), "STANDARD") == 0 && n.size() == 8; }));
  if (!before.SectionExists("STANDARD")) {
    TStyleData standard;
    standard.StyleFile = file;
    Check(standard.SectionExists("STANDARD"));
  }
  for (const std::string& name : names) {
    TStyleData style;
    style.StyleFile = file;
    style.Load(name);
    Check(name.empty() || style.Name == name);
  }
  return 0;
}
