// Loads one input as a vector font file and walks every character's strokes: chunk by chunk as the
// renderer's reader takes them, whole, and code by code. The swap store runs through a page cache
// of four pages, so a font's pages are evicted, written and read again all the time. What must
// hold for any input: no crash, no undefined behaviour, no read past a page or a glyph's strokes,
// chunks of at most 254 bytes adding up to the character's count, and a glyph's bytes the same
// whichever way they are read.
//
// The first input byte chooses the form: odd, the rest is the whole file (signature included);
// even, the rest follows the signature and its skipped byte, so that mutations reach the records.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target vector_font_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/vector_font_fuzz -max_total_time=3600 <copy> fuzz/corpus/vector_font.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/fonts/testing/glyph_trace.h"
#include "annotation/fonts/vector_fonts.h"
#include "foundation/files/paths.h"
#include "fuzz/store_input.h"
#include "platform/testing/temp_folder.h"

namespace {

using namespace kv;
using namespace kv::fuzz;

constexpr std::string_view kSignature = "KVFUZZFONT";

std::string& FontFolder() {
  static std::string folder;
  return folder;
}

bool SetupFontInput() {
  Check(SetupStoreInput("kv_font_fuzz"));
  Hooks().messageText = [](int n) -> std::string {
    return n == 1224 ? std::string(kSignature) : n == 1325 ? ".chr" : "";
  };
  std::string folder = "/tmp/kv_font_fuzz_fonts_XXXXXX";
  Check(mkdtemp(folder.data()) != nullptr);
  FontFolder() = folder;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(FontFolder(), ignored);
  });
  SetConfiguredPath(kFontPathSlot, folder + "/");
  Check(CreateSwapStore());
  return CreateVectorFontTable();
}

void WalkGlyph(std::int16_t font, std::uint8_t code) {
  std::vector<std::uint8_t> chunks;
  TGlyphReader reader;
  bool start = true;
  while (ReadGlyphStrokes(code, font, reader, false, start)) {
    start = false;
    const int n = reader.Buffer[0] - 1;
    Check(n >= 1 && n <= kGlyphChunkMax);
    chunks.insert(chunks.end(), reader.Buffer + 1, reader.Buffer + 1 + n);
    Check(chunks.size() <= static_cast<std::size_t>(reader.Total));
  }
  Check(!ReadGlyphStrokes(code, font, reader, true, false));
  std::span<const std::uint8_t> program, blank;
  if (VectorGlyphProgram(font, code, program)) {
    Check(program.size() == chunks.size() && std::equal(program.begin(), program.end(), chunks.begin()));
    // The walk by codes: operands never read past the strokes, sub-shapes bounded. Characters
    // without strokes share the blank's program, walked once.
    if (!VectorGlyphProgram(font, ' ', blank) || program.data() != blank.data() || code == ' ')
      kv::testing::TraceGlyph(font, code);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = SetupFontInput();
  Check(ready);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string file;
  if (input.empty() || (input[0] & 1) == 0) file = std::string(kSignature) + '\x1A';
  file += input.substr(input.empty() ? 0 : 1);
  kv::testing::WriteFileBytes(FontFolder() + "/fuzz.chr", file);

  ResetVectorFontTable();
  TShortString name = "FUZZ";
  const std::int16_t font = FindVectorFont(name);
  Check(font == 0 && name == "fuzz");
  Check(GetVectorFontCount() <= 1);
  std::int16_t widths[256], cellHeight = 0, spaceWidth = 0;
  GetVectorFontWidths(font, widths);
  GetVectorFontMetrics(font, cellHeight, spaceWidth);
  if (GetVectorFontCount() == 0) {
    Check(cellHeight == 0 && spaceWidth == 0);
    return 0;
  }
  Check(spaceWidth == widths[' ']);
  for (int code = 0; code < 256; ++code) WalkGlyph(font, static_cast<std::uint8_t>(code));
  return 0;
}
