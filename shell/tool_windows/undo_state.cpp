/*
 * Remembers the last availability and hint given for undo and for redo, and calls the view only
 * when a new value differs. Clicks go the other way, as Ctrl key presses pushed into the gate.
 */
#include "shell/tool_windows/undo_state.h"

#include "engine/input/event_gate.h"

namespace kv {

void TUndoState::SetUndoAvailable(bool available) {
  if (available == undoEnabled_) return;
  undoEnabled_ = available;
  view_.EnableUndo(available);
}

void TUndoState::SetRedoAvailable(bool available) {
  if (available == redoEnabled_) return;
  redoEnabled_ = available;
  view_.EnableRedo(available);
}

void TUndoState::SetUndoHint(std::string_view hint) {
  if (hint == undoHint_) return;
  undoHint_ = hint;
  // The view gets the stored copy, which stays valid until a different hint replaces it.
  view_.ShowUndoHint(undoHint_);
}

void TUndoState::SetRedoHint(std::string_view hint) {
  if (hint == redoHint_) return;
  redoHint_ = hint;
  view_.ShowRedoHint(redoHint_);
}

std::int16_t TUndoState::GetSwapInstanceNumber() { return DefaultPort<TUndoShellPort>().GetSwapInstanceNumber(); }

bool TUndoState::ClickUndo() { return gate_.PushVirtualKey(kUndoVirtualKey, kUndoCtrlFlag); }
bool TUndoState::ClickRedo() { return gate_.PushVirtualKey(kRedoVirtualKey, kUndoCtrlFlag); }

}  // namespace kv
