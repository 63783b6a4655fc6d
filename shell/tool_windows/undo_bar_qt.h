#pragma once
// The undo bar: the buttons SBUndo and SBRedo on the main window's tool bar "KVDBURdo", and the
// Edit menu's items, which share their actions with the buttons so that both are enabled together.
// The drawing's undo journal keeps them in step through Port(); a click types Ctrl+Z or Ctrl+Y.
#include <QtCore/QObject>

#include "shell/tool_windows/undo_state.h"

class QAction;
class QEvent;
class QToolBar;
class QToolButton;

namespace kv {

class TEventGate;

class TUndoBar final : public QObject, private TUndoBarView {
 public:
  // Adds the two buttons to the bar, which owns this object; both start disabled, without hints.
  TUndoBar(QToolBar* bar, TEventGate& gate);
  ~TUndoBar() override;
  TUndoBar(const TUndoBar&) = delete;
  TUndoBar& operator=(const TUndoBar&) = delete;

  // For InstallUndoShellPort; the bar takes itself out again when it goes first.
  TUndoShellPort& Port() { return state_; }
  const TUndoState& State() const { return state_; }
  // "MnuBearbeitenUndo" and "MnuBearbeitenRedo": the buttons' actions, for the Edit menu.
  QAction* UndoAction() const { return undo_; }
  QAction* RedoAction() const { return redo_; }
  QToolButton* UndoButton() const { return undoButton_; }
  QToolButton* RedoButton() const { return redoButton_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void EnableUndo(bool enabled) override;
  void EnableRedo(bool enabled) override;
  void ShowUndoHint(std::string_view oem) override;
  void ShowRedoHint(std::string_view oem) override;

  TUndoState state_;
  QAction* undo_;
  QAction* redo_;
  QToolButton* undoButton_ = nullptr;
  QToolButton* redoButton_ = nullptr;
};

}  // namespace kv
