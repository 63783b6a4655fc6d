#include "engine/input/keyboard_macros.h"

#include <algorithm>
#include <string>

#include "engine/input/key_buffer.h"
#include "engine/input/key_conversion.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/ports/engine.h"
#include "platform/files/ini_file.h"

namespace kv {
namespace {

constexpr std::string_view kTemplateKey = "PATHTEMPLATE";

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The end of the item that starts at `from`: the next "^" or line end, or the end of the text.
std::size_t ItemEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && text[from] != '^' && IsNotLineEnd(text[from])) ++from;
  return from;
}

// The template folder up to its "TPL" folder (a value without one is taken whole).
std::string TemplateBase() {
  std::string folder = ReadConfigPath(kTemplateKey);
  std::string upper = folder;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return UpCaseChar(c); });
  if (const std::size_t tpl = upper.find("TPL"); tpl != std::string::npos) folder.resize(tpl);
  return folder;
}

// The lines of a text file, each cut to the longest macro line: the rest of a longer line is
// skipped, never read as a line of its own.
std::vector<std::string> MacroLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    if (end > start && bytes[end - 1] == '\r') --end;
    lines.push_back(bytes.substr(start, std::min<std::size_t>(end - start, kMacroTextMax)));
    start = next;
  }
  return lines;
}

}  // namespace

std::vector<std::int16_t> ExpandKeyboardMacro(std::string_view text) {
  text = text.substr(0, std::min<std::size_t>(text.size(), kMacroTextMax));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);

  std::vector<std::int16_t> keys;
  auto add = [&keys](int code) {
    if (keys.size() < static_cast<std::size_t>(kMacroKeysMax)) keys.push_back(static_cast<std::int16_t>(code));
  };
  auto addText = [&add](std::string_view s) {
    for (char c : s) add(static_cast<unsigned char>(c));
  };
  auto at = [text](std::size_t i) -> unsigned char { return i < text.size() ? text[i] : 0; };

  bool templateFolders = false;
  std::size_t i = 1;
  while (i < text.size() && IsNotLineEnd(text[i])) {
    if (BreakPort().CheckBreak() != kBreakNone) break;
    const unsigned char c = text[i];
    const char u = UpCaseChar(static_cast<char>(c));
    const unsigned char next = at(i + 1);

    if (u == '^') {
      ++i;
      continue;
    }
    if (u == '$') {
      add(kKeyEnter);
      ++i;
      continue;
    }
    if ((u == 'E' || u == 'T') && next == '^') {
      add(u == 'E' ? kKeyEscape : kKeyTab);
      ++i;
      continue;
    }
    if ((u == 'F' || u == 'S') && IsDigit(next)) {
      const int n = next == '0' ? 10 : next - '0';
      add((u == 'F' ? 314 : 339) + n);
      i += 2;
      continue;
    }
    if (u == ';' || u == ':') {
      const std::size_t end = ItemEnd(text, i + 1);
      if (text.substr(i + 1, end - (i + 1)).find('$') == std::string_view::npos) {
        add(kKeyCtrlC);
        if (u == ':') add(kKeyShiftF10);
        ++i;
        continue;
      }
      // Followed by Enter: plain text.
    } else if (u == '%' && UpCaseChar(static_cast<char>(next)) == 'D') {
      const std::size_t end = ItemEnd(text, i + 2);
      if (end < text.size() && text[end] == '^') {
        const std::string_view name = text.substr(i + 2, end - (i + 2));
        addText(templateFolders ? TemplateBase() + std::string(name) : ExpandPathPrefix(name));
        i = end;
      } else {
        i += 2;
      }
      continue;
    } else if (c == kMacroTemplateMark) {
      add(kKeyTemplateFolder);
      templateFolders = true;
      ++i;
      continue;
    } else if (c == kKeyFreezeMenu || c == kKeyUnfreezeMenu || c == kKeyMessagesOff || c == kKeyMessagesOn) {
      add(c);
      ++i;
      continue;
    }

    // Plain text up to the next "^" or line end.
    const std::size_t end = ItemEnd(text, i);
    for (; i < end; ++i) add(text[i] == '$' ? kKeyEnter : static_cast<unsigned char>(text[i]));
  }
  return keys;
}

void PlayKeyboardMacro(std::string_view text) {
  const std::vector<std::int16_t> keys = ExpandKeyboardMacro(text);
  // Cut before anything goes in: ungetting last first into a ring that is too small would lose the
  // macro's first keys.
  const int n = std::min(static_cast<int>(keys.size()), KeyBufferFree());
  for (int k = n - 1; k >= 0; --k) UngetKey(keys[static_cast<std::size_t>(k)]);
}

void RunKeyboardMacro(char hotkey) {
  std::string folder = GetPath(kMacroPathSlot);
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  std::string bytes;
  if (!platform::ReadWholeFile(OemNameToSystem(folder + MessageText(kMacroFileMessage)), bytes)) return;

  const std::vector<std::string> lines = MacroLines(bytes);
  const char wanted = UpCaseChar(hotkey);
  auto line = std::find_if(lines.begin(), lines.end(),
                           [wanted](const std::string& l) { return !l.empty() && l[0] == wanted; });
  if (line == lines.end()) return;

  std::string macro = *line;
  for (++line; line != lines.end() && !line->empty() && (*line)[0] == '+'; ++line) {
    // A continuation that would make the macro too long is skipped; the next is still read.
    if (macro.size() + line->size() > static_cast<std::size_t>(kMacroContinuedMax)) continue;
    macro.append(*line, 1);
    if (macro.size() > static_cast<std::size_t>(kMacroTextMax)) macro.resize(kMacroTextMax);
  }
  if (!macro.empty()) PlayKeyboardMacro(macro);
}

void StartCommandLineMacro(std::string_view name) {
  PushName(name);
  Sys().startMacro = true;
  PushKey(kKeyShiftF9);
}

void ClearNameStack() { Sys().nameCount = 0; }

void PushName(std::string_view name) {
  TSystemVariables& sys = Sys();
  if (sys.nameCount < 0) sys.nameCount = 0;
  if (sys.nameCount >= kNameStackSlots) return;
  ++sys.nameCount;
  sys.nameStack[sys.nameCount] = TShortString(name.substr(0, std::min<std::size_t>(name.size(), kNameStackNameLength)));
}

TShortString PopName() {
  TSystemVariables& sys = Sys();
  if (sys.nameCount <= 0) return {};
  // A count beyond the slots (never written here) reads as a full stack.
  if (sys.nameCount > kNameStackSlots) sys.nameCount = kNameStackSlots;
  return sys.nameStack[sys.nameCount--];
}

}  // namespace kv
