/*
 * Reads a text file of dash patterns into the line-type table and parses the numbers in it.
 * Loading finds the file, empties the segments of the old types, then reads header, factor and
 * segment lines with one line of look-ahead. The line that ends a type's segments is therefore
 * still at hand as the possible header of the next. The count is published only after the whole
 * file has been read.
 */
#include "symbols/line_types/line_type_file.h"

#include <cmath>
#include <numbers>
#include <string>

#include "database/drawing/line_types.h"
#include "foundation/files/file_channel.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace line_type_file {

constexpr int kLineMax = 255;
constexpr double kGapMarker = 100;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsHeader(std::string_view line) { return !line.empty() && (line.front() == '*' || line.front() == '>'); }

// The next line into text; false at the end of the file. A last line without a line end still
// counts, so a file need not end in one.
bool ReadLine(TFileChannel& channel, TShortString& text) {
  text = TShortString();
  if (channel.status != kChannelOk) return false;
  // A status other than OK is no end by itself: text that came with it is still handed out, and
  // the next call then returns false.
  const std::int16_t status = ReadChannelLine(channel, text, kLineMax, kLineMax);
  return status == kChannelOk || text.len > 0;
}

std::string LineTypeText(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return std::string(text.View());
}

// One segment line into the record's next segment.
void AddSegment(std::string_view line, TLineTypeRecord& record) {
  std::size_t at = 0;
  const double angle = ReadLineTypeNumber(line, at) * std::numbers::pi / 180.0;
  const double length = ReadLineTypeNumber(line, at) / 100.0;
  double dx = std::fabs(length) * std::cos(angle);
  const double dy = std::fabs(length) * std::sin(angle);
  // A gap is told apart by its dx alone: "0 -125" gives the length -1.25, so dx becomes 1.25 + 100
  // = 101.25. A length of 0 is a gap too and gives 100.
  if (length <= 0) dx += kGapMarker;
  // A length near the single's limit would leave the table as infinity.
  const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
  const int i = record.segmentCount++;
  record.dx[i] = std::isfinite(fx) ? fx : 1.0f;
  record.dy[i] = std::isfinite(fy) ? fy : 0.0f;
}

}  // namespace line_type_file
}  // namespace


double ReadLineTypeNumber(std::string_view line, std::size_t& position) {
  using namespace line_type_file;
  while (position < line.size() && IsBlank(line[position])) ++position;
  const std::size_t start = position;
  while (position < line.size() && !IsBlank(line[position])) ++position;
  double value = 0;
  // ParseDouble returns true when it fails. The value is tested as a single, so 1e39, finite as a
  // double, also reads as 1.0.
  if (position == start || ParseDouble(line.substr(start, position - start), value) ||
      !std::isfinite(static_cast<float>(value))) {
    return 1.0;
  }
  return value;
}

void LoadLineTypeFile(std::string_view name) {
  using namespace line_type_file;
  std::string file(name);
  if (!FileExistsByName(file)) {
    file = GetPath(kLineTypePathSlot) + LineTypeText(kDefaultLineTypeFile) + LineTypeText(kLineTypeExtension);
  }
  TFileChannel channel;
  SetLoadedLineTypeCount(0);
  if (OpenFileChannel(channel, file, true, 0) != kChannelOk) return;
  if (!EnsureLineTypeBlocks()) {
    CloseFileChannel(channel);
    return;
  }
  // Types the new file does not reach would otherwise keep the segments of the previous file.
  // Their names, kinds and factors stay.
  for (int t = kFirstLoadedLineType; t <= kLastLoadedLineType; ++t) {
    TLineTypeRecord record;
    if (ReadLineTypeRecord(t, record)) {
      record.segmentCount = 0;
      WriteLineTypeRecord(t, record);
    }
  }
  constexpr int kMaxTypes = kLastLoadedLineType - kFirstLoadedLineType + 1;
  int count = 0;
  bool overflow = false;
  TShortString line;
  bool have = ReadLine(channel, line);
  while (have && IsHeader(line.View())) {
    // Only a further header counts as too many: a file of exactly 200 types ends without the
    // message.
    if (count == kMaxTypes) {
      overflow = true;
      break;
    }
    ++count;
    TLineTypeRecord record;
    record.kind = line.View().front() == '>' ? 1 : 0;
    AssignShortString(record.name, kLineTypeNameMax, line.View().substr(1, kLineTypeNameMax));
    TShortString factorLine;
    std::size_t at = 0;
    // A header on the file's last line has no factor line and gets 1.0.
    record.factor = ReadLine(channel, factorLine) ? static_cast<float>(ReadLineTypeNumber(factorLine.View(), at)) : 1.0f;
    have = ReadLine(channel, line);
    while (have && !line.Empty() && !IsHeader(line.View())) {
      // Segment lines over the limit are still read, so that the next header is found.
      if (record.segmentCount < kLineTypeSegmentsMax) AddSegment(line.View(), record);
      have = ReadLine(channel, line);
    }
    // The count is already raised for this type, so the first one goes to 1 + 5 - 1 = 5.
    WriteLineTypeRecord(count + kFirstLoadedLineType - 1, record);
  }
  CloseFileChannel(channel);
  SetLoadedLineTypeCount(count);
  if (overflow) ShowInfoMessage(kTooManyLineTypes);
}

bool LoadLineTypesAtStartup() {
  using namespace line_type_file;
  LoadLineTypeFile(GetPath(kLineTypePathSlot) + LineTypeText(kStartupLineTypeFile));
  return true;
}

}  // namespace kv
