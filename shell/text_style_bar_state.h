#pragma once
// What the text style tool bar's controls show: the style names and the chosen one in a white or
// grey box (grey: the parameters differ from the saved style), the font chooser's items and
// choice, the height text, bold, italic, the alignment, locked while a text command runs, and
// whether the bar is shown. Written by its implementer (TTextStyleBarPort), drawn by the window.
#include <string>
#include <vector>

#include "engine/font_choice/font_choice.h"

namespace kv {

struct TTextStyleBarState {
  bool shown = false;
  std::vector<std::string> styleNames;
  std::string styleName;
  bool styleBoxGrey = false;
  std::vector<TFontChoiceItem> faces;
  int faceIndex = -1;
  std::string heightText;
  bool bold = false;
  bool italic = false;
  int alignment = 0;  // 0 left, 1 centred, 2 right
  bool locked = false;
  // Counts the writes, so that a window sees a change without comparing.
  int revision = 0;
};

TTextStyleBarState& TextStyleBarState();

}  // namespace kv
