#pragma once
// The text console's window "KAVREL CRT okno": a tool window above the main window that shows the
// console's 80 x 25 cells (crt_screen.h) in DejaVu Sans Mono, a cell as large as the letter "W".
// It paints only the cells the screen marked, through a cache of cell pictures by character and
// attribute, into its own pixel image, which its paint events show. Its pop-up menu chooses the
// font size (8, 10 or 12 points) and sizes the client to 80 x 25 cells + 4 pixels in height; a
// 300 ms timer blinks the cursor. Keys go to the event gate as the main window's do: "," typed with
// the keypad decimal key held becomes "." and F10 goes no further than the gate.
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>
#include <cstdint>
#include <string_view>
#include <vector>

#include "shell/console/crt_text.h"

class QMenu;

namespace kv {

namespace platform {
class TEventSink;
}

class TDlgCrtWindow final : public QWidget, public TCrtWindowHost {
 public:
  // owner: the main window it stays above; gate: where its keys go.
  TDlgCrtWindow(QWidget* owner, platform::TEventSink& gate);
  ~TDlgCrtWindow() override;

  // TCrtWindowHost
  void ShowConsoleWindow(bool takeFocus, bool raise) override;
  void HideConsoleWindow() override;
  void SetConsoleCaption(std::string_view caption) override;

  // The font size in points, the cell metrics following it and the client sized to them.
  void SetFontSize(int points);
  int FontSize() const { return fontSize_; }
  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }
  // The marked cells into the pixel image and their area asked to be shown; the area.
  QRect FlushMarks();
  // One blink step of the cursor (the timer's).
  void TimerExecute();
  QMenu* PopupMenu() const { return popup_; }
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  const QImage& CellPicture(std::uint8_t ch, std::uint8_t attr);
  void PaintCell(int column, int row, std::uint8_t* bits, qsizetype stride);
  void SizeClient();

  platform::TEventSink& gate_;
  QFont font_;
  int fontSize_ = 0;
  int cellWidth_ = 0;
  int cellHeight_ = 0;
  int ascent_ = 0;
  QImage picture_;
  // The pictures made so far, and where each (character x 256 + attribute) has its own; -1 none.
  std::vector<QImage> cellPictures_;
  std::vector<int> cellPictureAt_;
  // The marked area being painted: left, top, right, bottom in pixels (right < left: none).
  int markedLeft_ = 0;
  int markedTop_ = 0;
  int markedRight_ = -1;
  int markedBottom_ = -1;
  QTimer timer_;
  QMenu* popup_ = nullptr;
  bool flushPosted_ = false;
};

// The character a cell byte shows: CP852 above 31, the old screen symbols for 1..31 and 127.
char32_t CrtGlyphOf(std::uint8_t ch);

}  // namespace kv
