#include "foundation/text/message_file.h"

#include <memory>
#include <vector>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {
namespace {

constexpr std::size_t kTextColumn = 5;    // 1-based column where a message's text begins
constexpr std::size_t kTextWidth = 80;    // characters of a text that no delimiter ends
constexpr std::size_t kMarkerColumn = 81; // 1-based column of the info-line icon marker

// The record layout of ReadMessageRecord: 2 bytes before the text, 2 after it (marker first),
// and 5 unread bytes at the end of the record.
constexpr int kRecordOverhead = 9;
constexpr int kMinRecordSize = 11;

struct TMessageListState {
  // Absent before loading and after freeing; present but empty after an empty file.
  std::unique_ptr<std::vector<std::string>> lines;
};

TMessageListState& MessageListState() { return Ctx().State<TMessageListState>(); }

// The whole file, or false when it cannot be opened or read.
bool ReadWholeFile(std::string_view name, std::string& bytes) {
  TDosHandle handle = 0;
  if (OpenFileHandle(handle, name, 0) != 0) return false;
  char chunk[8192];
  bool ok = true;
  for (;;) {
    std::int32_t error = 0;
    const std::int32_t got = ReadFileDos(handle, sizeof chunk, chunk, error);
    if (error != 0) {
      ok = false;
      break;
    }
    if (got <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  CloseFileHandle(handle);
  return ok;
}

// Lines end in LF or CR LF; a last line without its end still counts, an empty rest does not.
std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::size_t stop = end;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    lines.emplace_back(bytes.substr(start, stop - start));
    start = next;
  }
  return lines;
}

// The icon kind that a message-file marker selects.
int FileMarkerIcon(char marker) {
  if (marker == '*') return kInfoIconWarning;
  if (marker == '!') return kInfoIconError;
  return kInfoIconInfo;
}

// A message-record marker pairs the other way round.
int RecordMarkerIcon(char marker) {
  if (marker == '*') return kInfoIconError;
  if (marker == '!') return kInfoIconWarning;
  return kInfoIconInfo;
}

// A folder with a separator at its end, ready for a file name.
std::string FolderWithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

// The current folder as an OEM text ending in a separator; empty when it cannot be had.
std::string CurrentFolderOem() {
  std::string folder;
  std::string oem;
  if (!platform::CurrentFolder(folder) || !SystemNameToOem(folder, oem)) return {};
  return FolderWithSeparator(oem);
}

}  // namespace

bool LoadMessageList(std::string_view fileName) {
  TMessageListState& state = MessageListState();
  state.lines = std::make_unique<std::vector<std::string>>();
  Hooks().messageText = [](int n) { return FetchMessage(n, false); };
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) {
    state.lines.reset();
    return false;
  }
  *state.lines = SplitLines(bytes);
  if (state.lines->empty()) return false;
  const std::string& first = state.lines->front();
  if (first.empty()) {
    state.lines.reset();
    return false;
  }
  Sys().msgDelimiter = first[0];
  return true;
}

bool FreeMessageList() {
  MessageListState().lines.reset();
  return true;
}

bool HasMessageList() { return MessageListState().lines != nullptr; }

std::string FetchMessage(int n, bool setIcon) {
  const TMessageListState& state = MessageListState();
  if (!state.lines || n < 0 || static_cast<std::size_t>(n) >= state.lines->size()) return {};
  const std::string& line = (*state.lines)[static_cast<std::size_t>(n)];
  if (line.empty()) return {};

  std::string text;
  const std::size_t delimiter = line.find(Sys().msgDelimiter);
  if (delimiter != std::string::npos) {
    // The delimiter stands in column delimiter + 1; the text is the columns from 5 before it.
    if (delimiter + 1 > kTextColumn) text = line.substr(kTextColumn - 1, delimiter + 1 - kTextColumn);
  } else if (line.size() >= kTextColumn) {
    text = line.substr(kTextColumn - 1, kTextWidth);
  }

  if (setIcon) {
    TStatusPort& infoLine = StatusPort();
    if (infoLine.HasInfoLine()) {
      infoLine.SetInfoIcon(kInfoIconInfo);
      if (line.size() >= kMarkerColumn) {
        const int kind = FileMarkerIcon(line[kMarkerColumn - 1]);
        if (kind != kInfoIconInfo) infoLine.SetInfoIcon(kind);
      }
    }
  }
  return text;
}

void GetMessageText(int n, TShortString& dst, int max) {
  const std::string text = FetchMessage(n, true);
  AssignShortString(dst, max, text);
}

void GetMessageString(int n, TShortString& dst) { GetMessageText(n, dst, kShortStringMax); }

void ReadMessageRecord(TFileChannel& channel, int n, TShortString& dst, int max) {
  dst.len = 0;
  // The text field is whatever the record has beyond its fixed bytes; a record too small to hold
  // a text of its own is refused rather than read with a negative length.
  if (channel.recordSize < kMinRecordSize) return;
  const int textSize = channel.recordSize - kRecordOverhead;

  channel.status = kChannelOk;
  SeekRecord(channel, n);
  std::uint8_t head[2];
  ReadChannelBytes(channel, 2, head);
  // The whole field is read, so that the record's marker is found behind it whatever the
  // capacity of dst; only what dst can hold is kept.
  std::string field(static_cast<std::size_t>(textSize), '\0');
  ReadChannelBytes(channel, textSize, field.data());
  std::uint8_t tail[2];
  ReadChannelBytes(channel, 2, tail);
  if (channel.status != kChannelOk) return;

  const std::size_t delimiter = field.find(Sys().msgDelimiter);
  if (delimiter == std::string::npos) {
    field.clear();
  } else {
    field.resize(delimiter);
  }
  AssignShortString(dst, max, field);

  TStatusPort& infoLine = StatusPort();
  if (infoLine.HasInfoLine()) infoLine.SetInfoIcon(RecordMarkerIcon(static_cast<char>(tail[0])));
}

bool LoadMessagesStep() {
  std::string folder = FolderWithSeparator(ReadConfigPath("PATHLANGUAGE"));
  if (folder.empty()) folder = CurrentFolderOem();
  const std::string fileName = folder + std::string(kMessageFileName);
  if (LoadMessageList(fileName)) return true;
  // The box's texts are ANSI; the name is OEM like every name of the core.
  const std::string text = platform::Utf8ToAnsi("Soubor \"") + platform::OemToAnsi(fileName) +
                           platform::Utf8ToAnsi("\" nelze otevřít.");
  MessageBoxPort().ShowMessageBox(text, platform::Utf8ToAnsi("Chyba"), kMbOk | kMbIconError);
  return false;
}

}  // namespace kv
