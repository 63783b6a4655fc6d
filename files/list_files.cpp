#include "files/list_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/display_messages.h"
#include "foundation/files/file_channel.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_numbers.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace list_files {

constexpr std::int16_t kEndMark = -1;
// The file value of a scale is 12 times the value SetZoomScale takes, which is 32 / the inverse
// scale.
constexpr float kScaleFileFactor = 12.0f;
constexpr float kZoomScaleNumerator = 32.0f;

// The open's Windows code, 0 when it opened. A code the channel throws for is returned as well.
std::int32_t OpenListChannel(TFileChannel& channel, std::string_view name) {
  try {
    return OpenFileChannel(channel, name, true, 0);
  } catch (const EFileError& error) {
    return error.Code();
  }
}

// One real on a line of its own; false at the end of the file or at a line that holds none.
bool ReadRealLine(TFileChannel& channel, float& value) {
  if (ReadChannelSingle(channel, value) != kChannelOk) return false;
  // The real may be the file's last characters: the line's end is then the file's.
  SkipChannelLine(channel);
  if (channel.status == kChannelEof) channel.status = kChannelOk;
  return true;
}

// The temporary file beside the list: renamed over it once written whole, so that a list is never
// left half written and a full disk keeps the old one.
std::string ListTempName(std::string_view name) { return std::string(name) + ".TMP"; }

// Writes through write(channel) into the temporary file and renames it over name; the file error
// is shown and the temporary removed on any failure.
template <class Write>
bool WriteListFile(std::string_view name, Write write) {
  const std::string temp = ListTempName(name);
  TFileChannel channel;
  std::int32_t code = CreateFileChannel(channel, temp, true);
  if (code != kChannelOk) {
    ShowFileErrorText(code, temp);
    return false;
  }
  write(channel);
  const bool written = channel.status == kChannelOk;
  code = CloseFileChannel(channel);
  if (!written || code != kChannelOk) {
    DeleteFileByName(temp);
    ShowFileErrorText(written ? code : LastDosError(), name);
    return false;
  }
  if (MoveFileByName(temp, name) != 0) {
    code = LastDosError();
    DeleteFileByName(temp);
    ShowFileErrorText(code, name);
    return false;
  }
  return true;
}

void WriteIntLine(TFileChannel& channel, std::int16_t value) {
  WriteChannelInt16(channel, value);
  WriteChannelNewLine(channel);
}

void WriteRealLine(TFileChannel& channel, float value) {
  WriteChannelSingle(channel, value);
  WriteChannelNewLine(channel);
}

// ---- The settings group ----------------------------------------------------------------------
// Where each item of the file sits in the blobs: blob 4 holds the booleans, integers, reals and
// the two short texts in the order of the file, aligned as the record that the blob copies;
// blobs 5 and 6 hold the two long texts, blob 8 the 35 trailing booleans.

enum class TGroupItemKind { kBool, kInt, kReal, kText };

struct TGroupItem {
  TGroupItemKind kind;
  int at;          // in blob 4, or the blob for a long text
  int capacity;    // of a text
  int writtenIf;   // a text is written only when this boolean item (index) is set; -1 always
};

constexpr int kGroupFlag10 = 9;  // index of boolean 10 in kGroupItems
constexpr int kGroupFlag16 = 15;  // index of boolean 16
constexpr int kGroupBlob5 = -5;
constexpr int kGroupBlob6 = -6;
constexpr int kGroupTrailingFlags = 35;
constexpr int kGroupShortTextMax = 3;
constexpr int kGroupLongTextMax = 77;

constexpr TGroupItem kGroupItems[] = {
    {TGroupItemKind::kBool, 0, 0, -1},   // 1
    {TGroupItemKind::kBool, 1, 0, -1},   // 2
    {TGroupItemKind::kInt, 2, 0, -1},    // 3
    {TGroupItemKind::kInt, 4, 0, -1},    // 4
    {TGroupItemKind::kInt, 6, 0, -1},    // 5
    {TGroupItemKind::kBool, 8, 0, -1},   // 6
    {TGroupItemKind::kBool, 9, 0, -1},   // 7
    {TGroupItemKind::kBool, 10, 0, -1},  // 8
    {TGroupItemKind::kInt, 12, 0, -1},   // 9
    {TGroupItemKind::kBool, 14, 0, -1},  // 10
    {TGroupItemKind::kInt, 16, 0, -1},   // 11
    {TGroupItemKind::kBool, 18, 0, -1},  // 12
    {TGroupItemKind::kBool, 19, 0, -1},  // 13
    {TGroupItemKind::kReal, 20, 0, -1},  // 14
    {TGroupItemKind::kReal, 24, 0, -1},  // 15
    {TGroupItemKind::kBool, 28, 0, -1},  // 16
    {TGroupItemKind::kInt, 30, 0, -1},   // 17
    {TGroupItemKind::kText, 32, kGroupShortTextMax, kGroupFlag10},        // 18
    {TGroupItemKind::kText, 36, kGroupShortTextMax, kGroupFlag10},        // 19
    {TGroupItemKind::kBool, 40, 0, -1},                                   // 20
    {TGroupItemKind::kText, kGroupBlob5, kGroupLongTextMax, kGroupFlag10},  // 21
    {TGroupItemKind::kText, kGroupBlob6, kGroupLongTextMax, kGroupFlag16},  // 22
};
static_assert(kGroupItems[kGroupFlag10].at == 14 && kGroupItems[kGroupFlag16].at == 28);

std::uint8_t* GroupTextAt(TIdBlobs4to8& blobs, const TGroupItem& item) {
  if (item.at == kGroupBlob5) return blobs.blob5.data();
  if (item.at == kGroupBlob6) return blobs.blob6.data();
  return blobs.blob4.data() + item.at;
}

std::int16_t GetI16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }
void PutI16(std::uint8_t* p, std::int16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
}
float GetF32(const std::uint8_t* p) {
  float v;
  std::uint8_t b[4] = {p[0], p[1], p[2], p[3]};
  std::memcpy(&v, b, 4);  // the blobs are little-endian, as is every target of the build
  return v;
}
void PutF32(std::uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// A number item on a line of its own.
bool ReadGroupNumberLine(TFileChannel& channel, const TGroupItem& item, std::uint8_t* p) {
  switch (item.kind) {
    case TGroupItemKind::kBool: {
      bool b = false;
      if (ReadChannelBoolean(channel, b) != kChannelOk) return false;
      *p = b ? 1 : 0;
      break;
    }
    case TGroupItemKind::kInt: {
      std::int16_t v = 0;
      if (ReadChannelInt16(channel, v) != kChannelOk) return false;
      PutI16(p, v);
      break;
    }
    case TGroupItemKind::kReal: {
      float v = 0;
      if (ReadChannelSingle(channel, v) != kChannelOk) return false;
      PutF32(p, v);
      break;
    }
    case TGroupItemKind::kText:
      return false;
  }
  return SkipChannelLine(channel) == kChannelOk;
}

// The version line and the description; false when the file cannot be read so far or is not of
// version 1. The open's failure is shown.
bool ReadGroupHead(TFileChannel& channel, std::string_view name, std::string& description) {
  const std::int32_t code = OpenListChannel(channel, name);
  if (code != 0) {
    ShowFileErrorText(code, name);
    return false;
  }
  std::int16_t version = 0;
  TShortString text;
  if (ReadChannelInt16(channel, version) != kChannelOk || SkipChannelLine(channel) != kChannelOk ||
      version != kSettingsGroupVersion ||
      ReadChannelLine(channel, text, kSettingsGroupDescriptionMax, kSettingsGroupDescriptionMax) != kChannelOk) {
    CloseFileChannel(channel);
    return false;
  }
  description = text.Str();
  return true;
}

}  // namespace list_files
}  // namespace

std::string ListFileName(int pathSlot, int message) { return GetPath(pathSlot) + MessageText(message); }

// ---- Scale list ----------------------------------------------------------------------------------

std::int32_t ReadScaleListQuiet(std::string_view name) {
  using namespace list_files;
  TFileChannel channel;
  if (const std::int32_t code = OpenListChannel(channel, name); code != 0) return code;
  TZoomTable table = ZoomTable();
  TShortString line;
  int count = 0;
  ReadChannelLine(channel, line, 0, 0);
  while (count < kListEntries) {
    float value = 0;
    if (!ReadRealLine(channel, value) || value == kEndMark) break;
    // Not positive or beyond the single range the step could not take it.
    const float x = value / kScaleFileFactor;
    if (!(x > 0.0f) || !std::isfinite(kZoomScaleNumerator / x)) break;
    if (ReadChannelLine(channel, line, kScaleNameLength, kScaleNameLength) != kChannelOk) break;
    const int n = count + 1;
    SetZoomScale(table, n, x);
    char label[kScaleNameLength];
    std::memset(label, ' ', sizeof label);
    std::memcpy(label, line.ch, line.len);
    table.SetChars(zoom_at::kLabels + kZoomLabelLength * (n - 1), label, kZoomLabelLength);
    count = n;
  }
  CloseFileChannel(channel);
  for (int n = count + 1; n <= kListEntries; ++n) {
    table.SetFactor(n, 0.0f);
    table.SetInverseScale(n, 1.0f);
  }
  ZoomTable() = table;
  DrawingSettings().SetShort(settings_at::kZoomEntries, static_cast<std::int16_t>(count));
  return 0;
}

bool ReadScaleList(std::string_view name) {
  const std::int32_t code = ReadScaleListQuiet(name);
  if (code != 0) ShowFileErrorText(code, name);
  return code == 0;
}

bool WriteScaleList(std::string_view name) {
  using namespace list_files;
  const int count = std::clamp<int>(DrawingSettings().Short(settings_at::kZoomEntries), 0, kListEntries);
  const TZoomTable& table = ZoomTable();
  return WriteListFile(name, [&](TFileChannel& channel) {
    WriteIntLine(channel, 0);
    for (int n = 1; n <= count; ++n) {
      const float inverse = table.InverseScale(n);
      WriteRealLine(channel, inverse != 0.0f ? kScaleFileFactor * kZoomScaleNumerator / inverse : 0.0f);
      char label[kZoomLabelLength];
      table.Chars(zoom_at::kLabels + kZoomLabelLength * (n - 1), label, kZoomLabelLength);
      WriteChannelLine(channel, std::string_view(label, kZoomLabelLength), kZoomLabelLength);
    }
    WriteIntLine(channel, kEndMark);
  });
}

// ---- Value lists -----------------------------------------------------------------------------

std::int32_t ReadValueListQuiet(TValueListHolder& holder, std::string_view name, int limit, TValueListEnd end) {
  using namespace list_files;
  TFileChannel channel;
  if (const std::int32_t code = OpenListChannel(channel, name); code != 0) return code;
  limit = std::clamp(limit, 0, kListEntries);
  TValueListHolder read = holder;
  TShortString line;
  int count = 0;
  ReadChannelLine(channel, line, 0, 0);
  while (count < limit) {
    float value = 0;
    if (!ReadRealLine(channel, value)) break;
    if (end == TValueListEnd::kMinusOne && value == kEndMark) break;
    read.steps[count++] = value;
  }
  CloseFileChannel(channel);
  read.count = static_cast<std::int16_t>(count);
  holder = read;
  return 0;
}

bool ReadValueList(TValueListHolder& holder, std::string_view name, int limit, TValueListEnd end) {
  const std::int32_t code = ReadValueListQuiet(holder, name, limit, end);
  if (code != 0) ShowFileErrorText(code, name);
  return code == 0;
}

bool WriteValueList(const TValueListHolder& holder, std::string_view name) {
  using namespace list_files;
  const int count = std::clamp<int>(holder.count, 0, kListEntries);
  return WriteListFile(name, [&](TFileChannel& channel) {
    WriteIntLine(channel, 0);
    for (int i = 0; i < count; ++i) WriteRealLine(channel, holder.steps[i]);
    WriteIntLine(channel, kEndMark);
  });
}

// ---- Settings-group file -----------------------------------------------------------------------

bool ReadSettingsGroupFile(std::string_view name, std::string& description) {
  using namespace list_files;
  TFileChannel channel;
  std::string readDescription;
  if (!ReadGroupHead(channel, name, readDescription)) return false;
  TIdBlobs4to8 blobs;
  if (!ReadIdBlobs4to8(blobs)) DefaultIdBlobs4to8(blobs);
  bool complete = true;
  for (const TGroupItem& item : kGroupItems) {
    if (item.kind != TGroupItemKind::kText) {
      complete = ReadGroupNumberLine(channel, item, blobs.blob4.data() + item.at);
    } else {
      TShortString text;
      complete = ReadChannelLine(channel, text, item.capacity, item.capacity) == kChannelOk;
      std::uint8_t* p = GroupTextAt(blobs, item);
      std::memset(p, 0, static_cast<std::size_t>(item.capacity) + 1);
      p[0] = text.len;
      std::memcpy(p + 1, text.ch, text.len);
    }
    if (!complete) break;
  }
  for (int i = 0; complete && i < kGroupTrailingFlags; ++i) {
    bool b = false;
    complete = ReadChannelBoolean(channel, b) == kChannelOk;
    blobs.blob8[static_cast<std::size_t>(i)] = b ? 1 : 0;
    // The last line may end with the file.
    if (complete && SkipChannelLine(channel) == kChannelEof) channel.status = kChannelOk;
    complete = complete && channel.status == kChannelOk;
  }
  CloseFileChannel(channel);
  if (!complete || !WriteIdBlobs4to8(blobs)) return false;
  description = readDescription;
  return true;
}

bool WriteSettingsGroupFile(std::string_view name, std::string_view description) {
  using namespace list_files;
  TIdBlobs4to8 blobs;
  if (!ReadIdBlobs4to8(blobs)) DefaultIdBlobs4to8(blobs);
  return WriteListFile(name, [&](TFileChannel& channel) {
    WriteIntLine(channel, kSettingsGroupVersion);
    WriteChannelLine(channel, description.substr(0, kSettingsGroupDescriptionMax), kSettingsGroupDescriptionMax);
    for (const TGroupItem& item : kGroupItems) {
      const std::uint8_t* p = blobs.blob4.data() + (item.at >= 0 ? item.at : 0);
      switch (item.kind) {
        case TGroupItemKind::kBool:
          WriteIntLine(channel, *p != 0 ? 1 : 0);
          break;
        case TGroupItemKind::kInt:
          WriteIntLine(channel, GetI16(p));
          break;
        case TGroupItemKind::kReal:
          WriteRealLine(channel, GetF32(p));
          break;
        case TGroupItemKind::kText: {
          const std::uint8_t* text = GroupTextAt(blobs, item);
          const bool shown = blobs.blob4[static_cast<std::size_t>(kGroupItems[item.writtenIf].at)] != 0;
          const std::size_t length = std::min<std::size_t>(text[0], static_cast<std::size_t>(item.capacity));
          if (shown) WriteChannelString(channel, std::string_view(reinterpret_cast<const char*>(text + 1), length),
                                        item.capacity);
          WriteChannelNewLine(channel);
          break;
        }
      }
    }
    for (int i = 0; i < kGroupTrailingFlags; ++i) WriteIntLine(channel, blobs.blob8[static_cast<std::size_t>(i)] ? 1 : 0);
  });
}

bool ReadSettingsGroupDescription(std::string_view name, std::string& description) {
  using namespace list_files;
  TFileChannel channel;
  std::string readDescription;
  if (!ReadGroupHead(channel, name, readDescription)) return false;
  CloseFileChannel(channel);
  description = readDescription;
  return true;
}

}  // namespace kv
