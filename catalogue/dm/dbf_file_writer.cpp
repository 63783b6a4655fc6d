/*
 * Builds a dBase III table straight in the file with positioned reads and writes. CreateDbfFile
 * lays down the header, zeroed room for the descriptors, the 0x0D end mark and one blank;
 * AddDbfFieldDef then fills one descriptor per call and recounts the record length. Nothing is
 * kept in memory between calls: the header length in bytes 8 and 9 tells how many descriptors
 * there are. The table must therefore be created first, but its fields can be defined in any
 * order.
 */
#include "catalogue/dm/dbf_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/files/file_calls.h"
#include "platform/files/files.h"

namespace kv {

namespace {

void TrimTrailingBlanks(std::string& name) {
  while (!name.empty() && name.back() == ' ') name.pop_back();
}

// A short read counts as a failure, so a file that ends inside the wanted range is refused.
bool ReadAll(int fd, unsigned char* buffer, std::size_t n, off_t at) {
  return pread(fd, buffer, n, at) == static_cast<ssize_t>(n);
}

bool WriteAt(int fd, const unsigned char* buffer, std::size_t n, off_t at) {
  return platform::FileCalls().pwrite(fd, buffer, n, at) == static_cast<ssize_t>(n);
}

}  // namespace

int CreateDbfFile(std::string& name, int fieldCount) {
  TrimTrailingBlanks(name);
  if (fieldCount < 1 || fieldCount > 255) return 2;
  std::string path;
  if (platform::ResolvePath(name, path) != 0) return 2;
  int fd = platform::FileCalls().open(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                                      0644);
  if (fd < 0) return 2;
  // 32 bytes of header, 32 for each descriptor and 1 for the end mark: 3 fields give 129. The
  // largest count, 255, gives 8193, which still fits the two bytes at 8 and 9.
  std::uint32_t headerLength = 32u * static_cast<std::uint32_t>(fieldCount) + 33u;
  std::string bytes(headerLength + 1, '\0');
  auto* h = reinterpret_cast<unsigned char*>(bytes.data());
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  h[0] = 3;
  h[1] = static_cast<unsigned char>(tm.tm_year);
  h[2] = static_cast<unsigned char>(tm.tm_mon + 1);
  h[3] = static_cast<unsigned char>(tm.tm_mday);
  h[8] = static_cast<unsigned char>(headerLength);
  h[9] = static_cast<unsigned char>(headerLength >> 8);
  h[10] = 1;
  h[headerLength - 1] = 0x0D;
  h[headerLength] = 0x20;
  bool ok = WriteAt(fd, h, bytes.size(), 0);
  // close() stands first so that it runs even after a failed write; its own error also turns the
  // result into 1.
  ok = platform::FileCalls().close(fd) == 0 && ok;
  return ok ? 0 : 1;
}

int AddDbfFieldDef(std::string& name, int fieldNumber, int decimals, int length, std::string_view type,
                   std::string_view fieldName) {
  TrimTrailingBlanks(name);
  std::string path;
  if (platform::ResolvePath(name, path) != 0) return 1;
  int fd = platform::FileCalls().open(AT_FDCWD, path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) return 1;
  unsigned char header[32];
  if (!ReadAll(fd, header, sizeof header, 0)) {
    platform::FileCalls().close(fd);
    return 1;
  }
  // With 3 descriptors this is 129: field 3 gives 97 and passes the test below, field 4 gives 129
  // and is refused.
  std::uint32_t headerLength = header[8] | (header[9] << 8);
  std::uint8_t storedLength = static_cast<std::uint8_t>(std::clamp(length, 0, 255));
  // Field numbers below 1 would put the descriptor over the header itself.
  bool fits = fieldNumber >= 1 && 32u * static_cast<std::uint32_t>(fieldNumber) + 1u < headerLength;
  // The record length is the deletion flag and every descriptor's length, the new one in place of
  // the old: a descriptor filled twice counts once.
  std::uint32_t recordLength = 1;
  if (fits) {
    const std::uint32_t descriptors = (headerLength - 1u) / 32u - 1u;
    std::string all(32u * descriptors, '\0');
    auto* d = reinterpret_cast<unsigned char*>(all.data());
    fits = ReadAll(fd, d, all.size(), 32);
    for (std::uint32_t k = 1; fits && k <= descriptors; ++k) {
      recordLength += k == static_cast<std::uint32_t>(fieldNumber) ? storedLength : d[32u * (k - 1u) + 16u];
    }
    // The header has two bytes for the record length, so a larger sum could not be stored.
    fits = fits && recordLength <= 65535u;
  }
  if (!fits) {
    platform::FileCalls().close(fd);
    return -5;
  }
  unsigned char descriptor[32] = {};
  // At most 10 characters are copied into the zeroed descriptor, so byte 10 stays 0 and ends the
  // name.
  std::size_t n = std::min<std::size_t>(fieldName.size(), 10);
  std::memcpy(descriptor, fieldName.data(), n);
  descriptor[11] = type.empty() ? 0 : static_cast<unsigned char>(type[0]);
  descriptor[16] = storedLength;
  descriptor[17] = static_cast<unsigned char>(std::clamp(decimals, 0, 255));
  header[10] = static_cast<unsigned char>(recordLength);
  header[11] = static_cast<unsigned char>(recordLength >> 8);
  // The descriptor goes first: if that write fails, the header is not touched and keeps the old
  // record length.
  bool ok = WriteAt(fd, descriptor, sizeof descriptor, 32 * static_cast<off_t>(fieldNumber)) &&
            WriteAt(fd, header, sizeof header, 0);
  ok = platform::FileCalls().close(fd) == 0 && ok;
  return ok ? 0 : 1;
}

}  // namespace kv
