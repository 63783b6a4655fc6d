#pragma once
// What the main window shows of the drawing files without its widgets: the caption and the
// recent-file list. The file layer sets them; the window installs a listener and follows.
//
// The caption is ANSI (CP1250), as its string-table parts are; the recent names are OEM full file
// names, as the core keeps them, newest first.
#include <functional>
#include <string>
#include <vector>

namespace kv {

struct TDrawingCaptionState {
  std::string caption;
  std::vector<std::string> recentFiles;
  // Called after the caption or the list changed; empty while no window listens.
  std::function<void()> changed;
};
TDrawingCaptionState& DrawingCaptionState();

// Calls the listener, when one is installed.
void NotifyDrawingCaptionChanged();

}  // namespace kv
