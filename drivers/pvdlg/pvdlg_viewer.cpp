// The viewer of PvDlg, our preview and export module: the triangles shown flat-shaded in a modal
// dialog, far ones first; a drag turns, the wheel zooms, Esc closes. When the program runs
// unattended it closes at once.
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
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "drivers/pvdlg/pvdlg_viewer_api.h"

// Copies the caller's triangles into a widget that measures them once, then projects, shades and
// sorts them anew at each paint. The mouse and wheel handlers change just the view angles and the
// zoom and ask for a repaint; the triangles stay as they came. PvDlgShowViewer builds the dialog
// round that widget and stays in its event loop until it closes, so a QApplication has to exist
// first.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Filled by one memcpy from the caller's 12 singles, so the corners must stay before the colour,
// without padding.
struct TTriangle {
  float p[3][3];
  float rgb[3];
};
static_assert(sizeof(TTriangle) == 12 * sizeof(float));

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
    // Half the diagonal of the bounding box: 6 x 8 x 0 m gives 10 / 2 = 5. The floor of 0.001
    // keeps the division in paintEvent finite when all corners coincide.
    if (!triangles_.empty())
      radius_ = std::max(0.001f, std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]) / 2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(40, 44, 52));
    painter.setRenderHint(QPainter::Antialiasing);
    const double ca = std::cos(azimuth_), sa = std::sin(azimuth_), ce = std::cos(elevation_), se = std::sin(elevation_);
    // Pixels per metre: at zoom 1 the model's diameter takes 2 / 2.2, about 91 %, of the shorter
    // side. With 480 pixels and radius 5 that is 480 / 11, about 43.6.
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
        // Depth grows away from the eye; with a positive elevation higher points come out nearer,
        // so the model is seen from above.
        v[c][1] = y1 * ce - z * se;  // depth
        v[c][2] = y1 * se + z * ce;  // up
      }
      const double ux = t.p[1][0] - t.p[0][0], uy = t.p[1][1] - t.p[0][1], uz = t.p[1][2] - t.p[0][2];
      const double wx = t.p[2][0] - t.p[0][0], wy = t.p[2][1] - t.p[0][1], wz = t.p[2][2] - t.p[0][2];
      double n[3] = {uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx};
      const double len = std::hypot(n[0], n[1], n[2]);
      // The absolute value lights both sides alike, so the corners' winding does not matter. Shade
      // runs from 0.45 to nearly 1; a triangle without area gets 1 instead of a division by zero.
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
    // At 0.01 radian a pixel a drag of 100 pixels turns about 57 degrees; the clamp stops the tilt
    // at about 86, short of looking straight down or up.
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

}  // namespace

KV_EXPORT std::int32_t PvDlgShowViewer(const float* triangles, std::int32_t count, const char* sceneName) {
  if (QApplication::instance() == nullptr) return 0;
  std::vector<TTriangle> shown(static_cast<std::size_t>(std::max(count, 0)));
  if (!shown.empty() && triangles != nullptr) std::memcpy(shown.data(), triangles, shown.size() * sizeof(TTriangle));
  QDialog dialog(QApplication::activeWindow());
  const char* name = sceneName != nullptr ? sceneName : "";
  // Latin-1 keeps each byte's number as the code point, so byte 0x9A, š in CP1250, has to be
  // replaced by U+0161.
  dialog.setWindowTitle(QStringLiteral("ObjectViewer - ") + QString::fromLatin1(name).replace(QChar(0x9A), QChar(0x161)));
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new TPreviewView(std::move(shown));
  view->setObjectName("ObjectViewerView");
  layout->addWidget(view);
  dialog.setObjectName("ObjectViewer");
  // Queued before exec, because the zero timer fires once the dialog's own loop runs.
  if (Unattended()) {
    // Shown for a moment, so that a grab of the screen finds it, then closed.
    QTimer::singleShot(0, &dialog, &QDialog::reject);
  }
  dialog.exec();
  return 1;
}
