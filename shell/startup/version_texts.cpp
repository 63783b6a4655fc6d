/*
 * Parses the build's version text into a record and derives the program version from it, as a
 * floating-point number and as its whole part. The record is read when the context first creates
 * its state and is handed out by reference, so a change made through VersionNumbers shows in the
 * next GetProgramVersion. The drawing and symbol versions are constants of their own and do not
 * follow the record.
 */
#include "shell/startup/version_texts.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/core/context.h"
#include "foundation/text/number_text.h"
#include "kavrel_version.h"

namespace kv {

namespace {

// The version a program without its version record claims.
constexpr double kVersionWithoutRecord = 9.0;

// The drawing header compares the file's text with this one; symbol files are read and written
// as the older format.
constexpr std::string_view kDrawingVersionText = "10.00";
constexpr std::string_view kSymbolVersionText = "06.00";
constexpr std::string_view kSymbolWriteVersionText = "06.00";

constexpr int kStartNoticeResource = 1002;

struct TVersionNumbersState {
  TVersionNumbers numbers = ReadVersionResource();
};

}  // namespace

TVersionNumbers VersionNumbersFromText(std::string_view text) {
  std::uint16_t parts[4] = {};
  int count = 0;
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  while (true) {
    // Tested before each part: an empty text, a doubled or trailing point and a sign all stop
    // here, and the count test keeps a fifth part from being written past the array.
    if (count == 4 || at == end || *at < '0' || *at > '9') return {};
    const auto [next, error] = std::from_chars(at, end, parts[count]);
    if (error != std::errc()) return {};
    ++count;
    at = next;
    if (at == end) break;
    if (*at != '.') return {};
    ++at;
  }
  if (count < 2) return {};
  return {1, parts[0], parts[1], parts[2], parts[3]};
}

TVersionNumbers ReadVersionResource() { return VersionNumbersFromText(kVersionText); }

TVersionNumbers& VersionNumbers() { return Ctx().State<TVersionNumbersState>().numbers; }

double ProgramVersionOf(const TVersionNumbers& numbers) {
  if (numbers.versionRead == 0) return kVersionWithoutRecord;
  char text[24];
  // The digits are joined, not added: 10, 3, 5 gives "10.35" and 10, 12, 5 gives "10.125". Three
  // five-digit numbers, the point and the terminator need 17 bytes.
  std::snprintf(text, sizeof text, "%d.%d%d", numbers.major, numbers.minor, numbers.release);
  return TextToFloatLocal(text);
}

double GetProgramVersion() { return ProgramVersionOf(VersionNumbers()); }

TShortString GetMajorVersionText() {
  return IntToText(static_cast<std::int32_t>(std::trunc(GetProgramVersion())));
}

std::int16_t VersionNumberFromText(std::string_view text) {
  if (text.size() != 5 || text[2] != '.') return 0;
  // The point is dropped by moving the two digits after it one place left.
  const char digits[4] = {text[0], text[1], text[3], text[4]};
  for (const char c : digits) {
    if (!IsDigitChar(c)) return 0;
  }
  std::int32_t value = 0;
  if (ParseInteger(std::string_view(digits, 4), value) != 0) return 0;
  // Four digits give at most 9999, so the cast loses nothing.
  return static_cast<std::int16_t>(value);
}

TShortString GetDrawingVersionText() { return kDrawingVersionText; }
std::int16_t GetProgramVersionNumber() { return VersionNumberFromText(kDrawingVersionText); }
TShortString GetSymbolVersionText() { return kSymbolVersionText; }
std::int16_t GetSymbolVersionNumber() { return VersionNumberFromText(kSymbolVersionText); }
TShortString GetSymbolWriteVersionText() { return kSymbolWriteVersionText; }
std::int16_t GetSymbolWriteVersionNumber() { return VersionNumberFromText(kSymbolWriteVersionText); }

TShortString GetStartNotice() { return TShortString(std::string_view(LoadResourceText(kStartNoticeResource))); }

}  // namespace kv
