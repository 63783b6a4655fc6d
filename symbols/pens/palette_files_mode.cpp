/*
 * Runs a small state machine around two kinds of request, a menu key and a file name. Enter and
 * Step choose the state, and Serve turns it into the next request or into leaving the mode. The
 * answers arrive in the mode's state, where the following Step reads them. Saving or loading
 * happens between two requests, and the menu is asked again in the same call.
 */
#include "symbols/pens/palette_files_mode.h"

#include <string>
#include <type_traits>

#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/palette.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "symbols/pens/pen_files.h"

namespace kv {
namespace {
namespace palette_files_mode {

constexpr int kMenuNumber = 764;
constexpr std::int16_t kMenuPrompt = Msg(2026);
constexpr std::int16_t kSavePaletteKey = Msg(4013);
constexpr std::int16_t kLoadPaletteKey = Msg(4014);
constexpr std::int16_t kSaveTableKey = Msg(4015);
constexpr std::int16_t kLoadTableKey = Msg(4016);
constexpr std::int16_t kSavePalettePrompt = Msg(2027);
constexpr std::int16_t kLoadPalettePrompt = Msg(2028);
constexpr std::int16_t kSaveTablePrompt = Msg(2030);
constexpr std::int16_t kLoadTablePrompt = Msg(2031);
// The screen refresh after a colour table: every element in its new colour.
constexpr std::uint16_t kRefreshAll = 1551;
constexpr std::size_t kStoredNameLength = 8;

// The two "Ask" steps wait for a file name, and the steps after them do the work with it.
// kStepLeave has no case in Serve and falls to its default, which ends the mode.
enum TPaletteStep : std::int16_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepAskPalette = 2,
  kStepPalette = 3,
  kStepAskTable = 4,
  kStepTable = 5,
};

// Requests are given references and pointers to these fields, so the state must stay in place
// until the answer has arrived.
struct TPaletteFilesState {
  std::int16_t state;
  TShortString name;
  TShortString folder;
  TShortString extension;
  TShortString fullName;
  bool save;
  std::int16_t key;
  TSaveFileRequest file;
};
// Texts are fixed-size short strings for this reason; a std::string member would stop the build.
static_assert(std::is_trivially_destructible_v<TPaletteFilesState>);

// The key numbers labelled here must agree with those MenuKey accepts.
std::int16_t AskMenu(TPaletteFilesState& s) {
  ClearKeyMenu();
  SetKeyLabel(1, kSavePaletteKey, true);
  SetKeyLabel(2, kLoadPaletteKey, true);
  SetKeyLabel(4, kSaveTableKey, true);
  SetKeyLabel(5, kLoadTableKey, true);
  ShowExitKey();
  ShowPromptMessage(kMenuPrompt);
  // Leaving is the starting value, so a request that does not set the result ends the mode.
  std::int16_t result = kModeLeave;
  RequestGetKey(s.key, result);
  return result;
}

// The caller must have set s.save, which picks the kind of dialog. Names and request are cleared
// first, so nothing from an earlier file is taken for the new answer.
std::int16_t AskFile(TPaletteFilesState& s, std::string_view extension, std::int16_t prompt) {
  ClearKeyMenu();
  s.name = TShortString();
  s.folder = TShortString(GetPath(kPenFilesPathSlot));
  s.extension = TShortString(extension);
  s.fullName = TShortString();
  s.file = TSaveFileRequest{};
  FileDialogKind() = s.save ? kFileDialogKindSave : kFileDialogKindOpen;
  std::int16_t result = kModeLeave;
  RequestSaveFile(&s.name, &s.folder, s.extension.View(), prompt, 0, 0, &s.fullName, 1, s.file, result);
  return result;
}

// The name the next start loads: the first 8 characters of the name typed.
void StoreName(TShortString& target, const TShortString& typed) {
  // A shorter name is kept whole, since substr stops at the end of the text.
  AssignShortString(target, kStoredNameLength, typed.View().substr(0, kStoredNameLength));
}

// A save returns before StoreName, so only a load changes the name for the next start. The device
// is given the palette after the file has been read into it.
void DoPalette(TPaletteFilesState& s) {
  ClearKeyMenu();
  if (s.save) {
    SavePaletteRgbFile(s.fullName.View());
    return;
  }
  LoadPaletteRgbFile(s.fullName.View());
  LoadPaletteIntoDevice();
  StoreName(Sys().graficRgb, s.name);
}

// The refresh follows the load, because elements drawn earlier would still show the old colours.
void DoTable(TPaletteFilesState& s) {
  ClearKeyMenu();
  if (s.save) {
    SavePenColourFile(s.fullName.View());
    return;
  }
  LoadPenColourFile(s.fullName.View());
  RefreshScreen(kRefreshAll);
  StoreName(Sys().graficPalette, s.name);
}

// The state served: a request of the menu or of a file name, or the action done and the menu again.
std::int16_t Serve(TPaletteFilesState& s) {
  SetMenuNumber(kMenuNumber);
  switch (s.state) {
    case kStepMenu: return AskMenu(s);
    case kStepAskPalette: return AskFile(s, ".RGB", s.save ? kSavePalettePrompt : kLoadPalettePrompt);
    case kStepAskTable: return AskFile(s, ".PAL", s.save ? kSaveTablePrompt : kLoadTablePrompt);
    case kStepPalette:
      DoPalette(s);
      // The state goes back to the menu before the key is asked for, so the next Step treats the
      // answer as a menu key.
      s.state = kStepMenu;
      return AskMenu(s);
    case kStepTable:
      DoTable(s);
      s.state = kStepMenu;
      return AskMenu(s);
    default: return kModeLeave;
  }
}

std::int16_t Enter(TPaletteFilesState& s) {
  s.state = kStepMenu;
  return Serve(s);
}

// Keys 1 and 2 save and load the palette, 4 and 5 the colour table: key 4 gives kStepAskTable with
// save true. Key 20 sets the leaving state and then returns at the next test. Any other key leaves
// the state alone, and the menu is asked again.
void MenuKey(TPaletteFilesState& s) {
  const int n = FunctionKeyIndex(s.key);
  if (n == 20) s.state = kStepLeave;
  if (n != 1 && n != 2 && n != 4 && n != 5) return;
  s.state = n <= 2 ? kStepAskPalette : kStepAskTable;
  s.save = n == 1 || n == 4;
}

// Called with the answer to the last request in s; it moves the state on first and then lets Serve
// act on it.
std::int16_t Step(TPaletteFilesState& s) {
  switch (s.state) {
    case kStepMenu: MenuKey(s); break;
    case kStepAskPalette:
    case kStepAskTable:
      // A request left by any key goes back to the menu with nothing changed.
      if (s.file.status != 0) {
        s.state = kStepMenu;
      } else {
        // The old state is read before it is overwritten, so each question leads to its own
        // action.
        s.state = s.state == kStepAskPalette ? kStepPalette : kStepTable;
      }
      break;
    default: s.state = kStepMenu; break;
  }
  return Serve(s);
}

}  // namespace palette_files_mode
}  // namespace

void RegisterPaletteFilesMode() {
  using namespace palette_files_mode;
  RegisterMode(kPaletteFilesMode, DefineMode<TPaletteFilesState, void>(Enter, Step));
}

}  // namespace kv
