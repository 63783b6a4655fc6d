#pragma once
// The navigation window: the main window's dock "KVDBNav" with the cross of pan arrows, the
// pane-column toggle, the 3D view key, zoom in and out and the seven view buttons. Each click posts
// its program key code to the gate; a right-button release on an arrow posts Shift+F10 and pans
// nowhere. What it shows comes from its state (shell/tool_windows/nav_window_state.h), which the display's
// navigation reports feed.
//
// TKVNavigationButton is the arrow: a bevel, then a triangle or a disc drawn in the bevel's two
// colours, and a colour other than the face flooding the shape (the lit arrow is red).
#include <QtCore/QObject>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>

#include "shell/tool_windows/kv_button_model.h"
#include "shell/tool_windows/nav_window_state.h"

class QDockWidget;

namespace kv {

class TEventGate;
class TKVButton;
class TKVToolWindow;

enum class TNavBorderStyle { none, single };
enum class TNavFrameStyle { flat, raised, recessed };
enum class TNavButtonStyle { left, right, up, down, center };

class TKVNavigationButton final : public QWidget {
 public:
  explicit TKVNavigationButton(QWidget* parent = nullptr);

  void SetIdent(int ident) { ident_ = ident; }
  int Ident() const { return ident_; }
  void SetBorderStyle(TNavBorderStyle style);
  TNavBorderStyle BorderStyle() const { return border_; }
  void SetFrameStyle(TNavFrameStyle style);
  TNavFrameStyle FrameStyle() const { return frame_; }
  // Taken only below half the client width (and not below 0): the shape keeps room inside.
  void SetFrameWidth(int width);
  int FrameWidth() const { return frameWidth_; }
  void SetButtonStyle(TNavButtonStyle style);
  TNavButtonStyle ButtonStyle() const { return shape_; }
  // Any colour but the button face floods the shape.
  void SetColor(const TKVColor& color);
  TKVColor Color() const { return color_; }

  QSize sizeHint() const override { return {20, 20}; }

  std::function<void(TKVNavigationButton&)> onClick;
  std::function<void(TKVNavigationButton&, Qt::MouseButton)> onMouseDown, onMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor Resolve(const TKVColor& color) const;

  int ident_ = 0;
  TNavBorderStyle border_ = TNavBorderStyle::none;
  TNavFrameStyle frame_ = TNavFrameStyle::raised;
  int frameWidth_ = 4;
  TNavButtonStyle shape_ = TNavButtonStyle::center;
  TKVColor color_ = TKVColor::Role(TKVColorRole::windowFrame);
};

class TNavWindow final : public QObject {
 public:
  // rowHeight: a row of the vertical strip; columnWidth: its width. The window belongs to the dock.
  TNavWindow(QDockWidget* dock, TEventGate& gate, int rowHeight, int columnWidth);
  ~TNavWindow() override;

  TNavState& State() { return *state_; }
  TKVToolWindow* ToolWindow() const;
  // The child of that index (TNavChild) while it exists.
  QWidget* Child(int index) const;
  TKVNavigationButton* Arrow(int index) const;
  TKVButton* Button(int index) const;

 private:
  class TView;
  std::unique_ptr<TNavState> state_;
  std::unique_ptr<TView> view_;
};

// The navigation window on the dock, synchronised with the dock's place.
TNavWindow* AttachNavWindow(QDockWidget* dock, TEventGate& gate, int rowHeight, int columnWidth);

}  // namespace kv
