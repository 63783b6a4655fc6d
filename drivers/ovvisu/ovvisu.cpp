// OvVisu, our visualisation export module: areas collect polygons with openings and a material,
// an area ends as an object of coloured triangles, and instances place objects by a matrix. Handles
// are indexes into the module's tables counted from 1; a freed slot is not used again in a run.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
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

// What one polygon needs while it is cut into triangles, kept from polygon to polygon: a model of
// a few hundred walls sends thousands of faces, and their rings are short.
struct TScratch {
  std::vector<TVec3> points;  // every ring's points, one after the other
  std::vector<std::size_t> starts;
  std::vector<kv::TEarContour> holes;
  std::unique_ptr<bool[]> visible;  // every edge is visible: one row of trues serves each ring
  std::size_t visibleSize = 0;

  const bool* Visible(std::size_t n) {
    if (n > visibleSize) {
      visibleSize = std::max(n, 2 * visibleSize);
      visible.reset(new bool[visibleSize]);
      std::fill(visible.get(), visible.get() + visibleSize, true);
    }
    return visible.get();
  }
};
TScratch& Scratch() {
  static TScratch scratch;
  return scratch;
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
  TScratch& s = Scratch();
  s.points.clear();
  s.starts.clear();
  for (std::int32_t i = 0; i < n; ++i) {
    if (counts[i] < 3) continue;
    s.starts.push_back(s.points.size());
    for (std::int32_t k = 0; k < counts[i]; ++k) {
      const float* v = loops[i] + kv::ovabi::kVertexFloats * k;
      s.points.push_back(TVec3{v[0], v[1], v[2]});
    }
  }
  s.starts.push_back(s.points.size());
  const auto ring = [&s](std::size_t i) {
    return std::span<const TVec3>(s.points.data() + s.starts[i], s.starts[i + 1] - s.starts[i]);
  };
  // No ring is longer than all of them together: one row serves them all.
  const bool* visible = s.Visible(s.points.size());
  s.holes.clear();
  for (std::size_t i = 1; i + 1 < s.starts.size(); ++i) {
    const std::span<const TVec3> points = ring(i);
    s.holes.push_back({points, {visible, points.size()}});
  }
  const std::span<const TVec3> outer = ring(0);
  const kv::TEarContour outline{outer, {visible, outer.size()}};
  std::vector<float>& out = a->triangles;
  kv::TriangulateContours(outline, s.holes, [&out, &rgb](const kv::TEarTriangle& t) {
    const float row[12] = {t.corners[0].x, t.corners[0].y, t.corners[0].z, t.corners[1].x, t.corners[1].y,
                           t.corners[1].z, t.corners[2].x, t.corners[2].y, t.corners[2].z, rgb[0],
                           rgb[1],         rgb[2]};
    out.insert(out.end(), row, row + 12);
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
