// OvVisu, our visualisation export module: areas collect polygons with openings and a material,
// an area ends as an object of coloured triangles, and instances place objects by a matrix. Handles
// are indexes into the module's tables counted from 1; a freed slot is not used again in a run.
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/ovvisu/ovvisu_api.h"
#include "drivers/ovvisu_abi.h"
#include "geometry/ear_clipping.h"

#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using kv::TVec3;

struct TArea {
  bool open = false;
  std::vector<float> triangles;  // 12 singles per triangle
};
struct TObject {
  bool live = false;
  std::vector<float> triangles;
};
struct TInstance {
  bool live = false;
  std::vector<float> triangles;  // placed
};

struct TTables {
  std::vector<TArea> areas;
  std::vector<TObject> objects;
  std::vector<TInstance> instances;
};
TTables& T() {
  static TTables t;
  return t;
}

template <class V>
auto* Slot(V& table, std::int32_t handle) {
  using E = typename V::value_type;
  if (handle < 1 || static_cast<std::size_t>(handle) > table.size()) return static_cast<E*>(nullptr);
  return &table[static_cast<std::size_t>(handle - 1)];
}

std::vector<TVec3> Loop(const float* vertices, std::int32_t count) {
  std::vector<TVec3> out;
  for (std::int32_t i = 0; i < count; ++i) {
    const float* v = vertices + kv::ovabi::kVertexFloats * i;
    out.push_back(TVec3{v[0], v[1], v[2]});
  }
  return out;
}

}  // namespace

KV_EXPORT void lmBeginAreaObj(std::int32_t, float, std::int32_t* area) {
  T().areas.push_back(TArea{true, {}});
  *area = static_cast<std::int32_t>(T().areas.size());
}

KV_EXPORT void lmAreaObjAddTri(std::int32_t) {}

KV_EXPORT void lmAreaObjAddPol(std::int32_t area, std::int32_t, const std::uint8_t* polygon, std::int32_t,
                               const std::uint8_t* material, std::int32_t, const float* const* loops,
                               const std::int32_t* counts) {
  TArea* a = Slot(T().areas, area);
  if (a == nullptr || !a->open || polygon == nullptr || loops == nullptr || counts == nullptr) return;
  const std::int32_t n = kv::ovabi::GetInt(polygon + kv::ovabi::kPolygonLoops);
  if (n < 1 || counts[0] < 3) return;
  const float rgb[3] = {kv::ovabi::GetFloat(material + kv::ovabi::kMaterialRed),
                        kv::ovabi::GetFloat(material + kv::ovabi::kMaterialGreen),
                        kv::ovabi::GetFloat(material + kv::ovabi::kMaterialBlue)};
  std::vector<std::vector<TVec3>> rings;
  for (std::int32_t i = 0; i < n; ++i)
    if (counts[i] >= 3) rings.push_back(Loop(loops[i], counts[i]));
  std::vector<std::unique_ptr<bool[]>> flags;
  std::vector<kv::TEarContour> holes;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    flags.emplace_back(new bool[rings[i].size()]);
    for (std::size_t k = 0; k < rings[i].size(); ++k) flags.back()[k] = true;
  }
  for (std::size_t i = 1; i < rings.size(); ++i) holes.push_back({rings[i], {flags[i].get(), rings[i].size()}});
  const kv::TEarContour outline{rings[0], {flags[0].get(), rings[0].size()}};
  kv::TriangulateContours(outline, holes, [&](const kv::TEarTriangle& t) {
    for (const TVec3& c : t.corners) {
      a->triangles.push_back(c.x);
      a->triangles.push_back(c.y);
      a->triangles.push_back(c.z);
    }
    a->triangles.insert(a->triangles.end(), rgb, rgb + 3);
  });
}

KV_EXPORT void lmEndAreaObj(std::int32_t area, std::int32_t* object, std::uint8_t* result) {
  *object = 0;
  if (result != nullptr) kv::ovabi::PutInt(result + kv::ovabi::kResultUsable, 0);
  TArea* a = Slot(T().areas, area);
  if (a == nullptr || !a->open) return;
  a->open = false;
  T().objects.push_back(TObject{true, std::move(a->triangles)});
  a->triangles.clear();
  *object = static_cast<std::int32_t>(T().objects.size());
  if (result != nullptr && !T().objects.back().triangles.empty())
    kv::ovabi::PutInt(result + kv::ovabi::kResultUsable, 1);
}

KV_EXPORT void lmMakeIObj(std::int32_t object, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t, const float* m, std::uint8_t* instance) {
  kv::ovabi::PutInt(instance, 0);
  const TObject* o = Slot(T().objects, object);
  if (o == nullptr || !o->live) return;
  TInstance made{true, o->triangles};
  for (std::size_t t = 0; t + 12 <= made.triangles.size(); t += 12)
    for (int c = 0; c < 3; ++c) {
      float* p = &made.triangles[t + 3 * static_cast<std::size_t>(c)];
      const float x = p[0], y = p[1], z = p[2];
      // Row vector times the matrix, translation in the fourth row.
      for (int k = 0; k < 3; ++k) p[k] = x * m[k] + y * m[4 + k] + z * m[8 + k] + m[12 + k];
    }
  T().instances.push_back(std::move(made));
  kv::ovabi::PutInt(instance, static_cast<std::int32_t>(T().instances.size()));
}

KV_EXPORT void lmDelIObj(std::uint8_t* instance, std::int32_t*) {
  if (TInstance* i = Slot(T().instances, kv::ovabi::GetInt(instance))) *i = TInstance{};
  kv::ovabi::PutInt(instance, 0);
}

KV_EXPORT void lmDelObj(std::int32_t* object) {
  if (TObject* o = Slot(T().objects, *object)) *o = TObject{};
  *object = 0;
}

KV_EXPORT std::int32_t OvVisuInstanceTriangles(std::int32_t instance, const float** data) {
  const TInstance* i = Slot(T().instances, instance);
  if (i == nullptr || !i->live) {
    *data = nullptr;
    return 0;
  }
  *data = i->triangles.data();
  return static_cast<std::int32_t>(i->triangles.size() / 12);
}
