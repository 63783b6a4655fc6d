#pragma once
// The undo bar without its widgets: the undo and redo buttons and the Edit menu's two items, kept
// in step with the drawing's undo journal. The journal hands over what can be undone and redone
// and the hints after each of its changes (TUndoShellPort); the state passes on only what changed,
// so the toolkit is not kept busy by a journal that updates after every step. A click of a button
// or an item types Ctrl+Z or Ctrl+Y, which the core's global commands turn into the undo or redo,
// exactly as the keys typed in the drawing window would.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/ports/shell.h"

namespace kv {

class TEventGate;

class TUndoBarView {
 public:
  virtual ~TUndoBarView() = default;
  // A button and its menu item together.
  virtual void EnableUndo(bool enabled) = 0;
  virtual void EnableRedo(bool enabled) = 0;
  // An OEM text; empty shows no hint at all.
  virtual void ShowUndoHint(std::string_view oem) = 0;
  virtual void ShowRedoHint(std::string_view oem) = 0;
};

// Windows' virtual keys Z and Y with the Ctrl flag of a shift set.
inline constexpr int kUndoVirtualKey = 'Z';
inline constexpr int kRedoVirtualKey = 'Y';
inline constexpr unsigned kUndoCtrlFlag = 4;

class TUndoState final : public TUndoShellPort {
 public:
  // Both buttons start disabled and without hints, as until the journal's first update.
  TUndoState(TUndoBarView& view, TEventGate& gate) : view_(view), gate_(gate) {}
  TUndoState(const TUndoState&) = delete;
  TUndoState& operator=(const TUndoState&) = delete;

  bool HasUndoState() override { return true; }
  void SetUndoAvailable(bool available) override;
  void SetRedoAvailable(bool available) override;
  void SetUndoHint(std::string_view hint) override;
  void SetRedoHint(std::string_view hint) override;
  // The number the swap store chose: the bar has no say in it.
  std::int16_t GetSwapInstanceNumber() override;

  bool UndoEnabled() const { return undoEnabled_; }
  bool RedoEnabled() const { return redoEnabled_; }
  const std::string& UndoHint() const { return undoHint_; }
  const std::string& RedoHint() const { return redoHint_; }

  // A click of the undo or redo button or menu item; true when the gate took the key.
  bool ClickUndo();
  bool ClickRedo();

 private:
  TUndoBarView& view_;
  TEventGate& gate_;
  bool undoEnabled_ = false;
  bool redoEnabled_ = false;
  std::string undoHint_;
  std::string redoHint_;
};

}  // namespace kv
