#pragma once
// One import's calls of the reader module, in the order the program makes them (start, unit
// factor, header, move vector, the assignment lists and texts, extents, the move, layers, blocks,
// paper space then model space, close), with a text of everything each call delivered: what the
// golden dumps hold, and what the fuzz target and benchmark drive.
#include <cstdint>
#include <string>

#include "drivers/dxf_reader_abi.h"

namespace kv::dxf {

struct TWalkOptions {
  float factor = 1.0f;
  bool move = false;  // pass the proposed move vector back
  bool text = true;   // false: deliver only, keep no text
};

struct TWalkResult {
  std::string text;
  std::int64_t entities = 0;  // records delivered, nested ones counted
};

TWalkResult WalkDxfReader(const dxfin::TDxfReaderEntries& entries, const std::string& file,
                          const TWalkOptions& options = {});

}  // namespace kv::dxf
