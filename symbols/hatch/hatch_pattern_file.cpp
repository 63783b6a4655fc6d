#include "symbols/hatch/hatch_pattern_file.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "display/pipeline/display_messages.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/text/number_text.h"
#include "symbols/hatch/hatch_settings.h"

namespace kv {

namespace {

constexpr int kPatternFolderSlot = 6;
// The searches for a pattern read shorter lines than the readers of its families.
constexpr int kFindLineMax = 132;
constexpr int kLineMax = 255;

// One line cut to max characters; false at the end of the file.
bool ReadPatternFileLine(TFileChannel& channel, int max, TShortString& line) {
  if (ReadChannelLine(channel, line, kLineMax, kLineMax) != kChannelOk) return false;
  if (line.len > max) line.len = static_cast<std::uint8_t>(max);
  return true;
}

bool IsHeaderLine(std::string_view line) { return !line.empty() && line.front() == '*'; }

// The header's name: after the "*", up to the first comma (a description may follow it).
std::string_view HeaderName(std::string_view line) {
  const std::string_view rest = line.substr(1);
  return rest.substr(0, rest.find(','));
}

bool SameNameWithoutCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpCaseChar(x) == UpCaseChar(y); });
}

// Reads header lines until one whose name `take` accepts; false at the end of the file.
template <class Take>
bool ReadUntilHeader(TFileChannel& channel, int max, Take&& take) {
  TShortString line;
  while (ReadPatternFileLine(channel, max, line)) {
    if (IsHeaderLine(line.View()) && take(HeaderName(line.View()))) return true;
  }
  return false;
}

// The field up to the next comma; pos moves past that comma.
std::string_view NextField(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return {};
  const std::size_t comma = text.find(',', pos);
  const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
  const std::string_view field = text.substr(pos, end - pos);
  pos = comma == std::string_view::npos ? text.size() : comma + 1;
  return field;
}

float RealField(std::string_view field) {
  float value = 0;
  return ParseSingle(field, value) == 0 ? value : 0.0f;
}

}  // namespace

std::string HatchPatternFileName() {
  const std::string folder = GetPath(kPatternFolderSlot);
  std::string name(kHatchPatternFileName);
  std::string found;
  std::uint16_t attributes = 0;
  // The folder's own spelling, so that the name shown in a message is the one the user sees.
  if (FindFirstDos((folder + name).c_str(), 0, found, attributes) == 0) {
    name = found;
    FindCloseDos();
  }
  return folder + name;
}

std::int16_t OpenHatchPatternFile(TFileChannel& channel) {
  return OpenFileChannel(channel, HatchPatternFileName(), true, 0);
}

void CloseHatchPatternFile(TFileChannel& channel) { CloseFileChannel(channel); }

bool FindHatchPattern(TFileChannel& channel, std::string_view name) {
  return ReadUntilHeader(channel, kFindLineMax, [&](std::string_view found) { return SameNameWithoutCase(found, name); });
}

bool ReadNextHatchPatternName(TFileChannel& channel, std::string& name8) {
  return ReadUntilHeader(channel, kLineMax, [&](std::string_view found) {
    name8 = std::string(found.substr(0, kHatchNameMax));
    name8.resize(kHatchNameMax, ' ');
    return true;
  });
}

bool ReadHatchPatternLine(TFileChannel& channel, THatchLine& line) {
  TShortString text;
  if (!ReadPatternFileLine(channel, kLineMax, text) || text.Empty() || IsHeaderLine(text.View())) return false;
  ParseHatchLine(text.View(), line);
  return true;
}

void ParseHatchLine(std::string_view text, THatchLine& line) {
  line.origin = {0, 0, 0};
  line.offset = {0, 0, 0};
  line.dashCount = 0;
  std::string packed;
  std::copy_if(text.begin(), text.end(), std::back_inserter(packed), [](char c) { return c != ' '; });
  std::size_t pos = 0;
  for (int i = 0; i < 2; ++i) NextField(packed, pos);  // two integers the pattern file keeps for itself
  line.angle = static_cast<float>(RealField(NextField(packed, pos)) * std::numbers::pi / 180.0);
  line.origin.x = RealField(NextField(packed, pos));
  line.origin.y = RealField(NextField(packed, pos));
  line.offset.x = RealField(NextField(packed, pos));
  line.offset.y = RealField(NextField(packed, pos));
  while (line.dashCount < kHatchDashMax) {
    float dash = 0;
    if (ParseSingle(NextField(packed, pos), dash) != 0) break;
    line.dashes[line.dashCount] = std::fabs(dash);
    line.pen[line.dashCount] = dash >= 0 ? 1 : 0;
    ++line.dashCount;
  }
}

bool OpenAndFindCurrentPattern(TFileChannel& channel, bool& open) {
  if (open) CloseHatchPatternFile(channel);
  open = false;
  const std::int16_t status = OpenHatchPatternFile(channel);
  if (status != 0) {
    ShowFileErrorText(status, HatchPatternFileName());
    return false;
  }
  open = true;
  return FindHatchPattern(channel, HatchPatternName());
}

void ClosePatternFileIfOpen(TFileChannel& channel, bool& open) {
  if (open) CloseHatchPatternFile(channel);
  open = false;
}

bool OpenAndFindPatternByName(std::string_view name) {
  TFileChannel channel;
  if (OpenHatchPatternFile(channel) != 0) return false;
  const bool found = FindHatchPattern(channel, name);
  CloseHatchPatternFile(channel);
  return found;
}

}  // namespace kv
