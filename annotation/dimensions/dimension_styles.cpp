/*
 * Keeps named dimension styles in a text file and runs the dialogue mode that loads, tries,
 * deletes and stores them. Enter picks the first state from whether the file can be read; after
 * that each Step acts on the last answer, sets the next state and has Ask put the matching
 * request. The state struct carries the listed names, the chosen name and the saved mark between
 * steps. The file operations hold no cache: each one reads the file afresh, so an entry index is
 * good only until the next rewrite. Settings travel through TDimStyleEntry, whose arrays run
 * parallel to the offset tables here.
 */
#include "annotation/dimensions/dimension_styles.h"

#include <cmath>
#include <type_traits>

#include "annotation/styles/named_sets.h"
#include "database/drawing/dimension_style_settings.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace dimension_styles {

namespace at = settings_at;

// The fields of an entry in file order; -1 marks the values kept outside the settings block.
constexpr int kFlagAt[11] = {at::kDimAssociative, at::kDimTextInsideHorizontal, at::kDimTextOutsideHorizontal,
                             at::kDimSuppressExt1, at::kDimSuppressExt2,        at::kDimTextAbove,
                             at::kDimDinStyle,     at::kDimTolerance,           at::kDimChainIgnorePoints,
                             at::kDimBaselineAuto, at::kDimLimits};
constexpr int kAuxValue = -1;
constexpr int kRealAt[18] = {at::kDimExtOffset,   at::kDimExtOffsetCurrent, at::kDimExtBeyond,
                             at::kDimBaselineIncrement, at::kDimDirectionAngle, at::kDimOvershoot,
                             at::kDimTextSize,    at::kDimArrowSize,        at::kDimArrowRatio,
                             at::kDimTextAspect,  at::kDimTextSlant,        at::kDimTextOffset,
                             at::kDimTolPlus,     at::kDimTolMinus,         kAuxValue,
                             at::kDimChainMinDistance, at::kDimChainTolerance, at::kDimAngleTolPlus};
constexpr int kAuxWord1 = -1;
constexpr int kAuxWord2 = -2;
constexpr int kWordAt[8] = {at::kDimTextWeight,  at::kDimTickKind,   kAuxWord1,        at::kDimTextColour,
                            at::kDimTickColour, at::kDimTickWeight, at::kDimDirection, kAuxWord2};
// These two index kRealAt and must move with it, since ParseDimStyle uses them to require positive
// sizes.
constexpr int kTextSizeIndex = 6;
constexpr int kArrowSizeIndex = 7;
constexpr int kDescriptionMax = 60;  // typed; a file's may be 80

TDrawingSettings& Settings() { return DrawingSettings(); }

void ShowFileError(std::int32_t code, std::string_view name) { EditDisplayPort().FormatFileErrorText(code, name); }

// Message 1865 and the drawing's style name, 1884 after it when that is empty.
void ShowCurrentStyle() {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(1865));
  const std::string name = DimStyleName();
  AppendText(text, kShortStringMax, name);
  if (name.empty()) {
    TShortString empty;
    AssignMessageText(empty, kShortStringMax, Msg(1884));
    AppendText(text, kShortStringMax, empty.View());
  }
  ShowInfoText(text.View());
}

// The states of the dialogue. kCreate is entered only from Enter, and kLeave is what ends the mode
// in Ask. kMenuAfterCreate takes the same keys as kMenu but leaves the messages Step has just
// shown in place.
enum TStep : std::int32_t {
  kLeave = 0,
  kMenu = 1,
  kChoose = 2,
  kStoreName = 3,
  kCreate = 4,
  kReplace = 5,
  kMenuAfterCreate = 6,
  kDescription = 7,
};

enum TOperation : std::int16_t { kLoad = 0, kDelete = 1, kTry = 2 };

// Everything that must survive between two calls of the mode. The requests and the input strings
// are members because they are filled after Ask has returned and are read in the next Step.
struct TDimStyleFileState {
  std::int32_t state;
  std::int16_t operation;
  TShortString names[kDimStylesListed];
  std::int16_t count;
  TNamePage page;
  // previous holds the name chosen before the current question, so that a typed name the file
  // lacks can be undone.
  TShortString chosen, previous, input, description;
  // The drawing's mark as it was on entry or when trying began. Trying sets the mark to 0, and
  // each way out of it puts this value back.
  std::int16_t savedMark;
  TPointRequest point;
  TStringRequest text;
  TYesNoRequest yesNo;
};
// The state may hold nothing that needs a destructor: a std::string or std::vector member would
// fail this check, hence the TShortString fields and the fixed name array.
static_assert(std::is_trivially_destructible_v<TDimStyleFileState>);

// Changes the mark alone by reading the whole block and writing it back, and writes nothing when
// the mark already has that value.
void SetMark(std::int16_t mark) {
  TDimStyleSettings s = DimStyleSettings();
  if (s.mark == mark) return;
  s.mark = mark;
  SetDimStyleSettings(s);
}

// The file's lines and entries; a failure is shown.
bool ReadFile(std::vector<std::string>& lines, std::vector<TNamedEntry>& entries) {
  const std::int32_t code = ReadNamedSetFile(DimStyleFileName(), lines);
  if (code != 0) {
    ShowFileError(code, DimStyleFileName());
    return false;
  }
  entries = ScanNamedEntries(lines, kDimStyleEntryLines);
  return true;
}

// Refreshes the names for the pages. The count is cleared first, so a failed read leaves an empty
// list instead of a stale one. The array cannot overflow, as ListDimStyles stops at
// kDimStylesListed, the array's size.
bool List(TDimStyleFileState& s) {
  std::vector<std::string> names;
  s.count = 0;
  if (!ListDimStyles(names)) return false;
  for (const std::string& name : names) s.names[s.count++] = TShortString(name);
  return true;
}

// The description of the entry of the chosen name, which a replacement keeps.
std::string StoredDescription(const TDimStyleFileState& s) {
  std::vector<std::string> lines;
  if (ReadNamedSetFile(DimStyleFileName(), lines) != 0) return {};
  const std::vector<TNamedEntry> entries = ScanNamedEntries(lines, kDimStyleEntryLines);
  const int n = FindNamedEntry(lines, entries, s.chosen.View());
  // An entry cut short after its name line has no description; the line after it would belong to
  // something else or lie past the end.
  if (n < 0 || entries[static_cast<std::size_t>(n)].count < 2) return {};
  return lines[entries[static_cast<std::size_t>(n)].first + 1];
}

// The chosen name applied by the operation; false when the file has no entry of that name.
bool ApplyChosen(TDimStyleFileState& s) {
  const int n = FindDimStyle(s.chosen.View());
  if (n < 0) return false;
  switch (s.operation) {
    case kLoad:
      // Only a style that loaded returns to the menu. With a damaged entry the state stays
      // kChoose, so the user can pick another.
      if (ReadDimStyle(n)) s.state = kMenu;
      break;
    case kDelete:
      DeleteDimStyle(n);
      // The state remains kChoose, so the list is shown again and must no longer hold the deleted
      // name.
      List(s);
      break;
    default:
      // The mark is cleared before reading because ApplyDimStyle writes back the block as it finds
      // it, which keeps the 0 while the style is being tried.
      SetMark(0);
      ReadDimStyle(n);
      break;
  }
  return true;
}

// Puts the question of the current state and returns the mode result the request sets. Each
// request is reset to its default first, so that no answer or key from an earlier question is
// taken for a new one.
std::int16_t Ask(TDimStyleFileState& s) {
  std::int16_t result = kModeLeave;
  switch (s.state) {
    case kMenu:
    case kMenuAfterCreate:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(4306), true);
      SetKeyLabel(2, Msg(4307), true);
      SetKeyLabel(3, Msg(4308), true);
      SetKeyLabel(4, Msg(4309), true);
      ShowExitKey();
      // After a creation Step has already shown its own message and prompt, so only the key labels
      // are set up.
      if (s.state == kMenu) {
        SetMenuNumber(700);
        ShowPromptMessage(Msg(1856));
      }
      s.point = TPointRequest{};
      // The menu is a point request used for its function keys; MenuStep ignores a point that is
      // given.
      RequestGetPoint(kKeepDisplayMode, s.point, result);
      return result;
    case kChoose: {
      static constexpr std::int16_t kMenus[] = {666, 668, 669};
      static constexpr std::int16_t kPrompts[] = {Msg(1857), Msg(1859), Msg(1860)};
      // Guards the two table lookups below: an operation outside 0 to 2 falls back to the load
      // menu and prompt.
      const int op = s.operation >= kLoad && s.operation <= kTry ? s.operation : int{kLoad};
      s.previous = s.chosen;
      // The last chosen name is offered as the default input, cut to the length the edit field
      // accepts.
      s.input = TShortString(s.chosen.View().substr(0, kNamedSetNameMax));
      ShowNamePage(s.names, s.count, s.page);
      SetMenuNumber(kMenus[op]);
      ShowPromptMessage(kPrompts[op]);
      s.text = TStringRequest{};
      RequestEditString(&s.input, kNamedSetNameMax, s.text, result);
      return result;
    }
    case kStoreName:
      ShowNamePage(s.names, s.count, s.page);
      SetMenuNumber(667);
      ShowPromptMessage(Msg(1858));
      s.input = TShortString();
      s.text = TStringRequest{};
      RequestEditString(&s.input, kNamedSetNameMax, s.text, result);
      return result;
    case kCreate:
      ShowInfoMessage(Msg(1862));
      ShowPromptMessage(Msg(1863));
      s.yesNo = TYesNoRequest{};
      RequestYesNo(0, s.yesNo, result);
      return result;
    case kReplace: {
      TShortString line;
      AssignMessageText(line, kShortStringMax, Msg(1692));
      AppendText(line, kShortStringMax, s.chosen.View());
      TShortString tail;
      AssignMessageText(tail, kShortStringMax, Msg(1693));
      AppendText(line, kShortStringMax, tail.View());
      ShowInfoText(line.View());
      ShowPromptMessage(Msg(1694));
      s.yesNo = TYesNoRequest{};
      RequestYesNo(0, s.yesNo, result);
      return result;
    }
    case kDescription:
      ShowPromptMessage(Msg(1885));
      s.description = TShortString();
      s.text = TStringRequest{};
      RequestEditString(&s.description, kDescriptionMax, s.text, result);
      return result;
    // kLeave ends here: the mark goes back to its saved value and the info line is cleared.
    default:
      SetMark(s.savedMark);
      ShowInfoText("");
      return kModeLeave;
  }
}

void MenuStep(TDimStyleFileState& s) {
  if (s.point.kind == kPointGiven) return;
  switch (s.point.functionKey) {
    case 1:
    case 3:
      // When the file cannot be read the state stays as it is, so the menu is asked again after
      // the error is shown.
      if (!List(s)) return;
      s.operation = s.point.functionKey == 1 ? kLoad : kDelete;
      s.state = kChoose;
      return;
    case 2:
      if (!List(s)) return;
      s.state = kStoreName;
      return;
    case 4:
      if (!List(s)) return;
      // The mark is saved anew, since a style loaded or other work since Enter may not be undone
      // by leaving the trial list.
      s.savedMark = DimStyleSettings().mark;
      s.operation = kTry;
      s.state = kChoose;
      return;
    case 20: s.state = kLeave; return;
    default: return;
  }
}

// Takes either a typed name or a name key. The typed one may be missing from the file and is then
// reported and dropped; the picked one comes from the list. Page turns and other keys leave the
// state alone, so the same question returns.
void ChooseStep(TDimStyleFileState& s) {
  ShowInfoText("");
  if (s.text.resultKind == kInputDone) {
    s.chosen = s.input;
    if (!ApplyChosen(s)) {
      ShowNameNotFound(s.chosen.View());
      s.chosen = s.previous;
    }
    return;
  }
  // Key 0 stands for an input ended by something other than a function key.
  const int key = IsFunctionKey(s.text.endKey) ? FunctionKeyIndex(s.text.endKey) : 0;
  int index = -1;
  switch (NamePageKey(key, s.count, s.page, index)) {
    case TPageKey::kName:
      s.chosen = TShortString(ChosenEntryName(s.names[index].View()));
      ApplyChosen(s);
      return;
    case TPageKey::kTurned: return;
    case TPageKey::kOther:
      if (key == 20) {
        // Leaving the list restores the mark only; the settings of a style that was tried stay in
        // the drawing.
        SetMark(s.savedMark);
        s.state = kMenu;
      }
      return;
  }
}

void StoreNameStep(TDimStyleFileState& s) {
  if (s.text.resultKind == kInputDone) {
    // An empty name is not accepted and the question is simply put again.
    if (s.input.Length() == 0) return;
    s.chosen = TShortString(UpperName(s.input.View()));
    // A name already in the file needs a confirmation and keeps its description; a new one goes on
    // to ask for a description.
    s.state = FindDimStyle(s.chosen.View()) >= 0 ? kReplace : kDescription;
    return;
  }
  const int key = IsFunctionKey(s.text.endKey) ? FunctionKeyIndex(s.text.endKey) : 0;
  int index = -1;
  switch (NamePageKey(key, s.count, s.page, index)) {
    case TPageKey::kName:
      s.chosen = TShortString(UpperName(ChosenEntryName(s.names[index].View())));
      // A picked name exists by definition, so no lookup is needed before asking to replace it.
      s.state = kReplace;
      return;
    case TPageKey::kTurned: return;
    case TPageKey::kOther:
      if (key == 20) s.state = kMenu;
      return;
  }
}

std::int16_t Step(TDimStyleFileState& s) {
  switch (s.state) {
    case kMenu:
    case kMenuAfterCreate: MenuStep(s); break;
    case kChoose: ChooseStep(s); break;
    case kStoreName: StoreNameStep(s); break;
    case kCreate:
      if (s.yesNo.answer == 1) {
        if (const std::int32_t code = CreateNamedSetFile(DimStyleFileName()); code != 0)
          ShowFileError(code, DimStyleFileName());
        ShowInfoMessage(Msg(1864));
        ShowPromptMessage(Msg(1856));
        s.chosen = TShortString();
        s.state = kMenuAfterCreate;
      } else {
        s.state = kLeave;
      }
      break;
    case kReplace:
      if (s.yesNo.answer == 1) {
        // The old description is fetched while the argument is built, before WriteDimStyle
        // rewrites the file.
        WriteDimStyle(s.chosen.View(), StoredDescription(s));
        s.state = kMenu;
      } else {
        s.state = kStoreName;
      }
      break;
    case kDescription:
      if (s.text.resultKind == kInputDone) {
        s.state = kMenu;
        WriteDimStyle(s.chosen.View(), s.description.View());
      } else if (FunctionKeyIndex(s.text.endKey) == 20) {
        s.state = kStoreName;
      }
      break;
    default: s.state = kLeave; break;
  }
  return Ask(s);
}

// Saves the mark before anything else because Cancel restores it. A missing file leads to the
// offer to create one; another read error is shown and ends the mode at once.
std::int16_t Enter(TDimStyleFileState& s) {
  s.savedMark = DimStyleSettings().mark;
  s.page = TNamePage{};
  s.count = 0;
  std::vector<std::string> lines;
  const std::int32_t code = ReadNamedSetFile(DimStyleFileName(), lines);
  if (code == 0) {
    s.chosen = TShortString();
    s.state = kMenu;
    ShowCurrentStyle();
  } else if (code == kNamedSetFileMissing) {
    s.state = kCreate;
    ShowCurrentStyle();
  } else {
    ShowFileError(code, DimStyleFileName());
    return kModeLeave;
  }
  return Ask(s);
}

void Cancel(TDimStyleFileState& s) {
  SetMark(s.savedMark);
  ShowInfoText("");
}

// The finiteness test keeps infinities and NaN out of the settings even where the text parses as a
// number.
bool ReadReal(const std::string& line, float& value) { return ParseFileReal(line, value) && std::isfinite(value); }

}  // namespace dimension_styles
}  // namespace

std::string DimStyleFileName() { return NamedSetFileName(Msg(1855)); }

TDimStyleEntry CurrentDimStyle(std::string_view name, std::string_view description) {
  using namespace dimension_styles;
  const TDrawingSettings& d = Settings();
  const TDimStyleSettings aux = DimStyleSettings();
  TDimStyleEntry e;
  e.name = std::string(name.substr(0, kNamedSetNameMax));
  e.description = std::string(description.substr(0, kDimStyleNameMax));
  e.font = d.String(at::kDimFont, kSettingsFontNameMax).Str();
  for (std::size_t i = 0; i < e.flags.size(); ++i) e.flags[i] = d.Flag(kFlagAt[i]);
  // The marker is tested before the table value is used as an offset, as a marker is no place in
  // the settings block.
  for (std::size_t i = 0; i < e.reals.size(); ++i) e.reals[i] = kRealAt[i] == kAuxValue ? aux.auxValue : d.Real(kRealAt[i]);
  for (std::size_t i = 0; i < e.words.size(); ++i)
    e.words[i] = kWordAt[i] == kAuxWord1 ? aux.auxWord1 : kWordAt[i] == kAuxWord2 ? aux.auxWord2 : d.Short(kWordAt[i]);
  return e;
}

// Writes 3 + 11 + 18 + 8 = 40 lines. The order must stay the one ParseDimStyle reads, and the cuts
// keep the texts within the lengths it expects.
std::vector<std::string> DimStyleLines(const TDimStyleEntry& e) {
  std::vector<std::string> lines;
  lines.reserve(kDimStyleEntryLines);
  lines.push_back("*" + e.name.substr(0, kNamedSetNameMax));
  lines.push_back(e.description.substr(0, kDimStyleNameMax));
  lines.push_back(e.font.substr(0, kSettingsFontNameMax));
  for (bool f : e.flags) lines.push_back(f ? "1" : "0");
  for (float r : e.reals) lines.push_back(FormatFileReal(r));
  for (std::int16_t w : e.words) lines.push_back(std::to_string(w));
  return lines;
}

bool ParseDimStyle(const std::vector<std::string>& lines, std::size_t first, std::size_t count, TDimStyleEntry& out) {
  using namespace dimension_styles;
  // The bounds come before the name line is looked at, since lines[first] exists only once they
  // hold.
  if (count != kDimStyleEntryLines || first + count > lines.size() || !IsNamedEntryLine(lines[first])) return false;
  // Filled as a local copy and moved to out at the very end, so a refusal on any line leaves the
  // caller's entry untouched.
  TDimStyleEntry e;
  e.name = lines[first].substr(1);
  e.description = lines[first + 1].substr(0, kDimStyleNameMax);
  e.font = lines[first + 2];
  // An overlong font is refused, whereas a long description is only cut.
  if (e.font.size() > static_cast<std::size_t>(kSettingsFontNameMax)) return false;
  std::size_t at = first + 3;
  for (bool& f : e.flags) {
    std::int32_t v = 0;
    if (!ParseFileInteger(lines[at++], v)) return false;
    // Only the lowest bit counts: 1 and 3 read as set, 0 and 2 as clear.
    f = (v & 1) != 0;
  }
  for (float& r : e.reals)
    if (!ReadReal(lines[at++], r)) return false;
  if (!(e.reals[kTextSizeIndex] > 0) || !(e.reals[kArrowSizeIndex] > 0)) return false;
  for (std::int16_t& w : e.words) {
    std::int32_t v = 0;
    // Checked before narrowing: 40000 is refused here, where a plain cast would make it -25536.
    if (!ParseFileInteger(lines[at++], v) || v < -32768 || v > 32767) return false;
    w = static_cast<std::int16_t>(v);
  }
  out = std::move(e);
  return true;
}

// Does no checks of its own, so the entry should come from ParseDimStyle or CurrentDimStyle.
void ApplyDimStyle(const TDimStyleEntry& e) {
  using namespace dimension_styles;
  TDrawingSettings& d = Settings();
  // Starts from the current block so that members an entry does not carry, such as the mark,
  // survive the write at the end.
  TDimStyleSettings aux = DimStyleSettings();
  // The drawing's style name is taken from the description, not from the short entry name.
  SetDimStyleName(e.description);
  d.SetString(at::kDimFont, kSettingsFontNameMax, e.font);
  for (std::size_t i = 0; i < e.flags.size(); ++i) d.SetFlag(kFlagAt[i], e.flags[i]);
  for (std::size_t i = 0; i < e.reals.size(); ++i) {
    if (kRealAt[i] == kAuxValue) {
      aux.auxValue = e.reals[i];
    } else {
      d.SetReal(kRealAt[i], e.reals[i]);
    }
  }
  for (std::size_t i = 0; i < e.words.size(); ++i) {
    if (kWordAt[i] == kAuxWord1) {
      aux.auxWord1 = e.words[i];
    } else if (kWordAt[i] == kAuxWord2) {
      aux.auxWord2 = e.words[i];
    } else {
      d.SetShort(kWordAt[i], e.words[i]);
    }
  }
  SetDimStyleSettings(aux);
}

bool ListDimStyles(std::vector<std::string>& names) {
  using namespace dimension_styles;
  names.clear();
  std::vector<std::string> lines;
  std::vector<TNamedEntry> entries;
  if (!ReadFile(lines, entries)) return false;
  for (const TNamedEntry& e : entries) {
    // Entries beyond the limit are not listed, but a typed name still reaches them because
    // FindDimStyle searches the whole file.
    if (static_cast<int>(names.size()) >= kDimStylesListed) break;
    names.push_back(ListedEntryName(lines[e.first]));
  }
  return true;
}

// Returns a position in the scan order that ReadDimStyle and DeleteDimStyle also use. An
// unreadable file gives -1 without a message, the same as an unknown name.
int FindDimStyle(std::string_view name) {
  std::vector<std::string> lines;
  if (ReadNamedSetFile(DimStyleFileName(), lines) != 0) return -1;
  return FindNamedEntry(lines, ScanNamedEntries(lines, kDimStyleEntryLines), name);
}

bool ReadDimStyle(int index) {
  using namespace dimension_styles;
  std::vector<std::string> lines;
  std::vector<TNamedEntry> entries;
  if (!ReadFile(lines, entries)) return false;
  // The file is read again here and may have changed since the index was found.
  if (index < 0 || index >= static_cast<int>(entries.size())) return false;
  const TNamedEntry& e = entries[static_cast<std::size_t>(index)];
  TDimStyleEntry entry;
  if (!ParseDimStyle(lines, e.first, e.count, entry)) {
    // The entry's name line is appended to the file name, so the message tells which entry is
    // damaged.
    ShowFileError(kDimStyleBadEntry, DimStyleFileName() + " " + lines[e.first]);
    return false;
  }
  ApplyDimStyle(entry);
  ShowCurrentStyle();
  return true;
}

bool WriteDimStyle(std::string_view name, std::string_view description) {
  using namespace dimension_styles;
  std::vector<std::string> lines;
  std::vector<TNamedEntry> entries;
  if (!ReadFile(lines, entries)) return false;
  // Tested before adding, so a file of 16 entries can still grow to 17.
  if (static_cast<int>(entries.size()) >= kDimStylesKept) {
    ShowInfoMessage(Msg(1861));
    return false;
  }
  // Existing entries are copied line for line without being parsed, so a damaged one is carried
  // over unchanged; lines outside entries are dropped.
  std::vector<std::vector<std::string>> table;
  for (const TNamedEntry& e : entries)
    table.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(e.first),
                       lines.begin() + static_cast<std::ptrdiff_t>(e.first + e.count));
  table.push_back(DimStyleLines(CurrentDimStyle(UpperName(name), description)));
  SortNamedEntries(table);
  std::vector<std::string> out;
  for (const std::vector<std::string>& entry : table) out.insert(out.end(), entry.begin(), entry.end());
  if (const std::int32_t code = ReplaceNamedSetFile(DimStyleFileName(), out); code != 0) {
    ShowFileError(code, DimStyleFileName());
    return false;
  }
  return true;
}

bool DeleteDimStyle(int index) {
  using namespace dimension_styles;
  std::vector<std::string> lines;
  std::vector<TNamedEntry> entries;
  if (!ReadFile(lines, entries)) return false;
  std::vector<std::string> kept;
  for (std::size_t n = 0; n < entries.size(); ++n) {
    // An index that matches no entry removes none, yet the file is still rewritten.
    if (static_cast<int>(n) == index) continue;
    kept.insert(kept.end(), lines.begin() + static_cast<std::ptrdiff_t>(entries[n].first),
                lines.begin() + static_cast<std::ptrdiff_t>(entries[n].first + entries[n].count));
  }
  if (const std::int32_t code = ReplaceNamedSetFile(DimStyleFileName(), kept); code != 0) {
    ShowFileError(code, DimStyleFileName());
    return false;
  }
  return true;
}

void RegisterDimensionStyleModes() {
  using namespace dimension_styles;
  // Ties the three functions to the mode number; the mode can be entered only after this has run.
  RegisterMode(kDimensionStyleFileMode, DefineMode<TDimStyleFileState, void>(Enter, Step, Cancel));
}

}  // namespace kv
