#pragma once
// What the main window's text style tool bar ("KVDBTextStyle") asks of text, fonts and
// dimensioning: its handlers. The bar's controls show TTextStyleBarState, which the implementer
// writes; each click or entry of the user comes here.
#include <string>
#include <string_view>

#include "foundation/core/port.h"
#include "shell/text_style_bar_state.h"

namespace kv {

class TTextStyleBarPort {
 public:
  static constexpr std::string_view kImplementer = "annotation";
  virtual ~TTextStyleBarPort() = default;
  // The tool window became visible or invisible.
  virtual void BarShown() = 0;
  virtual void BarHidden() = 0;
  virtual void StyleChosen(std::string_view name) = 0;
  virtual void BoldClicked(bool down) = 0;
  virtual void ItalicClicked(bool down) = 0;
  // 0 left, 1 centred, 2 right.
  virtual void AlignmentClicked(int alignment) = 0;
  // The chooser's item: its reference (kind letter and name) and whether the kind changed from a
  // vector font to another or back.
  virtual void FaceChosen(std::string_view fontReference, bool toWindows, bool toVector) = 0;
  // The height field's text changed as the user typed (the caret after the change): what a height
  // cannot hold is taken out and a decimal comma becomes a point. True when a character was
  // refused (the window beeps).
  virtual bool HeightEdited(std::string& text, int& caret) = 0;
  // The height field was left (Tab, Enter or the focus elsewhere) with its text.
  virtual void HeightLeft(std::string_view text) = 0;
  // The tool window was docked elsewhere; the height field holds this text.
  virtual void DockChanged(std::string_view heightText) = 0;
  virtual void ExpandToDialog() = 0;
};

template <>
TTextStyleBarPort& DefaultPort<TTextStyleBarPort>();
inline TTextStyleBarPort& TextStyleBarPort() { return Port<TTextStyleBarPort>(); }
// nullptr restores the default, which leaves the bar empty.
inline TTextStyleBarPort* InstallTextStyleBarPort(TTextStyleBarPort* port) { return InstallPort(port); }

void ListShellAnnotationPorts(TPortList& list);

}  // namespace kv
