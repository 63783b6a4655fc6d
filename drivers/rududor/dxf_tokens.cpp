#include "drivers/rududor/dxf_tokens.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace kv::dxf {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<TGroup> TokenizeDxf(std::string_view bytes) {
  std::vector<TGroup> groups;
  groups.reserve(bytes.size() / 12);
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  const auto nextLine = [&](std::string_view& line) {
    if (at >= end) return false;
    const char* stop = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    const char* lineEnd = stop ? stop : end;
    line = std::string_view(at, static_cast<std::size_t>(lineEnd - at));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = stop ? stop + 1 : end;
    return true;
  };
  std::string_view codeLine, valueLine;
  while (nextLine(codeLine)) {
    std::int64_t code = 0;
    if (!ParseInteger(codeLine, code) || code < 0 || code > 1071) break;
    if (!nextLine(valueLine)) break;
    if (code == 999) continue;
    groups.push_back({static_cast<std::int32_t>(code), static_cast<std::uint32_t>(valueLine.size()), valueLine.data()});
  }
  return groups;
}

bool ParseReal(std::string_view text, double& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto done = std::from_chars(text.data(), text.data() + text.size(), value);
  return done.ec == std::errc() && done.ptr == text.data() + text.size() && std::isfinite(value);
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
