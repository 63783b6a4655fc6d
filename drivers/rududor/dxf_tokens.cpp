#include "drivers/rududor/dxf_tokens.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv::dxf {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The common code line: blanks, one to four digits, blanks.
bool FastCode(std::string_view line, std::int64_t& code) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  const std::size_t first = i;
  std::int64_t value = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i - first < 4) value = value * 10 + (line[i++] - '0');
  if (i == first) return false;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i != line.size()) return false;
  code = value;
  return true;
}

// The line ends of the bytes, found 64 bytes at a time as a mask: most lines of a DXF file are a
// few bytes, and a look at each byte, or a call for each line, cost more than the whole mask.
class TLineEnds {
 public:
  TLineEnds(const char* begin, const char* end) : begin_(begin), end_(end) {}

  // The first '\n' at or after from, nil when none; from never goes back.
  const char* Next(const char* from) {
    while (from < end_) {
      const std::size_t offset = static_cast<std::size_t>(from - begin_);
      const std::size_t block = offset & ~std::size_t{63};
      if (block != block_) Load(block);
      const std::uint64_t ahead = mask_ & (~std::uint64_t{0} << (offset & 63));
      if (ahead != 0) return begin_ + block + std::countr_zero(ahead);
      from = begin_ + block + 64;
    }
    return nullptr;
  }

  // How many '\n' the bytes hold.
  std::size_t Count() {
    std::size_t count = 0;
    for (std::size_t block = 0; begin_ + block < end_; block += 64) {
      Load(block);
      count += static_cast<std::size_t>(std::popcount(mask_));
    }
    return count;
  }

 private:
  void Load(std::size_t block) {
    block_ = block;
    const char* const p = begin_ + block;
    const std::size_t left = static_cast<std::size_t>(end_ - p);
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    if (left >= 64) {
      const __m128i newline = _mm_set1_epi8('\n');
      for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline)));
        mask |= static_cast<std::uint64_t>(bits) << (16 * part);
      }
      mask_ = mask;
      return;
    }
#endif
    const std::size_t n = std::min<std::size_t>(left, 64);
    for (std::size_t i = 0; i < n; ++i)
      if (p[i] == '\n') mask |= std::uint64_t{1} << i;
    mask_ = mask;
  }

  const char* begin_;
  const char* end_;
  std::size_t block_ = static_cast<std::size_t>(-1);
  std::uint64_t mask_ = 0;
};

}  // namespace

TGroups TokenizeDxf(std::string_view bytes, TTokenEnd* where) {
  TGroups groups;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  TLineEnds lineEnds(at, end);
  // Two lines a group: counting them first spares the growing vector its copies and keeps it no
  // larger than the file needs.
  const std::size_t lines = lineEnds.Count();
  groups.reserve(lines / 2 + 1);
  const auto findNewline = [&](const char* from) { return lineEnds.Next(from); };
  std::size_t lineNumber = 0;
  const auto nextLine = [&](std::string_view& line) {
    if (at >= end) return false;
    ++lineNumber;
    const char* stop = findNewline(at);
    const char* lineEnd = stop ? stop : end;
    line = std::string_view(at, static_cast<std::size_t>(lineEnd - at));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = stop ? stop + 1 : end;
    return true;
  };
  std::string_view codeLine, valueLine;
  std::size_t stopLine = 0;
  while (nextLine(codeLine)) {
    std::int64_t code = 0;
    if ((!FastCode(codeLine, code) && !ParseInteger(codeLine, code)) || code < 0 || code > 1071 ||
        !nextLine(valueLine)) {
      stopLine = lineNumber;
      break;
    }
    if (code == 999) continue;
    groups.push_back({static_cast<std::int32_t>(code), static_cast<std::uint32_t>(valueLine.size()), valueLine.data()});
  }
  if (where) *where = TTokenEnd{stopLine, lineNumber};
  return groups;
}

namespace {

// The usual value, a sign, digits and a fraction of at most fifteen digits in all, without an
// exponent: its digits as a whole number and a power of ten are both exact in a double, so their
// quotient is the correctly rounded value from_chars gives, at a fraction of its time. False for
// any other text, which from_chars reads.
bool ShortDecimal(std::string_view text, double& value) {
  static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* at = text.data();
  const char* const end = at + text.size();
  const bool negative = at < end && *at == '-';
  if (negative) ++at;
  std::uint64_t digits = 0;
  int count = 0, fraction = 0;
  const char* const whole = at;
  while (at < end && *at >= '0' && *at <= '9') digits = digits * 10 + static_cast<unsigned>(*at++ - '0');
  count = static_cast<int>(at - whole);
  if (count == 0) return false;
  if (at < end && *at == '.') {
    const char* const first = ++at;
    while (at < end && *at >= '0' && *at <= '9') digits = digits * 10 + static_cast<unsigned>(*at++ - '0');
    fraction = static_cast<int>(at - first);
    if (fraction == 0) return false;
    count += fraction;
  }
  if (at != end || count > 15) return false;
  const double magnitude = static_cast<double>(digits) / kTens[fraction];
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

bool ParseReal(std::string_view text, double& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  if (ShortDecimal(text, value)) return true;
  // The value is left as it was unless the whole text is a finite number.
  double parsed = 0;
  const auto done = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (done.ec != std::errc() || done.ptr != text.data() + text.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool ParseInteger(std::string_view text, std::int64_t& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto done = std::from_chars(text.data(), text.data() + text.size(), value);
  if (done.ec == std::errc() && done.ptr == text.data() + text.size()) return true;
  // Some writers give integer groups a fraction ("1.0").
  double real = 0;
  if (!ParseReal(text, real) || std::fabs(real) > 9e18 || real != std::trunc(real)) return false;
  value = static_cast<std::int64_t>(real);
  return true;
}

TDxfInputKind ClassifyInput(std::string_view bytes) {
  if (bytes.starts_with("AutoCAD Binary DXF")) return TDxfInputKind::kBinaryDxf;
  // A drawing file starts with its release ("AC1015"); a DXF file with a group code.
  if (bytes.size() >= 6 && bytes.starts_with("AC") && bytes[2] >= '1' && bytes[2] <= '2') return TDxfInputKind::kDwg;
  return TDxfInputKind::kAscii;
}

}  // namespace kv::dxf
