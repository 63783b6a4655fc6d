#pragma once
// The group pairs of an ASCII DXF file: a code line, then a value line. Lines end in LF or CR LF;
// blanks around a code are allowed; 999 comments are dropped. A code line that is no number, or a
// code without its value line, ends the groups: what came before is kept, as a truncated file
// holds it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/large_memory.h"

namespace kv::dxf {

struct TGroup {
  std::int32_t code;
  std::uint32_t length;
  const char* text;
  std::string_view Value() const { return {text, length}; }
};

using TGroups = std::vector<TGroup, platform::TLargeAllocator<TGroup>>;
// The file's bytes as the reader keeps them.
using TFileBytes = std::vector<char, platform::TLargeAllocator<char>>;

// Where the groups ended: the number of the line (from 1) that could not be read as a group, or 0
// when every line was read.
struct TTokenEnd {
  std::size_t stopLine = 0;
  std::size_t lines = 0;  // the lines read
};

// The groups of bytes, which must outlive them.
TGroups TokenizeDxf(std::string_view bytes, TTokenEnd* where = nullptr);

// A real or integer value; false, the value untouched, when the text is no number or not finite.
bool ParseReal(std::string_view text, double& value);
bool ParseInteger(std::string_view text, std::int64_t& value);

// What an input file is, from its first bytes.
enum class TDxfInputKind { kAscii, kBinaryDxf, kDwg };
TDxfInputKind ClassifyInput(std::string_view bytes);

}  // namespace kv::dxf
