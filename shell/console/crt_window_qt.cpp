/*
 * Shows the text console's cells in a Qt tool window and hands its keys to the event gate. The
 * screen's mark listener posts one FlushMarks, which copies the marked cells from cached pictures
 * into picture_ and asks Qt for a repaint; paintEvent then copies picture_ to the window. Font,
 * cell metrics, cache and picture_ depend on each other, so SizeClient renews them together. The
 * constructor registers the window as the console's host, and the destructor withdraws it.
 */
#include "shell/console/crt_window_qt.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <algorithm>
#include <cstring>

#include "platform/text/codepages.h"
#include "platform/desktop/event_source.h"
#include "platform/desktop/event_source_qt.h"
#include "shell/console/crt_screen.h"

namespace kv {
namespace {

constexpr char kCaption[] = "KAVREL CRT okno";
constexpr int kBlinkInterval = 300;
constexpr int kExtraHeight = 4;
// The form's font before a size is chosen: 19 pixels high.
constexpr int kStartPixelSize = 19;
constexpr int kFontSizes[] = {8, 10, 12};

// The old screen's symbols of the control codes 1..31: faces, suits, arrows and triangles.
constexpr char32_t kControlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

QColor ColorOf(const TCrtRgb& c) { return QColor(c.r, c.g, c.b); }

}  // namespace

// Codes below 32 index the table directly, so 0x10 gives U+25BA and 0 gives a blank. 127 lies past
// the table and is caught before the code page conversion.
char32_t CrtGlyphOf(std::uint8_t ch) {
  if (ch < 32) return kControlGlyphs[ch];
  if (ch == 127) return U'\u2302';
  return platform::OemToUnicode(ch);
}

TDlgCrtWindow::TDlgCrtWindow(QWidget* owner, platform::TEventSink& gate)
    : QWidget(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint), gate_(gate) {
  setWindowTitle(QString::fromUtf8(kCaption));
  // With this attribute Qt does not clear the background first, so paintEvent has to cover the
  // whole exposed area, the strip below the cells included.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, moves arrive only while a button is held, and mouseMoveEvent could not take
  // the focus on a mere hover.
  setMouseTracking(true);
  font_ = QFont(QStringLiteral("DejaVu Sans Mono"));
  font_.setStyleHint(QFont::TypeWriter);
  font_.setFixedPitch(true);
  font_.setPixelSize(kStartPixelSize);
  popup_ = new QMenu(this);
  for (const int size : kFontSizes) {
    QAction* item = popup_->addAction(QStringLiteral("Velikost písma %1").arg(size));
    connect(item, &QAction::triggered, this, [this, size] {
      SetFontSize(size);
      setFocus();
    });
  }
  SizeClient();
  timer_.setInterval(kBlinkInterval);
  connect(&timer_, &QTimer::timeout, this, [this] { TimerExecute(); });
  timer_.start();
  // Marks made in quick succession share one flush: the first sets flushPosted_, and later ones
  // return until FlushMarks clears it. With this as the timer's context, a pending flush is
  // dropped if the window is destroyed first.
  Crt().SetMarkListener([this] {
    if (flushPosted_) return;
    flushPosted_ = true;
    QTimer::singleShot(0, this, [this] { FlushMarks(); });
  });
  Crt().MarkAll();
  InstallCrtWindowHost(this);
}

// The listener captures this, so it must be emptied here; a later mark would otherwise call into a
// destroyed window.
TDlgCrtWindow::~TDlgCrtWindow() {
  InstallCrtWindowHost(nullptr);
  Crt().SetMarkListener({});
}

void TDlgCrtWindow::ShowConsoleWindow(bool takeFocus, bool raise) {
  show();
  if (raise) this->raise();
  if (takeFocus) {
    activateWindow();
    setFocus();
  }
}

void TDlgCrtWindow::HideConsoleWindow() {
  hide();
  // Handles pending events before returning, so other handlers can run inside this call.
  QCoreApplication::processEvents();
}

void TDlgCrtWindow::SetConsoleCaption(std::string_view caption) {
  setWindowTitle(QString::fromStdString(platform::OemToUtf8(caption)));
}

void TDlgCrtWindow::SetFontSize(int points) {
  fontSize_ = points;
  // In QFont a point size replaces the pixel size set in the constructor. Until the first choice
  // fontSize_ stays 0.
  font_.setPointSize(points);
  SizeClient();
}

// The order matters: cached cells have the old font and size, and PaintCell copies by the current
// cellWidth_ and cellHeight_, so the cache is emptied and picture_ replaced before FlushMarks
// redraws all cells.
void TDlgCrtWindow::SizeClient() {
  const QFontMetrics metrics(font_);
  cellWidth_ = metrics.horizontalAdvance(QLatin1Char('W'));
  cellHeight_ = metrics.height();
  ascent_ = metrics.ascent();
  cellPictures_.clear();
  cellPictureAt_.assign(256 * 256, -1);
  picture_ = QImage(kCrtColumns * cellWidth_, kCrtRows * cellHeight_, QImage::Format_ARGB32_Premultiplied);
  picture_.fill(Qt::black);
  setFixedSize(kCrtColumns * cellWidth_, kCrtRows * cellHeight_ + kExtraHeight);
  Crt().MarkAll();
  FlushMarks();
  update();
}

// Draws each pair of character and attribute once and looks it up afterwards: 'A' (0x41) with
// attribute 0x17 has key 0x4117. The returned reference points into a vector that may move when it
// grows, so it holds only until the next call.
const QImage& TDlgCrtWindow::CellPicture(std::uint8_t ch, std::uint8_t attr) {
  const std::size_t key = static_cast<std::size_t>(ch) << 8 | attr;
  if (const int at = cellPictureAt_[key]; at >= 0) return cellPictures_[static_cast<std::size_t>(at)];
  QImage cell(cellWidth_, cellHeight_, QImage::Format_ARGB32_Premultiplied);
  cell.fill(ColorOf(CrtBackRgb(attr)));
  const char32_t glyph = CrtGlyphOf(ch);
  if (glyph != U' ') {
    QPainter painter(&cell);
    painter.setFont(font_);
    painter.setPen(ColorOf(CrtTextRgb(attr)));
    // The y given to drawText is the baseline; the ascent puts the top of the font's line at the
    // cell's top edge.
    painter.drawText(0, ascent_, QString::fromUcs4(&glyph, 1));
  }
  cellPictureAt_[key] = static_cast<int>(cellPictures_.size());
  cellPictures_.push_back(std::move(cell));
  return cellPictures_.back();
}

// Columns and rows count from 1. With cells of 10 x 19 pixels, cell (5, 5) starts at x 40, y 76,
// which is byte 76 * stride + 160, and widens the marked area to 40..49 by 76..94. The plain
// memcpy relies on both images having the same format of 4 bytes a pixel.
void TDlgCrtWindow::PaintCell(int column, int row, std::uint8_t* bits, qsizetype stride) {
  const TCrt32& crt = Crt();
  const QImage& cell = CellPicture(crt.GetChar(column, row), crt.ShownAttr(column, row));
  const int x = (column - 1) * cellWidth_;
  const int y = (row - 1) * cellHeight_;
  const std::size_t bytes = static_cast<std::size_t>(cellWidth_) * 4;
  const std::uint8_t* from = cell.constBits();
  const qsizetype cellStride = cell.bytesPerLine();
  std::uint8_t* to = bits + y * stride + static_cast<qsizetype>(x) * 4;
  for (int line = 0; line < cellHeight_; ++line, from += cellStride, to += stride) std::memcpy(to, from, bytes);
  markedLeft_ = std::min(markedLeft_, x);
  markedTop_ = std::min(markedTop_, y);
  markedRight_ = std::max(markedRight_, x + cellWidth_ - 1);
  markedBottom_ = std::max(markedBottom_, y + cellHeight_ - 1);
}

QRect TDlgCrtWindow::FlushMarks() {
  // Cleared before the early return too; left set, it would keep the listener from posting a flush
  // again.
  flushPosted_ = false;
  if (!Crt().AnyMarked()) return {};
  // An inside-out area, so that the first painted cell sets all four edges.
  markedLeft_ = picture_.width();
  markedTop_ = picture_.height();
  markedRight_ = -1;
  markedBottom_ = -1;
  // The image's pixels taken once: a cell's rows are copied straight from its picture.
  std::uint8_t* const bits = picture_.bits();
  const qsizetype stride = picture_.bytesPerLine();
  // The callback writes through bits, so picture_ must not be replaced or resized while the marks
  // are taken.
  Crt().TakeMarks([this, bits, stride](int column, int row) { PaintCell(column, row, bits, stride); });
  // Built from two points, a QRect includes its right and bottom pixels, hence the - 1 in
  // PaintCell. It bounds all painted cells, so two distant ones also cover what lies between.
  const QRect marked(QPoint(markedLeft_, markedTop_), QPoint(markedRight_, markedBottom_));
  if (!marked.isEmpty()) update(marked);
  return marked;
}

void TDlgCrtWindow::TimerExecute() { Crt().BlinkStep(); }

void TDlgCrtWindow::paintEvent(QPaintEvent* event) {
  // Cells marked since the last flush are painted first, so an exposed area never shows old ones.
  if (Crt().AnyMarked()) FlushMarks();
  QPainter painter(this);
  const QRect area = event->rect();
  painter.drawImage(area.topLeft(), picture_, area);
  // The kExtraHeight rows under the last text row, which picture_ does not reach.
  const QRect below(0, picture_.height(), width(), height() - picture_.height());
  if (area.intersects(below)) painter.fillRect(below, Qt::black);
}

// A backspace with the decimal key held goes around SendQtKeyEvent as a KeyDown, if it has a
// virtual key, and then a KeyPress of 8.
void TDlgCrtWindow::keyPressEvent(QKeyEvent* event) {
  // Only "," becomes "." with the keypad decimal key held; a backspace stays a backspace.
  if (platform::IsNumpadDecimalDown() && platform::CharOfQtKeyEvent(*event) == 8) {
    if (const int key = platform::VirtualKeyOfQtKey(event->key(), event->modifiers()); key != 0) {
      gate_.KeyDown(key, platform::ShiftSetOfQt(event->modifiers()));
    }
    gate_.KeyPress(8);
  } else {
    platform::SendQtKeyEvent(gate_, *event);
  }
  // Every key, F10 too, ends at the gate.
  event->accept();
}

void TDlgCrtWindow::keyReleaseEvent(QKeyEvent* event) {
  platform::SendQtKeyEvent(gate_, *event);
  event->accept();
}

void TDlgCrtWindow::mouseMoveEvent(QMouseEvent*) { setFocus(); }

void TDlgCrtWindow::contextMenuEvent(QContextMenuEvent* event) { popup_->popup(event->globalPos()); }

// Each showing measures the font anew and repaints every cell, whatever the cache held.
void TDlgCrtWindow::showEvent(QShowEvent*) {
  SizeClient();
  setFocus();
}

}  // namespace kv
