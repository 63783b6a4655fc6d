#pragma once
// Empty Paradox tables for tests and the fixtures tool: the header block only, with the field list
// of the table format asked for; records are added through the engine.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/paradox/paradox_file.h"
#include "platform/testing/temp_folder.h"

namespace kv::testing {

struct TParadoxFieldSpec {
  std::string name;
  std::uint8_t type = 1;
  std::uint8_t size = 0;
};

// The header block of an empty table (no blocks yet).
inline std::string ParadoxHeaderBytes(int version, const std::vector<TParadoxFieldSpec>& fields,
                                      int recordSize = -1) {
  using namespace kv::platform::paradox;
  std::string h(kParadoxBlockSize, '\0');
  auto put16 = [&](int at, int v) {
    h[at] = static_cast<char>(v & 0xFF);
    h[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  int size = 0;
  for (const TParadoxFieldSpec& f : fields) size += f.size;
  put16(0x00, recordSize >= 0 ? recordSize : size);
  put16(0x02, kParadoxBlockSize);
  h[0x04] = 2;  // a table without a primary key
  h[0x05] = 2;  // blocks of 2 KB
  h[0x21] = static_cast<char>(fields.size());
  h[0x39] = static_cast<char>(version == kParadoxVersion4 ? 9 : 4);  // format 4.x, else 3.5
  const int headerLength = version == kParadoxVersion4 ? 120 : 88;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    h[headerLength + 2 * i] = static_cast<char>(fields[i].type);
    h[headerLength + 2 * i + 1] = static_cast<char>(fields[i].size);
  }
  int at = headerLength + 6 * static_cast<int>(fields.size()) + 83;
  for (const TParadoxFieldSpec& f : fields) {
    h.replace(static_cast<std::size_t>(at), f.name.size(), f.name);
    at += static_cast<int>(f.name.size()) + 1;
  }
  return h;
}

inline void WriteParadoxTable(const std::string& path, int version, const std::vector<TParadoxFieldSpec>& fields) {
  WriteFileBytes(path, ParadoxHeaderBytes(version, fields));
}

}  // namespace kv::testing
