// Our window and door modules, offscreen, in the whole editing cycle: the window dialog's OK
// writes the module's parameters and the symbol has the typed size and the chosen glass colour;
// the viewer shows a symbol this editor did not make. Both are saved as pictures to look at.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/testing/undo_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/text/length_format.h"
#include "geometry/tolerance.h"
#include "platform/files/ini_file.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"
#include "symbols/library/symbol_define.h"
#include "symbols/library/symbol_files.h"
#include "walls/parametric/window_door_symbols.h"
#include "walls/parametric/window_module_bindings.h"
#include "walls/testing/window_symbol_files.h"

namespace kv {
namespace {
namespace window_modules_test {

namespace fs = std::filesystem;
// Drawing units in a centimetre, about 12.598: a window 120 cm wide spans about 1511.8 units.
constexpr double kUnitsPerCentimetre = 10 / 0.79375;

// The pictures go to the system's temporary folder and not to the fixture's own; a later run
// writes over them under the same name.
std::string Picture(const char* name) { return (fs::temp_directory_path() / name).string(); }

// Sets up the program-wide state the cycle reads: message texts, configuration file names, metric
// lengths and the module names. Setting the names also unloads the modules, so a test does not
// take over objects from an earlier one.
class OurWindowModules : public ::testing::Test {
 protected:
  OurWindowModules() : u(2) {
    GeometryState().WorldPixelSize = 1;
    testing::UseShippedMessageTexts();
    InitConfigFileNames();
    fs::create_directories(HomeDirectory());
    DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
    SetWindowModuleNames(kWindowDialogModuleName, kWindowConstructionModuleName);
    // Unattended, the dialog module would answer 1 by itself and the acts would find no dialog to
    // work on.
    SetWindowModulesUnattended(false);
    work = temp.Path("VIDeda3") + "/";
  }
  ~OurWindowModules() override {
    // Runs before the members are destroyed, so the modules are gone while the temporary folder
    // object still exists.
    UnloadWindowModules();
    InitConfigFileNames();
  }

  // Runs the cycle with `act` applied to each modal dialog as it shows, in turn.
  int Run(int kind, std::vector<std::function<void(QWidget&)>> acts) {
    // The cycle blocks in a dialog's own event loop, so a timer started beforehand looks every 10
    // ms for a modal widget. The last widget handled is remembered, which keeps a dialog that is
    // still open at the next tick from getting the following act too. A dialog beyond the end of
    // the list gets no act and is left waiting.
    std::size_t at = 0;
    QWidget* last = nullptr;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == last || at >= acts.size()) return;
      last = modal;
      acts[at++](*modal);
    });
    watch.start(10);
    const int result = EditWindowDoor3DSymbol(kind, work);
    // Catches a cycle that ended with fewer dialogs than the test has acts for.
    EXPECT_EQ(at, acts.size());
    return result;
  }
  std::vector<TEntityRecord> Members(const std::string& name) {
    return testing::SymbolFileMembers(WindowSymbolPath(work), name);
  }

  testing::TUndoFixture u;
  testing::FakeMessageBoxes boxes;
  testing::TTempFolder temp;
  std::string work;
};

TEST_F(OurWindowModules, TheWindowDialogsOkMakesASymbolOfTheTypedSize) {
  const int result = Run(kWindowSymbol, {[](QWidget& dialog) {
                           // Lengths are typed in metres, the fixture's unit system, while the
                           // parameter file holds centimetres: 1.2 is written as 120 and 1.5 as
                           // 150.
                           dialog.findChild<QLineEdit*>("width")->setText("1.2");
                           dialog.findChild<QLineEdit*>("height")->setText("1.5");
                           auto* glass = dialog.findChild<QComboBox*>("glassColour");
                           // Looks the colour up by the item's data, so the test does not depend
                           // on the order of the list.
                           glass->setCurrentIndex(glass->findData(5));
                           dialog.grab().save(QString::fromStdString(Picture("window_dialog.png")));
                           dialog.findChild<QPushButton*>("ok")->click();
                         }});
  ASSERT_EQ(result, 1);
  const platform::TIniFile par = [&] {
    platform::TIniFile ini;
    ini.Load(WindowParameterFile(work));
    return ini;
  }();
  EXPECT_TRUE(HasModuleParameters(work));
  EXPECT_EQ(par.ReadString("mb-Params", "Width", ""), "120");
  EXPECT_EQ(par.ReadString("mb-Params", "Height", ""), "150");
  EXPECT_EQ(par.ReadString("Colors", "Glas", ""), "5");
  const std::vector<TEntityRecord> members = Members("OKNO");
  ASSERT_FALSE(members.empty());
  // The bounds start inside out, so the first point replaces them all.
  double minX = 1e30, maxX = -1e30, minZ = 1e30, maxZ = -1e30;
  int glass = 0;
  for (const TEntityRecord& m : members) {
    EXPECT_EQ(m.type, TEntityType::slab3d);
    for (int i = 0; i < m.npnts; ++i) {
      const TVec3 p = m.poly[i];
      // The record's thick is a point, the counterpart of poly[0] on the opposite face, so the
      // slab's offset is thick - poly[0]. With poly[0] at (10, 0, 0) and thick at (10, 5, 0), the
      // vertex (40, 0, 0) gives (40, 5, 0). Both faces count towards the extents.
      const TVec3 q = MakeVec(p.x + m.thick.x - m.poly[0].x, p.y + m.thick.y - m.poly[0].y, p.z + m.thick.z - m.poly[0].z);
      for (const TVec3& v : {p, q}) {
        minX = std::min(minX, double(v.x));
        maxX = std::max(maxX, double(v.x));
        minZ = std::min(minZ, double(v.z));
        maxZ = std::max(maxZ, double(v.z));
      }
    }
    // Colour 5 is the one picked in the dialog, so this counts the slabs that took it.
    if (m.color == 5) ++glass;
  }
  // Converted before the comparison, so the tolerance is a thousandth of a centimetre and not of a
  // drawing unit.
  EXPECT_NEAR((maxX - minX) / kUnitsPerCentimetre, 120, 1e-3);
  EXPECT_NEAR((maxZ - minZ) / kUnitsPerCentimetre, 150, 1e-3);
  EXPECT_EQ(glass, 2) << "the two casements' panes";
  EXPECT_TRUE(fs::exists(WindowHolePath(work) + ".SM6"));
}

// A symbol this editor did not make: the viewer first, its front view painted; "Nový" starts a
// new definition in the door dialog, whose Storno asks and ends the cycle with 0.
TEST_F(OurWindowModules, TheViewerShowsASymbolAndNewStartsTheDialog) {
  // The symbol and its parameter file are written before the cycle starts, so the folder has to be
  // there already.
  fs::create_directories(work);
  TEntityRecord line = u.Line(0, 0);
  // The line goes on the second layer and the filter names that layer, which is how the definition
  // picks it up.
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), u.layers[1]));
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, u.layers[1]);
  TSymbolDefRecord def;
  ASSERT_TRUE(DefineSymbolFromEntities(def, filter, TVec3{}, "CIZI", TDefineSymbolOptions{}));
  ASSERT_EQ(WriteSymbolFile(def, WindowSymbolPath(work)), kSymbolFileWritten);
  // There is no mb-Params section here, the one the dialog's OK fills with the sizes in the test
  // above.
  testing::WriteFileBytes(WindowParameterFile(work), "[Basics]\r\nElement=2\r\nType=2\r\n[Colors]\r\nPanel=3\r\n");
  boxes.answer = 6;  // yes: the cancel stands
  bool sawDoor = false;
  const int result = Run(kDoorSymbol, {[](QWidget& viewer) {
                                         EXPECT_NE(viewer.findChild<QWidget*>("frontView"), nullptr);
                                         viewer.grab().save(QString::fromStdString(Picture("window_viewer.png")));
                                         viewer.findChild<QPushButton*>("new")->click();
                                       },
                                       [&](QWidget& dialog) {
                                         // Only the door dialog is expected to have this box, so
                                         // finding it tells that the viewer's button led there and
                                         // not to the window dialog.
                                         sawDoor = dialog.findChild<QComboBox*>("doorType") != nullptr;
                                         dialog.grab().save(QString::fromStdString(Picture("door_dialog.png")));
                                         dialog.findChild<QPushButton*>("cancel")->click();
                                       }});
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(sawDoor);
  // The cancelled definition must not leave module parameters behind.
  EXPECT_FALSE(HasModuleParameters(work));
}

}  // namespace window_modules_test
}  // namespace
}  // namespace kv
