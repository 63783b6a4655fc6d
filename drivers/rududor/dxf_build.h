#pragma once
// What the file index and the record builders of the reader module share: names compared without
// case, an entity's groups read by code, and the bytes of one record's block while it is built.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/dxf_reader_abi.h"
#include "drivers/rududor/dxf_file.h"
#include "drivers/rududor/dxf_tokens.h"

namespace kv::dxf {

using namespace dxfin;

inline constexpr double kRadians = std::numbers::pi / 180.0;

inline std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

inline bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// A text style's font file as the program names it: without folder, and an SHX font without its
// extension (the program's vector fonts stand for those).
inline std::string_view FontName(std::string_view file) {
  if (const auto slash = file.find_last_of("/\\"); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  if (file.size() > 4 && SameName(file.substr(file.size() - 4), ".shx")) file.remove_suffix(4);
  while (!file.empty() && file.back() == ' ') file.remove_suffix(1);
  return file;
}

inline std::int16_t Kind(std::string_view type) {
  struct TKindName {
    const char* name;
    std::int16_t kind;
  };
  static constexpr TKindName kKinds[] = {
      {"LINE", kLine},        {"POINT", kPoint},
      {"CIRCLE", kCircle},    {"ELLIPSE", kEllipse},
      {"SPLINE", kSpline},    {"TEXT", kText},
      {"ARC", kArc},          {"SOLID", kSolid},
      {"TRACE", kSolid},      {"INSERT", kInsert},
      {"ATTRIB", kAttribute}, {"ATTDEF", kAttribute},
      {"SEQEND", kSeqEnd},    {"POLYLINE", kPolyline},
      {"VERTEX", kVertex},    {"3DLINE", kLine3d},
      {"3DFACE", kFace},      {"DIMENSION", kDimension},
      {"MTEXT", kMText},      {"LEADER", kLeader},
      {"MLINE", kMLine},      {"LWPOLYLINE", kLwPolyline},
      {"HATCH", kHatch},
  };
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  for (const TKindName& k : kKinds)
    if (type == k.name) return k.kind;
  return 0;
}

inline int VersionOf(std::string_view acadver) {
  static constexpr std::pair<const char*, int> kVersions[] = {
      {"AC1009", 12},   {"AC1012", 13},   {"AC1014", 14},   {"AC1015", 2000}, {"AC1018", 2004},
      {"AC1021", 2007}, {"AC1024", 2010}, {"AC1027", 2013}, {"AC1032", 2018},
  };
  for (const auto& [name, version] : kVersions)
    if (acadver.starts_with(name)) return version;
  return acadver.starts_with("AC1") && acadver > "AC1032" ? 2018 : 12;
}

// The groups of one entity, read by code.
struct TView {
  const TGroup* g;
  std::size_t n;
  bool* bad;
  // Built over g and n when set; a view without one walks its groups.
  const TCodeIndex* index = nullptr;

  const TGroup* Find(int code, std::size_t from = 1) const {
    if (index && from == 1) {
      if (static_cast<std::uint32_t>(code) >= static_cast<std::uint32_t>(TCodeIndex::kCodes)) return nullptr;
      return index->seen[code] == index->stamp ? &g[index->first[code]] : nullptr;
    }
    for (std::size_t i = from; i < n; ++i)
      if (g[i].code == code) return &g[i];
    return nullptr;
  }
  double Real(const TGroup* x, double fallback) const {
    if (!x) return fallback;
    double value = 0;
    if (ParseReal(x->Value(), value)) return value;
    *bad = true;
    return fallback;
  }
  double Real(int code, double fallback) const { return Real(Find(code), fallback); }
  long Int(const TGroup* x, long fallback) const {
    std::int64_t value = 0;
    if (!x || !ParseInteger(x->Value(), value)) return fallback;
    return static_cast<long>(std::clamp<std::int64_t>(value, -2147483647, 2147483647));
  }
  long Int(int code, long fallback) const { return Int(Find(code), fallback); }
  std::string_view Str(int code, std::string_view fallback = {}) const {
    const TGroup* x = Find(code);
    return x ? x->Value() : fallback;
  }
  void Point(int code, double p[3], const double* fallback = nullptr) const {
    for (int axis = 0; axis < 3; ++axis) p[axis] = Real(code + 10 * axis, fallback ? fallback[axis] : 0.0);
  }
};

// A block of the caller's from the bytes built; nil for none.
template <class T>
T* Keep(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return nullptr;
  void* block = std::malloc(bytes.size());
  if (!block) return nullptr;
  std::memcpy(block, bytes.data(), bytes.size());
  return static_cast<T*>(block);
}

// The bytes of one record's block while it is built: the record, then its lists. Offsets only,
// as the bytes move when they grow.
class TDxfFile::TBuilder {
 public:
  TBuilder(TDxfFile& file, bool moved) : file_(file), moved_(moved) {}

  std::vector<std::uint8_t> bytes;
  bool bad = false;
  bool full = false;

  // A new zeroed area; npos when the block would pass its bound.
  std::size_t Append(std::size_t size) {
    if (bytes.size() + size > kMaxRecordBytes) {
      full = true;
      return std::string::npos;
    }
    const std::size_t at = bytes.size();
    bytes.resize(at + size);
    return at;
  }
  void I16(std::size_t at, long value) {
    const std::int16_t v = static_cast<std::int16_t>(std::clamp<long>(value, -32768, 32767));
    std::memcpy(&bytes[at], &v, 2);
  }
  void U32(std::size_t at, std::uint32_t value) { std::memcpy(&bytes[at], &value, 4); }
  void F32(std::size_t at, double value) {
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) {
      bad = true;
      value = 0;
    }
    const float v = static_cast<float>(value);
    std::memcpy(&bytes[at], &v, 4);
  }
  void Field(std::size_t at, std::size_t size, const std::string& text) {
    std::memcpy(&bytes[at], text.data(), std::min(text.size(), size - 1));
  }
  // A point of the drawing: scaled, and moved at the top level.
  void Place(std::size_t at, const double p[3]) {
    for (int axis = 0; axis < 3; ++axis) F32(at + 4 * axis, p[axis] * file_.factor_ + (moved_ ? file_.move_[axis] : 0));
  }
  void Z(std::size_t at, double z) { F32(at, z * file_.factor_ + (moved_ ? file_.move_[2] : 0)); }
  void Length(std::size_t at, double value) { F32(at, value * file_.factor_); }
  void Vector(std::size_t at, const double p[3], double scale) {
    for (int axis = 0; axis < 3; ++axis) F32(at + 4 * axis, p[axis] * scale);
  }

  // Appends a node to the list whose head field lies at head inside the record at record.
  struct TChain {
    std::size_t record;
    std::size_t head;
    std::size_t lastNext = 0;
    bool any = false;
  };
  std::size_t Node(TChain& chain, std::size_t size, std::size_t nextAt) {
    const std::size_t at = Append(size);
    if (at == std::string::npos) return at;
    const std::uint32_t relative = static_cast<std::uint32_t>(at - chain.record);
    U32(chain.any ? chain.lastNext : chain.head, relative);
    chain.lastNext = at + nextAt;
    chain.any = true;
    return at;
  }
  void TextNode(TChain& chain, const std::string& text) {
    const std::size_t at = Node(chain, sizeof(TDxfTextNode), 0);
    if (at != std::string::npos) Field(at + 4, kTextSize, text);
  }

  bool Moved() const { return moved_; }

 private:
  TDxfFile& file_;
  bool moved_;
};

}  // namespace kv::dxf
