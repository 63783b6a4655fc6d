#pragma once
// The font chooser's items: the fonts of a font list (kind letter and name) that can be drawn,
// each shown by its bare name and carrying its kind, vector fonts first as the list has them. The
// style dialog, the style tool bar and the text search form each embed a chooser over it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Kind values, also the index of the item's picture.
inline constexpr int kFontKindTrueType = 0;
inline constexpr int kFontKindWindows = 1;
inline constexpr int kFontKindVector = 2;

struct TFontChoiceItem {
  std::string name;
  int kind = kFontKindVector;
};

// 0 "T", 1 "W", anything else (2, or -1 for no item) "S".
char FontKindLetter(int kind);

// "S" entries as vector fonts, "T" entries as TrueType fonts when drawable says the font library
// can draw the face, nothing else (other Windows fonts are never offered); in list order.
std::vector<TFontChoiceItem> FillFontCombo(const std::vector<std::string>& fonts,
                                           const std::function<bool(std::string_view)>& drawable);

// The item that shows a font reference (kind letter and name): the first item of that name (no
// case) and kind, with inexact false; else the first item of that name, of another kind, with
// inexact true; -1 (inexact true) when no item has the name.
int FindFaceInCombo(std::string_view fontReference, const std::vector<TFontChoiceItem>& items, bool& inexact);

}  // namespace kv
