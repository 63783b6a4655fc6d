// The reader module's numbers: every text reads as the correctly rounded value from_chars gives,
// bit for bit, whichever way the module takes to it.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "drivers/rududor/dxf_tokens.h"

namespace kv {
namespace {

// What the module read before it had a way of its own for short decimals.
bool ReferenceReal(std::string_view text, double& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  // from_chars takes no leading plus, so one is dropped first; "+-1" is thereby read as -1.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double parsed = 0;
  const auto done = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // A text counts only when it is used up and finite: "1.2.3" stops at its second point, "1e400"
  // is out of range, and "inf" and "nan" parse but are not finite.
  if (done.ec != std::errc() || done.ptr != text.data() + text.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

void ExpectSameReal(const std::string& text) {
  // Both start from the same value, so a refused text must also leave the caller's number
  // untouched.
  double expected = 7.25, got = 7.25;
  const bool expectedRead = ReferenceReal(text, expected);
  ASSERT_EQ(dxf::ParseReal(text, got), expectedRead) << "'" << text << "'";
  // Compared as bits because == takes 0.0 and -0.0 for equal.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected)) << "'" << text << "'";
}

TEST(DxfReaderNumbers, TextsOfEveryShapeReadAsFromChars) {
  for (const char* text :
       {"0", "0.0", "-0.0", "-0", "2.5", "1.25", "15.0", "195.0", "+3.5", " 12.75 ", "\t-4.125\r", "1.", ".5", "-.5",
        ".", "-", "+", "", "1e3", "1E-2", "2.5e+10", "0.1", "0.2", "0.3", "123456789012345", "1234567890123456",
        "0.000000000000001", "0.0000000000000001", "999999999999999.9", "99999999999999.9", "0.123456789012345",
        "-987654.321098765", "9007199254740993", "1.7976931348623157e308", "1e400", "inf", "nan", "-nan", "0x10",
        "1.2.3", "1-2", "--1", "+-1", "1 2", "00000000000000012.5", "12,5", "1_000"})
    ExpectSameReal(text);
}

TEST(DxfReaderNumbers, ManyDecimalsOfUpToSeventeenDigitsReadAsFromChars) {
  // The fixed seed gives the same texts at every run, so a failure can be repeated.
  std::mt19937_64 random(146);
  for (int n = 0; n < 200000; ++n) {
    const int digits = 1 + static_cast<int>(random() % 17);
    std::string text = random() % 3 == 0 ? "-" : "";
    std::string number;
    for (int d = 0; d < digits; ++d) number += static_cast<char>('0' + random() % 10);
    // With the digits 12345, point 2 gives 12.345, point 0 leaves a whole number, and point 5 adds
    // ".0" about half the time.
    const int point = static_cast<int>(random() % static_cast<std::uint64_t>(digits + 1));
    if (point > 0 && point < digits)
      number.insert(static_cast<std::size_t>(point), ".");
    else if (point == digits && random() % 2 == 0)
      number += ".0";
    ExpectSameReal(text + number);
    // A failed ASSERT leaves only the helper, so the loop has to stop itself at the first bad
    // text.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace kv
