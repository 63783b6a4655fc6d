// The plotter driver module: turns plot records into plotter languages.
//
//   HPGL2D  HP-GL/2, absolute coordinates, 255 pens with widths and colours from the pen file,
//           fills in polygon mode.
//   HPGL2E  the same with every move and draw PE-encoded (7-bit, relative): smaller files.
//   HPGLS   HP-GL with 8 pens, no widths, colours or fills (the program fills for it).
//   HPGLL   as HPGLS.
//   WDRIVER the print dialog route: no bytes; each draw answers the pen's width, number, density
//           and colour, which the program hands to the print library.
//
// Device units: 1016 per inch (HP-GL plotter units), WDRIVER 1200. The pen file is the pen list
// the program writes before a plot (TEMP.PEN in its home): a line a pen with its number, width in
// millimetres and colour. One job at a time: the module keeps the job's pens and position between
// records.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "drivers/plot_abi.h"

namespace {

using namespace kv::plotabi;

enum class TLanguage { kHpgl2, kHpgl2Encoded, kHpgl, kWindows };

struct TPen {
  double widthMm = 0.25;
  int density = 100;
  bool hasColour = false;
  std::uint32_t rgb = 0;  // 0x00RRGGBB
};

struct TJob {
  std::vector<TPen> pens;  // pens[0] is pen 1; the pens the file names
  int pen = 1;
  std::int32_t x = 0, y = 0;  // the last position sent (relative encoding)
};
TJob job;

TLanguage LanguageOf(const std::string& name) {
  if (name == "HPGL2E") return TLanguage::kHpgl2Encoded;
  if (name == "HPGLS" || name == "HPGLL") return TLanguage::kHpgl;
  if (name == "WDRIVER") return TLanguage::kWindows;
  return TLanguage::kHpgl2;
}

int ResolutionOf(TLanguage language) { return language == TLanguage::kWindows ? 1200 : 1016; }
int PenCountOf(TLanguage language) { return language == TLanguage::kHpgl ? 8 : 255; }

// A number of the pen file, read without the process locale.
double ParseMillimetres(const std::string& text) {
  double whole = 0, scale = 0;
  for (char c : text) {
    if (c == '.') {
      if (scale == 0) scale = 1;
      continue;
    }
    if (c < '0' || c > '9') break;
    if (scale == 0) whole = whole * 10 + (c - '0');
    else whole += (c - '0') * (scale /= 10);
  }
  return whole;
}

// A whole number of the pen list; false for anything else.
bool ParsePenListNumber(const std::string& text, long& value) {
  if (text.empty() || text.size() > 6) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The program's pen list: one line a pen, "number  width red green blue" and three words of its
// own, as "002  0.50 255 000 000 4 4 99". Black (0 0 0) is a pen without a colour of its own. A
// line that does not read so is left out; pens the list leaves out keep the default.
std::vector<TPen> ReadPens(const char* penFile) {
  std::vector<TPen> pens;
  std::ifstream in(penFile ? penFile : "", std::ios::binary);
  std::string line;
  for (int lines = 0; lines < 1024 && std::getline(in, line); ++lines) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line + " ") {
      if (c == ' ' || c == '\t' || c == '\r') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    long number = 0, red = 0, green = 0, blue = 0;
    if (words.size() < 5 || !ParsePenListNumber(words[0], number) || number < 1 || number > 255 ||
        !ParsePenListNumber(words[2], red) || !ParsePenListNumber(words[3], green) ||
        !ParsePenListNumber(words[4], blue) || red > 255 || green > 255 || blue > 255 ||
        words[1].find_first_not_of("0123456789.") != std::string::npos) {
      continue;
    }
    if (static_cast<long>(pens.size()) < number) pens.resize(static_cast<std::size_t>(number));
    TPen& pen = pens[static_cast<std::size_t>(number - 1)];
    pen.widthMm = ParseMillimetres(words[1]);
    pen.rgb = static_cast<std::uint32_t>((red << 16) | (green << 8) | blue);
    pen.hasColour = pen.rgb != 0;
  }
  return pens;
}

const TPen& PenOf(int number) {
  static const TPen fallback;
  return number >= 1 && number <= static_cast<int>(job.pens.size()) ? job.pens[number - 1] : fallback;
}

// The answer's bytes, cut at the buffer's capacity.
class TOutput {
 public:
  TOutput(std::uint8_t* buffer, std::uint32_t capacity) : buffer_(buffer), capacity_(capacity) {}
  TOutput& operator<<(const std::string& text) {
    for (char c : text)
      if (count_ < capacity_) buffer_[count_++] = static_cast<std::uint8_t>(c);
    return *this;
  }
  TOutput& operator<<(long long value) { return *this << std::to_string(value); }
  std::uint32_t Count() const { return count_; }

 private:
  std::uint8_t* buffer_;
  std::uint32_t capacity_;
  std::uint32_t count_ = 0;
};

// One number of a PE instruction in 7-bit mode: sign in the lowest bit, base 32, lowest digit
// first, the last digit from the terminator range.
std::string EncodePe(std::int32_t value) {
  std::uint64_t n = value >= 0 ? 2ull * static_cast<std::uint64_t>(value)
                               : 2ull * static_cast<std::uint64_t>(-static_cast<std::int64_t>(value)) + 1;
  std::string digits;
  while (n >= 32) {
    digits += static_cast<char>(63 + (n & 31));
    n >>= 5;
  }
  digits += static_cast<char>(95 + n);
  return digits;
}

std::string Millimetres(double mm) {
  char text[32];
  const long thousandths = std::lround(mm * 1000);
  std::snprintf(text, sizeof text, "%ld.%03ld", thousandths / 1000, thousandths % 1000);
  return text;
}

void BeginJob(TLanguage language, const char* penFile, std::uint8_t* record, TOutput& out) {
  job = TJob{};
  job.pens = ReadPens(penFile);
  const bool hpgl2 = language == TLanguage::kHpgl2 || language == TLanguage::kHpgl2Encoded;
  PutWord(record, 36, hpgl2 || language == TLanguage::kWindows ? kBeginWordFills : 0);
  if (language == TLanguage::kWindows) return;
  out << "IN;";
  if (!hpgl2) return;
  out << "NP" << static_cast<long long>(PenCountOf(language)) << ";";
  for (std::size_t i = 0; i < job.pens.size(); ++i) {
    const TPen& pen = job.pens[i];
    const long long number = static_cast<long long>(i + 1);
    if (pen.hasColour)
      out << "PC" << number << "," << static_cast<long long>(pen.rgb >> 16) << ","
          << static_cast<long long>((pen.rgb >> 8) & 0xFF) << "," << static_cast<long long>(pen.rgb & 0xFF) << ";";
    out << "PW" << Millimetres(pen.widthMm) << "," << number << ";";
  }
}

void MoveDraw(TLanguage language, std::uint8_t* record, TOutput& out) {
  const std::int32_t x = GetLong(record, kPayload);
  const std::int32_t y = GetLong(record, kPayload + 4);
  const bool penUp = GetWord(record, kWord4) != 0;
  if (language == TLanguage::kWindows) {
    const TPen& pen = PenOf(job.pen);
    const long width = std::max(1L, std::lround(pen.widthMm / 25.4 * ResolutionOf(language)));
    PutWord(record, 10, static_cast<std::int16_t>(std::min(width, 32767L)));
    PutWord(record, 12, static_cast<std::int16_t>(job.pen));
    PutWord(record, 14, static_cast<std::int16_t>(pen.density));
    PutLong(record, 28, static_cast<std::int32_t>(pen.hasColour ? pen.rgb : 0));
  } else if (language == TLanguage::kHpgl2Encoded) {
    out << (penUp ? "PE7<" : "PE7") << EncodePe(x - job.x) << EncodePe(y - job.y) << ";";
  } else {
    out << (penUp ? "PU" : "PD") << static_cast<long long>(x) << "," << static_cast<long long>(y) << ";";
  }
  job.x = x;
  job.y = y;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void callDevice(std::uint8_t* record, const std::uint8_t* driverName,
                                                                  const char* penFile, std::uint8_t* buffer,
                                                                  std::uint32_t capacity) {
  const std::string name = driverName ? std::string(reinterpret_cast<const char*>(driverName + 1), driverName[0]) : "";
  const TLanguage language = LanguageOf(name);
  const bool hpgl2 = language == TLanguage::kHpgl2 || language == TLanguage::kHpgl2Encoded;
  const bool bytes = language != TLanguage::kWindows;
  TOutput out(buffer, buffer ? capacity : 0);
  switch (GetWord(record, kKind)) {
    case kQuery:
      PutWord(record, kWord4, static_cast<std::int16_t>(ResolutionOf(language)));
      PutWord(record, kWord6, static_cast<std::int16_t>(PenCountOf(language)));
      PutLong(record, 8, 0);
      PutWord(record, 0, 0);
      return;
    case kBeginJob:
      BeginJob(language, penFile, record, out);
      break;
    case kMoveDraw:
      MoveDraw(language, record, out);
      break;
    case kPenUp:
      if (bytes) out << "PU;";
      break;
    case kPenDown:
      if (bytes) out << "PD;";
      break;
    case kPenChange:
      job.pen = GetWord(record, kPayload);
      if (bytes) out << "SP" << static_cast<long long>(job.pen) << ";";
      break;
    case kEndJob:
      if (bytes) out << (hpgl2 ? "PU;SP0;PG;" : "PU;SP0;");
      break;
    case kFillStart:
      if (hpgl2) out << "PM0;";
      break;
    case kHoleStart:
      if (hpgl2) out << "PM1;";
      break;
    case kFillEnd:
      if (hpgl2) out << "PM2;FP;";
      break;
    default:
      break;
  }
  PutWord(record, kWord4, static_cast<std::int16_t>(static_cast<std::uint16_t>(out.Count())));
  PutWord(record, 0, 0);
}
