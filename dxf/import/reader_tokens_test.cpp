// The reader module's groups and numbers: lines split as a plain walk over the bytes splits them,
// and every text reads as the correctly rounded value from_chars gives, bit for bit, whichever way
// the module takes to them.
#include <gtest/gtest.h>

#include <bit>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/rududor/dxf_tokens.h"

namespace kv {
namespace {

// What the module read before it had a way of its own for short decimals.
bool ReferenceReal(std::string_view text, double& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double parsed = 0;
  const auto done = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (done.ec != std::errc() || done.ptr != text.data() + text.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

void ExpectSameReal(const std::string& text) {
  double expected = 7.25, got = 7.25;
  const bool expectedRead = ReferenceReal(text, expected);
  ASSERT_EQ(dxf::ParseReal(text, got), expectedRead) << "'" << text << "'";
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected)) << "'" << text << "'";
}

// The groups as a walk over the bytes, line by line, gives them.
struct TReferenceGroup {
  std::int32_t code;
  std::string value;
  bool operator==(const TReferenceGroup&) const = default;
};

std::vector<TReferenceGroup> ReferenceGroups(std::string_view bytes, dxf::TTokenEnd& where) {
  std::vector<TReferenceGroup> groups;
  std::size_t at = 0, lineNumber = 0, stopLine = 0;
  const auto nextLine = [&](std::string_view& line) {
    if (at >= bytes.size()) return false;
    ++lineNumber;
    const std::size_t stop = bytes.find('\n', at);
    line = bytes.substr(at, (stop == std::string_view::npos ? bytes.size() : stop) - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = stop == std::string_view::npos ? bytes.size() : stop + 1;
    return true;
  };
  std::string_view codeLine, valueLine;
  while (nextLine(codeLine)) {
    std::int64_t code = 0;
    if (!dxf::ParseInteger(codeLine, code) || code < 0 || code > 1071 || !nextLine(valueLine)) {
      stopLine = lineNumber;
      break;
    }
    if (code != 999) groups.push_back({static_cast<std::int32_t>(code), std::string(valueLine)});
  }
  where = dxf::TTokenEnd{stopLine, lineNumber};
  return groups;
}

// Files of groups whose lines are of every length around the module's 64-byte steps, ending in
// LF or CR LF, with blanks, comments, a damaged code line or no last line end now and then.
TEST(DxfReaderTokens, LinesSplitAsAWalkOverTheBytesSplitsThem) {
  std::mt19937_64 random(64);
  for (int file = 0; file < 400; ++file) {
    std::string bytes;
    const int groups = 1 + static_cast<int>(random() % 300);
    for (int g = 0; g < groups; ++g) {
      const auto lineEnd = [&] { return random() % 4 == 0 ? "\r\n" : "\n"; };
      const int kind = static_cast<int>(random() % 40);
      if (kind == 0 && file % 3 == 0)
        bytes += "x1";
      else if (kind == 1)
        bytes += "999";
      else
        bytes += std::string(random() % 3, ' ') + std::to_string(random() % 1100) + std::string(random() % 2, ' ');
      bytes += lineEnd();
      const std::size_t length = random() % 8 == 0 ? random() % 200 : random() % 12;
      for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(random() % 5 == 0 ? '\r' : 'A' + random() % 26);
      bytes += lineEnd();
    }
    if (random() % 2 == 0) bytes.resize(bytes.size() - 1 - random() % std::min<std::size_t>(bytes.size() - 1, 5));
    dxf::TTokenEnd expectedEnd, end;
    const std::vector<TReferenceGroup> expected = ReferenceGroups(bytes, expectedEnd);
    // A copy of its own, so that a read past its end is seen by the sanitizer.
    const std::vector<char> own(bytes.begin(), bytes.end());
    const dxf::TGroups got = dxf::TokenizeDxf(std::string_view(own.data(), own.size()), &end);
    std::vector<TReferenceGroup> read;
    for (const dxf::TGroup& g : got) read.push_back({g.code, std::string(g.Value())});
    ASSERT_EQ(read, expected) << "file " << file;
    EXPECT_EQ(end.stopLine, expectedEnd.stopLine) << "file " << file;
    EXPECT_EQ(end.lines, expectedEnd.lines) << "file " << file;
  }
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
  std::mt19937_64 random(2718);
  for (int n = 0; n < 200000; ++n) {
    const int digits = 1 + static_cast<int>(random() % 17);
    std::string text = random() % 3 == 0 ? "-" : "";
    std::string number;
    for (int d = 0; d < digits; ++d) number += static_cast<char>('0' + random() % 10);
    const int point = static_cast<int>(random() % static_cast<std::uint64_t>(digits + 1));
    if (point > 0 && point < digits)
      number.insert(static_cast<std::size_t>(point), ".");
    else if (point == digits && random() % 2 == 0)
      number += ".0";
    ExpectSameReal(text + number);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace kv
