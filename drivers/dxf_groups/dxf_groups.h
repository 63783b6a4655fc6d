#pragma once
// What the DXF writer and reader modules share: numbers written without the process locale,
// group lines (a code line, then a value line), and a file written beside its target and
// renamed over it.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::dxf {

// Decimal places of a written number: -1 the shortest text that reads back the same value, 0 to
// 6 that many places, 10 to 16 (places + 10) the value rounded to half steps of the last place,
// which takes one place more.
std::string FormatReal(double value, int precision);
// A value that came in as a single-precision real reads best in its own shortest form.
std::string FormatStoredReal(float value, int precision);

// Appends group lines: the code right-aligned in three places, then the value.
class TGroupWriter {
 public:
  explicit TGroupWriter(std::string& out) : out_(out) {}
  void Text(int code, std::string_view value);
  void Int(int code, long value);
  void Real(int code, double value, int precision);
  std::string& Out() { return out_; }

 private:
  std::string& out_;
};

// The text of a zero-terminated field of at most size bytes; the field's end bounds it.
std::string FieldText(const char* field, std::size_t size);
// The characters of a length-prefixed string, without the counted trailing zero.
std::string PrefixedText(const std::uint8_t* text);

// The file calls of WriteFileReplacing, a table so that tests can fail each one.
struct TFileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
};
const TFileCalls& SystemFileCalls();
// The table in use; tests install their own and restore the system's.
const TFileCalls& FileCalls();
void SetFileCalls(const TFileCalls& calls);

// Writes bytes into a new file beside target, flushes it and renames it over target, so that a
// failure leaves the previous target as it was and no new file. False with a text on failure.
bool WriteFileReplacing(const std::string& target, std::string_view bytes, std::string& error);

}  // namespace kv::dxf
