/*
 * Lets the user pick a file name in two nested modes. The outer mode turns a path slot and a mask
 * message into a request for the inner one and, when that ends, copies the folder and the result
 * back. The inner mode loops over menuState: PickerAsk issues the request the state calls for,
 * PickerStep hands the answer to a handler, and the handler changes the state before PickerAsk
 * runs again. Names are read from the folder, arranged by ApplyPickerList and kept in the state,
 * so paging does not read the disk again.
 */
#include "commands2d/groups/file_picker.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "platform/files/ini_file.h"

namespace kv {
namespace {
namespace file_picker {

constexpr int kNameWidth = 8;
constexpr int kListLineMax = 80;
constexpr std::int16_t kFolderKeyLabel = Msg(3286);
constexpr std::int16_t kNextPageLabel = Msg(3299);
constexpr std::int16_t kPreviousPageLabel = Msg(3300);
constexpr std::int16_t kBackLabel = Msg(3480);
constexpr std::int16_t kFolderPrompt = Msg(115);
constexpr std::int16_t kTooLongMessage = Msg(111);
constexpr std::int16_t kEmptyMessage = Msg(112);
constexpr std::int16_t kBadCharacterMessage = Msg(114);
constexpr int kPreviousPageKey = 16;
constexpr int kNextPageKey = 17;
constexpr int kFolderKey = 18;
constexpr std::int16_t kPageUpKey = 329;
constexpr std::int16_t kPageDownKey = 337;
// A place on the keys that holds no name.
constexpr char kNoName = '<';
constexpr std::uint8_t kPickedName = 0;
constexpr std::uint8_t kPickedKey = 2;

enum TPickerMenu : std::int16_t {
  kPickerLeave = 0,
  kPickerPick = 1,
  kPickerFolder = 2,
};

// The strings and blocks handed to requests live here because an answer arrives in a later step,
// after the function that asked has returned.
struct TFilePickerState {
  std::int16_t menuState;
  TShortString editedName;
  TShortString folder;
  TShortString promptText;
  std::uint8_t reload;
  std::int16_t pageStart;
  char visible[kPickerPageSize][kNameWidth];
  char names[kPickerMaxNames][kNameWidth];
  std::int16_t nameCount;
  TSavedKeyMenu savedMenu;
  TStringRequest stringBlock;
  TDirectoryRequest folderBlock;
};
static_assert(std::is_trivially_destructible_v<TFilePickerState>);

struct TPickerEntryState {
  std::int16_t step;
  TMode588Request block;
};
static_assert(std::is_trivially_destructible_v<TPickerEntryState>);

char UpperChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<char>(u - 'a' + 'A') : c;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') c = static_cast<char>(u - 'A' + 'a');
  }
  return out;
}

// The text cut or padded with blanks to a name's 8 characters.
std::string Field(std::string_view text) {
  std::string out(text.substr(0, kNameWidth));
  out.resize(kNameWidth, ' ');
  return out;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The first test also catches character 0, which strchr would otherwise find as the end of its
// list. The parameter is unsigned so that characters above 127 do not count as control characters.
bool IsBadNameChar(unsigned char c) {
  return c < ' ' || c == ' ' || std::strchr("\"+,./:;<=>[\\]|", c) != nullptr;
}

// Copies 8 characters from each name without looking at its length, so every name must already be
// padded, as Field leaves it. Names beyond the array's 200 places are dropped.
void StoreNames(TFilePickerState& s, const std::vector<std::string>& names) {
  s.nameCount = static_cast<std::int16_t>(std::min<std::size_t>(names.size(), kPickerMaxNames));
  for (int i = 0; i < s.nameCount; ++i) std::memcpy(s.names[i], names[static_cast<std::size_t>(i)].data(), kNameWidth);
}

std::string NameAt(const char (&name)[kNameWidth]) { return std::string(name, kNameWidth); }

// The names of the folder on keys 1 to 15 from the page start, with the paging keys.
void ShowNamePage(TFilePickerState& s, const TMode588Request& b) {
  if (s.reload) StoreNames(s, FolderNames(s.folder.View(), b.mask.View()));
  // Keys past the last name keep the '<' mark. ShortNameError refuses that character, so an
  // acceptable name cannot be mistaken for an unused key.
  for (auto& place : s.visible) std::memset(place, kNoName, kNameWidth);
  s.pageStart = static_cast<std::int16_t>(std::max(0, std::min<int>(s.pageStart, s.nameCount - 1)));
  // With 16 names, page start 0 ends at 15 and offers the next-page key; page start 15 ends at 16
  // and offers only the previous one.
  const int end = std::min<int>(s.pageStart + kPickerPageSize, s.nameCount);
  for (int i = s.pageStart; i < end; ++i) {
    const int key = i - s.pageStart + 1;
    std::memcpy(s.visible[key - 1], s.names[i], kNameWidth);
    SetKeyLabelText(key, NameAt(s.names[i]));
  }
  if (end < s.nameCount) SetKeyLabel(kNextPageKey, kNextPageLabel, true);
  if (s.pageStart > 0) SetKeyLabel(kPreviousPageKey, kPreviousPageLabel, true);
  SetKeyLabel(20, kBackLabel, true);
  s.reload = 0;
}

void LeaveWithKey(TFilePickerState& s, TMode588Request& b, std::int16_t key) {
  b.resultKind = kPickedKey;
  b.resultKey = key;
  s.menuState = kPickerLeave;
}

// A name typed or taken from a key: a passing one ends the picker with the full path.
void TakeName(TFilePickerState& s, TMode588Request& b, std::string name) {
  // Without strict, text that begins with a blank counts as no name, and no name is allowed: the
  // full path is then the folder, plus the mask if asked for.
  if (!b.strict && !name.empty() && name[0] == ' ') name.clear();
  const std::int16_t error = ShortNameError(name);
  const bool passes = b.strict ? error == 0 : (error == 0 || name.empty());
  if (!passes) {
    ShowInfoMessage(error);
    return;
  }
  b.resultKind = kPickedName;
  if (b.name) *b.name = TShortString(name);
  // The parts are joined without a separator, so the folder must already end in one: "C:\DATA\",
  // "Plan" and ".TXT" give the full path "c:\data\plan.txt", while the name keeps its case.
  std::string full = s.folder.Str() + name;
  if (b.appendMask) full += b.mask.Str();
  if (b.fullPath) *b.fullPath = TShortString(Lower(full));
  s.menuState = kPickerLeave;
}

// Decides what ended the name entry: resultKind 0 is typed text, anything else a key. While the
// list is hidden, keys 1 to 15 are not special and end the picker like other unassigned keys.
void PickAnswered(TFilePickerState& s, TMode588Request& b) {
  const TStringRequest& r = s.stringBlock;
  if (r.resultKind == 0) {
    TakeName(s, b, s.editedName.Str());
    return;
  }
  const std::int16_t key = r.endKey;
  const int k = FunctionKeyIndex(key);
  if (b.showList && k >= 1 && k <= kPickerPageSize) {
    const std::string place = NameAt(s.visible[k - 1]);
    // A key with no name does nothing. An empty place from the list file trims to "", which
    // TakeName refuses in strict mode and accepts otherwise.
    if (place[0] != kNoName) TakeName(s, b, TrimRight(place));
    return;
  }
  if (k == kPreviousPageKey || key == kPageUpKey) {
    if (s.pageStart > 0) s.pageStart = static_cast<std::int16_t>(std::max(0, s.pageStart - kPickerPageSize));
  } else if (k == kNextPageKey || key == kPageDownKey) {
    // With 30 names the second page starts at 15; 15 + 15 is not below 30, so there is no third,
    // blank page.
    if (b.showList && s.nameCount > kPickerPageSize && s.pageStart + kPickerPageSize < s.nameCount)
      s.pageStart = static_cast<std::int16_t>(s.pageStart + kPickerPageSize);
  } else if (k == kFolderKey) {
    s.menuState = kPickerFolder;
  } else {
    LeaveWithKey(s, b, key);
  }
}

// Back returns to the names and other non-function keys end the picker; a function key changes
// nothing, so the browser is requested again.
void FolderAnswered(TFilePickerState& s, TMode588Request& b) {
  const TDirectoryRequest& r = s.folderBlock;
  if (r.resultKind == 0) {
    std::string folder = s.folder.Str();
    // TakeName and FolderNames append straight to the folder, so it needs a closing separator; an
    // empty folder stays empty.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    s.folder = TShortString(folder);
    // EntryStep stores b.folder in the path slot however the picker ends, so the new folder is
    // kept even if the user then leaves by a key.
    b.folder = s.folder;
    s.pageStart = 0;
    s.reload = 1;
    s.menuState = kPickerPick;
  } else if (r.endKey == kBackKey) {
    s.menuState = kPickerPick;
  } else if (!IsFunctionKey(r.endKey)) {
    LeaveWithKey(s, b, r.endKey);
  }
}

std::int16_t PickerAsk(TFilePickerState& s, TMode588Request& b) {
  std::int16_t result = kModeLeave;
  switch (s.menuState) {
    case kPickerPick:
      // Starting from the saved menu removes the labels of the page shown before; ShowNamePage
      // sets labels only for keys that have a name.
      RestoreKeyMenu(s.savedMenu, false);
      if (b.showList) ShowNamePage(s, b);
      SetKeyLabel(kFolderKey, kFolderKeyLabel, true);
      ShowExitKey();
      SetInputLineText(s.promptText.View());
      s.editedName = b.name ? TShortString(b.name->View().substr(0, 132)) : TShortString();
      RequestEditString(&s.editedName, kNameWidth, s.stringBlock, result);
      return result;
    case kPickerFolder:
      ClearKeyMenu();
      RefreshKeyMenu();
      RequestDirectoryBrowser(&s.folder, kFolderPrompt, s.folderBlock, result);
      return result;
    default: return kModeLeave;
  }
}

std::int16_t PickerStep(TFilePickerState& s, TMode588Request& b) {
  if (s.menuState == kPickerPick)
    PickAnswered(s, b);
  else if (s.menuState == kPickerFolder)
    FolderAnswered(s, b);
  return PickerAsk(s, b);
}

std::int16_t PickerEnter(TFilePickerState& s, TMode588Request& b) {
  SaveKeyMenu(s.savedMenu);
  s.menuState = kPickerPick;
  if (b.prompt != 0)
    AssignMessageText(s.promptText, kShortStringMax, b.prompt);
  else
    GetInputLineText(s.promptText);
  s.folder = b.folder;
  s.reload = 1;
  s.pageStart = 0;
  return PickerAsk(s, b);
}

// ---- Mode 587 ---------------------------------------------------------------------------------

std::int16_t EntryEnter(TPickerEntryState& s, TFilePickerRequest& io) {
  TShortString mask;
  AssignMessageText(mask, kShortStringMax, io.maskMessage);
  std::int16_t result = kModeLeave;
  s.step = 1;
  // The name and fullPath pointers lead to the caller's own strings, so mode 588 writes those
  // directly and EntryStep copies only the folder and the result.
  RequestMode588(&io.name, io.fullPath, GetPath(io.pathSlot), mask.View(), io.prompt, io.showList, io.strict,
                 io.appendMask, s.block, result);
  return result;
}

std::int16_t EntryStep(TPickerEntryState& s, TFilePickerRequest& io) {
  SetPath(io.pathSlot, s.block.folder.View());
  io.resultKind = s.block.resultKind;
  io.resultKey = s.block.resultKey;
  return kModeLeave;
}

}  // namespace file_picker
}  // namespace

void RequestFilePicker(std::string_view name, std::int16_t pathSlot, std::int16_t maskMessage, std::int16_t prompt,
                       std::uint8_t showList, std::uint8_t strict, TShortString* fullPath, std::uint8_t appendMask,
                       TFilePickerRequest& block, std::int16_t& result) {
  TFilePickerRequest& b = AimModeRequest(block, kFilePickerMode, result);
  b.name = TShortString(name);
  b.pathSlot = pathSlot;
  b.maskMessage = maskMessage;
  b.prompt = prompt;
  b.showList = showList;
  b.strict = strict;
  b.fullPath = fullPath;
  b.appendMask = appendMask;
  // 0 also means that a name was picked, so resultKind tells nothing until the picker has ended.
  b.resultKind = 0;
  b.resultKey = 0;
}

// The length is tested first: "a.bcdefgh" has 9 characters and reports message 111, not 114 for
// its point.
std::int16_t ShortNameError(std::string_view name) {
  using namespace file_picker;
  const std::string upper = Upper(name);
  if (upper.size() > kNameWidth) return kTooLongMessage;
  if (upper.empty()) return kEmptyMessage;
  for (char c : upper)
    if (IsBadNameChar(static_cast<unsigned char>(c))) return kBadCharacterMessage;
  return 0;
}

bool IsValidShortName(std::string_view name, TShortString& error) {
  const std::int16_t n = ShortNameError(name);
  error = TShortString();
  if (n != 0) AssignMessageText(error, kShortStringMax, n);
  return n == 0;
}

std::vector<std::string> FolderNames(std::string_view folder, std::string_view mask) {
  using namespace file_picker;
  std::vector<std::string> names;
  const std::string pattern = std::string(folder) + "*" + std::string(mask);
  std::string found;
  std::uint16_t attributes = 0;
  // Stops at 200 names before the list file is applied, so that file can arrange only names among
  // the first 200 found. Folders do not count towards the limit.
  for (std::int16_t rc = FindFirstDos(pattern.c_str(), 0, found, attributes);
       rc == 0 && static_cast<int>(names.size()) < kPickerMaxNames; rc = FindNextDos(found, attributes)) {
    if (attributes & kFaDirectory) continue;
    const std::size_t slash = found.find_last_of("/\\");
    std::string base = slash == std::string::npos ? found : found.substr(slash + 1);
    base = base.substr(0, base.find('.'));
    names.push_back(Field(Upper(base)));
  }
  FindCloseDos();
  std::string text;
  TShortString listName;
  AssignMessageText(listName, kShortStringMax, kPickerListFileMessage);
  std::vector<std::string> lines;
  if (platform::ReadWholeFile(GetPath(kPickerListSlot) + listName.Str(), text)) {
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line.substr(0, kListLineMax));
      at = end + 1;
    }
  }
  ApplyPickerList(names, lines);
  return names;
}

// Names before front are fixed in place and the rest are candidates. From D, B, A, C, E the lines
// "B", "^", "a" give B first, then a blank place while D moves to the end, then A; the rest, C, E,
// D, is sorted to C, D, E.
void ApplyPickerList(std::vector<std::string>& names, const std::vector<std::string>& lines) {
  using namespace file_picker;
  std::size_t front = 0;  // names placed at the front
  bool first = true;
  for (const std::string& raw : lines) {
    if (raw.empty()) continue;
    const std::string line = Upper(raw);
    const bool firstLine = first;
    first = false;
    if (line[0] == '^' && names.size() < kPickerMaxNames) {
      // Accepted only at the very start or once something is placed: after an unmatched first line
      // "X", front is 0 and "^" is ignored.
      if (front > 0 || firstLine) {
        // The name at the place moves to the end; the place becomes empty.
        if (front < names.size()) {
          names.push_back(names[front]);
          names[front] = std::string(kNameWidth, ' ');
        } else {
          names.push_back(std::string(kNameWidth, ' '));
        }
        ++front;
      }
      continue;
    }
    if (line[0] == '>') {
      const std::string hidden = Field(line.substr(1));
      for (std::size_t i = front; i < names.size(); ++i) {
        if (names[i] != hidden) continue;
        // The last name fills the gap; the order this disturbs is restored by the sort at the end.
        names[i] = names.back();
        names.pop_back();
        break;
      }
      continue;
    }
    const std::string wanted = Field(line);
    for (std::size_t i = front; i < names.size(); ++i) {
      if (names[i] != wanted) continue;
      std::swap(names[i], names[front]);
      ++front;
      break;
    }
  }
  // front cannot pass names.size(): it grows only after a name or blank is put at that place.
  std::stable_sort(names.begin() + static_cast<std::ptrdiff_t>(std::min(front, names.size())), names.end(),
                   [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
}

void RegisterFilePickerModes() {
  using namespace file_picker;
  RegisterMode(kFilePickerMode, DefineMode<TPickerEntryState, TFilePickerRequest>(EntryEnter, EntryStep));
  RegisterMode(kFileNamePickerMode, DefineMode<TFilePickerState, TMode588Request>(PickerEnter, PickerStep));
}

}  // namespace kv
