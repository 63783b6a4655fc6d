/*
 * Edits INI text as one string of bytes, and reads and replaces whole files on disk. To find a
 * key, the bytes are cut into lines with offsets, the section's range of lines is found, then the
 * key's line in it, and just that stretch is copied or spliced. Between calls a TIniFile keeps its
 * bytes, file name and changed flag but no parsed lines, so offsets and name views hold only until
 * the bytes next change. Load fills the bytes, changes set the flag, and Save writes through a
 * temporary file renamed into place, which clears it.
 */
#include "platform/files/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files/file_calls.h"
#include "platform/files/files.h"

namespace kv::platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Does not depend on the locale, as toupper would: bytes outside a to z come back as they are, so
// letters beyond ASCII match only when their bytes are equal.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The result is a view into the same bytes, so it lives no longer than they do. Only spaces and
// tabs go; a stray CR stays.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// kOther takes comments, blank lines, text without "=", a line with nothing before its "=", and a
// "[" that is never closed. Such lines are never matched, only carried along.
enum class TKind { kOther, kSection, kKey };

// One line of the file: its bytes are [start, end), its line end [end, next).
struct TLine {
  std::size_t start = 0;
  std::size_t end = 0;
  // Equal to end only for a last line without a line end; the writers test for that before they
  // add text after it.
  std::size_t next = 0;
  TKind kind = TKind::kOther;
  // A view into the string given to SplitLines: it dangles once that string is changed or gone.
  std::string_view name;       // section name or key, trimmed
  std::size_t valueStart = 0;  // the value without its surrounding blanks
  std::size_t valueEnd = 0;
};

// The lines cover the bytes without a gap, each next being the following start, so copying [start,
// next) of every line gives the file back. Empty bytes give no lines.
std::vector<TLine> SplitLines(const std::string& bytes) {
  std::vector<TLine> lines;
  const std::string_view all(bytes);
  for (std::size_t pos = 0; pos < bytes.size();) {
    TLine line;
    line.start = pos;
    const std::size_t newline = bytes.find('\n', pos);
    line.end = newline == std::string::npos ? bytes.size() : newline;
    line.next = newline == std::string::npos ? bytes.size() : newline + 1;
    // The CR counts as part of the line end only before an LF; a CR at the very end of the file
    // stays in the line.
    if (newline != std::string::npos && line.end > pos && bytes[line.end - 1] == '\r') --line.end;
    std::size_t first = pos;
    while (first < line.end && IsBlank(bytes[first])) ++first;
    if (first < line.end && bytes[first] == '[') {
      const std::size_t close = all.find(']', first + 1);
      // The search runs on past this line, so a bracket found on a later one must not close this
      // header. The same holds for "=" below.
      if (close != std::string_view::npos && close < line.end) {
        line.kind = TKind::kSection;
        line.name = Trim(all.substr(first + 1, close - first - 1));
      }
    } else if (first < line.end && bytes[first] != ';') {
      const std::size_t equals = all.find('=', first);
      if (equals != std::string_view::npos && equals < line.end) {
        const std::string_view key = Trim(all.substr(first, equals - first));
        if (!key.empty()) {
          line.kind = TKind::kKey;
          line.name = key;
          // For "  UserName = Eva  " the "=" is at 11, so valueStart goes from 12 to 13 and
          // valueEnd from 18 back to 16. A value of blanks only ends with both at the line's end,
          // an empty stretch that can still be written to.
          line.valueStart = equals + 1;
          while (line.valueStart < line.end && IsBlank(bytes[line.valueStart])) ++line.valueStart;
          line.valueEnd = line.end;
          while (line.valueEnd > line.valueStart && IsBlank(bytes[line.valueEnd - 1])) --line.valueEnd;
        }
      }
    }
    lines.push_back(line);
    pos = line.next;
  }
  return lines;
}

// The lines [first, last) of the first section of that name: first is its header.
struct TRange {
  std::size_t first = 0;
  std::size_t last = 0;
  bool found = false;
};

// The range ends at the next header of any name, even the same one, so repeated sections are not
// joined. Lines before the first header belong to no section and are not found here.
TRange FindSection(const std::vector<TLine>& lines, std::string_view section, std::size_t from = 0) {
  TRange range;
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (lines[i].kind != TKind::kSection) continue;
    if (range.found) {
      range.last = i;
      return range;
    }
    if (SameName(lines[i].name, section)) {
      range.found = true;
      range.first = i;
    }
  }
  range.last = lines.size();
  return range;
}

// The index of the key's line in the range, or lines.size().
std::size_t FindKey(const std::vector<TLine>& lines, const TRange& range, std::string_view key) {
  // lines.size() means "no such key" to the callers, which must compare with it before they index.
  if (!range.found) return lines.size();
  for (std::size_t i = range.first + 1; i < range.last; ++i) {
    if (lines[i].kind == TKind::kKey && SameName(lines[i].name, key)) return i;
  }
  return lines.size();
}

bool HasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A line can hold it: no line end in any part, a key that reads back as a key, a section name
// without "]". Section and key come trimmed.
bool IsWritable(std::string_view section, std::string_view key, std::string_view value) {
  if (HasLineEnd(section) || HasLineEnd(key) || HasLineEnd(value)) return false;
  // Such a key would read back differently: "A=B" with value 1 would give the line "A=B=1", which
  // is key "A" with value "B=1".
  if (key.empty() || key.find('=') != std::string_view::npos || key[0] == ';' || key[0] == '[') return false;
  return section.find(']') == std::string_view::npos;
}

// The file's own line end; CR LF for a file that has none yet.
std::string_view LineEnd(const std::string& bytes) {
  const std::size_t newline = bytes.find('\n');
  if (newline == std::string::npos) return "\r\n";
  return (newline > 0 && bytes[newline - 1] == '\r') ? std::string_view("\r\n") : std::string_view("\n");
}

// The process's file-creation mask, read without changing it (umask() would, for every thread).
mode_t CreationMask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The number follows the six characters of "Umask:" and is octal; strtoul skips the tab before
    // it. Without such a line, or without the file, the usual 022 below stands in.
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// Takes the error as a value, so callers must save errno before any close or unlink that could
// overwrite it. Returns false so that they can return it directly.
bool Fail(int error, const std::string& path) {
  SetLastFileError(ErrorFromErrno(error, TFileOp::kFile, path));
  return false;
}

// One write may take only part of the bytes, so it goes on with the rest. On false errno holds the
// reason, which the caller reads at once.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = FileCalls().write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;  // nothing taken and no reason given: the disk has no room
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

TIniFile TIniFile::FromBytes(std::string bytes) {
  TIniFile file;
  file.bytes_ = std::move(bytes);
  return file;
}

// Name, bytes and flag are reset before reading, so nothing of an earlier file survives a failure.
// The name is kept for a missing file too, and a later Save creates it there.
bool TIniFile::Load(std::string_view fileName) {
  fileName_ = std::string(fileName);
  bytes_.clear();
  modified_ = false;
  if (ReadWholeFile(fileName, bytes_)) return true;
  bytes_.clear();
  const std::int32_t error = LastFileError();
  return error == kErrorFileNotFound || error == kErrorPathNotFound;
}

bool TIniFile::Save() {
  // Comes before the name check, so a file held only in memory fails to save only once it has been
  // changed.
  if (!modified_) return true;
  if (fileName_.empty()) {
    SetLastFileError(kErrorInvalidName);
    return false;
  }
  if (!WriteWholeFile(fileName_, bytes_)) return false;
  // Cleared only after a successful write, so a failed Save can be tried again.
  modified_ = false;
  return true;
}

bool TIniFile::SectionExists(std::string_view section) const {
  return FindSection(SplitLines(bytes_), Trim(section)).found;
}

std::vector<std::string> TIniFile::SectionNames() const {
  std::vector<std::string> names;
  for (const TLine& line : SplitLines(bytes_)) {
    if (line.kind != TKind::kSection) continue;
    bool seen = false;
    for (const std::string& name : names) seen = seen || SameName(name, line.name);
    if (!seen) names.emplace_back(line.name);
  }
  return names;
}

bool TIniFile::KeyExists(std::string_view section, std::string_view key) const {
  std::string value;
  return ReadValue(section, key, value);
}

// Leaves value untouched when the key is missing. An empty value counts as found, which KeyExists
// and ReadString rely on.
bool TIniFile::ReadValue(std::string_view section, std::string_view key, std::string& value) const {
  const std::vector<TLine> lines = SplitLines(bytes_);
  const std::size_t i = FindKey(lines, FindSection(lines, Trim(section)), Trim(key));
  if (i == lines.size()) return false;
  value.assign(bytes_, lines[i].valueStart, lines[i].valueEnd - lines[i].valueStart);
  return true;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  std::string value;
  return ReadValue(section, key, value) ? value : std::string(defaultValue);
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (!IsWritable(section, key, value)) return false;

  const std::vector<TLine> lines = SplitLines(bytes_);
  const TRange range = FindSection(lines, section);
  // Views a literal and not bytes_, so it stays valid while bytes_ is changed below.
  const std::string_view eol = LineEnd(bytes_);
  const std::size_t i = FindKey(lines, range, key);
  if (i != lines.size()) {
    const std::size_t n = lines[i].valueEnd - lines[i].valueStart;
    if (std::string_view(bytes_).substr(lines[i].valueStart, n) == value) return true;
    // Only the trimmed stretch is replaced: in "Oldstyle\t=\t2" that is the one byte at 11, and
    // the tabs stay.
    bytes_.replace(lines[i].valueStart, n, value);
  } else if (range.found) {
    // Starts at the header for a section without keys, then moves to its last key, so a new key
    // lands before the blank lines and comments that close the section.
    std::size_t after = range.first;
    for (std::size_t k = range.first + 1; k < range.last; ++k) {
      if (lines[k].kind == TKind::kKey) after = k;
    }
    std::string text;
    if (lines[after].next == lines[after].end) text += eol;  // the file's last line had no line end
    text.append(key).append("=").append(value).append(eol);
    bytes_.insert(lines[after].next, text);
  } else {
    // An empty file gets no line end first, so it does not begin with a blank line.
    if (!bytes_.empty() && bytes_.back() != '\n') bytes_ += eol;
    bytes_.append("[").append(section).append("]").append(eol);
    bytes_.append(key).append("=").append(value).append(eol);
  }
  modified_ = true;
  return true;
}

std::vector<std::pair<std::string, std::string>> TIniFile::SectionValues(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> values;
  const std::vector<TLine> lines = SplitLines(bytes_);
  const TRange range = FindSection(lines, Trim(section));
  if (!range.found) return values;
  for (std::size_t i = range.first + 1; i < range.last; ++i) {
    const TLine& line = lines[i];
    if (line.kind == TKind::kKey)
      values.emplace_back(std::string(line.name), bytes_.substr(line.valueStart, line.valueEnd - line.valueStart));
  }
  return values;
}

// The lines are cut once and their offsets and names refer to bytes_, so bytes_ must stay as it is
// until the new text in out is complete. Refused writes are counted and the others still made.
int TIniFile::WriteStrings(const std::vector<TWrite>& writes) {
  const std::vector<TLine> lines = SplitLines(bytes_);
  const std::string_view eol = LineEnd(bytes_);
  // What each write comes to, in the order WriteString would have made it: a value replaced in
  // its line, a key added after the last key of its section (or of the section added at the end).
  struct TAdded {
    std::string section;
    std::size_t after;  // the line the section's new keys follow; lines.size() for a new section
    std::vector<std::pair<std::string, std::string>> keys;
  };
  std::vector<std::pair<std::size_t, std::string>> replaced;  // line, value
  std::vector<TAdded> added;
  int refused = 0;
  for (const TWrite& write : writes) {
    const std::string_view section = Trim(write.section), key = Trim(write.key);
    if (!IsWritable(section, key, write.value)) {
      ++refused;
      continue;
    }
    const TRange range = FindSection(lines, section);
    if (const std::size_t i = FindKey(lines, range, key); i != lines.size()) {
      replaced.emplace_back(i, write.value);
      continue;
    }
    // A key or section added by an earlier write is not among the lines, so it is looked for here.
    // Writes to "new" and "New" share one group, which keeps the first spelling.
    auto group = std::find_if(added.begin(), added.end(), [&](const TAdded& a) { return SameName(a.section, section); });
    if (group == added.end()) {
      std::size_t after = lines.size();
      if (range.found) {
        after = range.first;
        for (std::size_t k = range.first + 1; k < range.last; ++k)
          if (lines[k].kind == TKind::kKey) after = k;
      }
      group = added.insert(added.end(), TAdded{std::string(section), after, {}});
    }
    auto same = std::find_if(group->keys.begin(), group->keys.end(), [&](const auto& k) { return SameName(k.first, key); });
    if (same != group->keys.end()) {
      // A key added twice keeps its first place and spelling and takes the later value: x=9 and
      // then x=10 give the one line x=10.
      same->second = write.value;
    } else {
      group->keys.emplace_back(std::string(key), write.value);
    }
  }

  std::string out;
  out.reserve(bytes_.size() + 32 * writes.size());
  const auto addKeys = [&](const TAdded& group) {
    for (const auto& [key, value] : group.keys) out.append(key).append("=").append(value).append(eol);
  };
  std::sort(replaced.begin(), replaced.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto next = replaced.begin();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TLine& line = lines[i];
    std::string_view value;
    bool replace = false;
    for (; next != replaced.end() && next->first == i; ++next) {
      value = next->second;  // the last write of a key is the one that stays
      replace = true;
    }
    if (replace) {
      out.append(bytes_, line.start, line.valueStart - line.start).append(value);
      out.append(bytes_, line.valueEnd, line.next - line.valueEnd);
    } else {
      out.append(bytes_, line.start, line.next - line.start);
    }
    for (const TAdded& group : added) {
      // Groups for new sections hold lines.size(), which i never reaches; they are written after
      // this loop, in the order they were first named.
      if (group.after != i) continue;
      if (line.next == line.end) out.append(eol);  // the file's last line had no line end
      addKeys(group);
    }
  }
  for (const TAdded& group : added) {
    if (group.after != lines.size()) continue;
    if (!out.empty() && out.back() != '\n') out.append(eol);
    out.append("[").append(group.section).append("]").append(eol);
    addKeys(group);
  }
  // Comparing the whole text keeps the flag unset when every write gave the value already there.
  if (out != bytes_) {
    bytes_ = std::move(out);
    modified_ = true;
  }
  return refused;
}

bool TIniFile::EraseSection(std::string_view section) {
  section = Trim(section);
  bool erased = false;
  for (;;) {
    // Cut again in each round, because the erase shifts the offsets and breaks the name views.
    // Each round removes one header, so the loop ends.
    const std::vector<TLine> lines = SplitLines(bytes_);
    const TRange range = FindSection(lines, section);
    if (!range.found) return erased;
    // Everything up to the next header goes, including comments and blank lines that stand just
    // above it.
    const std::size_t end = range.last < lines.size() ? lines[range.last].start : bytes_.size();
    bytes_.erase(lines[range.first].start, end - lines[range.first].start);
    modified_ = true;
    erased = true;
  }
}

bool TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  const std::vector<TLine> lines = SplitLines(bytes_);
  const std::size_t i = FindKey(lines, FindSection(lines, Trim(section)), Trim(key));
  if (i == lines.size()) return false;
  // The line goes with its line end. If the section holds the key a second time, that one is read
  // from now on.
  bytes_.erase(lines[i].start, lines[i].next - lines[i].start);
  modified_ = true;
  return true;
}

bool ReadWholeFile(std::string_view fileName, std::string& bytes) {
  bytes.clear();
  std::string path;
  if (const std::int32_t error = ResolvePath(fileName, path); error != 0) {
    SetLastFileError(error);
    return false;
  }
  const int fd = FileCalls().open(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return Fail(errno, path);
  struct stat st {};
  // Opening a folder for reading succeeds, so it has to be refused here. st starts zeroed, so
  // after a failed fstat it does not look like a folder and errno is reported.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return Fail(error, path);
  }
  char buffer[16384];
  // Reads until read gives 0 instead of trusting the size from fstat, which may change meanwhile.
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      // The caller never gets the first part of a file as if it were the whole.
      bytes.clear();
      return Fail(error, path);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool WriteWholeFile(std::string_view fileName, std::string_view bytes) {
  std::string path;
  if (const std::int32_t error = ResolvePath(fileName, path); error != 0) {
    SetLastFileError(error);
    return false;
  }
  // Through a link the file it names is replaced, and the link stays.
  char target[4096];
  for (int depth = 0; depth < 16; ++depth) {
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    // readlink fails on anything that is not a link, a missing file included, and that ends the
    // walk.
    if (n <= 0) break;
    std::string next(target, static_cast<std::size_t>(n));
    // A relative target counts from the link's own folder: "/d/link.ini" pointing to "a.ini" gives
    // "/d/a.ini".
    if (next[0] != '/') {
      const std::size_t slash = path.rfind('/');
      next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
    }
    path = next;
  }
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // For "/d/a.ini" this is "/d/.a.ini.XXXXXX", whose X's mkostemp fills in. It must be in the same
  // folder, since rename cannot move a file between file systems.
  std::string temp = (slash == std::string::npos ? std::string() : folder) + "." + base + ".XXXXXX";

  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return Fail(EISDIR, path);

  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(errno, path);
  // For failures while fd is still open. Once close has been called, the steps below unlink by
  // hand so that fd is not closed twice.
  auto abandon = [&](int error) {
    ::close(fd);
    FileCalls().unlink(AT_FDCWD, temp.c_str(), 0);
    return Fail(error, path);
  };
  if (exists) {
    // The owner is set before the mode, because changing the owner can clear the set-user-ID and
    // set-group-ID bits.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not ours to give away: the new file stays with us, as any file we would write.
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) return abandon(errno);
  } else if (::fchmod(fd, 0666 & ~CreationMask()) != 0) {
    return abandon(errno);
  }
  // The bytes must be on the disk before the rename, or a crash could leave the name on a file
  // without its contents.
  if (!WriteAll(fd, bytes) || FileCalls().fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    FileCalls().unlink(AT_FDCWD, temp.c_str(), 0);
    return Fail(error, path);
  }
  if (FileCalls().rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    FileCalls().unlink(AT_FDCWD, temp.c_str(), 0);
    return Fail(error, path);
  }
  // The rename itself reaches the disk with its folder.
  if (const int dir = FileCalls().open(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); dir >= 0) {
    // The result is not looked at: the new file is already in place, so the call still returns
    // true.
    FileCalls().fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace kv::platform
