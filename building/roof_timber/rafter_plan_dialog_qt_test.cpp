// Our rafter-plan module's dialog, offscreen: its five pages, lengths shown and read through the
// program's callbacks, OK writing the values back, Storno answering 0 and changing nothing.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "drivers/roof_modules_abi.h"
#include "platform/system/dynamic_library.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {
namespace rafter_plan_test {

using namespace roofmod;

// A static list, because ToLength is handed to the module as a plain function pointer and has no
// other place to record what it was asked to read. The test clears it before the first dialog and
// searches it afterwards.
std::vector<std::string>& ReadTexts() {
  static std::vector<std::string> texts;
  return texts;
}
// Lengths as the program would show them in metres, with a decimal comma.
const char* ToText(double units) {
  // Static so that the returned pointer outlives the call. The next call overwrites the text, so
  // only one result can be held at a time.
  static std::string text;
  char buffer[64];
  // One unit is 0.79375 mm: the 0.9 m spacing of TPlace is about 1133.86 units and comes out as
  // "0.90", then "0,90". ToLength goes the other way, "2,5" giving about 3149.6 units.
  std::snprintf(buffer, sizeof buffer, "%.2f", units * 0.79375 / 1000);
  text = buffer;
  for (char& c : text)
    if (c == '.') c = ',';
  return text.c_str();
}
std::uint8_t ToLength(const char* text, double* units) {
  ReadTexts().push_back(text);
  std::string t = text;
  for (char& c : t)
    if (c == ',') c = '.';
  char* end = nullptr;
  const double metres = std::strtod(t.c_str(), &end);
  // Refuses a text without a leading number, such as "drei" or an empty one, and a number with
  // anything after it. The target is then left as it was.
  if (end == t.c_str() || *end != 0) return 0;
  *units = metres * 1000 / 0.79375;
  return 1;
}

// When loading fails, the handle and the entry pointers stay null, so the test asserts on them
// before calling. Pass it by reference: a copy would free the same handle a second time.
struct TModule {
  TModule() {
    std::int32_t error = 0;
    handle = platform::LoadModule("zevadu", error);
    if (!handle) return;
    init = reinterpret_cast<TKvInitSparrenPlan*>(platform::ModuleEntry(handle, "KVINITSPARRENPLAN"));
    plan = reinterpret_cast<TKvSparrenPlan*>(platform::ModuleEntry(handle, "KVSPARRENPLAN"));
    unattended = reinterpret_cast<TKvSetUnattended*>(platform::ModuleEntry(handle, "KvSetUnattended"));
  }
  ~TModule() { platform::FreeModule(handle); }
  platform::TModuleHandle handle = nullptr;
  TKvInitSparrenPlan* init = nullptr;
  TKvSparrenPlan* plan = nullptr;
  TKvSetUnattended* unattended = nullptr;
};

// Starting values, with lengths in metres. Each run takes a new instance, so what OK wrote in one
// run cannot hide a wrong write in the next.
struct TPlace {
  TRoofGeneral general{0.3, 0.06, 0.15, 0, 0, 0};
  TRoofDetails details{1, 1, 1, 1, 0, 0, 0.3, 0.1, 0.2, 0};
  TRoofTimber timber{1, 1, 1, 1, 1, 1, 1.6, 2.4, 0.9, 0.1, 0.5};
  TRoofSizes sizes{0.08, 0.16, 0.06, 0.16, 0.1, 0.2, 0.14, 0.14, 0.14, 0.16, 0.14, 0.16, 0.1, 0.2};
  double wall = 0.1, top = 0.13;
};

// Runs the dialog with `act` applied to it once it shows.
std::uint8_t Show(TModule& m, TPlace& p, std::function<void(QWidget&)> act) {
  // The plan call returns only once the dialog is closed, so the action has to come from a timer
  // that fires inside the dialog's own event loop.
  bool acted = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || acted) return;
    // Set before the action runs, so that a timer tick during it cannot start it again.
    acted = true;
    act(*modal);
  });
  watch.start(10);
  const std::uint8_t ok = m.plan(&p.general, &p.details, &p.timber, &p.sizes, &p.wall, &p.top);
  EXPECT_TRUE(acted);
  return ok;
}

TEST(RafterPlanDialog, FivePagesLengthsThroughTheCallbacksOkWritesStornoDoesNot) {
  TModule m;
  ASSERT_NE(m.handle, nullptr);
  ASSERT_NE(m.unattended, nullptr);
  m.unattended(0);
  m.init(0.79375, 3, &ToText, &ToLength, nullptr);
  TPlace p;
  ReadTexts().clear();
  QStringList pages;
  QString shownSpacing;
  const std::uint8_t ok = Show(m, p, [&](QWidget& dialog) {
    auto* tabs = dialog.findChild<QTabWidget*>("Pages");
    for (int i = 0; tabs && i < tabs->count(); ++i) pages << tabs->tabText(i);
    auto* spacing = dialog.findChild<QLineEdit*>("MaxSparrenAbstand");
    shownSpacing = spacing ? spacing->text() : QString();
    // The page is switched before the grab, so the saved picture shows the third page, index 2.
    if (tabs) tabs->setCurrentIndex(2);
    dialog.grab().save(QString::fromStdString((std::filesystem::temp_directory_path() / "rafter_plan_dialog.png").string()));
    if (spacing) spacing->setText("2,5");
    dialog.findChild<QPushButton*>("OK")->click();
  });
  EXPECT_EQ(pages, (QStringList{QString::fromUtf8("Obecně"), "Detaily", "Konstrukce", QString::fromUtf8("Rozměry"),
                                "Pozednice"}));
  EXPECT_EQ(shownSpacing, "0,90");
  EXPECT_EQ(ok, 1);
  // The edited value is back in metres although ToLength answered in units. The tolerance allows
  // for the rounding of that conversion.
  EXPECT_NEAR(p.timber.MaxSparrenAbstand, 2.5, 1e-9);
  EXPECT_NEAR(p.top, 0.13, 1e-9);
  EXPECT_NE(std::find(ReadTexts().begin(), ReadTexts().end(), "2,5"), ReadTexts().end());

  // A text that is no length keeps the dialog open; Storno then answers 0 and writes nothing.
  TPlace q;
  const std::uint8_t cancelled = Show(m, q, [](QWidget& dialog) {
    dialog.findChild<QLineEdit*>("WandAbstand")->setText("drei");
    dialog.findChild<QPushButton*>("OK")->click();
    EXPECT_TRUE(dialog.isVisible());
    dialog.findChild<QPushButton*>("Storno")->click();
  });
  EXPECT_EQ(cancelled, 0);
  // Compared exactly, as a cancelled dialog must not even write back a converted copy of the
  // value.
  EXPECT_EQ(q.wall, 0.1);

  // Unattended it confirms at once without showing anything.
  m.unattended(1);
  // Called directly and not through Show, which would fail its check that a modal dialog had
  // appeared.
  TPlace r;
  EXPECT_EQ(m.plan(&r.general, &r.details, &r.timber, &r.sizes, &r.wall, &r.top), 1);
  m.unattended(0);
}

}  // namespace rafter_plan_test
}  // namespace
}  // namespace kv
