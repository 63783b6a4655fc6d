/*
 * Reads, sorts and rewrites text files made of named entries, and puts pages of their names on the
 * function keys. ReadNamedSetFile yields a flat vector of lines, ScanNamedEntries marks the
 * entries in it as index ranges, and FindNamedEntry searches through those ranges, which hold only
 * while the vector is unchanged. SortNamedEntries works on entries already separated into their
 * own line vectors. ReplaceNamedSetFile writes a complete temporary file before it touches the old
 * one. The page functions share a TNamePage, and NamePageKey trusts the flags that the last
 * ShowNamePage set.
 */
#include "annotation/styles/named_sets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/core/context.h"
#include "foundation/files/paths.h"
#include "foundation/modes/key_menu.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/files/files.h"

namespace kv {
namespace {
namespace named_sets {

struct TFaultSeam {
  TNamedSetFault step = TNamedSetFault::kNone;
};

bool Fails(TNamedSetFault step) { return NamedSetFault() == step; }

// A bare file name gives "." and "/a.txt" gives "/", because cutting at slash 0 would leave an
// empty folder name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // std::from_chars takes a minus sign but no plus, so one leading plus is dropped here and "+7"
  // reads as 7.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

// The fallback keeps a failure from being returned as 0, which callers take for success.
std::int32_t FileCode(std::int32_t fallback) {
  const std::int32_t code = platform::LastFileError();
  return code != 0 ? code : fallback;
}

}  // namespace named_sets
}  // namespace

// The step stays set until it is assigned again, so each rewrite in between fails there.
TNamedSetFault& NamedSetFault() { return Ctx().State<named_sets::TFaultSeam>().step; }

std::string UpperName(std::string_view name) {
  TShortString s(name.substr(0, kShortStringMax));
  UpperCaseOem(s);
  return s.Str();
}

bool IsNamedEntryLine(std::string_view line) { return !line.empty() && line.front() == '*'; }

std::string NamedEntryName(std::string_view line) {
  if (!IsNamedEntryLine(line)) return {};
  line.remove_prefix(1);
  // Without a comma, find gives npos and substr takes the whole rest. A lone "*" gives an empty
  // name.
  return UpperName(line.substr(0, line.find(',')));
}

std::string ListedEntryName(std::string_view line) {
  std::string padded(line.substr(0, 9));
  padded.resize(9, ' ');
  // The padding guarantees eight characters here. Unlike NamedEntryName, this keeps the case and
  // any comma, so "*abc" gives "abc" and five blanks.
  return padded.substr(1, kNamedSetNameMax);
}

std::string ChosenEntryName(std::string_view listed) {
  // The cut at the comma comes first, so that blanks standing before the comma are trimmed as
  // well.
  listed = listed.substr(0, listed.find(','));
  while (!listed.empty() && listed.back() == ' ') listed.remove_suffix(1);
  return std::string(listed);
}

std::vector<TNamedEntry> ScanNamedEntries(const std::vector<std::string>& lines, std::size_t entryLines) {
  std::vector<TNamedEntry> entries;
  std::size_t i = 0;
  while (i < lines.size()) {
    if (!IsNamedEntryLine(lines[i])) {
      ++i;
      continue;
    }
    TNamedEntry e{i, 1};
    // Count starts at 1, so the scan advances even if entryLines is 0. The test for a new "*" line
    // applies only from the third line on: with entryLines 4, the lines "*B", "x", "*C" give B a
    // count of 2. At the end of the lines the last entry may also stay short.
    while (e.count < entryLines && i + e.count < lines.size() &&
           !(e.count >= 2 && IsNamedEntryLine(lines[i + e.count])))
      ++e.count;
    entries.push_back(e);
    // Jumping over the whole entry keeps a description that begins with "*" from being taken for
    // an entry of its own.
    i += e.count;
  }
  return entries;
}

// The entries must come from a scan of these same lines, as their indexes are used unchecked. The
// first match wins, whereas SortNamedEntries keeps the last.
int FindNamedEntry(const std::vector<std::string>& lines, const std::vector<TNamedEntry>& entries,
                   std::string_view name) {
  const std::string wanted = UpperName(name);
  for (std::size_t n = 0; n < entries.size(); ++n)
    if (NamedEntryName(lines[entries[n].first]) == wanted) return static_cast<int>(n);
  return -1;
}

void SortNamedEntries(std::vector<std::vector<std::string>>& entries) {
  std::vector<std::pair<std::string, std::vector<std::string>>> keyed;
  keyed.reserve(entries.size());
  // std::move is only a cast here. The name is computed before the pair takes over the lines, so
  // e[0] is still intact when it is read.
  for (std::vector<std::string>& e : entries) keyed.emplace_back(NamedEntryName(e.empty() ? "" : e[0]), std::move(e));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  entries.clear();
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    // Equal names are neighbours after the sort and keep their input order, so skipping every one
    // that has an equal successor leaves only the last of a run. Only the lines are moved out
    // below, so the keys stay comparable.
    if (i + 1 < keyed.size() && keyed[i + 1].first == keyed[i].first) continue;
    entries.push_back(std::move(keyed[i].second));
  }
}

std::string FormatFileReal(float value, int digits) {
  char buffer[64];
  const std::to_chars_result r = digits > 0 ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                                            std::chars_format::general, digits)
                                            : std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero; r.ptr marks the end of the text.
  return std::string(buffer, r.ptr);
}

bool ParseFileReal(std::string_view text, float& value) {
  text = named_sets::Trimmed(text);
  if (text.empty()) return false;
  // Parsed as a double so that the range can be tested before narrowing: 1e39 is a valid double
  // but beyond the largest float. The output is left alone on every failure.
  double v = 0;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), v);
  // Text left over after the number refuses the whole, so "2,5" does not pass as 2.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  // from_chars accepts "nan" and "inf", so these need a test of their own.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
  value = static_cast<float>(v);
  return true;
}

bool ParseFileInteger(std::string_view text, std::int32_t& value) {
  text = named_sets::Trimmed(text);
  if (text.empty()) return false;
  std::int32_t v = 0;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), v);
  // "7.5" stops at the point and is refused. A number beyond 32 bits sets r.ec.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  value = v;
  return true;
}

std::string NamedSetFileName(std::int16_t message) {
  TShortString name;
  AssignMessageText(name, kShortStringMax, message);
  // Nothing is put between the two parts, so the path has to end in its own separator.
  return GetPath(kNamedSetPathSlot) + name.Str();
}

std::int32_t ReadNamedSetFile(std::string_view name, std::vector<std::string>& lines) {
  // Cleared first and filled only after a complete read, so the lines are empty whenever a code is
  // returned.
  lines.clear();
  std::string path;
  if (const std::int32_t code = platform::ResolvePath(name, path); code != 0) return code;
  if (!platform::FileExists(path)) return kNamedSetFileMissing;
  const platform::THandle h = platform::OpenFile(path, platform::kAccessRead, platform::kShareRead,
                                                 platform::TDisposition::kOpenExisting);
  if (h == platform::kInvalidHandle) return named_sets::FileCode(kNamedSetFileMissing);
  std::string bytes;
  char buffer[16384];
  std::int32_t code = 0;
  for (;;) {
    const std::int64_t n = platform::ReadFile(h, buffer, sizeof buffer);
    if (n < 0) {
      // The code is fetched before CloseFile, since closing could replace the last error.
      code = named_sets::FileCode(30);
      break;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  platform::CloseFile(h);
  if (code != 0) return code;
  std::size_t start = 0;
  // A line end closes a line and does not open another: "a\r\nb\r\n" gives two lines, and an empty
  // file gives none. Blank lines in between are kept as empty strings.
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = bytes.size();
    std::size_t cut = end;
    if (cut > start && bytes[cut - 1] == '\r') --cut;
    lines.emplace_back(bytes, start, cut - start);
    start = last ? end : end + 1;
  }
  return 0;
}

std::int32_t CreateNamedSetFile(std::string_view name) {
  std::string path;
  if (const std::int32_t code = platform::ResolvePath(name, path); code != 0) return code;
  if (platform::FileExists(path)) return 0;
  // No lines make a file of zero bytes.
  return ReplaceNamedSetFile(name, {});
}

std::int32_t ReplaceNamedSetFile(std::string_view name, const std::vector<std::string>& lines) {
  using named_sets::Fails;
  std::string path;
  if (const std::int32_t code = platform::ResolvePath(name, path); code != 0) return code;
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  if (Fails(TNamedSetFault::kCreate)) return kNamedSetWriteFault;
  std::string temporary;
  // The temporary file lies in the target's own folder, so the rename stays within one file system
  // and can replace the old file in a single step.
  const platform::THandle h = platform::CreateUniqueFile(named_sets::FolderOf(path) + "/", ".kvset", ".tmp", temporary);
  if (h == platform::kInvalidHandle) return named_sets::FileCode(kNamedSetWriteFault);
  platform::SetNewFileMode(h);
  std::int32_t code = 0;
  if (Fails(TNamedSetFault::kWrite) ||
      platform::WriteFile(h, text.data(), static_cast<std::int64_t>(text.size())) !=
          static_cast<std::int64_t>(text.size()))
    code = named_sets::FileCode(kNamedSetWriteFault);
  // Flushed before the rename, so that the final name does not come to stand for data that has not
  // reached the disk.
  if (code == 0 && (Fails(TNamedSetFault::kFlush) || !platform::FlushFile(h)))
    code = named_sets::FileCode(kNamedSetWriteFault);
  // The file is closed after a failed step too, but a close error counts only when no earlier code
  // is held.
  if (!platform::CloseFile(h) && code == 0) code = named_sets::FileCode(kNamedSetWriteFault);
  if (code == 0 && (Fails(TNamedSetFault::kRename) || !platform::MoveFile(temporary, path, true)))
    code = named_sets::FileCode(kNamedSetWriteFault);
  if (code != 0) {
    // Reached by every failure after the file was created, so no temporary file remains.
    platform::DeleteFile(temporary);
    return code;
  }
  // Follows the rename because the folder is what records the new name.
  platform::SyncFolderOf(path);
  return 0;
}

void ShowNamePage(const TShortString* names, int count, TNamePage& page) {
  if (page.first < 0) page.first = 0;
  ClearKeyMenu();
  // With first 15 and 20 names, keys 1 to 5 are labelled, earlier is set and later is not, as 15 +
  // 15 is not below 20.
  for (int k = 0; k < kNamedSetPageSize && page.first + k < count; ++k)
    SetKeyLabelText(k + 1, names[page.first + k].View());
  page.earlier = page.first > 0;
  page.later = page.first + kNamedSetPageSize < count;
  if (page.earlier) SetKeyLabel(kNamedSetEarlierKey, Msg(3300), true);
  if (page.later) SetKeyLabel(kNamedSetLaterKey, Msg(3299), true);
  ShowExitKey();
}

TPageKey NamePageKey(int functionKey, int count, TNamePage& page, int& index) {
  index = -1;
  if (functionKey >= 1 && functionKey <= kNamedSetPageSize) {
    // Keys count from 1 and names from 0: with first 15, key 3 carries name 17. A key past the
    // last name selects nothing.
    const int n = page.first + functionKey - 1;
    if (n >= count) return TPageKey::kOther;
    index = n;
    return TPageKey::kName;
  }
  if (functionKey == kNamedSetEarlierKey && page.earlier) {
    // Only first moves. The flags still describe the old page until ShowNamePage runs again, so
    // the caller must redraw before passing on the next key.
    page.first = static_cast<std::int16_t>(std::max(0, page.first - kNamedSetPageSize));
    return TPageKey::kTurned;
  }
  if (functionKey == kNamedSetLaterKey && page.later) {
    page.first = static_cast<std::int16_t>(page.first + kNamedSetPageSize);
    return TPageKey::kTurned;
  }
  return TPageKey::kOther;
}

void ShowNameNotFound(std::string_view name) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, kNamedSetNotFoundLead);
  AppendText(text, kShortStringMax, name);
  TShortString tail;
  AssignMessageText(tail, kShortStringMax, kNamedSetNotFoundTail);
  AppendText(text, kShortStringMax, tail.View());
  ShowInfoText(text.View());
}

}  // namespace kv
