// Palette files, screen-colour files and the colour dialog's stored custom colours through their
// readers: one input is loaded as an ".RGB" palette, as a ".PAL" colour table and read as the
// [COLORDLG] section of Kavrel32.ini. What must hold for any input: no crash, no undefined
// behaviour; a file refused leaves the defaults whole, one taken saves and loads back to itself;
// at most 16 custom-colour lines, each line read names a slot 0..15 and writes back to itself.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "display/pipeline/palette.h"
#include "foundation/core/system_variables.h"
#include "fuzz/scratch_state.h"
#include "platform/files/ini_file.h"
#include "shell/dialogs/custom_colours.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::string& Scratch() {
  static std::string folder;
  if (folder.empty()) {
    kv::fuzz::UseScratchStateFolder("kv_palette_files_fuzz");
    folder = "/tmp/kv_palette_files_fuzz_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    kv::AllocSystemVariables();
    kv::AllocPalette();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
  }
  return folder;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Palette(const std::string& folder, const std::string& text) {
  kv::TColourPalette defaults;
  kv::SetDefaultPalette(defaults);
  kv::ColourPalette() = defaults;
  const std::string source = folder + "/input.RGB";
  Write(source, text);
  if (!kv::LoadPaletteRgbFile(source)) {
    Check(kv::ColourPalette().entries == defaults.entries);
    return;
  }
  const auto loaded = kv::ColourPalette().entries;
  Check(kv::SavePaletteRgbFile(folder + "/saved.RGB"));
  kv::ColourPalette() = defaults;
  Check(kv::LoadPaletteRgbFile(folder + "/saved.RGB"));
  Check(kv::ColourPalette().entries == loaded);
}

void ColourTable(const std::string& folder, const std::string& text) {
  kv::SetDefaultUiColours();
  const auto defaults = kv::ScreenColours();
  const std::string source = folder + "/input.PAL";
  Write(source, text);
  if (!kv::LoadPenColourFile(source)) {
    Check(kv::ScreenColours() == defaults);
    return;
  }
  const auto loaded = kv::ScreenColours();
  Check(kv::SavePenColourFile(folder + "/saved.PAL"));
  kv::SetDefaultUiColours();
  Check(kv::LoadPenColourFile(folder + "/saved.PAL"));
  Check(kv::ScreenColours() == loaded);
}

void CustomColours(const std::string& text) {
  const kv::platform::TIniFile ini = kv::platform::TIniFile::FromBytes("[COLORDLG]\r\n" + text);
  const auto lines = kv::LoadCustomColours(ini, kv::kColourDialogSection, kv::kCustomColourCountKey);
  Check(lines.size() <= static_cast<std::size_t>(kv::kCustomColourCount));
  for (const std::string& line : lines) {
    const auto read = kv::ParseCustomColourLine(line);
    if (!read) continue;
    Check(read->slot >= 0 && read->slot < kv::kCustomColourCount);
    const auto again = kv::ParseCustomColourLine(kv::CustomColourLine(read->slot, read->colour));
    Check(again && again->slot == read->slot && again->colour == read->colour);
  }
  Check(kv::CustomColourLines(kv::CustomColourSlots(lines)).size() == static_cast<std::size_t>(kv::kCustomColourCount));
  kv::platform::TIniFile out = kv::platform::TIniFile::FromBytes("");
  kv::SaveCustomColours(out, kv::kColourDialogSection, kv::kCustomColourCountKey, lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr && size != 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string& folder = Scratch();
  Palette(folder, text);
  ColourTable(folder, text);
  CustomColours(text);
  return 0;
}
