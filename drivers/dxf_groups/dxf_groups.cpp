/*
 * Writes values as DXF groups, a code line followed by a value line, and saves finished bytes to
 * disk. Int and Real turn their numbers into text and hand it to Text, which alone lays out a
 * group. FieldText and PrefixedText bring fixed-size and length-prefixed strings into std::string.
 * WriteFileReplacing makes its system calls through a replaceable table and swaps the new file in
 * by a rename.
 */
#include "drivers/dxf_groups/dxf_groups.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kv::dxf {
namespace {

std::string TrimFixed(std::string text) {
  // Without a point the zeros are significant: "100" must stay, while "2.500" becomes "2.5" and
  // "3.000" becomes "3".
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

// A negative places gives the shortest text that reads back as the same double, and format is then
// ignored. std::to_chars does not depend on the locale, so the decimal sign is a point everywhere.
std::string Chars(double value, std::chars_format format, int places) {
  std::array<char, 400> buffer{};
  const auto done = places < 0 ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value)
                               : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, places);
  return std::string(buffer.data(), done.ptr);
}

}  // namespace

// Precisions 0 to 6 are a number of decimals, 10 to 16 round to half a unit of a decimal place,
// and the rest give the shortest exact text.
std::string FormatReal(double value, int precision) {
  // A DXF reader takes no "nan" or "inf": such a value is written as 0.
  if (!std::isfinite(value)) value = 0.0;
  if (value == 0.0) return "0";
  if (precision >= 10 && precision <= 16) {
    const int places = precision - 10;
    // With precision 11, places is 1 and steps is 20: 1.23 becomes 24.6, rounds to 25 and gives
    // 1.25. The half step needs one decimal more, hence places + 1 below.
    const double steps = 2.0 * std::pow(10.0, places);
    const double rounded = std::round(value * steps) / steps;
    if (std::isfinite(rounded) && std::fabs(value * steps) < 1e15)
      return TrimFixed(Chars(rounded, std::chars_format::fixed, places + 1));
    return Chars(value, std::chars_format::general, -1);
  }
  if (precision >= 0 && precision <= 6) {
    // From 1e15 on a double has hardly any digits left for decimals, so the shortest form is used.
    if (std::fabs(value) < 1e15) return TrimFixed(Chars(value, std::chars_format::fixed, precision));
  }
  return Chars(value, std::chars_format::general, -1);
}

// Formats at float precision: 0.1f gives "0.1", where widening it to double first would give
// "0.10000000149011612".
std::string FormatStoredReal(float value, int precision) {
  if (precision != -1 || !std::isfinite(value) || value == 0.0f) return FormatReal(value, precision);
  std::array<char, 64> buffer{};
  const auto done = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), done.ptr);
}

void TGroupWriter::Text(int code, std::string_view value) {
  std::array<char, 16> digits{};
  const auto done = std::to_chars(digits.data(), digits.data() + digits.size(), code);
  const std::size_t length = static_cast<std::size_t>(done.ptr - digits.data());
  // Codes are right-aligned to three characters, so 0 is written as two spaces and "0"; longer
  // codes such as 1000 stay as they are.
  if (length < 3) out_.append(3 - length, ' ');
  out_.append(digits.data(), length);
  out_ += '\n';
  // A line break inside a value would start a false group.
  for (char c : value) out_ += (c == '\n' || c == '\r') ? ' ' : c;
  out_ += '\n';
}

void TGroupWriter::Int(int code, long value) {
  std::array<char, 32> digits{};
  const auto done = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  Text(code, std::string_view(digits.data(), static_cast<std::size_t>(done.ptr - digits.data())));
}

void TGroupWriter::Real(int code, double value, int precision) { Text(code, FormatReal(value, precision)); }

// The field needs no terminating zero: when none is found within size, all size bytes are taken.
std::string FieldText(const char* field, std::size_t size) {
  const void* end = std::memchr(field, 0, size);
  return std::string(field, end ? static_cast<const char*>(end) - field : size);
}

// The first byte is the length, so at most 255 characters follow; null gives an empty text. The
// bytes 3, 'A', 'B', 0 give "AB".
std::string PrefixedText(const std::uint8_t* text) {
  if (!text) return {};
  std::size_t length = text[0];
  const char* characters = reinterpret_cast<const char*>(text + 1);
  // The counted trailing zero, and anything after an earlier zero, is not part of the text.
  const void* zero = std::memchr(characters, 0, length);
  if (zero) length = static_cast<std::size_t>(static_cast<const char*>(zero) - characters);
  return std::string(characters, length);
}

namespace {

// open is variadic in the C library, so this wrapper gives it the fixed three arguments of a table
// entry.
int SysOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SysWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int SysFsync(int fd) { return ::fsync(fd); }
int SysClose(int fd) { return ::close(fd); }
int SysRename(const char* from, const char* to) { return ::rename(from, to); }
int SysUnlink(const char* path) { return ::unlink(path); }

constexpr TFileCalls kSystemCalls{SysOpen, SysWrite, SysFsync, SysClose, SysRename, SysUnlink};
TFileCalls currentCalls = kSystemCalls;

// Takes the error number as an argument, because clean-up calls may have changed errno by the time
// the message is built.
std::string Failure(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

}  // namespace

const TFileCalls& SystemFileCalls() { return kSystemCalls; }
const TFileCalls& FileCalls() { return currentCalls; }
void SetFileCalls(const TFileCalls& calls) { currentCalls = calls; }

// Writes a temporary file beside the target and renames it over the target once it is complete.
// Until that rename the target keeps its old content, and each failure returns false with error
// filled in.
bool WriteFileReplacing(const std::string& target, std::string_view bytes, std::string& error) {
  const TFileCalls& calls = currentCalls;
  const std::string temporary = target + ".kvtmp";
  // O_EXCL makes open fail if the temporary name exists, which the EEXIST branch below relies on.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
  int fd = calls.open(temporary.c_str(), flags, 0644);
  if (fd < 0 && errno == EEXIST) {
    // Left by a save that was cut off: it never replaced the target, so it goes.
    calls.unlink(temporary.c_str());
    fd = calls.open(temporary.c_str(), flags, 0644);
  }
  if (fd < 0) {
    error = Failure("cannot create", temporary, errno);
    return false;
  }
  const auto fail = [&](const char* what) {
    // Saved first, since close and unlink can overwrite errno.
    const int code = errno;
    calls.close(fd);
    calls.unlink(temporary.c_str());
    error = Failure(what, target, code);
    return false;
  };
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from done. Empty input skips it and
  // produces an empty file.
  while (done < bytes.size()) {
    const ssize_t written = calls.write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that returns 0 sets no errno, so one is supplied for the message.
      if (written == 0) errno = EIO;
      return fail("cannot write");
    }
    done += static_cast<std::size_t>(written);
  }
  // Flushed before the rename, or a crash could leave the target's name on a file whose data never
  // reached the disk.
  if (calls.fsync(fd) != 0) return fail("cannot flush");
  // Does not go through fail, which would close the descriptor a second time.
  if (calls.close(fd) != 0) {
    const int code = errno;
    calls.unlink(temporary.c_str());
    error = Failure("cannot close", target, code);
    return false;
  }
  // Both names are in the same directory, and rename replaces an existing target in one step: a
  // reader finds the old file or the new one, never a part.
  if (calls.rename(temporary.c_str(), target.c_str()) != 0) {
    const int code = errno;
    calls.unlink(temporary.c_str());
    error = Failure("cannot replace", target, code);
    return false;
  }
  return true;
}

}  // namespace kv::dxf
