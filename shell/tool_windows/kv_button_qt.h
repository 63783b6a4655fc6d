#pragma once
// TKVButton, the program's own flat button for its tool windows: a face with a two-pixel bevel, an
// optional key-name column (at most three characters) in front of the caption, and a toggle style
// whose down state has a face and text colours of its own. Toggle buttons of one group above 0
// under one parent release each other. Its rules live in TKVButtonModel; this paints them.
#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>
#include <functional>

#include "shell/tool_windows/kv_button_model.h"

class QPainter;

namespace kv {

// The toolkit's colour for a button colour: a fixed one as it stands, a role from the palette.
QColor ResolveKVColor(const QPalette& palette, const TKVColor& color);
// One pixel of bevel around `r`: top and left edges in the first colour, bottom and right in the
// second; `r` then shrinks by that pixel.
void DrawKVBevel(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight);

class TKVButton : public QWidget, private TKVButtonView {
 public:
  explicit TKVButton(QWidget* parent = nullptr);
  ~TKVButton() override;

  void SetCaption(const QString& caption);
  QString Caption() const;
  void SetButtonStyle(TKVButtonStyle style);
  TKVButtonStyle ButtonStyle() const;
  void SetDown(bool down);
  bool Down() const;
  // Cut to three characters.
  void SetPrefix(const QString& prefix);
  QString Prefix() const;
  // The prefix column's right edge in pixels (30 at first).
  void SetSplitRange(int range);
  int SplitRange() const;
  void SetColorPrefix(const QColor& color);
  void SetColorPrefixHighlight(const QColor& color);
  // Ignored unless the button is a toggle button already.
  void SetColorToggle(const QColor& color);
  void SetColorCaptionHighlight(const QColor& color);
  // The face and the caption's normal colour (the palette's button face and button text at first).
  void SetColor(const QColor& color);
  void SetColorCaption(const QColor& color);
  // The caption etched in grey, as a disabled button shows it, while the button still clicks: the
  // key's command is not there yet.
  void SetDimmed(bool dimmed);
  bool Dimmed() const;
  void SetIdent(int ident);
  int Ident() const;
  void SetGroupIndex(int group);
  int GroupIndex() const;
  // The bevel is pressed in (while the left button is held, or the button is down).
  bool Sunken() const;
  const TKVButtonModel& Model() const { return model_; }

  QSize sizeHint() const override { return {75, 25}; }

  std::function<void(TKVButton&)> onClick;
  std::function<void(TKVButton&, Qt::MouseButton, QPoint)> onMouseDown, onMouseUp;
  std::function<void(TKVButton&, QPoint)> onMouseMove;
  std::function<void(TKVButton&)> onMouseEnter, onMouseLeave;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void RepaintButton() override;
  void ReleaseGroup(int group) override;
  void ButtonClicked() override;
  QColor Resolve(const TKVColor& color) const;

  TKVButtonModel model_;
};

}  // namespace kv
