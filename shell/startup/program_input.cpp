#include "shell/startup/program_input.h"

#include <cctype>
#include <string>
#include <utility>

#include "engine/input/event_gate.h"
#include "engine/input/input_read.h"
#include "engine/input/key_buffer.h"
#include "engine/input/keyboard_macros.h"
#include "foundation/core/system_variables.h"
#include "kavrel_version.h"

namespace kv {

namespace {

constexpr std::string_view kKeysOption = "--keys=";
constexpr std::string_view kGrabOption = "--grab=";
constexpr std::string_view kPortsOption = "--ports";
constexpr std::string_view kUnattendedOption = "--unattended";
constexpr std::string_view kAutomationOption = "--automation";
constexpr std::string_view kRegServerOption = "--regserver";
constexpr std::string_view kUnregServerOption = "--unregserver";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";

constexpr char kKeyCodeMark = '#';
constexpr char kItemEnd = '^';
constexpr long kMaxKeyCode = 32767;

// The code of an item `#n^` at the front of `text`, and its length; 0 when the front is no such
// item.
std::int16_t KeyCodeAt(std::string_view text, std::size_t& length) {
  if (text.size() < 3 || text[0] != kKeyCodeMark) return 0;
  long n = 0;
  std::size_t i = 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + (text[i] - '0');
    if (n > kMaxKeyCode) return 0;
  }
  if (i == 1 || i >= text.size() || text[i] != kItemEnd || n < 1) return 0;
  length = i + 1;
  return static_cast<std::int16_t>(n);
}

// The item name of `#@name^` at the front of `text` (letters, digits and "_"), and its length;
// empty when the front is no such item.
std::string MenuItemAt(std::string_view text, std::size_t& length) {
  if (text.size() < 4 || text[0] != kKeyCodeMark || text[1] != '@') return {};
  std::size_t i = 2;
  for (; i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'); ++i) {
  }
  if (i == 2 || i >= text.size() || text[i] != kItemEnd) return {};
  length = i + 1;
  return std::string(text.substr(2, i - 2));
}

// A text turn is typed into the key buffer whole, and a text longer than the buffer holds would
// lose its tail without a word: it goes in as several turns, each cut after an item's "^" so that
// no item is split, each at most one character (one key) per buffer slot, the macro's leading
// hotkey counted. A single item longer than that stays as it is.
constexpr std::size_t kTurnMaxChars = kKeyBufferCapacity - 1;

void AddTextTurns(std::vector<TKeysItem>& items, std::string_view text) {
  while (text.size() > kTurnMaxChars) {
    std::size_t cut = text.rfind(kItemEnd, kTurnMaxChars - 1);
    if (cut == std::string_view::npos) {
      cut = text.find(kItemEnd, kTurnMaxChars);
      if (cut == std::string_view::npos) break;
    }
    items.push_back({std::string(text.substr(0, cut + 1)), 0});
    text.remove_prefix(cut + 1);
  }
  if (!text.empty()) items.push_back({std::string(text), 0});
}

}  // namespace

std::vector<TKeysItem> ParseKeysText(std::string_view text) {
  std::vector<TKeysItem> items;
  std::string pending;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    const std::int16_t code = KeyCodeAt(text.substr(i), length);
    std::string item = code == 0 ? MenuItemAt(text.substr(i), length) : std::string();
    if (code == 0 && item.empty()) {
      pending += text[i++];
      continue;
    }
    AddTextTurns(items, pending);
    pending.clear();
    items.push_back({{}, code, std::move(item)});
    i += length;
  }
  AddTextTurns(items, pending);
  if (items.empty()) items.push_back({});
  return items;
}

TProgramOptions ParseProgramOptions(const std::vector<std::string>& argv) {
  TProgramOptions options;
  for (const std::string& a : argv) {
    if (a.rfind("--", 0) != 0) continue;
    if (a.rfind(kKeysOption, 0) == 0) {
      options.keys.push_back(a.substr(kKeysOption.size()));
    } else if (a.rfind(kGrabOption, 0) == 0 && a.size() > kGrabOption.size()) {
      options.grab = a.substr(kGrabOption.size());
    } else if (a == kPortsOption) {
      options.listPorts = true;
    } else if (a == kUnattendedOption) {
      options.unattended = true;
    } else if (a == kAutomationOption) {
      options.automation = true;
    } else if (a == kRegServerOption) {
      options.regServer = true;
    } else if (a == kUnregServerOption) {
      options.unregServer = true;
    } else if (a == kHelpOption) {
      options.help = true;
    } else if (a == kVersionOption) {
      options.version = true;
    } else {
      options.unknown.push_back(a);
    }
  }
  return options;
}

std::string ProgramUsageText() {
  return "Usage: kavrel [DRAWING [MACRO]] [OPTIONS]\n"
         "\n"
         "Starts Kavrel, the architectural CAD program. DRAWING is the drawing file (.vx6) to open;\n"
         "without one the start dialog opens a drawing or makes a new one. MACRO names a macro\n"
         "that runs once the drawing is open.\n"
         "\n"
         "Options:\n"
         "  --keys=TEXT   type TEXT as a keyboard macro once the program waits for input with no\n"
         "                keys left (repeatable, one text after the other): ^ separates items, $ is\n"
         "                Enter, E^ Esc, F1..F0 the keys F1..F10, S1..S0 Shift+F1..Shift+F10;\n"
         "                #n^ posts the program key code n (1..32767) as a tool window does,\n"
         "                #@NAME^ chooses the main-menu item of that name\n"
         "  --grab=FILE   write the drawing window as it shows to FILE (PNG) before each --keys\n"
         "                text goes in\n"
         "  --ports       list every service port as installed, default or stand-in, and end\n"
         "  --unattended  write message boxes to standard error and answer them with their first\n"
         "                button\n"
         "  --automation  started by the session bus for an automation client: the drawing comes\n"
         "                from ZIR.ini, and the program ends when the client's last object goes\n"
         "  --regserver   let the session bus start the program for automation clients, and end\n"
         "  --unregserver undo --regserver, and end\n"
         "  --help        show this text and end\n"
         "  --version     show the program's version and end\n"
         "\n"
         "Exit codes: 0 normal end, 2 a command line the program does not understand, 9 an internal\n"
         "error of the command engine, 11 the start-up drawing choice left, 12 the start failed.\n";
}

std::string ProgramVersionLine() { return std::string(kProgramName) + " " + kVersionText + "\n"; }

TProgramInput::TProgramInput(TEventGate& gate, TPostLater postLater, TProgramOptions options)
    : gate_(gate), postLater_(std::move(postLater)), options_(std::move(options)) {
  for (const std::string& text : options_.keys) {
    bool first = true;
    for (TKeysItem& item : ParseKeysText(text)) {
      items_.push_back(std::move(item));
      textStarts_.push_back(first);
      first = false;
    }
  }
}

bool TProgramInput::FollowedByText(std::size_t item) const {
  const std::size_t next = item + 1;
  return next < items_.size() && !textStarts_[next] && items_[next].code == 0 && items_[next].menuItem.empty() &&
         !items_[next].text.empty();
}

void TProgramInput::PostNextItem() {
  if (nextItem_ >= items_.size()) return;
  const TKeysItem& item = items_[nextItem_];
  // The picture is taken from the window system's loop, as a paint is, while the engine waits.
  const bool grab = textStarts_[nextItem_] && grab_ && !options_.grab.empty();
  if (!item.menuItem.empty()) {
    // A menu item may do its work at once (a dialog, a module run to its end) and leave the
    // engine's wait without an event: the next item then goes in by itself, or the run would
    // wait for ever.
    postLater_([this, grab, name = item.menuItem] {
      if (grab) grab_(options_.grab);
      itemWorking_ = true;
      if (choose_) choose_(name);
      itemWorking_ = false;
      if (!KeyWaiting()) PostNextItem();
    });
  } else if (item.code != 0 && FollowedByText(nextItem_)) {
    // The text after a code in the same --keys text waits in the key buffer behind it, as keys
    // typed ahead do: a command the code starts may read them at once (a file-name input takes a
    // name typed ahead instead of showing its dialog).
    const std::string text = items_[++nextItem_].text;
    postLater_([this, grab, code = item.code, text] {
      if (grab) grab_(options_.grab);
      gate_.PostMacroText(text);
      UngetKey(code);
    });
  } else if (item.code != 0) {
    postLater_([this, grab, code = item.code] {
      if (grab) grab_(options_.grab);
      gate_.PushKeyCode(code);
    });
  } else {
    postLater_([this, grab, text = item.text] {
      if (grab) grab_(options_.grab);
      gate_.PostMacroText(text);
    });
  }
  ++nextItem_;
}

bool TProgramInput::TypeNextTextAhead() {
  if (!itemWorking_ || nextItem_ >= items_.size() || KeyWaiting()) return false;
  const TKeysItem& item = items_[nextItem_];
  if (item.code != 0 || !item.menuItem.empty() || item.text.empty()) return false;
  if (textStarts_[nextItem_] && grab_ && !options_.grab.empty()) grab_(options_.grab);
  const std::string text = item.text;
  ++nextItem_;
  PlayKeyboardMacro(Sys().commandLevel >= 2 ? text : "A" + text);
  return true;
}

bool TProgramInput::ReadInputEvent(TInputEvent& event) {
  if (!KeyWaiting()) PostNextItem();
  return LayerInputPort().ReadInputEvent(event);
}

// The text-mode parts (the help viewer, the text file browser) read keys one by one outside the
// input wait, where the gate takes no macro text: the next item goes into the key buffer at once,
// the picture taken first.
std::int16_t TProgramInput::ReadKey() {
  if (nextItem_ < items_.size() && !KeyWaiting()) {
    const TKeysItem& item = items_[nextItem_];
    if (textStarts_[nextItem_] && grab_ && !options_.grab.empty()) grab_(options_.grab);
    if (!item.menuItem.empty()) {
      // A menu item is no key: the text-mode parts pass over it.
    } else if (item.code != 0) {
      UngetKey(item.code);
    } else {
      PlayKeyboardMacro(Sys().commandLevel >= 2 ? item.text : "A" + item.text);
    }
    ++nextItem_;
  }
  return LayerInputPort().ReadKey();
}

}  // namespace kv
