/*
 * Reads and writes the slope description that a roof outline keeps in its attribute chain.
 * ReadRoofEdgeAttributes goes over the "~" attributes, follows a group name to its "%" lists, and
 * fills the slope table in TRoofWork, which it then levels to one common starting height. The
 * value helpers at the top decode binary fields at 1-based string positions, and PutValueBytes is
 * their counterpart for writing. The field positions used by readers and writers must stay in
 * step. Angles are in radians.
 */
#include "building/roof/roof_attributes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"

namespace kv {
namespace {

// The attribute chain is bounded by the store's slots; this bound keeps a damaged chain finite
// without a store walk.
constexpr int kChainLimit = 100000;

// Position 0 gives the length and the characters start at 1. A position outside the string reads
// 0, which is why the callers can decode a short value without checking its length first.
std::uint8_t ValueByte(const TShortString& s, int pos) {
  if (pos == 0) return static_cast<std::uint8_t>(s.Length());
  if (pos < 1 || pos > s.Length()) return 0;
  return static_cast<std::uint8_t>(s.At(pos));
}

float ValueFloat(const TShortString& s, int pos) {
  // The bytes are gathered one by one and copied in memory order, so a field may start at any
  // position and may run past the end of the string.
  std::uint8_t bytes[4];
  for (int k = 0; k < 4; ++k) bytes[k] = ValueByte(s, pos + k);
  float v;
  std::memcpy(&v, bytes, 4);
  return v;
}

std::int16_t ValueInt16(const TShortString& s, int pos) {
  std::uint8_t bytes[2] = {ValueByte(s, pos), ValueByte(s, pos + 1)};
  std::int16_t v;
  std::memcpy(&v, bytes, 2);
  return v;
}

bool LowerName(std::string_view name, char first) { return !name.empty() && name[0] == first; }

bool ReadOutlineAgain(const TEntityRecord& outline, TEntityRecord& stored) {
  return !IsNilAddress(outline.addr) && ReadEntityOrFail(stored, outline.addr);
}

// The next address comes from the record just read, and an unreadable record ends the walk without
// an error. Visitors already called have had their effect by then.
template <typename Visit>
void WalkAttributes(const TEntityRecord& stored, Visit visit) {
  TEntityAddress at = stored.attrHead;
  for (int i = 0; i < kChainLimit && !IsNilAddress(at); ++i) {
    TAttributeRecord a;
    if (!ReadAttribute(a, at)) break;
    visit(a);
    at = NextAttribute(a);
  }
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Moves a height from the underside of the roof to its upper face, measured vertically. With
// thickness 0.2 and a slope of 60 degrees the cosine is 0.5, so the height grows by 0.4. Within
// about 0.1 degree of vertical the division would blow up and the height is left alone.
void EaveBottomCorrection(const TRoofWork& work, float& height, float angle) {
  if (!work.eaveBottom) return;
  const double c = std::cos(static_cast<double>(angle));
  if (std::fabs(c) > 0.1 * std::numbers::pi / 180.0) height = static_cast<float>(height + work.thickness / c);
}

// Steps 9d + 1 .. 9d + k of row from one "%" list; k is clamped to the nine values a list holds
// and steps past the table are ignored; a value that is not finite leaves its step as it was.
void ApplyList(TRoofWork& work, TRoofSlopeRow& row, const TShortString& value, int d) {
  // The count takes bytes 1-2, nine angles start at 3 and nine heights at 39, since 3 + 9 * 4 =
  // 39. For list d = 1 and m = 2 the step is 11, its angle is at bytes 7-10 and its height at
  // 43-46.
  int k = ValueInt16(value, 1);
  if (k < 0) k = 0;
  if (k > 9) k = 9;
  for (int m = 1; m <= k; ++m) {
    const int s = 9 * d + m;
    if (s > kRoofMaxSteps) break;
    const float angle = ValueFloat(value, 3 + 4 * (m - 1));
    float height = ValueFloat(value, 39 + 4 * (m - 1));
    if (!std::isfinite(angle) || !std::isfinite(height)) continue;
    EaveBottomCorrection(work, height, angle);
    if (!std::isfinite(height)) continue;
    row.steps[s].angle = angle;
    row.steps[s].height = height;
    row.steps[s].pending = true;
  }
}

}  // namespace

bool ReadRoofEaveBottom(const TEntityRecord& outline) {
  TEntityRecord stored;
  if (!ReadOutlineAgain(outline, stored)) return false;
  TAttributeRecord a;
  return FindAttribute(stored.attrHead, "@EaveBot", a) && a.Int != 0;
}

float ReadRoofThickness(const TEntityRecord& outline) {
  TEntityRecord stored;
  if (!ReadOutlineAgain(outline, stored)) return 0;
  TAttributeRecord a;
  if (!FindAttribute(stored.attrHead, "@ThickRoof", a)) return 0;
  const float v = std::fabs(a.rl);
  return (std::isfinite(v) && v < 1e15f) ? v : 0.0f;
}

bool ReadRoofEdgeAttributes(TRoofWork& work, const TEntityRecord& outline, bool forStamp) {
  TEntityRecord stored;
  // An outline that cannot be read again counts as one without edge attributes, and the table
  // keeps the defaults the caller put in.
  if (!ReadOutlineAgain(outline, stored)) return true;
  bool any = false;
  WalkAttributes(stored, [&](const TAttributeRecord& a) {
    const std::string_view name = a.name.View().substr(0, kAttributeNameMax);
    if (!LowerName(name, '~')) return;
    any = true;
    // The digits among the five characters after "~" are joined and other characters are skipped,
    // so "~12" gives edge 12. Numbers outside the table are ignored here, because the value is
    // used as an index below.
    int edge = 0;
    for (std::size_t i = 1; i < name.size() && i <= 5; ++i)
      if (name[i] >= '0' && name[i] <= '9') edge = edge * 10 + (name[i] - '0');
    if (edge < 1 || edge > kRoofMaxVertices) return;
    TRoofSlopeRow& row = work.slopes[edge];
    const TShortString& value = a.str;
    int nameLength = ValueByte(value, 13);
    // The group name can hold only the bytes the value has, and "%" + name is an attribute name.
    if (nameLength > value.Length() - 13) nameLength = std::max(0, value.Length() - 13);
    if (nameLength > kAttributeNameMax - 1) nameLength = kAttributeNameMax - 1;
    if (ValueByte(value, 13) != 0) {
      std::string group;
      for (int k = 0; k < nameLength; ++k) group.push_back(static_cast<char>(ValueByte(value, 14 + k)));
      // A group's lists may stand anywhere in the chain, so the whole chain is walked again for
      // each edge that names a group. Names are compared without regard to case: for the group
      // "A", "%a" fills steps 1-9 and "%A.2" fills steps 19-27, as far as the table goes.
      WalkAttributes(stored, [&](const TAttributeRecord& list) {
        const std::string_view listName = list.name.View();
        if (!LowerName(listName, '%')) return;
        const std::string_view rest = listName.substr(1);
        if (SameNoCase(rest, group)) {
          ApplyList(work, row, list.str, 0);
        } else if (rest.size() > group.size() + 1 && SameNoCase(rest.substr(0, group.size()), group) &&
                   rest[group.size()] == '.' && rest[group.size() + 1] >= '1' && rest[group.size() + 1] <= '9') {
          ApplyList(work, row, list.str, rest[group.size() + 1] - '0');
        }
      });
      row.kind = kRoofEdgeGroup;
      return;
    }
    const float angle = ValueFloat(value, 1);
    float height = ValueFloat(value, 5);
    // Written as a negated comparison so that an angle that is not a number is rejected too.
    if (!(std::fabs(angle) < 1000.0f) || !std::isfinite(height)) return;
    if (!forStamp) EaveBottomCorrection(work, height, angle);
    if (!std::isfinite(height)) return;
    row.steps[1].angle = angle;
    row.steps[1].height = height;
    row.kind = kRoofEdgeSingle;
  });
  if (!any) return true;
  if (forStamp) return false;

  // Brings the edges to one starting height. With first heights 3 and 4 the lowest is 3: the edge
  // at 4 gets a vertical first step at 3, and its own slope becomes step 2 at height 4.
  float m = work.slopes[1].steps[1].height;
  for (int i = 2; i <= work.n; ++i) m = std::min(m, work.slopes[i].steps[1].height);
  for (int i = 1; i <= work.n; ++i) {
    TRoofSlopeRow& row = work.slopes[i];
    if (row.steps[1].height <= m + work.t) {
      if (row.kind == kRoofEdgeSingle) {
        row.steps[1].height = m;
        row.steps[1].pending = false;
      }
      continue;
    }
    const bool pending = row.steps[1].pending;
    // Copied from the top down so that no step is overwritten before it has moved; the last step
    // of the table drops out.
    for (int s = kRoofMaxSteps; s >= 2; --s) row.steps[s] = row.steps[s - 1];
    row.steps[1].height = m;
    row.steps[1].angle = static_cast<float>(std::numbers::pi / 2);
    row.steps[1].pending = pending;
    row.insertedVertical = true;
  }
  return false;
}

namespace {

// The run lifts the height only where the slope is not (nearly) vertical.
double RoofRunLift(float angle, float third) {
  // The limit is 89.9 degrees, because the tangent grows without bound towards 90. At 45 degrees a
  // run of 2 lifts the height by 2.
  const double limit = (90.0 - 1.0 / 10.0) * std::numbers::pi / 180.0;
  return angle < limit ? std::tan(static_cast<double>(angle)) * third : 0.0;
}

// Positions count from 1 as in ValueByte. The string grows with zero bytes as needed, so a gap
// between fields reads as 0.
void PutValueBytes(std::string& s, int pos, const void* data, int size) {
  if (static_cast<int>(s.size()) < pos + size - 1) s.resize(pos + size - 1, '\0');
  std::memcpy(&s[pos - 1], data, size);
}

constexpr int kRoofGroupNameMax = 8;
// The list without a suffix plus ".1" to ".9".
constexpr int kRoofListsMax = 10;

}  // namespace

TRoofEdgeValue ReadRoofEdgeValue(const TAttributeRecord& attribute) {
  const TShortString& value = attribute.str;
  TRoofEdgeValue v;
  v.angle = ValueFloat(value, 1);
  v.height = ValueFloat(value, 5);
  v.third = ValueFloat(value, 9);
  const int length = std::min<int>(ValueByte(value, 13), kRoofGroupNameMax);
  for (int k = 0; k < length && 14 + k <= value.Length(); ++k) v.group.push_back(static_cast<char>(ValueByte(value, 14 + k)));
  // Done after all fields are read, since the lift needs both the angle and the third value.
  v.height = static_cast<float>(v.height + RoofRunLift(v.angle, v.third));
  return v;
}

void WriteRoofEdgeAttribute(TAttributeRecord& attribute, const TRoofEdgeValue& value) {
  std::string s;
  // Takes off the same lift that reading adds, so a value read and written back unchanged keeps
  // its stored height, apart from float rounding.
  const float height = static_cast<float>(value.height - RoofRunLift(value.angle, value.third));
  PutValueBytes(s, 1, &value.angle, 4);
  PutValueBytes(s, 5, &height, 4);
  PutValueBytes(s, 9, &value.third, 4);
  const std::string group = value.group.substr(0, kRoofGroupNameMax);
  const auto length = static_cast<std::uint8_t>(group.size());
  PutValueBytes(s, 13, &length, 1);
  if (!group.empty()) PutValueBytes(s, 14, group.data(), static_cast<int>(group.size()));
  attribute.str = TShortString(s);
}

bool WriteRoofGroupAttributes(TEntityRecord& outline, const std::string& group,
                              const std::vector<std::pair<float, float>>& steps) {
  const int k = static_cast<int>(steps.size());
  // Rounds up to full nines: 9 steps give 1 list, 10 give 2, and no steps still give one list with
  // count 0. Slots past the count are filled with zeros, so each list has the same 74 bytes.
  const int lists = std::min(kRoofListsMax, static_cast<int>((k - 0.5) / 9.0) + 1);
  for (int d = 0; d < lists; ++d) {
    std::string s;
    const auto count = static_cast<std::int16_t>(std::clamp(k - 9 * d, 0, 9));
    PutValueBytes(s, 1, &count, 2);
    for (int m = 0; m < 9; ++m) {
      const int i = 9 * d + m;
      const float angle = i < k ? steps[i].first : 0.0f, height = i < k ? steps[i].second : 0.0f;
      PutValueBytes(s, 3 + 4 * m, &angle, 4);
      PutValueBytes(s, 39 + 4 * m, &height, 4);
    }
    const std::string name = "%" + group + (d == 0 ? std::string() : "." + std::to_string(d));
    TAttributeRecord a;
    if (FindAttribute(outline.attrHead, name, a)) {
      a.str = TShortString(s);
      if (!WriteAttribute(a)) return false;
      continue;
    }
    InitAttribute(a, kAttrString);
    a.name = TShortString(name);
    a.str = TShortString(s);
    if (!AddAttribute(a, outline.attrHead, outline.attrTail)) return false;
  }
  // Adding an attribute can change the chain's head and tail in the outline record, so the record
  // is stored after the last list.
  return UpdateEntity(outline);
}

}  // namespace kv
