#pragma once
// Roof outlines for tests: a closed polyline on a layer and the "~NNNNN" edge attributes the roof
// generator reads, written byte for byte as the roof macros write them (byte 0 of a string
// attribute is its length, the value follows).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/testing/path_builder.h"

namespace kv::testing {

// The value bytes of an attribute string: position 1 onwards.
struct TRoofBytes {
  std::string s;
  void Put(int pos, const void* data, int size) {
    if (static_cast<int>(s.size()) < pos + size - 1) s.resize(pos + size - 1, '\0');
    std::memcpy(&s[pos - 1], data, size);
  }
  void Float(int pos, float v) { Put(pos, &v, 4); }
  void Int16(int pos, std::int16_t v) { Put(pos, &v, 2); }
  void Byte(int pos, std::uint8_t v) { Put(pos, &v, 1); }
};

// One slope step: the angle (radians) and the height it starts at, no group.
inline TRoofBytes RoofSingleSlope(float angle, float height) {
  TRoofBytes b;
  b.Float(1, angle);
  b.Float(5, height);
  b.Byte(13, 0);
  return b;
}

// An edge that takes its steps from the named "%" group.
inline TRoofBytes RoofGroupRef(const std::string& name) {
  TRoofBytes b;
  b.Float(1, 0);
  b.Float(5, 0);
  b.Byte(13, static_cast<std::uint8_t>(name.size()));
  for (std::size_t i = 0; i < name.size(); ++i) b.Byte(14 + static_cast<int>(i), static_cast<std::uint8_t>(name[i]));
  return b;
}

// A group's list of up to nine steps (angle, height), k of them in use.
inline TRoofBytes RoofStepList(std::int16_t k, const std::vector<std::pair<float, float>>& steps) {
  TRoofBytes b;
  b.Int16(1, k);
  for (int m = 0; m < 9; ++m) {
    const auto v = m < static_cast<int>(steps.size()) ? steps[m] : std::pair<float, float>{0, 0};
    b.Float(3 + 4 * m, v.first);
    b.Float(39 + 4 * m, v.second);
  }
  return b;
}

inline std::string RoofEdgeName(int edge) {
  char name[16];
  std::snprintf(name, sizeof name, "~%05d", edge);
  return name;
}

// A polyline outline through the points, stored on the layer; false when it cannot be stored.
inline bool AddRoofOutline(TEntityRecord& r, const std::vector<TPathPoint>& points, TEntityAddress layer,
                           bool closed = true, float base = 0) {
  const TPathChain path = BuildPath(points);
  r = TEntityRecord{};
  r.type = TEntityType::polyline;
  r.pclos = closed;
  r.firstVertex = path.head;
  r.lastVertex = path.tail;
  r.base = base;
  return AddEntity(r, CurrentEntityStyle(), layer);
}

inline bool AddRoofString(TEntityRecord& outline, const std::string& name, const TRoofBytes& value) {
  TAttributeRecord a;
  InitAttribute(a, kAttrString);
  a.name = TShortString(name);
  a.str = TShortString(value.s);
  return AddAttribute(a, outline.attrHead, outline.attrTail) && UpdateEntity(outline);
}

// Every edge gets the slope as a single step at height 0.
inline bool AddRoofSlopes(TEntityRecord& outline, int edges, float angle) {
  for (int e = 1; e <= edges; ++e)
    if (!AddRoofString(outline, RoofEdgeName(e), RoofSingleSlope(angle, 0))) return false;
  return true;
}

}  // namespace kv::testing
