// The function-key menu window on Qt's offscreen platform, driven through the foundation's key-menu
// calls as the command core drives it: its buttons, their texts and colours, the keys a click
// posts into the event gate, the two strips, and the pictogram popup.
#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/leaving_mode.h"
#include "platform/desktop/event_source_qt.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"
#include "shell/tool_windows/key_menu_window_qt.h"
#include "shell/tool_windows/kv_button_qt.h"
#include "shell/tool_windows/picto_popup_qt.h"
#include "shell/testing/posted_keys_qt.h"
#include "shell/tool_windows/tool_window_qt.h"

namespace kv {
namespace {

constexpr int kKeyRow = 22;
constexpr int kKeyWidth = 110;

QString Utf8Text(const char* text) { return QString::fromUtf8(text); }

class KeyMenuWindowQt : public ::testing::Test {
 protected:
  KeyMenuWindowQt() {
    CreateSharedEventQueue();
    gate.AttachSource(&source);
    SetConfiguredPath(kPictogramPathSlot, pictures.Dir());
    InitKeyMenu();
    window.setCentralWidget(new QWidget);
    dock = new QDockWidget("Menu", &window);
    dock->setObjectName("KVDBTools");
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.resize(700, 600);
    window.show();
    menu = std::make_unique<TKeyMenuWindow>(dock, gate, kKeyRow, kKeyWidth);
    InstallKeyMenuWindowPort(&menu->Port());
  }
  ~KeyMenuWindowQt() override {
    InstallKeyMenuWindowPort(nullptr);
    menu.reset();
    FreeSharedEventQueue();
  }

  // The key codes the input posts while the gate waits, in order.
  std::vector<int> Posted(const std::function<void()>& input) { return testing::KeysPostedDuring(gate, &window, input); }

  int LiveButtons() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int count = 0;
    for (QWidget* child : DockClient(*dock)->findChildren<QWidget*>()) count += dynamic_cast<TKVButton*>(child) ? 1 : 0;
    return count;
  }

  void WritePicture(const std::string& file, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(pictures.Path(file)), "BMP"));
  }

  // A pointer move over key n's button, as the window system delivers it.
  void MoveOver(int n) {
    TKVButton* button = menu->Button(n);
    ASSERT_NE(button, nullptr);
    const QPointF at(5, 5);
    QMouseEvent move(QEvent::MouseMove, at, button->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
  }

  testing::FreshContext fresh;
  testing::TTempFolder pictures{"kv_picto"};
  platform::TQtEventSource source;
  TEventGate gate;
  QMainWindow window;
  QDockWidget* dock;
  std::unique_ptr<TKeyMenuWindow> menu;
};

TEST_F(KeyMenuWindowQt, ButtonsFollowTheKeysOfTheMenu) {
  ClearKeyMenu();
  SetKeyLabelText(1, "LINIE");
  SetKeyLabelText(20, "ZPET");
  RefreshKeyMenu();
  ASSERT_NE(menu->Button(1), nullptr);
  ASSERT_NE(menu->Button(20), nullptr);
  EXPECT_EQ(LiveButtons(), 2);
  EXPECT_EQ(menu->Button(1)->Prefix(), "F1");
  EXPECT_EQ(menu->Button(1)->Caption(), "LINIE");
  EXPECT_EQ(menu->Button(20)->Prefix(), "S0");
  EXPECT_EQ(menu->Button(20)->objectName(), "KVB20");
  const int labelHeight = menu->MenuNameLabel()->height();
  EXPECT_EQ(menu->Button(20)->geometry(), QRect(0, labelHeight + 2 + 19 * kKeyRow, kKeyWidth, kKeyRow));
  EXPECT_EQ(DockClient(*dock)->size(), QSize(kKeyWidth, labelHeight + 2 + 20 * kKeyRow));
  for (const TBtnState& key : KeyMenuState().keys) EXPECT_FALSE(key.dirty);

  ClearKeyMenu();
  RefreshKeyMenu();
  for (int n = 1; n <= kMenuKeys; ++n) EXPECT_EQ(menu->Button(n), nullptr) << "key " << n;
  EXPECT_EQ(LiveButtons(), 0);
}

TEST_F(KeyMenuWindowQt, CzechLettersOfTheCoreShowAsThemselves) {
  // CP852: 0xFC is Ř, 0xD6 Í, 0xA7 ž.
  SetKeyLabelText(2, "\xFC" "EZ");
  SetKeyHint(2, "Ob\xD6lka \xA7lut\xA0");
  RefreshKeyMenu();
  EXPECT_EQ(menu->Button(2)->Caption(), Utf8Text("ŘEZ"));
  EXPECT_EQ(menu->Button(2)->toolTip(), Utf8Text("ObÍlka žlutá"));
  menu->ShowMenuName("\xFC" "EZY");
  EXPECT_EQ(menu->MenuNameLabel()->text(), Utf8Text("ŘEZY"));
}

TEST_F(KeyMenuWindowQt, KeyColoursOfTheMenu) {
  EXPECT_EQ(KeyColour(TKeyColour::Lime), QColor(0, 255, 0));
  EXPECT_EQ(KeyColour(TKeyColour::Red), QColor(255, 0, 0));
  EXPECT_EQ(KeyColour(TKeyColour::HighlightText), QApplication::palette().color(QPalette::HighlightedText));
  // A toggle that is on is down, one that is off up.
  SetToggleKeyLabelText(5, "MRIZ", true);
  SetToggleKeyLabelText(6, "ORTO", false);
  RefreshKeyMenu();
  EXPECT_EQ(menu->Button(5)->ButtonStyle(), TKVButtonStyle::toggle);
  EXPECT_TRUE(menu->Button(5)->Down());
  EXPECT_FALSE(menu->Button(6)->Down());
}

TEST_F(KeyMenuWindowQt, ClicksPostTheirKeys) {
  SetKeyLabelText(3, "KRUH");
  SetKeyLabelText(14, "TEXT");
  RefreshKeyMenu();
  // Left: the key itself (Shift+F4 is 343); right on any key: Shift+F10, back.
  EXPECT_EQ(Posted([this] { QTest::mouseClick(menu->Button(14), Qt::LeftButton); }), std::vector<int>{343});
  EXPECT_EQ(Posted([this] { QTest::mouseClick(menu->Button(3), Qt::LeftButton); }), std::vector<int>{317});
  EXPECT_EQ(Posted([this] { QTest::mouseClick(menu->Button(3), Qt::RightButton); }), std::vector<int>{349});
}

// A key whose mode is not registered shows its label etched in grey, still readable, and pressed it
// still posts its key: the command core answers it. The picture is left in /tmp to be looked at.
TEST_F(KeyMenuWindowQt, AKeyWhoseModeIsMissingShowsItsLabelDimmed) {
  for (std::int16_t mode : {500, 516})
    RegisterMode(mode, testing::LeavingMode());
  ClearKeyMenu();
  // CP852: 0x9F is č, 0xFD ř.
  const struct {
    int key;
    const char* label;
    std::int16_t mode;
  } keys[] = {{1, "Posun", 500}, {2, "Kopie", 501}, {3, "Oto\x9F" "en\xA1", 516}, {15, "K\xFDivky", 360},
              {16, "Texty", 250}, {20, "N\xA0stroje", 0}};
  for (const auto& k : keys) {
    SetKeyLabelText(k.key, k.label);
    SetKeyMode(k.key, k.mode);
  }
  RefreshKeyMenu();
  for (const auto& k : keys) {
    EXPECT_EQ(menu->Button(k.key)->Dimmed(), k.mode != 0 && k.mode != 500 && k.mode != 516) << k.key;
  }

  // The darkest pixel of the caption column: black text on a plain key, the etching's grey on a dimmed one.
  const auto darkest = [](TKVButton* button) {
    const QImage image = button->grab().toImage();
    int least = 255;
    for (int y = 3; y < image.height() - 3; ++y)
      for (int x = button->SplitRange() + 5; x < image.width() - 5; ++x) {
        least = std::min(least, qGray(image.pixel(x, y)));
      }
    return least;
  };
  EXPECT_LT(darkest(menu->Button(1)), 64);
  EXPECT_GE(darkest(menu->Button(2)), 100);
  EXPECT_LE(darkest(menu->Button(2)), 160) << "the label is still drawn";
  ASSERT_TRUE(DockClient(*dock)->grab().save("/tmp/kv_dimmed_label.png"));

  EXPECT_EQ(Posted([this] { QTest::mouseClick(menu->Button(2), Qt::LeftButton); }), std::vector<int>{316});
}

TEST_F(KeyMenuWindowQt, TheTopEdgeTakesTheHorizontalStrip) {
  SetKeyLabelText(1, "LINIE");
  SetKeyLabelText(20, "ZPET");
  RefreshKeyMenu();
  EXPECT_EQ(Sys().keyMenuPosition, 2);
  window.addDockWidget(Qt::TopDockWidgetArea, dock);
  EXPECT_EQ(Sys().keyMenuPosition, 1);
  EXPECT_FALSE(menu->State().Vertical());
  EXPECT_EQ(DockClient(*dock)->size(), QSize(10 * kKeyWidth, 48));
  EXPECT_EQ(menu->Button(1)->geometry(), QRect(0, 0, kKeyWidth, 24));
  EXPECT_EQ(menu->Button(20)->geometry(), QRect(9 * kKeyWidth, 24, kKeyWidth, 24));
  EXPECT_FALSE(menu->MenuNameLabel()->isVisibleTo(dock));
  // Keys labelled now go straight to their place in the strip.
  SetKeyLabelText(12, "OBLOUK");
  RefreshKeyMenu();
  EXPECT_EQ(menu->Button(12)->geometry(), QRect(kKeyWidth, 24, kKeyWidth, 24));
  dock->setFloating(true);
  EXPECT_EQ(Sys().keyMenuPosition, 2);
}

TEST_F(KeyMenuWindowQt, PictogramFilesByName) {
  WritePicture("DVERE.BMP", 30, 20);
  TFPicto picto(gate);
  const struct {
    const char* name;
    bool shown;
  } cases[] = {
      {"DVERE", true},
      {"DVERE   ", true},  // the same name: nothing reloaded
      {"NIC", false},
      {"dvere", true},     // names are found without regard to case
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(picto.ShowPicture(c.name), c.shown) << '"' << c.name << '"';
    EXPECT_EQ(picto.isVisible(), c.shown) << '"' << c.name << '"';
  }
  picto.ShowPicture("DVERE");
  EXPECT_EQ(picto.size(), QSize(30, 20));
  EXPECT_EQ(picto.windowTitle(), "DVERE");
}

TEST_F(KeyMenuWindowQt, PointerOverPictogramKeys) {
  WritePicture("DVERE.BMP", 30, 20);
  SetKeyLabelText(1, "DVERE");
  SetKeyLabelText(2, "OKNO");
  SetKeyLabelText(3, "ZPET");
  SetEnabledKeyCount(2);
  SetKeyMenuMode(1);
  RefreshKeyMenu();
  MoveOver(1);
  TFPicto* picto = menu->Pictogram();
  ASSERT_NE(picto, nullptr);
  EXPECT_TRUE(picto->isVisible());
  const QPoint corner = menu->Button(1)->mapToGlobal(QPoint(menu->Button(1)->width(), 0));
  EXPECT_EQ(picto->pos(), corner + QPoint(5, 0));
  // A key without a picture file, and a key outside the pictogram keys: hidden.
  MoveOver(2);
  EXPECT_FALSE(picto->isVisible());
  MoveOver(1);
  EXPECT_TRUE(picto->isVisible());
  MoveOver(3);
  EXPECT_FALSE(picto->isVisible());
  // The next repaint drops it.
  RefreshKeyMenu();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(menu->Pictogram(), nullptr);
}

TEST_F(KeyMenuWindowQt, AtTheRightScreenEdgeThePictogramOpensLeft) {
  WritePicture("OKNO.BMP", 40, 30);
  SetKeyLabelText(1, "OKNO");
  SetEnabledKeyCount(1);
  SetKeyMenuMode(1);
  RefreshKeyMenu();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const int x = screen.right() - 10;
  menu->State().PointerOverKey(1, x, 100);
  ASSERT_NE(menu->Pictogram(), nullptr);
  EXPECT_EQ(menu->Pictogram()->pos(), QPoint(x - 40 - kKeyWidth - 5, 100));
}

TEST_F(KeyMenuWindowQt, KeysLabelledBeforeTheWindowShowWithIt) {
  InstallKeyMenuWindowPort(nullptr);
  menu.reset();
  SetKeyLabelText(7, "KOTA");
  RefreshKeyMenu();  // nobody to paint it yet
  menu = std::make_unique<TKeyMenuWindow>(dock, gate, kKeyRow, kKeyWidth);
  ASSERT_NE(menu->Button(7), nullptr);
  EXPECT_EQ(menu->Button(7)->Caption(), "KOTA");
}

}  // namespace
}  // namespace kv
