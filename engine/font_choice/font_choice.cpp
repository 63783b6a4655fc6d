/*
 * Turns a font list, whose entries start with a kind letter, into chooser items, and finds the
 * item that fits such a reference.
 */
#include "engine/font_choice/font_choice.h"

namespace kv {
namespace {
namespace font_choice {

// Changes a to z alone, so letters beyond ASCII must match exactly.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

}  // namespace font_choice
}  // namespace

char FontKindLetter(int kind) {
  if (kind == kFontKindTrueType) return 'T';
  if (kind == kFontKindWindows) return 'W';
  return 'S';
}

std::vector<TFontChoiceItem> FillFontCombo(const std::vector<std::string>& fonts,
                                           const std::function<bool(std::string_view)>& drawable) {
  std::vector<TFontChoiceItem> items;
  for (const std::string& entry : fonts) {
    // An empty entry has no kind letter, and substr(1) on it would throw.
    if (entry.empty()) continue;
    const std::string name = entry.substr(1);
    if (entry[0] == 'S') {
      items.push_back({name, kFontKindVector});
    } else if (entry[0] == 'T' && drawable && drawable(name)) {
      items.push_back({name, kFontKindTrueType});
    }
  }
  return items;
}

int FindFaceInCombo(std::string_view fontReference, const std::vector<TFontChoiceItem>& items, bool& inexact) {
  inexact = true;
  if (fontReference.empty()) return -1;
  const std::string_view name = fontReference.substr(1);
  int first = -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!font_choice::SameName(items[i].name, name)) continue;
    // Remember the first namesake but keep looking: for "TArial", with a vector arial at 0 and a
    // TrueType Arial at 2, the answer is 2, not 0.
    if (first < 0) first = static_cast<int>(i);
    if (FontKindLetter(items[i].kind) == fontReference[0]) {
      inexact = false;
      return static_cast<int>(i);
    }
  }
  return first;
}

}  // namespace kv
