// Feeds one input to the number parsers and the wildcard match, and checks what must hold for any
// input: no crash, no undefined behaviour, results within their documented ranges, and texts the
// formatters write read back as the value they came from.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target parsers_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/parsers_fuzz -max_total_time=3600 <copy> fuzz/corpus/parsers.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "foundation/text/number_text.h"
#include "foundation/text/short_string.h"
#include "fuzz/scratch_state.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void FuzzIntegers(std::string_view input) {
  std::int32_t value = 7;
  const int result = kv::ParseInteger(input, value);
  Check(result == 0 || result == 1);
  Check(result == 0 || value == 0);
  std::int16_t small = 7;
  Check(kv::ParseSmallInt(input, small) == result);
  Check(small == static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value))));
  if (result == 0) {
    std::int32_t back = 0;
    Check(kv::ParseInteger(kv::IntToText(value), back) == 0 && back == value);
  }
}

void FuzzReals(std::string_view input) {
  double x = 0.5;
  const int result = kv::ScanRealNumber(input, x);
  Check(result == 0 || result == -1);
  Check(result == 0 || x == 0.5);
  Check(!std::isnan(x));

  float single = 0.25f;
  const int singleResult = kv::ParseSingle(input, single);
  Check(singleResult == 0 || single == 0.25f);
  Check(singleResult == 1 || (result == 0 && std::fabs(x) <= FLT_MAX));
  double wide = 0.5;
  const bool wideError = kv::ParseDouble(input, wide);
  Check(wideError == (result != 0 || std::isinf(x)));
  if (result != 0) return;

  // What the formatters write reads back: seven digits for singles, seventeen (cut) for doubles.
  if (singleResult == 0 && std::fabs(single) >= 1e-30f) {
    double back = 0;
    Check(kv::ScanRealNumber(kv::FloatToText(single), back) == 0);
    Check(std::fabs(back - single) <= 5.000001e-7 * std::fabs(single));
  }
  if (!std::isinf(x) && std::fabs(x) >= 1e-30) {
    double back = 0;
    Check(kv::ScanRealNumber(kv::FloatToTextSci(x), back) == 0);
    Check(std::fabs(back - x) <= 3e-16 * std::fabs(x));
  }
}

void FuzzWildcard(const std::uint8_t* data, std::size_t size, std::string_view input) {
  if (size == 0) return;
  std::size_t split = 0;
  while (split < input.size() && input[split] != '\0' && input[split] != '\n') ++split;
  const std::string_view pattern = input.substr(0, split);
  const std::string_view text = split < input.size() ? input.substr(split + 1) : std::string_view();
  // The start from the first byte, kept within 1..length+1 of the text.
  const auto start = static_cast<std::int16_t>(1 + data[0] % (std::min<std::size_t>(text.size(), INT16_MAX - 1) + 1));
  const std::int16_t position = kv::MatchWildcard(pattern, text, start);
  Check(position == 0 || (position >= start && position <= static_cast<int>(text.size()) + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::UseScratchStateFolder("kv_parsers_fuzz");
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FuzzIntegers(input);
  FuzzReals(input);
  FuzzWildcard(data, size, input);
  return 0;
}
