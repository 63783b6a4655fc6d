// PvDlg, our preview and export module: the instances of libovvisu.so shown in the viewer (a library
// of its own, loaded when a preview is asked for) or written as an O2C object file, which here is
// glTF 2.0 binary: metres, y up, one material per colour.
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include <tiny_gltf.h>

#include "drivers/ovvisu/ovvisu_api.h"
#include "drivers/ovvisu_abi.h"
#include "drivers/pvdlg/pvdlg_viewer_api.h"

#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TTriangle {
  float p[3][3];
  float rgb[3];
};
static_assert(sizeof(TTriangle) == 12 * sizeof(float), "the viewer takes them as 12 singles");

std::vector<TTriangle> Gather(std::int32_t count, const std::uint8_t* instances) {
  std::vector<TTriangle> out;
  for (std::int32_t i = 0; i < count && instances != nullptr; ++i) {
    const float* data = nullptr;
    const std::int32_t n = OvVisuInstanceTriangles(kv::ovabi::GetInt(instances + kv::ovabi::kInstanceSize * i), &data);
    for (std::int32_t t = 0; t < n; ++t) {
      TTriangle tri;
      std::memcpy(tri.p, data + 12 * t, sizeof tri.p);
      std::memcpy(tri.rgb, data + 12 * t + 9, sizeof tri.rgb);
      out.push_back(tri);
    }
  }
  return out;
}

// The viewer library beside this module, loaded at the first preview and kept while this module is.
class TViewerLibrary {
 public:
  ~TViewerLibrary() {
    if (module_ != nullptr) dlclose(module_);
  }
  TPvDlgShowViewer* Entry() {
    if (module_ == nullptr) {
      Dl_info info{};
      if (dladdr(reinterpret_cast<void*>(&Gather), &info) == 0 || info.dli_fname == nullptr) return nullptr;
      const std::string own(info.dli_fname);
      const std::size_t slash = own.rfind('/');
      const std::string file = (slash == std::string::npos ? std::string() : own.substr(0, slash + 1)) + kPvDlgViewerFile;
      module_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (module_ == nullptr) return nullptr;
    }
    return reinterpret_cast<TPvDlgShowViewer*>(dlsym(module_, kPvDlgViewerEntry));
  }

 private:
  void* module_ = nullptr;
};
TViewerLibrary viewer;

}  // namespace

KV_EXPORT std::int32_t ZeigeVorschauDialog(std::int32_t count, const std::uint8_t* instances, std::int32_t,
                                           const std::uint8_t* scene) {
  TPvDlgShowViewer* show = viewer.Entry();
  if (show == nullptr) return 0;
  const std::vector<TTriangle> triangles = Gather(count, instances);
  const char* name = scene != nullptr ? reinterpret_cast<const char*>(scene + kv::ovabi::kSceneName) : "";
  return show(reinterpret_cast<const float*>(triangles.data()), static_cast<std::int32_t>(triangles.size()), name);
}

KV_EXPORT std::int32_t ExportO2C_NoDialog(std::int32_t count, const std::uint8_t* instances, std::int32_t,
                                          const std::uint8_t*, const char* fileName) {
  if (fileName == nullptr) return 0;
  // One primitive per colour; positions turned from z up to y up (x, z, -y), three singles a point.
  // Read straight from the module's store: the triangles of one face come in one colour, so the
  // colour's list is looked up again only where the colour changes.
  std::map<std::array<float, 3>, std::vector<float>> byColour;
  std::size_t total = 0;
  for (std::int32_t i = 0; i < count && instances != nullptr; ++i) {
    const float* data = nullptr;
    const std::int32_t n = OvVisuInstanceTriangles(kv::ovabi::GetInt(instances + kv::ovabi::kInstanceSize * i), &data);
    std::vector<float>* points = nullptr;
    std::array<float, 3> colour{};
    for (std::int32_t t = 0; t < n; ++t) {
      const float* tri = data + 12 * t;
      const std::array<float, 3> rgb{tri[9], tri[10], tri[11]};
      if (points == nullptr || rgb != colour) {
        points = &byColour[rgb];
        colour = rgb;
      }
      for (int c = 0; c < 3; ++c) {
        const float* p = tri + 3 * c;
        const float turned[3] = {p[0], p[2], -p[1]};
        points->insert(points->end(), turned, turned + 3);
      }
      total += 9;
    }
  }
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "Kavrel";
  tinygltf::Buffer buffer;
  buffer.data.reserve(total * sizeof(float));
  tinygltf::Mesh mesh;
  for (const auto& [rgb, points] : byColour) {
    tinygltf::Material material;
    material.pbrMetallicRoughness.baseColorFactor = {rgb[0], rgb[1], rgb[2], 1.0};
    material.pbrMetallicRoughness.metallicFactor = 0;
    material.doubleSided = true;
    model.materials.push_back(material);
    const std::size_t offset = buffer.data.size();
    std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (std::size_t i = 0; i + 3 <= points.size(); i += 3)
      for (std::size_t k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], points[i + k]);
        hi[k] = std::max(hi[k], points[i + k]);
      }
    // The buffer holds the singles as they lie in memory: glTF is little-endian, as is every target
    // of this module.
    buffer.data.resize(offset + points.size() * sizeof(float));
    std::memcpy(buffer.data.data() + offset, points.data(), points.size() * sizeof(float));
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = buffer.data.size() - offset;
    view.target = TINYGLTF_TARGET_ARRAY_BUFFER;
    model.bufferViews.push_back(view);
    tinygltf::Accessor accessor;
    accessor.bufferView = static_cast<int>(model.bufferViews.size() - 1);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.count = points.size() / 3;
    accessor.type = TINYGLTF_TYPE_VEC3;
    accessor.minValues = {lo[0], lo[1], lo[2]};
    accessor.maxValues = {hi[0], hi[1], hi[2]};
    model.accessors.push_back(accessor);
    tinygltf::Primitive primitive;
    primitive.attributes["POSITION"] = static_cast<int>(model.accessors.size() - 1);
    primitive.material = static_cast<int>(model.materials.size() - 1);
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    mesh.primitives.push_back(primitive);
  }
  if (!mesh.primitives.empty()) {
    model.buffers.push_back(std::move(buffer));
    model.meshes.push_back(mesh);
    tinygltf::Node node;
    node.mesh = 0;
    model.nodes.push_back(node);
  }
  tinygltf::Scene scene;
  if (!model.nodes.empty()) scene.nodes.push_back(0);
  model.scenes.push_back(scene);
  model.defaultScene = 0;
  tinygltf::TinyGLTF writer;
  return writer.WriteGltfSceneToFile(&model, fileName, false, true, false, true) ? 1 : 0;
}

KV_EXPORT std::int32_t ExportO2C(std::int32_t, const std::uint8_t*, std::int32_t, const std::uint8_t*) {
  // The program asks for the file itself and calls ExportO2C_NoDialog.
  return 0;
}

KV_EXPORT std::int16_t ExportO2C_supported() { return 1; }
