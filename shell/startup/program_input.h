#pragma once
// The program's own options and the input the started program reads through them.
//
//   kavrel [drawing [macro]] [--keys=TEXT]... [--grab=FILE] [--ports] [--unattended] [--help] [--version]
//
// `--keys=TEXT` types TEXT as a keyboard macro (its own notation for Enter, Esc and the function
// keys) at the next input wait that finds the key buffer empty, each one after the one before has
// been read, so that a whole session can be driven without a keyboard. `--grab=FILE` writes the
// drawing window, as it shows then, to FILE (PNG) just before each --keys text goes in: the file
// left holds the window as the texts before the last one left it; while the text console shows, its
// window goes beside it as NAME_crt.png and its cells as NAME_crt.txt (for FILE NAME.png). An item `#n^` in TEXT is
// the ready program key code n (1..32767), posted at its turn as a tool window posts it: commands
// that no key of the keyboard reaches are reached so. Any other `#` is typed as it stands. `--ports` prints every port
// with the service behind it once every subsystem has installed its services, and the program ends
// before any window shows. `--unattended` is for runs nobody watches: message boxes are written to
// standard error and answered with their first button instead of waiting for a click. `--help` and
// `--version` print and end, as an unknown option does with the usage on standard error. Options
// start with "--" and are never a drawing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ports/seams.h"

namespace kv {

class TEventGate;

struct TProgramOptions {
  std::vector<std::string> keys;
  std::string grab;  // --grab's file; empty without it
  bool listPorts = false;
  bool unattended = false;
  bool help = false;
  bool version = false;
  // Started by the session bus for an automation client; the two registration switches write or
  // remove the bus's activation file and end.
  bool automation = false;
  bool regServer = false;
  bool unregServer = false;
  // Options this program does not know, as typed.
  std::vector<std::string> unknown;
};
// argv without the program's name.
TProgramOptions ParseProgramOptions(const std::vector<std::string>& argv);

// One turn of the --keys input: macro text, a ready program key code (then `text` is empty), or
// the name of a main-menu item to choose (`#@name^`, then `text` is empty).
struct TKeysItem {
  std::string text;
  std::int16_t code = 0;
  std::string menuItem;
  bool operator==(const TKeysItem&) const = default;
};
// The turns of one --keys text, in order.
std::vector<TKeysItem> ParseKeysText(std::string_view text);

// The exit code of a command line the program does not understand.
inline constexpr int kUsageExitCode = 2;
// What --help prints (and an unknown option, on standard error): the arguments, the options and
// the exit codes.
std::string ProgramUsageText();
// What --version prints: the program's name and version, one line.
std::string ProgramVersionLine();

// The input port of the started program: the input layer's read, fed by the options. Macro text
// only goes in while the gate waits, so it is handed over through `postLater`, which runs its
// function from the window system's loop (a zero timer in the program, the script in tests).
class TProgramInput final : public TInputEventPort {
 public:
  using TPostLater = std::function<void(std::function<void()>)>;
  using TGrab = std::function<void(const std::string& file)>;
  TProgramInput(TEventGate& gate, TPostLater postLater, TProgramOptions options);
  // What writes the drawing window to a file for --grab; without it --grab writes nothing.
  void SetGrab(TGrab grab) { grab_ = std::move(grab); }
  // What chooses a main-menu item by its name for `#@name^`; without it such an item does nothing.
  using TChooseItem = std::function<void(const std::string& item)>;
  void SetChooseItem(TChooseItem choose) { choose_ = std::move(choose); }

  bool ReadInputEvent(TInputEvent& event) override;
  // A file-name input of a chosen menu item's work that finds nothing typed ahead in an unattended
  // run, where no dialog can be answered (the item asks at once, before any text follows): the next
  // item, when it is a text, goes into the key buffer now, as keys typed ahead. False outside an
  // item's work or when the next item is no text.
  bool TypeNextTextAhead();
  // The text-mode parts (the help viewer, the text file browser) read their keys one by one: the
  // options feed them as they feed the modes.
  std::int16_t ReadKey() override;

 private:
  TEventGate& gate_;
  TPostLater postLater_;
  TProgramOptions options_;
  TChooseItem choose_;
  TGrab grab_;
  // Whether the item after `item` is text of the same --keys text.
  bool FollowedByText(std::size_t item) const;
  // Hands the next item over through `postLater`, if there is one.
  void PostNextItem();
  std::vector<TKeysItem> items_;
  std::vector<bool> textStarts_;  // per item: the first of its --keys text
  std::size_t nextItem_ = 0;
  bool itemWorking_ = false;  // while a chosen menu item does its work
};

}  // namespace kv
