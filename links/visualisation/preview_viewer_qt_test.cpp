// Our preview module's viewer on Qt's offscreen platform: a slab with an opening and a wall of
// another colour, shown, grabbed (KV_SHOT_DIR keeps the picture) and closed with Esc.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <set>
#include <string>

#include "drivers/ovvisu_abi.h"
#include "platform/system/dynamic_library.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

// The module calls have to run in this order: begin opens an area, each addPol adds one polygon,
// end closes the area into an object, and make turns the object into the instance that show draws.
TEST(PreviewViewer, ShowsTheInstancesFlatShadedAndClosesWithEscape) {
  std::int32_t error = 0;
  platform::TModuleHandle visu = platform::LoadModule("ovvisu", error);
  platform::TModuleHandle pv = platform::LoadModule("pvdlg", error);
  // Both handles are checked before any entry is looked up in them, and the five entries below are
  // checked together before the first is called.
  ASSERT_NE(visu, nullptr);
  ASSERT_NE(pv, nullptr);
  auto* begin = reinterpret_cast<ovabi::TBeginAreaObj*>(platform::ModuleEntry(visu, "lmBeginAreaObj"));
  auto* addPol = reinterpret_cast<ovabi::TAreaObjAddPol*>(platform::ModuleEntry(visu, "lmAreaObjAddPol"));
  auto* end = reinterpret_cast<ovabi::TEndAreaObj*>(platform::ModuleEntry(visu, "lmEndAreaObj"));
  auto* make = reinterpret_cast<ovabi::TMakeIObj*>(platform::ModuleEntry(visu, "lmMakeIObj"));
  auto* show = reinterpret_cast<ovabi::TShowPreview*>(platform::ModuleEntry(pv, "ZeigeVorschauDialog"));
  ASSERT_TRUE(begin && addPol && end && make && show);

  // Writes the colour as three floats at byte offsets 0, 4 and 8; the rest of the material record
  // stays zero.
  const auto material = [](float r, float g, float b) {
    std::array<std::uint8_t, ovabi::kMaterialSize> m{};
    ovabi::PutFloat(&m[0], r);
    ovabi::PutFloat(&m[4], g);
    ovabi::PutFloat(&m[8], b);
    return m;
  };
  std::int32_t area = 0;
  begin(0, 90, &area);
  // Each point takes five floats, of which the last two are zero here. The slab is a 4 by 4 square
  // at height 0, the hole a unit square inside it from (1,1) to (2,2), and the wall stands 3 high
  // on the slab's edge at y = 4.
  const float slab[] = {0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0, 4, 0, 0, 0};
  const float hole[] = {1, 1, 0, 0, 0, 2, 1, 0, 0, 0, 2, 2, 0, 0, 0, 1, 2, 0, 0, 0};
  const float wall[] = {0, 4, 0, 0, 0, 4, 4, 0, 0, 0, 4, 4, 3, 0, 0, 0, 4, 3, 0, 0};
  std::uint8_t polygon[ovabi::kPolygonSize] = {};
  // The record's leading int has to match the number of loops passed: 2 for the outline and its
  // hole, then 1 when the same buffer is used again for the wall.
  ovabi::PutInt(polygon, 2);
  const float* slabLoops[] = {slab, hole};
  const std::int32_t slabCounts[] = {4, 4};
  const auto red = material(0.8f, 0.2f, 0.2f), blue = material(0.2f, 0.3f, 0.9f);
  addPol(area, 0, polygon, -1, red.data(), 0, slabLoops, slabCounts);
  ovabi::PutInt(polygon, 1);
  const float* wallLoops[] = {wall};
  const std::int32_t wallCounts[] = {4};
  addPol(area, 0, polygon, -1, blue.data(), 0, wallLoops, wallCounts);
  std::int32_t object = 0;
  std::uint8_t result[ovabi::kResultSize] = {};
  end(area, &object, result);
  ASSERT_NE(ovabi::GetInt(result + ovabi::kResultUsable), 0);
  // With the identity matrix the instance keeps the object's own coordinates.
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::uint8_t instance[ovabi::kInstanceSize] = {};
  make(object, 0, 0, 0, 0, -1, -1, identity, instance);
  ASSERT_NE(ovabi::GetInt(instance), 0);

  QImage picture;
  // The timer is armed before show because show blocks while the dialog is open, so only the
  // dialog's own event loop can run this code.
  QTimer::singleShot(200, [&picture] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    // The picture is taken before Esc is sent, while the dialog is still open.
    picture = dialog->grab().toImage();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &esc);
  });
  std::uint8_t scene[ovabi::kSceneSize] = {};
  EXPECT_EQ(show(1, instance, 1, scene), 1);
  ASSERT_FALSE(picture.isNull()) << "the viewer was shown modally";
  const char* keep = std::getenv("KV_SHOT_DIR");
  picture.save(QString::fromStdString((keep ? std::string(keep) : ::testing::TempDir()) + "/object_viewer.png"));
  std::set<QRgb> colours;
  // Every fourth pixel in both directions is enough to meet the flat areas, and reads about a
  // sixteenth of the image.
  for (int y = 0; y < picture.height(); y += 4)
    for (int x = 0; x < picture.width(); x += 4) colours.insert(picture.pixel(x, y));
  EXPECT_GT(colours.size(), 3u) << "background, two shaded colours and their edges";
  platform::FreeModule(pv);
  platform::FreeModule(visu);
}

}  // namespace
}  // namespace kv
