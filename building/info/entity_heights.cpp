#include "building/info/entity_heights.h"

#include "database/access/extents.h"

namespace kv {
namespace {

// The field that holds the base (or top) of the type; nullptr when the extents stand for it.
float* Field(TEntityRecord& r, bool top) {
  switch (r.type) {
    case TEntityType::line:
    case TEntityType::line3:
    case TEntityType::auxline: return top ? &r.pt2.z : &r.pt1.z;
    // A point has one height: base and top are the same z.
    case TEntityType::pt: return &r.mrkpnt.z;
    case TEntityType::circle:
    case TEntityType::arc:
    case TEntityType::bezier:
    case TEntityType::bSpline:
    case TEntityType::ellipse:
    case TEntityType::chars:
    case TEntityType::disTxt:
    case TEntityType::polyline: return top ? &r.hite : &r.base;
    // Openings and junctions stand on the axis of their wall, whose heights they carry.
    case TEntityType::wall:
    case TEntityType::wallOpen:
    case TEntityType::walljunc: return top ? &r.Bound.hite : &r.Bound.base;
    default: return nullptr;
  }
}

float Get(const TEntityRecord& record, bool top) {
  // Only read through the field.
  if (const float* field = Field(const_cast<TEntityRecord&>(record), top)) return *field;
  TVec3 min, max;
  EntityExtents(record, min, max);
  return top ? max.z : min.z;
}

void Set(TEntityRecord& record, float z, bool top) {
  if (float* field = Field(record, top)) *field = z;
}

}  // namespace

float GetEntityBaseZ(const TEntityRecord& record) { return Get(record, false); }
float GetEntityTopZ(const TEntityRecord& record) { return Get(record, true); }
void SetEntityBaseZ(TEntityRecord& record, float z) { Set(record, z, false); }
void SetEntityTopZ(TEntityRecord& record, float z) { Set(record, z, true); }

TEntityZValues GetEntityZValues(const TEntityRecord& record) {
  TEntityZValues v;
  v.base = GetEntityBaseZ(record);
  v.top = GetEntityTopZ(record);
  // (count, width, factor, overshoot) by type; the auxiliary line has no row here and shows what
  // any other type shows, although its heights are those of a line.
  struct Row {
    int count;
    bool width, factor, overshoot;
  };
  Row row{3, true, true, true};
  switch (record.type) {
    case TEntityType::line: row = {2, true, true, true}; break;
    case TEntityType::circle:
    case TEntityType::arc: row = {2, true, true, false}; break;
    case TEntityType::bezier:
    case TEntityType::bSpline:
    case TEntityType::ellipse: row = {2, false, false, false}; break;
    case TEntityType::pt:
    case TEntityType::chars: row = {1, false, false, false}; break;
    case TEntityType::line3: row = {2, true, true, false}; break;
    case TEntityType::disTxt: row = {1, true, true, true}; break;
    case TEntityType::symbol: row = {3, false, false, false}; break;
    case TEntityType::polyline:
    case TEntityType::wall:
    case TEntityType::wallOpen:
    case TEntityType::walljunc: row = {2, true, true, true}; break;
    default: break;
  }
  v.count = row.count;
  v.showsWidth = row.width;
  v.showsFactor = row.factor;
  v.showsOvershoot = row.overshoot;
  return v;
}

}  // namespace kv
