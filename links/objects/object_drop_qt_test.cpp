// An object file dropped on the program's main window, offscreen: the window hands the drop to the
// file layer, whose keys reach the engine's real root menu; command 134 imports the object as a
// symbol and the placement waits for its point (placing itself is the harness tests' to see).
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "database/objects/integrity_check.h"
#include "database/symbols/symbol_defs.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/vectorise.h"
#include "display/testing/headless_display.h"
#include "engine/core/command_objects.h"
#include "files/main_file_handlers.h"
#include "foundation/files/dropped_file.h"
#include "foundation/files/file_dos.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "links/commands/numbered_commands.h"
#include "links/objects/o2c_import.h"
#include "links/visualisation/ov_visu.h"
#include "platform/dialogs/file_dialog.h"
#include "shell/testing/startup_home.h"
#include "shell/window/main_window_qt.h"
#include "symbols/commands/symbol_menu_modes.h"

namespace kv {
namespace {
namespace object_drop_qt_test {

constexpr std::int16_t kPlaceSymbolMode = 416;

// A wall face of 2 m x 3 m in colour 1: what the object file holds.
void WallFace(TDisplayContext& ctx, const TEntityRecord&, const TMat4& matrix, bool, TFaceCallback face) {
  const float m = static_cast<float>(o2cabi::kUnitsPerMetre);
  TEntityRecord r;
  r.type = TEntityType::polygon;
  r.user0 = 1;
  r.color = 1;
  r.npnts = 4;
  r.poly[0] = {0, 0, 0};
  r.poly[1] = {2 * m, 0, 0};
  r.poly[2] = {2 * m, 0, 3 * m};
  r.poly[3] = {0, 0, 3 * m};
  face(ctx, r, r, 0, 0, false, matrix);
}

class TSaveAs final : public platform::TFileDialog {
 public:
  platform::TFileDialogAnswer RunFileDialog(const platform::TFileDialogRequest&) override {
    platform::TFileDialogAnswer a;
    a.accepted = true;
    a.fileName = answer;
    return a;
  }
  std::string answer;
};

class ObjectDropQt : public testing::TConstructionFixture {
 protected:
  ObjectDropQt() : home("kv_object_drop") { Fresh(); }
  ~ObjectDropQt() override {
    ClearDroppedFile();
    Close();
  }

  // The object file written by the visualisation link's export; its system name.
  std::string ExportWall() {
    std::optional<testing::THeadlessDisplay> display(std::in_place, 64, 64, false);
    DeviceSetPaletteRGB(1, 255, 0, 0);
    RegisterFaceGenerator(TEntityType::line, TFaceVariant::plain, WallFace);
    Line({0, 0, 0}, {1, 0, 0});
    const std::string file = ::testing::TempDir() + "/kv_dropped_wall.O2C";
    std::filesystem::remove(file);
    TSaveAs dialog;
    dialog.answer = file;
    platform::TFileDialog* before = platform::InstallFileDialog(&dialog);
    TViewOvrin().ExportO2C();
    platform::InstallFileDialog(before);
    return file;
  }

  TDlgKavrel32Main::TSteps Steps() {
    TDlgKavrel32Main::TSteps steps;
    steps.start = [] { return true; };
    steps.run = [this] {
      while (!quit) {
        if (onWait) onWait();
        QTest::qWait(5);
      }
    };
    steps.close = [this] { quit = true; };
    steps.shutdown = [] {};
    steps.ended = [this] { ended = true; };
    return steps;
  }

  testing::TStartupHome home;
  testing::FakeMessageBoxes boxes;
  std::function<void()> onWait;
  bool quit = false, ended = false;
};

TEST_F(ObjectDropQt, ADroppedObjectFileIsImportedAndItsPlacementStarts) {
  const std::string file = ExportWall();
  ASSERT_TRUE(std::filesystem::exists(file));
  std::string oem;
  ASSERT_TRUE(SystemNameToOem(file, oem));
  // The drawing the object goes into starts empty.
  Fresh();
  RegisterNumberedCommandMode();
  RegisterCommandObjectModes();
  RegisterSymbolMenuModes();
  h().UseRealRootMenu();
  TMainFileCommandsPort* handlersBefore = InstallMainFileHandlers();

  std::vector<std::int16_t> framesAfterDrop;
  std::vector<std::int16_t> rootKeys;
  {
    TDlgKavrel32Main window(h().Gate(), Steps());
    bool done = false;
    onWait = [&] {
      if (done) return;
      done = true;
      QTimer::singleShot(0, &window, [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        // The keys the drop posted reach the engine as the session's next input.
        h().Run();
        framesAfterDrop = h().Frames();
        if (const char* shots = std::getenv("KV_SHOT_DIR")) window.grab().save(QString(shots) + "/object_drop.png");
        // The file layer's close question is no part of this: the window closes as the shell's own.
        InstallPort<TMainFileCommandsPort>(handlersBefore);
        QTimer::singleShot(20, &window, [&window] { window.close(); });
      });
    };
    window.show();
    for (int i = 0; i < 500 && !ended; ++i) QTest::qWait(10);
  }
  InstallPort<TMainFileCommandsPort>(handlersBefore);
  ASSERT_TRUE(ended);

  ASSERT_FALSE(framesAfterDrop.empty());
  EXPECT_NE(std::find(framesAfterDrop.begin(), framesAfterDrop.end(), kPlaceSymbolMode), framesAfterDrop.end())
      << "the placement waits";
  EXPECT_TRUE(DroppedFile().name.empty()) << "the drop is used once";
  TSymbolDefRecord def;
  ASSERT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), O2cSymbolName("file:" + oem), def));
  EXPECT_GT(def.cnt, 0);
  EXPECT_NEAR(def.max.z - def.min.z, 3 * o2cabi::kUnitsPerMetre, 2) << "the wall's 3 m";
  EXPECT_EQ(GetSymbolUrl(def), "file:" + oem);

  // The placement is left; the imported definition stays, the drawing sound.
  h().Key(kBackKey);
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

}  // namespace object_drop_qt_test
}  // namespace
}  // namespace kv
