// Feeds one description file to the rich-text reader of the macro-module chooser and checks what
// must hold for any input: no crash, no undefined behaviour, a text within the output limit (also
// a small one) made of whole, valid UTF-8 characters, and the same text when read twice.
//
// The input is the file's bytes as they stand. Each test run replays the corpus once; to fuzz for
// longer build the target as fuzz/length_fuzz.cpp tells and run build/fuzz/bin/rtf_text_fuzz on a
// copy of fuzz/corpus/rtf_text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/scratch_state.h"
#include "shell/dialogs/rtf_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Whole UTF-8 sequences of code points a text may hold (no surrogates, nothing past U+10FFFF).
bool IsValidRtfOutput(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) return false;
    char32_t u = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
      if ((next & 0xC0) != 0x80) return false;
      u = (u << 6) | (next & 0x3F);
    }
    if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) return false;
    at += static_cast<std::size_t>(length);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::UseScratchStateFolder("kv_rtf_text_fuzz");
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string text = kv::RtfToPlainText(input);
  Check(text.size() <= kv::kRtfOutputLimit);
  Check(IsValidRtfOutput(text));
  Check(kv::RtfToPlainText(input) == text);
  const std::string small = kv::RtfToPlainText(input, 5);
  Check(small.size() <= 5);
  Check(IsValidRtfOutput(small));
  return 0;
}
