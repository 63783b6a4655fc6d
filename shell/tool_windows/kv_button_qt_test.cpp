/*
 * Paints real TKVButton widgets into images and sends them Qt mouse events. UseKnownPalette gives
 * each colour role a value of its own and turns font smoothing off, so a pixel can be compared
 * exactly and shows which role painted it. The pointer tests collect callbacks as strings and
 * compare the whole list, which fixes their order as well as their number. The widgets are not
 * shown: grab renders them, and the events go to them directly.
 */
#include <QtGui/QEnterEvent>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/testing/qt_environment.h"
#include "shell/tool_windows/kv_button_qt.h"

namespace kv {
namespace {

const QColor kKVTestFace(192, 192, 192);
const QColor kKVTestShadow(128, 128, 128);
const QColor kKVTestLight(255, 255, 255);
const QColor kKVTestFrame(0, 0, 0);
const QColor kKVTestText(0, 0, 64);
const QColor kKVTestHighlightText(255, 255, 0);

// A button on a palette of known colours and a font without smoothing, so that each role shows as
// itself in the pixels.
void UseKnownPalette(QWidget& w) {
  QFont font = w.font();
  font.setStyleStrategy(QFont::NoAntialias);
  w.setFont(font);
  QPalette palette = w.palette();
  // setColor without a colour group sets all of them, so the result does not depend on whether a
  // window is active.
  palette.setColor(QPalette::Button, kKVTestFace);
  palette.setColor(QPalette::Dark, kKVTestShadow);
  palette.setColor(QPalette::Light, kKVTestLight);
  palette.setColor(QPalette::Shadow, kKVTestFrame);
  palette.setColor(QPalette::ButtonText, kKVTestText);
  palette.setColor(QPalette::HighlightedText, kKVTestHighlightText);
  w.setPalette(palette);
}

// Whether a pixel of the colour lies in the columns [from, to] of the image.
bool HasColourIn(const QImage& image, const QColor& colour, int from, int to) {
  // The limits are cut to the image; a range wholly outside it finds nothing.
  for (int x = std::max(from, 0); x <= std::min(to, image.width() - 1); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (image.pixelColor(x, y) == colour) return true;
    }
  }
  return false;
}

TEST(KVButtonWidget, PaintsFaceBevelsAndColumnsByState) {
  struct Case {
    // The colours expected at fixed points: two opposite corners of the outer bevel, the inner
    // bevel's left edge, the face, and the two texts.
    bool down;
    QColor face, outerTopLeft, outerBottomRight, innerTopLeft, prefix, caption;
  };
  const QColor toggleFace(0, 0, 255);
  const Case cases[] = {
      {false, kKVTestFace, kKVTestLight, kKVTestFrame, kKVTestFace, Qt::red, kKVTestText},
      {true, toggleFace, kKVTestFrame, kKVTestLight, kKVTestShadow, Qt::green, kKVTestHighlightText},
  };
  for (const Case& c : cases) {
    QWidget parent;
    TKVButton b(&parent);
    UseKnownPalette(b);
    b.resize(90, 25);
    // The style has to come before the toggle colour, which a normal button ignores.
    b.SetButtonStyle(TKVButtonStyle::toggle);
    b.SetPrefix("F10X");
    b.SetCaption("WWW");
    b.SetColorPrefix(Qt::red);
    b.SetColorPrefixHighlight(Qt::green);
    b.SetColorToggle(toggleFace);
    b.SetDown(c.down);
    EXPECT_EQ(b.Prefix(), "F10");
    const QImage image = b.grab().toImage();
    const int w = image.width(), h = image.height();
    EXPECT_EQ(image.pixelColor(0, 0), c.outerTopLeft) << c.down;
    EXPECT_EQ(image.pixelColor(w - 1, h - 1), c.outerBottomRight) << c.down;
    // Column 1 belongs to the inner bevel; row 3, read next, is already inside both bevels.
    EXPECT_EQ(image.pixelColor(1, h / 2), c.innerTopLeft) << c.down;
    EXPECT_EQ(image.pixelColor(w / 2, 3), c.face) << c.down;
    // The prefix in its column up to the split range, the caption after it.
    EXPECT_TRUE(HasColourIn(image, c.prefix, 7, 29)) << c.down;
    // The split range is still its initial 30: the prefix may use columns 7 to 29, and the caption
    // begins at 35.
    EXPECT_FALSE(HasColourIn(image, c.prefix, 30, w - 1)) << c.down;
    EXPECT_TRUE(HasColourIn(image, c.caption, 35, w - 6)) << c.down;
    EXPECT_FALSE(HasColourIn(image, c.caption, 2, 34)) << c.down;
  }
}

TEST(KVButtonWidget, AWideCaptionStartsAtTheLeftAndStaysInsideTheBevel) {
  TKVButton b;
  UseKnownPalette(b);
  // Leaves 26 pixels between the bevels, far less than sixteen Ws need; centring them would start
  // the text left of the button.
  b.resize(30, 25);
  b.SetCaption("WWWWWWWWWWWWWWWW");
  const QImage image = b.grab().toImage();
  EXPECT_TRUE(HasColourIn(image, kKVTestText, 2, 4));
  // The bevels on the right are whole: the caption was clipped before them.
  const int right = image.width() - 1;
  for (int y = 0; y < image.height(); ++y) EXPECT_EQ(image.pixelColor(right, y), kKVTestFrame) << y;
  // The inner bevel stops one row short at both ends, where the outer bevel's lines run.
  for (int y = 1; y < image.height() - 1; ++y) EXPECT_EQ(image.pixelColor(right - 1, y), kKVTestShadow) << y;
}

TEST(KVButtonWidget, MouseClicksToggleAndReleaseTheGroup) {
  QWidget parent;
  TKVButton a(&parent), b(&parent), other(&parent);
  std::vector<std::string> events;
  for (TKVButton* button : {&a, &b, &other}) {
    button->SetButtonStyle(TKVButtonStyle::toggle);
    button->SetGroupIndex(button == &other ? 2 : 1);
    button->onClick = [&events](TKVButton& x) { events.push_back("click " + std::to_string(x.Ident())); };
  }
  a.SetIdent(1);
  b.SetIdent(2);
  other.SetIdent(3);
  // SetDown changes the state without a click: neither of these two calls appears in the events at
  // the end.
  other.SetDown(true);
  a.SetDown(true);

  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(b.Down());
  EXPECT_FALSE(a.Down());
  EXPECT_TRUE(other.Down());
  // The group's choice stays down when clicked again.
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(b.Down());
  // Pressed, then let go off the button: nothing happens.
  QTest::mousePress(&a, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(a.Sunken());
  // The button is 75 wide, so x = 200 is off it.
  QTest::mouseRelease(&a, Qt::LeftButton, {}, QPoint(200, 10));
  EXPECT_FALSE(a.Down());
  EXPECT_FALSE(a.Sunken());
  EXPECT_EQ(events, (std::vector<std::string>{"click 2", "click 2"}));
}

TEST(KVButtonWidget, ReportsPointerEvents) {
  TKVButton b;
  std::vector<std::string> events;
  auto at = [](QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); };
  b.onMouseDown = [&](TKVButton&, Qt::MouseButton button, QPoint p) {
    // Qt's left button prints as 1 and the right one as 2.
    events.push_back("down " + std::to_string(button) + " " + at(p));
  };
  b.onMouseUp = [&](TKVButton&, Qt::MouseButton button, QPoint p) {
    events.push_back("up " + std::to_string(button) + " " + at(p));
  };
  b.onMouseEnter = [&](TKVButton&) { events.push_back("enter"); };
  b.onMouseLeave = [&](TKVButton&) { events.push_back("leave"); };
  b.onClick = [&](TKVButton&) { events.push_back("click"); };

  // Enter and leave are sent by hand, as no real pointer crosses the widget.
  QEnterEvent enter(QPointF(3, 4), QPointF(3, 4), QPointF(3, 4));
  QCoreApplication::sendEvent(&b, &enter);
  QTest::mouseClick(&b, Qt::RightButton, {}, QPoint(5, 6));
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(7, 8));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&b, &leave);
  // A right click neither presses nor clicks the button.
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "down 2 5,6", "up 2 5,6", "down 1 7,8", "click", "up 1 7,8",
                                              "leave"}));
}

}  // namespace
}  // namespace kv
