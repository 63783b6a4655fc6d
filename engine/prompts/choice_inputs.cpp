// The choice inputs: the directory tree, the colour, the paged line-type list and the yes/no
// questions.
#include "engine/prompts/choice_inputs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "database/drawing/line_types.h"
#include "database/ports/display.h"
#include "engine/ports/files.h"
#include "engine/prompts/prompted_inputs.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {
namespace {

constexpr std::int32_t kSaveRunningCode = 1159;
// Folder paths are kept in short strings, so a longer one would be cut and name another folder.
constexpr int kLongestPath = kShortStringMax;
// EnterDirectory and CheckNewDirectoryName return this beside their own codes 3, 5, 10 and 20.
constexpr std::int32_t kPathTooLong = 206;

// The prompt of a choice: message n, or the text the input line holds for 0.
void PromptText(TShortString& text, std::int16_t prompt) {
  if (prompt == 0) {
    GetInputLineText(text);
  } else {
    // The sign is dropped because it does not belong to the message number. The modes read it on
    // their own: mode 508, for one, shows no current colour when its prompt is negative.
    AssignMessageText(text, kShortStringMax, static_cast<std::int16_t>(std::abs(static_cast<int>(prompt))));
  }
}

// The label fills its array without a closing zero, so the string is built with the full length
// and keeps the padding blanks.
std::string KeyLabel(int n) {
  char label[kKeyLabelLength];
  GetKeyLabelText(n, label);
  return std::string(label, kKeyLabelLength);
}

// Reads a key number out of a message text, so the text table can move an answer to another key.
// Blanks around the number are allowed; a text that is no number, or one outside 1 to kMenuKeys,
// gives the fallback.
int MessageNumberOr(std::int16_t message, int fallback) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, message);
  std::int32_t v = 0;
  std::string_view view = text.View();
  while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
  while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
  if (ParseInteger(view, v) != 0 || v < 1 || v > kMenuKeys) return fallback;
  return v;
}

// ---- Modes 530 and 531 ----------------------------------------------------------------------------

struct TYesNoState {
  std::int32_t step;
  std::int16_t yesKey, noKey;
  char yesLabel[kKeyLabelLength], noLabel[kKeyLabelLength];
  // A blank label gives the letter 0, which IsLetter matches with no key.
  char yesLetter, noLetter;
  // The key request fills this after AskYesNo has returned, so it has to live in the state and not
  // in a local.
  std::int16_t key;
};
// A std::string member would fail this check, which is why the texts in the mode states are short
// strings and character arrays.
static_assert(std::is_trivially_destructible_v<TYesNoState>);

// Loads labels, letters and key numbers once into the state; AskYesNo can then put the same menu
// up again each time a key answers nothing.
void StartYesNo(TYesNoState& s, int kind) {
  const int labels[3][2] = {{459, 460}, {461, 462}, {620, 621}};
  // An unknown question kind falls back to the first pair of labels, since it would otherwise
  // index outside the table.
  const int k = kind >= 0 && kind <= 2 ? kind : 0;
  GetKeyLabelText(labels[k][0], s.yesLabel);
  GetKeyLabelText(labels[k][1], s.noLabel);
  s.yesLetter = AnswerLetter({s.yesLabel, kKeyLabelLength});
  s.noLetter = AnswerLetter({s.noLabel, kKeyLabelLength});
  int yes = 5, no = 6;
  YesNoKeyNumbers(yes, no);
  s.yesKey = static_cast<std::int16_t>(yes);
  s.noKey = static_cast<std::int16_t>(no);
  s.step = 1;
}

std::int16_t AskYesNo(TYesNoState& s, bool withCancel) {
  ClearKeyMenu();
  // Cancel is set first. If the text table puts yes or no on key 1 as well, that label replaces
  // it, and YesNoAnswer also tests yes and no before cancel, so the label and its effect agree.
  if (withCancel) SetKeyLabel(1, Msg(3806), true);
  SetKeyLabelText(s.yesKey, {s.yesLabel, kKeyLabelLength});
  SetKeyLabelText(s.noKey, {s.noLabel, kKeyLabelLength});
  std::int16_t result = kModeLeave;
  RequestGetKey(s.key, result);
  return result;
}

bool IsLetter(std::int16_t key, char letter) {
  // Codes above 255 must not reach the cast below: the page-up key 329 would be cut to 73, the
  // letter I, and could answer a question.
  if (letter == 0 || key <= 0 || key > 255) return false;
  return UpCaseChar(static_cast<char>(key)) == letter;
}

// kAnswerNo, kAnswerYes or kAnswerCancel; -1 asks again. No is tried first, so a letter that
// both answers begin with answers no.
int YesNoAnswer(const TYesNoState& s, bool withCancel) {
  // Tested before the key is looked at: while a save is running the answer is no whatever was
  // pressed, even where cancel is offered.
  if (DrawingFilesPort().SaveRunning()) {
    DrawingFilesPort().ReportSaveError(Sys().drawingName.View(), kSaveRunningCode);
    return kAnswerNo;
  }
  if (s.key == FunctionKeyCode(s.noKey) || IsLetter(s.key, s.noLetter)) return kAnswerNo;
  if (s.key == FunctionKeyCode(s.yesKey) || IsLetter(s.key, s.yesLetter)) return kAnswerYes;
  if (withCancel && s.key == kKeyF1) return kAnswerCancel;
  return -1;
}

// ---- Mode 508 -------------------------------------------------------------------------------------

constexpr std::int16_t kColourMenu = 131;
constexpr int kColourNumberKey = 18;
constexpr int kColourBackKey = 20;
// The back key's own number, stored as the colour when the prompt was negative, to tell the caller
// how the menu was left.
constexpr std::int16_t kColourChosenBack = 20;

struct TColourState {
  // 1 while the menu of fifteen colours is up, 2 while a colour number is being typed.
  std::int32_t step;
  TShortString prompt;
  // The number is typed into the state and not into the caller's colour, so a refused number
  // leaves the colour as it was.
  std::int16_t typed;
  TKeyOrPointRequest menu;
  TIntegerRequest number;
};
static_assert(std::is_trivially_destructible_v<TColourState>);

std::int16_t AskColour(TColourState& s, TColourRequest& block) {
  SetMenuNumber(kColourMenu);
  std::int16_t result = kModeLeave;
  if (s.step == 2) {
    // Editing starts from the current colour, or from 1 when the caller gave no target.
    s.typed = block.colour ? *block.colour : 1;
    RequestGetInteger(&s.typed, 3, Msg(1833), 1, s.number, result);
    return result;
  }
  SetInputLineText(s.prompt.View());
  // Since the menu is asked again after a number was typed, this line is also where the user sees
  // the colour just stored.
  if (block.prompt >= 0) {
    TShortString text, name;
    AssignMessageText(text, kShortStringMax, Msg(618));
    StyleInfoPort().GetColourNameText(block.colour ? *block.colour : 1, true, name);
    AppendText(text, kShortStringMax, name.View());
    AppendText(text, kShortStringMax, ".");
    ShowInfoText(text.View());
  }
  ClearKeyMenu();
  // The key number is the colour number itself: key 1 shows colourNames[0] and stores colour 1.
  for (int n = 1; n <= 15; ++n) SetKeyLabelText(n, {Sys().colourNames[n - 1], kKeyLabelLength});
  SetKeyLabel(kColourNumberKey, Msg(3937), true);
  SetKeyLabel(kColourBackKey, Msg(3301), true);
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AnswerColour(TColourState& s, TColourRequest& block) {
  if (s.step == 2) {
    // A number from 1 to 255 is stored but does not end the mode: step 1 brings the key menu back.
    // Any other number shows a message and stays in step 2, so it is asked again.
    if (s.typed >= 1 && s.typed <= 255) {
      if (block.colour) *block.colour = s.typed;
      s.step = 1;
    } else {
      ShowInfoMessage(Msg(1834));
    }
    return AskColour(s, block);
  }
  // Keys that are no function keys give 0, which matches no branch below, so the menu is asked
  // again.
  const int n = IsFunctionKey(s.menu.key) ? FunctionKeyIndex(s.menu.key) : 0;
  if (n >= 1 && n <= 15) {
    if (block.colour) *block.colour = static_cast<std::int16_t>(n);
    return kModeLeave;
  }
  if (n == kColourNumberKey) {
    ShowInfoMessage(Msg(866));
    s.step = 2;
  } else if (n == kColourBackKey) {
    // With a prompt of 0 or more the back key leaves the colour untouched.
    if (block.prompt < 0 && block.colour) *block.colour = kColourChosenBack;
    return kModeLeave;
  }
  return AskColour(s, block);
}

// ---- Mode 509 -------------------------------------------------------------------------------------

constexpr std::int16_t kListMenu = 31;
constexpr int kListPathSlot = 23;

struct TListPickState {
  std::int32_t step;
  TKeyOrPointRequest menu;
  std::int16_t itemKeys;  // the page's item keys before the cap
  std::int16_t nextKey, previousKey;
};
static_assert(std::is_trivially_destructible_v<TListPickState>);

std::int16_t AskListPick(TListPickState& s, TListPickRequest& block) {
  const int offset = block.pageOffset ? *block.pageOffset : 0;
  if (block.prompt < 0) {
    ShowInfoMessage(static_cast<std::int16_t>(-block.prompt));
  } else if (block.prompt > 0) {
    ShowPromptMessage(block.prompt);
  }
  if (offset == 0) {
    // The first page can be shorter than the others, which leaves more of its keys to the caller's
    // laterKeys.
    s.itemKeys = block.firstPageCount;
  } else {
    s.itemKeys = 16;
  }
  // The paging keys follow directly after the item keys and so move with the page: 12 item keys
  // put them on 13 and 14, 16 put them on 17 and 18.
  s.nextKey = static_cast<std::int16_t>(s.itemKeys + 1);
  s.previousKey = static_cast<std::int16_t>(s.itemKeys + 2);
  // The list has four entries more than there are loaded line types. AnswerListPick must use the
  // same sum, or a key would stand for something other than its label.
  const int items = LoadedLineTypeCount() + 4;
  // With 20 line types there are 24 items: a first page of 12 shows 12, and the next page, at
  // offset 12, shows the other 12 on its 16 keys. An offset past the end shows none and not a
  // negative count.
  const int shown = std::clamp(items - offset, 0, static_cast<int>(s.itemKeys));
  ClearKeyMenu();
  for (int k = 1; k <= shown; ++k) {
    TShortString name;
    GetLineTypeName(name, k + offset);
    PadStringTo(name, kShortStringMax, kMenuKeyLabelLength, ' ');
    SetKeyLabelText(k, name.View());
  }
  if (offset > 0) SetKeyLabel(s.previousKey, Msg(3300), true);
  if (offset + s.itemKeys < items) SetKeyLabel(s.nextKey, Msg(3299), true);
  // The keys after the paging keys show the caller's own labels, with their states and hints.
  // Entries with an empty label are passed over, and without laterKeys the loop does not start.
  for (int k = s.previousKey + 1; block.laterKeys && k <= kMenuKeys; ++k) {
    const TSavedKeyEntry& key = block.laterKeys->keys[k - 1];
    if (key.label.len == 0) continue;
    SetKeyLabelState(k, key.label.View(), key.state);
    StoreKeyHint(k, key.hint.View());
  }
  SetMenuNumber(kListMenu);
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

// Kind 0 is a picked item, 1 a turned page and 2 one of the caller's later keys. After a turned
// page the menu mode stays on, because the new offset takes effect when the mode is run again.
std::int16_t LeaveListPick(TListPickRequest& block, std::uint8_t kind, std::int16_t answer) {
  block.resultKind = kind;
  if (block.answer) *block.answer = answer;
  if (kind != 1) SetKeyMenuMode(kKeyMenuAllDisabled);
  return kModeLeave;
}

std::int16_t AnswerListPick(TListPickState& s, TListPickRequest& block) {
  const int n = IsFunctionKey(s.menu.key) ? FunctionKeyIndex(s.menu.key) : 0;
  const int offset = block.pageOffset ? *block.pageOffset : 0;
  const int items = LoadedLineTypeCount() + 4;
  // Worked out again from the same values as in AskListPick, so only keys that carry an item can
  // pick one. The answer counts from 1 over the whole list: key 3 at offset 12 is item 15.
  const int shown = std::clamp(items - offset, 0, static_cast<int>(s.itemKeys));
  if (n >= 1 && n <= shown) return LeaveListPick(block, 0, static_cast<std::int16_t>(n + offset));
  if (n == s.nextKey && offset + s.itemKeys < items) {
    if (block.pageOffset) *block.pageOffset = static_cast<std::int16_t>(offset + s.itemKeys);
    return LeaveListPick(block, 1, 0);
  }
  if (n == s.previousKey && offset > 0) {
    // Going back must land on the offsets that going forward made. With a first page of 12 these
    // are 0, 12 and 28: from 28 back is 12, and from 12 it is -4, which is below 12 and so becomes
    // 0.
    int back = offset - 16;
    if (back < block.firstPageCount) back = 0;
    if (block.pageOffset) *block.pageOffset = static_cast<std::int16_t>(back);
    return LeaveListPick(block, 1, 0);
  }
  // A later key is handed back by its key number, not as a position in the list.
  if (n > s.nextKey && n <= kMenuKeys) return LeaveListPick(block, 2, static_cast<std::int16_t>(n));
  return AskListPick(s, block);
}

// ---- Mode 583 -------------------------------------------------------------------------------------

constexpr int kBrowserPreviousKey = 16;
constexpr int kBrowserNextKey = 17;
constexpr int kBrowserBackKey = 20;
constexpr std::int16_t kPageUpKey = 329;
constexpr std::int16_t kPageDownKey = 337;
constexpr int kDriveEntryLabel = 529;

// In the list step the path stands in the input line above the folder keys; in the create step a
// yes/no question asks whether to make a missing folder.
enum TBrowserStep : std::int32_t { kBrowserDone = 0, kBrowserList = 1, kBrowserCreate = 2 };

struct TDirectoryBrowserState {
  std::int32_t step;
  TShortString edit;
  // The path being tried. It becomes current only after EnterDirectory has accepted it.
  TShortString working;
  // The folder being shown, with a slash at its end. ListDirectory and the key answers append
  // names to it directly and depend on that slash.
  TShortString current;
  TShortString prompt;
  std::uint8_t hasSubfolders;
  std::uint8_t notRoot;
  std::int16_t pageStart;
  std::int16_t nameCount;
  // Just the key labels, which can be cut short; the full names are read again when a key is
  // pressed.
  char keys[kBrowserMaxNames][kMenuKeyLabelLength];
  TSavedKeyMenu saved;
  TStringRequest editing;
  TYesNoRequest question;
  // Set when another folder is to be listed. Turning a page leaves it 0, so the directory is not
  // read again for that.
  std::uint8_t reread;
};
static_assert(std::is_trivially_destructible_v<TDirectoryBrowserState>);

void ReadBrowserListing(TDirectoryBrowserState& s) {
  const std::vector<TBrowserEntry> entries = ListDirectory(s.current.View());
  // ListDirectory returns at most kBrowserMaxNames entries, which keeps the copies below inside
  // the keys array.
  s.nameCount = static_cast<std::int16_t>(entries.size());
  s.notRoot = s.current.View() != "/";
  s.hasSubfolders = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::memcpy(s.keys[i], entries[i].key.data(), kMenuKeyLabelLength);
    if (entries[i].kind == TBrowserEntryKind::folder) s.hasSubfolders = 1;
  }
  s.reread = 0;
}

void BuildDirectoryPage(const TDirectoryBrowserState& s) {
  for (int k = 1; k <= kBrowserPageKeys; ++k) {
    const int i = s.pageStart + k - 1;
    // Places after the last entry are filled with a row of < signs; AnswerBrowserKey takes a press
    // on one of them as no choice.
    if (i < s.nameCount) {
      SetKeyLabelText(k, {s.keys[i], kMenuKeyLabelLength});
    } else {
      SetKeyLabelText(k, std::string(kMenuKeyLabelLength, '<'));
    }
  }
  if (s.pageStart != 0) SetKeyLabel(kBrowserPreviousKey, Msg(3300), true);
  if (s.pageStart + kBrowserPageKeys < s.nameCount) SetKeyLabel(kBrowserNextKey, Msg(3299), true);
  SetKeyLabel(kBrowserBackKey, Msg(3480), true);
}

std::int16_t AskBrowser(TDirectoryBrowserState& s) {
  std::int16_t result = kModeLeave;
  if (s.step == kBrowserCreate) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, Msg(1245));
    std::string_view path = s.working.View();
    // The closing slash is left out of the question, except for the root, which would otherwise
    // become empty.
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    AppendText(text, kShortStringMax, path);
    AppendMessageText(text, kShortStringMax, Msg(1246));
    SetInputLineText(text.View());
    RequestYesNo(0, s.question, result);
    return result;
  }
  // The create question puts up a menu of its own, so each listing starts again from the menu
  // saved when the mode began.
  RestoreKeyMenu(s.saved, false);
  if (s.reread) ReadBrowserListing(s);
  ClearKeyMenu();
  BuildDirectoryPage(s);
  TShortString info;
  AssignMessageText(info, kShortStringMax, s.hasSubfolders ? Msg(647) : Msg(648));
  AppendText(info, kShortStringMax, ".");
  ShowInfoText(info.View());
  SetInputLineText(s.prompt.View());
  // The line is refilled with the current folder each time, which drops a refused text. Enter on
  // the unchanged line therefore accepts this folder and ends the mode.
  s.edit = s.current;
  RequestEditString(&s.edit, kEditLineMax, s.editing, result);
  return result;
}

std::int16_t LeaveBrowser(TDirectoryBrowserState& s, TDirectoryRequest& block) {
  ShowDefaultInfoMessage();
  if (block.path) *block.path = s.current;
  s.step = kBrowserDone;
  return kModeLeave;
}

void ShowBrowserError(int code, std::string_view path) { EditDisplayPort().FormatFileErrorText(code, path); }

// Enters the working path; `typed` when it came from the input line.
std::int16_t EnterWorkingPath(TDirectoryBrowserState& s, TDirectoryRequest& block, bool typed, bool leaving) {
  std::string folder;
  // Code 0 means that the folder exists, 3 that it does not; others are shown as errors.
  const int code = EnterDirectory(s.working.View(), s.current.View(), folder);
  if (code == 0) {
    AssignShortString(s.current, kShortStringMax, folder);
    block.resultKind = kInputDone;
    // A typed path or the back key ends the mode with the folder. A folder chosen by key is only
    // opened, and its listing starts on the first page.
    if (typed || leaving) return LeaveBrowser(s, block);
    s.pageStart = 0;
    s.reread = 1;
    return AskBrowser(s);
  }
  // A missing folder is offered to be made, but not on the way out: the back key must leave
  // without another question.
  if (code == 3 && !leaving) {
    AssignShortString(s.working, kShortStringMax, folder.empty() ? std::string(s.working.View()) : folder);
    s.step = kBrowserCreate;
    return AskBrowser(s);
  }
  ShowBrowserError(code, s.working.View());
  // Leaving goes through even if the current folder can no longer be entered, so the back key
  // cannot hold the user in the mode.
  if (leaving) return LeaveBrowser(s, block);
  return AskBrowser(s);
}

std::int16_t AnswerBrowserKey(TDirectoryBrowserState& s, TDirectoryRequest& block, std::int16_t key) {
  const int n = IsFunctionKey(key) ? FunctionKeyIndex(key) : 0;
  if (n >= 1 && n <= kBrowserPageKeys) {
    const int i = s.pageStart + n - 1;
    if (i >= s.nameCount) return AskBrowser(s);
    // The listing is read again for the full name: the state keeps only what the keys show.
    const std::vector<TBrowserEntry> entries = ListDirectory(s.current.View());
    // The folder may have lost entries since the keys were drawn, so the index is tested against
    // the new listing as well.
    if (i >= static_cast<int>(entries.size())) return AskBrowser(s);
    const TBrowserEntry& e = entries[i];
    switch (e.kind) {
      case TBrowserEntryKind::root: AssignShortString(s.working, kShortStringMax, "/"); break;
      // The current folder /a/b/ gives /a/b/.. here, which NormaliseFolderPath turns into /a/.
      case TBrowserEntryKind::parent: AssignShortString(s.working, kShortStringMax, std::string(s.current.View()) + ".."); break;
      case TBrowserEntryKind::folder: {
        const std::string path = std::string(s.current.View()) + e.name;
        // One more character is counted for the closing slash that normalising adds. Without this
        // test the short string would cut the path and a different folder would be tried.
        if (path.size() + 1 > static_cast<std::size_t>(kLongestPath)) {
          ShowBrowserError(kPathTooLong, e.name);
          return AskBrowser(s);
        }
        AssignShortString(s.working, kShortStringMax, path);
        break;
      }
    }
    return EnterWorkingPath(s, block, false, false);
  }
  if (n == kBrowserPreviousKey || key == kPageUpKey) {
    if (s.pageStart > 0) s.pageStart = static_cast<std::int16_t>(std::max(0, s.pageStart - kBrowserPageKeys));
    return AskBrowser(s);
  }
  if (n == kBrowserNextKey || key == kPageDownKey) {
    if (s.nameCount > kBrowserPageKeys && s.pageStart + kBrowserPageKeys < s.nameCount)
      s.pageStart = static_cast<std::int16_t>(s.pageStart + kBrowserPageKeys);
    return AskBrowser(s);
  }
  if (n == kBrowserBackKey) {
    // The current folder is entered once more, so that an error is shown if it has gone in the
    // meantime.
    s.working = s.current;
    return EnterWorkingPath(s, block, false, true);
  }
  return AskBrowser(s);
}

std::int16_t AnswerBrowser(TDirectoryBrowserState& s, TDirectoryRequest& block) {
  if (s.step == kBrowserCreate) {
    // Without a yes the path that was asked about is dropped, and the current folder is read and
    // listed again from its first page.
    if (s.question.answer != 1) {
      s.step = kBrowserList;
      s.pageStart = 0;
      s.reread = 1;
      return AskBrowser(s);
    }
    std::string folder;
    // This call also makes the folder, not just tests its name: on 0 it already exists on disk.
    const int code = CheckNewDirectoryName(s.working.View(), s.current.View(), folder);
    switch (code) {
      case 0: {
        AssignShortString(s.current, kShortStringMax, folder);
        TShortString text;
        AssignMessageText(text, kShortStringMax, Msg(1245));
        AppendText(text, kShortStringMax, folder);
        AppendMessageText(text, kShortStringMax, Msg(1248));
        SetInputLineText(text.View());
        break;
      }
      case 3: ShowInfoMessage(Msg(1150)); break;
      case 5: ShowInfoMessage(Msg(1247)); break;
      case 10: ShowInfoMessage(Msg(1495)); break;
      case 20: ShowInfoMessage(Msg(1497)); break;
      default: ShowBrowserError(code, s.working.View()); break;
    }
    // The mode ends after a failure too. s.current changes only on code 0, so otherwise the caller
    // gets the folder that was shown before the question.
    block.resultKind = kInputDone;
    if (block.path) *block.path = s.current;
    s.step = kBrowserDone;
    return kModeLeave;
  }
  // Copied before the branch, so the caller learns the ending key for a typed path as well.
  block.endKey = s.editing.endKey;
  if (s.editing.resultKind == kInputDone) {
    s.working = s.edit;
    return EnterWorkingPath(s, block, true, false);
  }
  return AnswerBrowserKey(s, block, s.editing.endKey);
}

// The label is cut or padded to one fixed width. Long names that differ only near their end can
// get the same label, so ListDirectory also compares the names.
std::string UpperKey(std::string_view name) {
  std::string key(kMenuKeyLabelLength, ' ');
  for (std::size_t i = 0; i < name.size() && i < key.size(); ++i) key[i] = UpCaseChar(name[i]);
  return key;
}

}  // namespace

// The upper-case form of the first character that is not blank, or 0 for a blank label. IsLetter
// raises the typed key in the same way, so either case answers.
char AnswerLetter(std::string_view label) {
  for (std::size_t i = 0; i < label.size() && i < static_cast<std::size_t>(kKeyLabelLength); ++i)
    if (label[i] != ' ') return UpCaseChar(label[i]);
  return 0;
}

void YesNoKeyNumbers(int& yesKey, int& noKey) {
  yesKey = MessageNumberOr(Msg(1776), 5);
  noKey = MessageNumberOr(Msg(1777), 6);
}

// Makes a full path with a closing slash out of what was typed. In /work/ the text plans\..\maps
// becomes /work//plans/../maps, then the parts work and maps, and so /work/maps/. It returns false
// when the result is too long for a short string.
bool NormaliseFolderPath(std::string_view text, std::string_view current, std::string& folder) {
  std::string t(text);
  std::replace(t.begin(), t.end(), '\\', '/');
  // A drive letter is taken off: C:\maps becomes /maps, while C:maps is left relative to the
  // current folder.
  if (t.size() >= 2 && t[1] == ':' && std::isalpha(static_cast<unsigned char>(t[0]))) t.erase(0, 2);
  std::string base = t.empty() || t[0] != '/' ? std::string(current) : std::string();
  std::string whole = base + "/" + t;
  std::vector<std::string> parts;
  std::size_t at = 0;
  // The bound includes the end of the text, so the part after the last slash is read too. Double
  // or closing slashes give empty parts, which are passed over.
  while (at <= whole.size()) {
    const std::size_t end = std::min(whole.find('/', at), whole.size());
    const std::string part = whole.substr(at, end - at);
    if (part == "..") {
      // A .. at the root has nothing to take off and stays at the root.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  folder = "/";
  for (const std::string& p : parts) folder += p + "/";
  return folder.size() <= static_cast<std::size_t>(kLongestPath);
}

int EnterDirectory(std::string_view text, std::string_view current, std::string& folder) {
  // A blank text means staying where one is, and it returns 0 without asking the disk.
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    folder = std::string(current);
    return 0;
  }
  if (!NormaliseFolderPath(text, current, folder)) return kPathTooLong;
  return platform::FolderExists(folder) ? 0 : 3;
}

int CheckNewDirectoryName(std::string_view text, std::string_view current, std::string& folder) {
  std::string_view t = text;
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  // Code 20 stands for an empty name, 10 for a character that is not allowed, 5 for a folder that
  // already exists.
  if (t.empty()) return 20;
  // Leading steps up are skipped before the characters are tested, since their dots would be
  // refused: ../plans passes, a.b gives 10.
  std::string_view rest = t;
  while (rest.substr(0, 3) == "../" || rest.substr(0, 3) == "..\\") rest.remove_prefix(3);
  for (char c : rest) {
    const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '/' || c == '\\';
    if (!ok) return 10;
  }
  if (!NormaliseFolderPath(t, current, folder)) return kPathTooLong;
  if (platform::FolderExists(folder)) return 5;
  // Each missing folder on the way is made, so a path typed several levels deep can be had.
  std::string made = "/";
  // Starts after the root's slash and goes one level at a time: /a/b/ tries /a/ and then /a/b/.
  // Each search finds a slash because the normalised path ends in one.
  std::size_t at = 1;
  while (at < folder.size()) {
    const std::size_t end = folder.find('/', at);
    made = folder.substr(0, end + 1);
    // Levels that are already there are passed over. If a later level cannot be made, the ones
    // made before it stay.
    if (!platform::FolderExists(made) && !platform::MakeFolder(made)) {
      const std::int32_t error = platform::LastFileError();
      // An error number of 0 is turned into 3, since returning 0 would tell the caller that the
      // folder was made.
      return error == 0 ? 3 : error == 3 ? 3 : static_cast<int>(error);
    }
    at = end + 1;
  }
  return 0;
}

std::vector<TBrowserEntry> ListDirectory(std::string_view folder) {
  std::vector<TBrowserEntry> out;
  // The root has no way up, so these two entries come first in every other folder and are kept out
  // of the sorting.
  if (folder != "/") {
    out.push_back({TBrowserEntryKind::root, "/", KeyLabel(kDriveEntryLabel)});
    out.back().key[0] = ' ';  // a blank first character marks the way to the root
    out.push_back({TBrowserEntryKind::parent, "..", UpperKey("..")});
  }
  std::vector<platform::TFolderEntry> found;
  std::vector<TBrowserEntry> folders;
  // The pattern is appended directly, so the folder has to end in a slash.
  if (platform::FindFiles(std::string(folder) + "*", platform::kAttrDirectory, found)) {
    for (const platform::TFolderEntry& e : found) {
      if (!(e.attributes & platform::kAttrDirectory) || e.name == "." || e.name == "..") continue;
      // Converted before the label is made, because UpperKey works byte by byte and could cut a
      // UTF-8 character in two.
      const std::string name = platform::Utf8ToOem(e.name);
      folders.push_back({TBrowserEntryKind::folder, name, UpperKey(name)});
    }
  }
  // Sorted by what the keys show, then by the full name. The order is the same each time an
  // unchanged folder is read, and AnswerBrowserKey depends on this to find the name behind a key.
  std::sort(folders.begin(), folders.end(), [](const TBrowserEntry& a, const TBrowserEntry& b) {
    return a.key != b.key ? a.key < b.key : a.name < b.name;
  });
  for (TBrowserEntry& e : folders) {
    // The cap comes after the sorting, so the names left out are the last in order.
    if (static_cast<int>(out.size()) >= kBrowserMaxNames) break;
    out.push_back(std::move(e));
  }
  return out;
}

void RegisterChoiceModes() {
  // The first function of each mode sets up its state and asks; the second takes the answer and
  // either asks again or returns kModeLeave. Here a result of -1 repeats the question.
  RegisterMode(530, DefineMode<TYesNoState, TYesNoRequest>(
                        [](TYesNoState& s, TYesNoRequest& block) {
                          StartYesNo(s, block.questionKind);
                          return AskYesNo(s, false);
                        },
                        [](TYesNoState& s, TYesNoRequest& block) -> std::int16_t {
                          const int answer = YesNoAnswer(s, false);
                          if (answer < 0) return AskYesNo(s, false);
                          block.answer = answer == kAnswerYes ? 1 : 0;
                          return kModeLeave;
                        }));
  // This question uses the first pair of labels and hands back the three-way answer itself, where
  // mode 530 reduces it to 0 or 1.
  RegisterMode(531, DefineMode<TYesNoState, TYesNoCancelRequest>(
                        [](TYesNoState& s, TYesNoCancelRequest&) {
                          StartYesNo(s, 0);
                          return AskYesNo(s, true);
                        },
                        [](TYesNoState& s, TYesNoCancelRequest& block) -> std::int16_t {
                          const int answer = YesNoAnswer(s, true);
                          if (answer < 0) return AskYesNo(s, true);
                          block.answer = static_cast<std::int16_t>(answer);
                          return kModeLeave;
                        }));
  RegisterMode(508, DefineMode<TColourState, TColourRequest>(
                        [](TColourState& s, TColourRequest& block) {
                          PromptText(s.prompt, block.prompt);
                          s.step = 1;
                          return AskColour(s, block);
                        },
                        [](TColourState& s, TColourRequest& block) { return AnswerColour(s, block); }));
  // The last function switches the key menu off, as LeaveListPick does for all but a turned page.
  RegisterMode(509, DefineMode<TListPickState, TListPickRequest>(
                        [](TListPickState& s, TListPickRequest& block) {
                          SetKeyMenuMode(2);
                          SetKeyMenuCaption(GetPath(kListPathSlot));
                          s.step = 1;
                          return AskListPick(s, block);
                        },
                        [](TListPickState& s, TListPickRequest& block) { return AnswerListPick(s, block); },
                        [](TListPickState&, TListPickRequest&) { SetKeyMenuMode(kKeyMenuAllDisabled); }));
  RegisterMode(583, DefineMode<TDirectoryBrowserState, TDirectoryRequest>(
                        [](TDirectoryBrowserState& s, TDirectoryRequest& block) {
                          PromptText(s.prompt, block.prompt);
                          // The labels and their count are filled only by reading the folder, so
                          // the first AskBrowser has to do it.
                          s.reread = 1;
                          s.pageStart = 0;
                          std::string folder;
                          // The start path is taken from the root. A missing target or a path too
                          // long for the state starts the browser at the root itself.
                          if (block.path && NormaliseFolderPath(block.path->View(), "/", folder)) {
                            AssignShortString(s.current, kShortStringMax, folder);
                          } else {
                            AssignShortString(s.current, kShortStringMax, "/");
                          }
                          // Must come before AskBrowser, which restores this menu the first time
                          // it lists a folder.
                          SaveKeyMenu(s.saved);
                          s.step = kBrowserList;
                          return AskBrowser(s);
                        },
                        [](TDirectoryBrowserState& s, TDirectoryRequest& block) { return AnswerBrowser(s, block); }));
}

}  // namespace kv
