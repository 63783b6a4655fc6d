// KvO2cImport, our object import module: an O2C or OVO object, which here is glTF 2.0 binary
// (metres, y up), read with tinygltf and pushed through the program's interface record as
// triangles in drawing units, z up, each after the colour of its material.
//
// The file comes from outside: nothing it names is read besides it (no external buffers or
// images), every index and count is checked against the data before use, and the node tree is
// walked to a bounded depth.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include <tiny_gltf.h>

#include "drivers/o2c_abi.h"

// Loads a whole object file into memory, lets tinygltf parse it and walks the node tree, sending
// triangles to the caller's record. PushNode multiplies the placements on the way down,
// PushPrimitive gathers the corners through Index and Position, which both read by way of Element,
// and TPush converts them and calls the record. Damaged data costs just the triangle, primitive or
// node it belongs to; the rest is still sent.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace abi = kv::o2cabi;

// Roots count as depth 0. The bound also ends the recursion when a node's children lead back to
// it.
constexpr int kMaxNodeDepth = 32;
// Larger files are no objects a drawing could hold.
constexpr std::streamoff kMaxFileBytes = 256 << 20;

using TMatrix = std::array<double, 16>;  // column-major, as glTF writes it

TMatrix Identity() {
  TMatrix m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

// The product applies b first and a second. Element (row, c) lies at c * 4 + row; reading it the
// other way round would transpose the matrix.
TMatrix Multiply(const TMatrix& a, const TMatrix& b) {
  TMatrix r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double v = 0;
      for (int k = 0; k < 4; ++k) v += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = v;
    }
  return r;
}

// The node's placement relative to its parent. A full matrix wins; otherwise it is built from
// translation, rotation and scale, a missing one counting as identity.
TMatrix NodeMatrix(const tinygltf::Node& node) {
  if (node.matrix.size() == 16) {
    TMatrix m;
    for (int i = 0; i < 16; ++i) m[i] = node.matrix[i];
    return m;
  }
  TMatrix t = Identity(), r = Identity(), s = Identity();
  if (node.translation.size() == 3)
    for (int i = 0; i < 3; ++i) t[12 + i] = node.translation[i];
  if (node.scale.size() == 3)
    for (int i = 0; i < 3; ++i) s[i * 5] = node.scale[i];
  if (node.rotation.size() == 4) {
    // The quaternion comes as x, y, z, w and is taken to be of unit length. A quarter turn about
    // z, (0, 0, 0.7071, 0.7071), gives r[0] = 0, r[1] = 1, r[4] = -1 and r[5] = 0, so the x axis
    // turns onto y.
    const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
    r[0] = 1 - 2 * (y * y + z * z);
    r[1] = 2 * (x * y + z * w);
    r[2] = 2 * (x * z - y * w);
    r[4] = 2 * (x * y - z * w);
    r[5] = 1 - 2 * (x * x + z * z);
    r[6] = 2 * (y * z + x * w);
    r[8] = 2 * (x * z + y * w);
    r[9] = 2 * (y * z - x * w);
    r[10] = 1 - 2 * (x * x + y * y);
  }
  // Scale acts first, then rotation, then translation, the order glTF lays down.
  return Multiply(t, Multiply(r, s));
}

// The bytes of element i of an accessor, or nullptr when they lie outside its buffer.
const unsigned char* Element(const tinygltf::Model& model, const tinygltf::Accessor& accessor, std::size_t i,
                             std::size_t elementSize) {
  // An accessor without a buffer view has -1 here and yields no elements.
  if (accessor.bufferView < 0 || static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size())
    return nullptr;
  const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) return nullptr;
  const std::vector<unsigned char>& data = model.buffers[static_cast<std::size_t>(view.buffer)].data;
  // A stride of 0 means the elements are packed: for positions of 12 bytes, element 2 begins 24
  // bytes in. Interleaved data gives its own stride.
  const std::size_t stride = view.byteStride != 0 ? view.byteStride : elementSize;
  const std::size_t offset = view.byteOffset + accessor.byteOffset + i * stride;
  // Tested against the buffer's real length as well as the view's end, since a view may claim more
  // than was loaded.
  if (offset + elementSize > view.byteOffset + view.byteLength || offset + elementSize > data.size()) return nullptr;
  return data.data() + offset;
}

// Accepts only float triples. On false p may already be partly or wholly written, so the caller
// must drop it.
bool Position(const tinygltf::Model& model, const tinygltf::Accessor& accessor, std::size_t i, double (&p)[3]) {
  if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || accessor.type != TINYGLTF_TYPE_VEC3 ||
      i >= accessor.count)
    return false;
  const unsigned char* at = Element(model, accessor, i, 12);
  if (at == nullptr) return false;
  float f[3];
  // Copied because the offset comes from the file and need not be aligned for a float.
  std::memcpy(f, at, sizeof f);
  for (int k = 0; k < 3; ++k) p[k] = f[k];
  // One NaN or infinity would spoil the whole triangle once multiplied by the matrix.
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Reads entry i of an index list, in any of the three widths glTF allows. The vertex number is not
// checked here; Position does that against its own count.
bool Index(const tinygltf::Model& model, const tinygltf::Accessor& accessor, std::size_t i, std::size_t& index) {
  if (i >= accessor.count || accessor.type != TINYGLTF_TYPE_SCALAR) return false;
  switch (accessor.componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
      const unsigned char* at = Element(model, accessor, i, 1);
      if (at == nullptr) return false;
      index = at[0];
      return true;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      const unsigned char* at = Element(model, accessor, i, 2);
      if (at == nullptr) return false;
      // The low byte comes first: 0x34, 0x12 reads as 0x1234.
      index = static_cast<std::size_t>(at[0] | at[1] << 8);
      return true;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      const unsigned char* at = Element(model, accessor, i, 4);
      if (at == nullptr) return false;
      std::uint32_t v;
      std::memcpy(&v, at, 4);
      index = v;
      return true;
    }
    default: return false;
  }
}

// Keeps the last colour sent, so the record hears of a colour only when it changes. The starting
// -1 matches no real colour, which makes the first one always go out.
struct TPush {
  abi::TPipeRecord* record;
  int colour[3] = {-1, -1, -1};

  void Colour(const tinygltf::Model& model, int material) {
    // White stands for a missing material and for any component the factor lacks.
    int rgb[3] = {255, 255, 255};
    if (material >= 0 && static_cast<std::size_t>(material) < model.materials.size()) {
      const std::vector<double>& f = model.materials[static_cast<std::size_t>(material)].pbrMetallicRoughness.baseColorFactor;
      for (int k = 0; k < 3 && static_cast<std::size_t>(k) < f.size(); ++k) {
        const double v = std::isfinite(f[static_cast<std::size_t>(k)]) ? f[static_cast<std::size_t>(k)] : 1;
        // Limited to 0..1 before scaling, so the result fits 0..255: 0.5 becomes 127.5 and rounds
        // to 128, 1.7 becomes 255.
        rgb[k] = static_cast<int>(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255));
      }
    }
    if (rgb[0] == colour[0] && rgb[1] == colour[1] && rgb[2] == colour[2]) return;
    for (int k = 0; k < 3; ++k) colour[k] = rgb[k];
    record->colour(record, static_cast<std::int16_t>(rgb[0]), static_cast<std::int16_t>(rgb[1]),
                   static_cast<std::int16_t>(rgb[2]));
  }

  // A triangle in the node's placement, turned from y up to z up and into drawing units.
  void Triangle(const TMatrix& m, const double (&p)[3][3]) {
    float points[9];
    for (int v = 0; v < 3; ++v) {
      // The corner in glTF's world space, still in metres and with y up.
      double w[3];
      for (int row = 0; row < 3; ++row)
        w[row] = m[row] * p[v][0] + m[4 + row] * p[v][1] + m[8 + row] * p[v][2] + m[12 + row];
      points[3 * v] = static_cast<float>(w[0] * abi::kUnitsPerMetre);
      // Up moves from y to z by a quarter turn about x, so (1, 2, 3) becomes (1, -3, 2) before the
      // units. The minus sign keeps it a rotation; without it the object would come out mirrored.
      points[3 * v + 1] = static_cast<float>(-w[2] * abi::kUnitsPerMetre);
      points[3 * v + 2] = static_cast<float>(w[1] * abi::kUnitsPerMetre);
    }
    static constexpr std::uint8_t kEdges[3] = {1, 1, 1};
    record->polygon(record, 3, points, kEdges);
  }
};

void PushPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive, const TMatrix& m, TPush& push) {
  // A mode of -1 means the file named none, for which glTF prescribes triangles. Strips, fans,
  // lines and points are passed over.
  if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1) return;
  const auto position = primitive.attributes.find("POSITION");
  if (position == primitive.attributes.end() || position->second < 0 ||
      static_cast<std::size_t>(position->second) >= model.accessors.size())
    return;
  const tinygltf::Accessor& points = model.accessors[static_cast<std::size_t>(position->second)];
  const tinygltf::Accessor* indices = nullptr;
  // A negative number means there is no index list and the vertices are used in order. A number
  // beyond the accessors drops the primitive instead, as its order is unknown.
  if (primitive.indices >= 0) {
    if (static_cast<std::size_t>(primitive.indices) >= model.accessors.size()) return;
    indices = &model.accessors[static_cast<std::size_t>(primitive.indices)];
  }
  const std::size_t count = indices != nullptr ? indices->count : points.count;
  push.Colour(model, primitive.material);
  // Comparing t + 2 avoids subtracting from an unsigned count that may be 0. With a count of 7
  // triangles start at 0 and 3, and the odd entry is left out.
  for (std::size_t t = 0; t + 2 < count; t += 3) {
    double p[3][3];
    bool whole = true;
    for (int v = 0; v < 3 && whole; ++v) {
      std::size_t index = t + static_cast<std::size_t>(v);
      // The same variable serves as input and output; Index takes the position by value, so it is
      // not overwritten before use.
      if (indices != nullptr) whole = Index(model, *indices, index, index);
      whole = whole && Position(model, points, index, p[v]);
    }
    if (whole) push.Triangle(m, p);
  }
}

// Sends the node's mesh and then its children, whose placement is relative to this node's. A bad
// node number ends just this branch.
void PushNode(const tinygltf::Model& model, int n, const TMatrix& parent, TPush& push, int depth) {
  if (depth > kMaxNodeDepth || n < 0 || static_cast<std::size_t>(n) >= model.nodes.size()) return;
  const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(n)];
  const TMatrix m = Multiply(parent, NodeMatrix(node));
  if (node.mesh >= 0 && static_cast<std::size_t>(node.mesh) < model.meshes.size())
    for (const tinygltf::Primitive& primitive : model.meshes[static_cast<std::size_t>(node.mesh)].primitives)
      PushPrimitive(model, primitive, m, push);
  for (int child : node.children) PushNode(model, child, m, push, depth + 1);
}

// Nothing besides the object file is ever read.
bool NoFileExists(const std::string&, void*) { return false; }
std::string SameFilePath(const std::string& path, void*) { return path; }
bool NoFileRead(std::vector<unsigned char>*, std::string* err, const std::string&, void*) {
  if (err != nullptr) *err += "external data refused\n";
  return false;
}
bool NoFileWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }
// Answers true without decoding, so that an object with textures still loads; only its base
// colours are used.
bool NoImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  return true;
}

}  // namespace

// Answers 0 before any call on the record, so a refused file leaves nothing half sent. An answer
// of 1 means the file was parsed, even if no triangle came of it.
KV_EXPORT std::int32_t O2cImportPipeFile(abi::TPipeRecord* record, const char* fileName) {
  if (record == nullptr || record->polygon == nullptr || record->colour == nullptr || fileName == nullptr) return 0;
  // Opened at its end so that tellg gives the size; a failed tellg gives -1, which the test below
  // refuses as well.
  std::ifstream in(fileName, std::ios::binary | std::ios::ate);
  if (!in) return 0;
  const std::streamoff size = in.tellg();
  if (size <= 0 || size > kMaxFileBytes) return 0;
  in.seekg(0);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return 0;
  tinygltf::TinyGLTF loader;
  // Must be set before loading, when tinygltf would otherwise open files the object names.
  loader.SetFsCallbacks({NoFileExists, SameFilePath, NoFileRead, NoFileWrite, nullptr});
  loader.SetImageLoader(NoImage, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  if (!loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), ""))
    return 0;
  TPush push{record};
  const TMatrix identity = Identity();
  // The default scene is used if it is valid, otherwise the first one.
  if (model.defaultScene >= 0 && static_cast<std::size_t>(model.defaultScene) < model.scenes.size()) {
    for (int n : model.scenes[static_cast<std::size_t>(model.defaultScene)].nodes) PushNode(model, n, identity, push, 0);
  } else if (!model.scenes.empty()) {
    for (int n : model.scenes.front().nodes) PushNode(model, n, identity, push, 0);
  } else {
    for (std::size_t n = 0; n < model.nodes.size(); ++n) PushNode(model, static_cast<int>(n), identity, push, 0);
  }
  return 1;
}
