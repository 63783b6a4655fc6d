// The console's window on Qt's offscreen platform: its size from the pop-up's font sizes, its keys
// at the gate, the blinking cursor and what a framed text window looks like.
#include "shell/console/crt_window_qt.h"

#include <QtGui/QFontMetrics>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/codepages.h"
#include "platform/desktop/event_source.h"
#include "platform/desktop/event_source_qt.h"
#include "shell/console/crt_screen.h"
#include "shell/console/crt_text.h"

namespace kv {
namespace {

constexpr char kSchemes[] = "711311611070470731030170";

class CrtWindowQt : public ::testing::Test {
 protected:
  CrtWindowQt() {
    Hooks().messageText = [](int n) { return n == kCrtSchemeMessage ? std::string(kSchemes) : std::string(); };
    Sys().msgDelimiter = '~';
    Sys().monitors = 2;
    CreateSharedEventQueue();
    gate.AttachSource(&source);
    window = std::make_unique<TDlgCrtWindow>(&owner, gate);
    InitCrt(true, 0);
    ShowCrtWindow(false);
  }
  ~CrtWindowQt() override { platform::SetNumpadDecimalDown(false); }

  // The colour of a cell's top-left pixel, above every letter: its background.
  QColor CellBackground(int column, int row) {
    window->FlushMarks();
    const int w = window->CellWidth();
    const int h = window->CellHeight();
    return window->Picture().pixelColor((column - 1) * w, (row - 1) * h);
  }
  // How many pixels of a cell's picture show its text colour.
  int TextPixels(int column, int row) {
    window->FlushMarks();
    const TCrtRgb rgb = CrtTextRgb(GetCrtAttr(column, row));
    const QColor text(rgb.r, rgb.g, rgb.b);
    int n = 0;
    for (int y = 0; y < window->CellHeight(); ++y) {
      for (int x = 0; x < window->CellWidth(); ++x) {
        n += window->Picture().pixelColor((column - 1) * window->CellWidth() + x, (row - 1) * window->CellHeight() + y) == text;
      }
    }
    return n;
  }

  testing::FreshContext fresh;
  platform::TQtEventSource source;
  TEventGate gate;
  QWidget owner;
  std::unique_ptr<TDlgCrtWindow> window;
};

TEST_F(CrtWindowQt, ThePopupsFontSizesSizeTheClientTo80By25Cells) {
  ASSERT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle().left(7), QString(7, ' '));
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("textová konzole"))) << window->windowTitle().toStdString();
  const QList<QAction*> items = window->PopupMenu()->actions();
  ASSERT_EQ(items.size(), 3);
  for (int i = 0; i < 3; ++i) {
    const int points = 8 + 2 * i;
    EXPECT_EQ(items[i]->text(), QStringLiteral("Velikost písma %1").arg(points));
    items[i]->trigger();
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(points);
    const QFontMetrics metrics(font);
    EXPECT_EQ(window->FontSize(), points);
    EXPECT_EQ(window->CellWidth(), metrics.horizontalAdvance(QLatin1Char('W'))) << points;
    EXPECT_EQ(window->width(), 80 * metrics.horizontalAdvance(QLatin1Char('W'))) << points;
    EXPECT_EQ(window->height(), 25 * metrics.height() + 4) << points;
  }
}

// Keys typed into the console reach a waiting ReadKey as the main window's do.
TEST_F(CrtWindowQt, TypedKeysReachAWaitingReadKey) {
  const struct {
    const char* name;
    Qt::Key key;
    const char* text;
    bool keypadDecimalHeld;
    int code;
  } cases[] = {
      {"a letter", Qt::Key_A, "a", false, 'a'},
      {"a comma", Qt::Key_Comma, ",", false, ','},
      {"a comma with the keypad decimal held", Qt::Key_Comma, ",", true, '.'},
      {"a backspace with the keypad decimal held", Qt::Key_Backspace, "\b", true, 8},
      {"F10", Qt::Key_F10, "", false, 324},
  };
  for (const auto& c : cases) {
    platform::SetNumpadDecimalDown(c.keypadDecimalHeld);
    QTimer::singleShot(0, window.get(), [this, &c] {
      QTest::sendKeyEvent(QTest::Press, window.get(), c.key, QString::fromUtf8(c.text), Qt::NoModifier);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [this] { gate.WindowResized(0); });
    guard.start(5000);
    EXPECT_EQ(gate.ReadKey(), c.code) << c.name;
  }
}

// The blink paints the cursor's cell in the cursor's colour; the cells keep theirs.
TEST_F(CrtWindowQt, TheBlinkShowsTheCursorWithoutChangingACell) {
  const struct {
    std::uint8_t shape;
    QColor shown;
  } cases[] = {{kCrtOverwriteCursor, QColor(128, 0, 0)}, {kCrtInsertCursor, QColor(0, 128, 0)}};
  for (const auto& c : cases) {
    WriteCrtChar(5, 5, 'A');
    Crt().SetCursorShape(c.shape);
    const std::uint8_t attr = GetCrtAttr(5, 5);
    if (Crt().BlinkPhase() == 1) window->TimerExecute();
    window->TimerExecute();
    EXPECT_EQ(CellBackground(5, 5), c.shown);
    EXPECT_EQ(GetCrtAttr(5, 5), attr);
    EXPECT_GT(TextPixels(5, 5), 0);  // the letter stays in its colour
    window->TimerExecute();
    EXPECT_EQ(CellBackground(5, 5), QColor(0, 0, 128));
    HideCrtCursor();
  }
}

// A framed window with a title, the shades, the four triangles and Czech letters. With
// KV_CRT_SHOT set, the window's picture is written there to be looked at.
TEST_F(CrtWindowQt, AFramedWindowWithItsGlyphs) {
  SetCrtCaption("Ukázka");
  TTextWindow w;
  InitTextWindow(w, 5, 3, 60, 12, "~Okno~ konzole", 3, true, 0);
  OpenTextWindow(w, true);
  WriteInTextWindow(w, 2, 2, "\xB0\xB1\xB2\xDB \x10\x11\x1E\x1F");
  WriteInTextWindow(w, 2, 4, platform::Utf8ToOem("ěščřžýáíé"));
  WriteInTextWindow(w, 2, 6, platform::Utf8ToOem("~zvýrazněný~ text"));
  WriteCrtStatusLine(platform::Utf8ToOem("~F1~ Nápověda  ~Esc~ Konec"));
  // Every glyph is drawn: a cell of each shows its text colour somewhere.
  for (int column = 7; column <= 15; ++column) {
    if (column == 11) continue;
    EXPECT_GT(TextPixels(column, 5), 0) << column;
  }
  for (int column = 7; column <= 15; ++column) EXPECT_GT(TextPixels(column, 7), 0) << column;
  EXPECT_EQ(CrtGlyphOf(0x10), U'\u25BA');
  EXPECT_EQ(CrtGlyphOf(0x1F), U'\u25BC');
  EXPECT_EQ(CrtGlyphOf(0xD8), U'\u011B');  // ě, as CP852 has it
  window->update();
  if (const char* shot = std::getenv("KV_CRT_SHOT")) {
    EXPECT_TRUE(window->grab().save(QString::fromUtf8(shot), "PNG"));
  }
}

}  // namespace
}  // namespace kv
