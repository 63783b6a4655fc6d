/*
 * Turns parameter text into a TVureRequest: the file is read up to a size bound, cut into lines,
 * and the lines are checked in order, the first bad one ending the parse. Values gather in a local
 * request and reach the caller's only after the last check, so a failure leaves that one as it
 * was.
 */
#include "drivers/vure/vure_parameters.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "drivers/vure/solid_mesh.h"

namespace kv::vure {
namespace {

constexpr std::size_t kParameterLines = 14;
constexpr std::size_t kMaxParameterBytes = 64 * 1024;

bool ParseWhole(std::string_view text, long long& value) {
  if (text.empty()) return false;
  // from_chars skips no blanks, takes no plus sign and stops without error at the first foreign
  // character; comparing end with the end of the text is what refuses "5x".
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseReal(std::string_view text, double& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "nan" and "inf", which a test such as chordLength <= 0 would let
  // through.
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool ParseRange(std::string_view text, long long low, long long high, long long& value) {
  return ParseWhole(text, value) && value >= low && value <= high;
}

}  // namespace

int ParseVureParameters(std::string_view text, TVureRequest& request) {
  std::vector<std::string_view> lines;
  // Text after the fourteenth line is ignored, and that line may lack its line end.
  while (!text.empty() && lines.size() < kParameterLines) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Without this break, npos + 1 would wrap to 0 and the last line would be pushed again until
    // fourteen were counted.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (lines.size() < kParameterLines) return kExitParameterShort;
  TVureRequest r;
  long long low = 0, high = 0, value = 0;
  r.drawingFile = lines[0];
  if (r.drawingFile.empty()) return kExitParameterValue;
  if (!ParseRange(lines[1], 0, 0xFFFF, low) || !ParseRange(lines[2], 0, 0xFFFF, high)) return kExitParameterValue;
  // Low 96 and high 1 give 65536 + 96 = 65632.
  r.addressA = static_cast<std::uint32_t>(low | (high << 16));
  if (!ParseRange(lines[3], 0, 0xFFFF, low) || !ParseRange(lines[4], 0, 0xFFFF, high)) return kExitParameterValue;
  r.addressB = static_cast<std::uint32_t>(low | (high << 16));
  if (!ParseWhole(lines[5], value) || !(value == 1 || value == 2 || value == 3 || value == 11))
    return kExitParameterValue;
  r.operation = static_cast<int>(value);
  r.resultFile = lines[6];
  if (r.resultFile.empty()) return kExitParameterValue;
  if (!ParseRange(lines[7], 1, 4, value)) return kExitParameterValue;
  r.precision = static_cast<int>(value);
  if (!ParseReal(lines[8], r.chordLength) || r.chordLength <= 0) return kExitParameterValue;
  r.workFile = lines[9];
  if (r.workFile.empty()) return kExitParameterValue;
  if (!ParseRange(lines[10], -32768, 32767, value)) return kExitParameterValue;
  r.consoleOption = static_cast<int>(value);
  if (!ParseRange(lines[11], 1, 5, value)) return kExitParameterValue;
  r.epsilon = static_cast<int>(value);
  if (!ParseReal(lines[12], r.smallestBox) || !ParseReal(lines[13], r.largestBox) || r.smallestBox < 0 ||
      r.largestBox < r.smallestBox)
    return kExitParameterValue;
  request = std::move(r);
  return kExitDone;
}

int ReadVureParameters(const std::string& fileName, TVureRequest& request) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return kExitParameterMissing;
  std::string text;
  // One byte above the limit, so a file of exactly the limit still parses while a longer one shows
  // in the count.
  text.resize(kMaxParameterBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets eofbit and failbit, so only badbit counts as a read error.
  if (in.bad()) return kExitParameterMissing;
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxParameterBytes) return kExitParameterValue;
  return ParseVureParameters(text, request);
}

}  // namespace kv::vure
