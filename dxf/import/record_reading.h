#pragma once
// Reading the fields and lists of one reader record where it lies: a list field counts its nodes
// from the start of the record that holds it, so nested records (an insert's block, a dimension's
// block, the hatches bounded by a polyline) are read in place, never from a copy.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/dxf_reader_abi.h"
#include "geometry/vectors.h"

namespace kv {

// A sound record's lists never hold more nodes than its 16-bit counts allow.
inline constexpr int kDxfListNodeLimit = 32767;

template <typename T>
T DxfRecordValue(const dxfin::TDxfEntityRecord& r, std::size_t at) {
  T v;
  std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(&r) + at, sizeof v);
  return v;
}

inline TVec3 DxfRecordVec(const dxfin::TDxfEntityRecord& r, std::size_t at) {
  const auto p = DxfRecordValue<dxfin::TDxfInPoint>(r, at);
  return MakeVec(p.x, p.y, p.z);
}

inline TVec3 DxfInVec(const dxfin::TDxfInPoint& p) { return MakeVec(p.x, p.y, p.z); }

// A zero-terminated text field of at most size bytes.
inline std::string DxfRecordText(const dxfin::TDxfEntityRecord& r, std::size_t at, std::size_t size) {
  const char* p = reinterpret_cast<const char*>(&r) + at;
  return std::string(p, strnlen(p, size));
}

// The offsets (from the record's start) of the nodes of the list whose head field lies at `at`;
// a link back into the record or to an earlier node ends the walk.
inline std::vector<std::uint32_t> DxfListOffsets(const dxfin::TDxfEntityRecord& r, std::size_t at,
                                                 std::size_t nextAt) {
  std::vector<std::uint32_t> out;
  std::uint32_t offset = DxfRecordValue<std::uint32_t>(r, at);
  while (offset >= dxfin::kEntityRecordSize && static_cast<int>(out.size()) < kDxfListNodeLimit) {
    if (!out.empty() && offset <= out.back()) break;
    out.push_back(offset);
    offset = DxfRecordValue<std::uint32_t>(r, offset + nextAt);
  }
  return out;
}

template <typename Node>
std::vector<Node> DxfListNodes(const dxfin::TDxfEntityRecord& r, std::size_t at, std::size_t nextAt) {
  std::vector<Node> out;
  for (std::uint32_t offset : DxfListOffsets(r, at, nextAt)) out.push_back(DxfRecordValue<Node>(r, offset));
  return out;
}

// The records of an entity list (a block's entities), in place.
inline std::vector<const dxfin::TDxfEntityRecord*> DxfNestedRecords(const dxfin::TDxfEntityRecord& r, std::size_t at) {
  std::vector<const dxfin::TDxfEntityRecord*> out;
  const auto* base = reinterpret_cast<const std::uint8_t*>(&r);
  for (std::uint32_t offset : DxfListOffsets(r, at, 0))
    out.push_back(reinterpret_cast<const dxfin::TDxfEntityRecord*>(base + offset + 4));
  return out;
}

// The texts of a text list, in order.
inline std::vector<std::string> DxfTextList(const dxfin::TDxfEntityRecord& r, std::size_t at) {
  std::vector<std::string> out;
  for (std::uint32_t offset : DxfListOffsets(r, at, 0)) out.push_back(DxfRecordText(r, offset + 4, dxfin::kTextSize));
  return out;
}

}  // namespace kv
