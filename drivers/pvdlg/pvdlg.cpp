// PvDlg, our preview and export module: the instances of libovvisu.so shown in a modal viewer
// (flat-shaded triangles, far ones first; a drag turns, the wheel zooms, Esc closes) or written as
// an O2C object file, which here is glTF 2.0 binary: metres, y up, one material per colour.
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPolygonF>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>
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

#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TTriangle {
  float p[3][3];
  float rgb[3];
};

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

class TPreviewView final : public QWidget {
 public:
  explicit TPreviewView(std::vector<TTriangle> triangles) : triangles_(std::move(triangles)) {
    setMinimumSize(640, 480);
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const TTriangle& t : triangles_)
      for (const auto& p : t.p)
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], p[k]);
          hi[k] = std::max(hi[k], p[k]);
        }
    for (int k = 0; k < 3; ++k) centre_[k] = triangles_.empty() ? 0 : (lo[k] + hi[k]) / 2;
    radius_ = 1;
    if (!triangles_.empty())
      radius_ = std::max(0.001f, std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]) / 2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(40, 44, 52));
    painter.setRenderHint(QPainter::Antialiasing);
    const double ca = std::cos(azimuth_), sa = std::sin(azimuth_), ce = std::cos(elevation_), se = std::sin(elevation_);
    const double scale = zoom_ * std::min(width(), height()) / (2.2 * radius_);
    struct TDrawn {
      QPolygonF poly;
      double depth;
      QColor colour;
    };
    std::vector<TDrawn> drawn;
    const double light[3] = {0.3, -0.5, 0.8};
    for (const TTriangle& t : triangles_) {
      double v[3][3];
      for (int c = 0; c < 3; ++c) {
        const double x = t.p[c][0] - centre_[0], y = t.p[c][1] - centre_[1], z = t.p[c][2] - centre_[2];
        const double x1 = x * ca - y * sa, y1 = x * sa + y * ca;  // about z
        v[c][0] = x1;
        v[c][1] = y1 * ce - z * se;  // depth
        v[c][2] = y1 * se + z * ce;  // up
      }
      const double ux = t.p[1][0] - t.p[0][0], uy = t.p[1][1] - t.p[0][1], uz = t.p[1][2] - t.p[0][2];
      const double wx = t.p[2][0] - t.p[0][0], wy = t.p[2][1] - t.p[0][1], wz = t.p[2][2] - t.p[0][2];
      double n[3] = {uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx};
      const double len = std::hypot(n[0], n[1], n[2]);
      const double shade = len > 0 ? 0.45 + 0.55 * std::fabs((n[0] * light[0] + n[1] * light[1] + n[2] * light[2]) / len) : 1;
      TDrawn d;
      for (const auto& p : v) d.poly << QPointF(width() / 2.0 + p[0] * scale, height() / 2.0 - p[2] * scale);
      d.depth = (v[0][1] + v[1][1] + v[2][1]) / 3;
      d.colour = QColor::fromRgbF(static_cast<float>(std::min(1.0, t.rgb[0] * shade)),
                                  static_cast<float>(std::min(1.0, t.rgb[1] * shade)),
                                  static_cast<float>(std::min(1.0, t.rgb[2] * shade)));
      drawn.push_back(d);
    }
    std::sort(drawn.begin(), drawn.end(), [](const TDrawn& a, const TDrawn& b) { return a.depth > b.depth; });
    for (const TDrawn& d : drawn) {
      painter.setPen(QPen(d.colour.darker(130), 0));
      painter.setBrush(d.colour);
      painter.drawPolygon(d.poly);
    }
  }
  void mousePressEvent(QMouseEvent* e) override { last_ = e->position(); }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPointF d = e->position() - last_;
    last_ = e->position();
    azimuth_ += d.x() * 0.01;
    elevation_ = std::clamp(elevation_ + d.y() * 0.01, -1.5, 1.5);
    update();
  }
  void wheelEvent(QWheelEvent* e) override {
    zoom_ = std::clamp(zoom_ * (e->angleDelta().y() > 0 ? 1.15 : 1 / 1.15), 0.05, 50.0);
    update();
  }

 private:
  std::vector<TTriangle> triangles_;
  float centre_[3] = {0, 0, 0};
  float radius_ = 1;
  double azimuth_ = -0.6, elevation_ = 0.9, zoom_ = 1;
  QPointF last_;
};

bool Unattended() {
  return qApp == nullptr || qApp->property("kavrelUnattended").toBool();
}

template <class T>
void Append(std::vector<unsigned char>& bytes, const T& value) {
  const auto* p = reinterpret_cast<const unsigned char*>(&value);
  bytes.insert(bytes.end(), p, p + sizeof value);
}

}  // namespace

KV_EXPORT std::int32_t ZeigeVorschauDialog(std::int32_t count, const std::uint8_t* instances, std::int32_t,
                                           const std::uint8_t* scene) {
  if (QApplication::instance() == nullptr) return 0;
  QDialog dialog(QApplication::activeWindow());
  const char* name = scene != nullptr ? reinterpret_cast<const char*>(scene + kv::ovabi::kSceneName) : "";
  dialog.setWindowTitle(QStringLiteral("ObjectViewer - ") + QString::fromLatin1(name).replace(QChar(0x9A), QChar(0x161)));
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new TPreviewView(Gather(count, instances));
  view->setObjectName("ObjectViewerView");
  layout->addWidget(view);
  dialog.setObjectName("ObjectViewer");
  if (Unattended()) {
    // Shown for a moment, so that a grab of the screen finds it, then closed.
    QTimer::singleShot(0, &dialog, &QDialog::reject);
  }
  dialog.exec();
  return 1;
}

KV_EXPORT std::int32_t ExportO2C_NoDialog(std::int32_t count, const std::uint8_t* instances, std::int32_t,
                                          const std::uint8_t*, const char* fileName) {
  if (fileName == nullptr) return 0;
  const std::vector<TTriangle> triangles = Gather(count, instances);
  // One primitive per colour; positions turned from z up to y up (x, z, -y).
  std::map<std::array<float, 3>, std::vector<std::array<float, 3>>> byColour;
  for (const TTriangle& t : triangles)
    for (const auto& p : t.p) byColour[{t.rgb[0], t.rgb[1], t.rgb[2]}].push_back({p[0], p[2], -p[1]});
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "Kavrel";
  tinygltf::Buffer buffer;
  tinygltf::Mesh mesh;
  for (const auto& [rgb, points] : byColour) {
    tinygltf::Material material;
    material.pbrMetallicRoughness.baseColorFactor = {rgb[0], rgb[1], rgb[2], 1.0};
    material.pbrMetallicRoughness.metallicFactor = 0;
    material.doubleSided = true;
    model.materials.push_back(material);
    const std::size_t offset = buffer.data.size();
    std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const auto& p : points)
      for (int k = 0; k < 3; ++k) {
        Append(buffer.data, p[static_cast<std::size_t>(k)]);
        lo[static_cast<std::size_t>(k)] = std::min(lo[static_cast<std::size_t>(k)], p[static_cast<std::size_t>(k)]);
        hi[static_cast<std::size_t>(k)] = std::max(hi[static_cast<std::size_t>(k)], p[static_cast<std::size_t>(k)]);
      }
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = buffer.data.size() - offset;
    view.target = TINYGLTF_TARGET_ARRAY_BUFFER;
    model.bufferViews.push_back(view);
    tinygltf::Accessor accessor;
    accessor.bufferView = static_cast<int>(model.bufferViews.size() - 1);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.count = points.size();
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
    model.buffers.push_back(buffer);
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
