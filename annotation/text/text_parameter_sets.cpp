/*
 * Keeps named sets of text parameters in a text file and runs the menu that applies, saves,
 * deletes and shows them. Enter reads the file and picks the first state; from then on Ask puts up
 * the prompt of the current state, and Step takes the answer, changes the state and calls Ask
 * again. The state record carries the listed names and the input requests between those calls. The
 * functions that find, read, write and delete sets read the file anew, so an index from FindSet
 * holds only until the file next changes.
 */
#include "annotation/text/text_parameter_sets.h"

#include <cmath>
#include <type_traits>

#include "annotation/styles/named_sets.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/drawing/zoom_table.h"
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
namespace text_parameter_sets {

namespace at = settings_at;

TDrawingSettings& Settings() { return DrawingSettings(); }

void ShowFileError(std::int32_t code, std::string_view name) { EditDisplayPort().FormatFileErrorText(code, name); }

void AppendMessage(TShortString& text, std::int16_t message) {
  TShortString part;
  AssignMessageText(part, kShortStringMax, message);
  AppendText(text, kShortStringMax, part.View());
}

void BuildParameterLine(const TTextParameterSet& set, TShortString& text) {
  AssignMessageText(text, kShortStringMax, Msg(219));
  // The length is formatted by the drawing's paper-unit switch, so the set's own switch is put in
  // place for that one call and the drawing's is then put back. Showing a set thus leaves the
  // drawing as it was.
  const bool paper = PaperUnitSizes();
  SetPaperUnitSizes(set.byPlotScale);
  AppendPaperLength(text, kShortStringMax, set.height);
  SetPaperUnitSizes(paper);
  AppendMessage(text, Msg(846));
  AppendAngle(text, kShortStringMax, false, set.angle);
  AppendMessage(text, Msg(220));
  AppendInteger(text, kShortStringMax, set.boldWidth);
  AppendMessage(text, Msg(848));
  AppendAngle(text, kShortStringMax, true, set.slant);
  AppendMessage(text, Msg(847));
  AppendReal(text, kShortStringMax, set.aspect);
}

double CurrentPlotFactor() { return ZoomTable().PlotFactor(Settings().PlotScaleIndex()); }

// kMenuAfterCreate takes the same keys as kMenu, but Ask then leaves the menu number and prompt as
// they stand. kLeave has no case in Ask and ends the mode through its default.
enum TStep : std::int32_t {
  kLeave = 0,
  kMenu = 1,
  kChoose = 2,
  kSaveName = 3,
  kCreate = 4,
  kReplace = 5,
  kMenuAfterCreate = 6,
};

// The values index the menu and prompt tables in Ask, so a new action needs an entry in both at
// the same place and a wider range check there.
enum TAction : std::int16_t { kApply = 0, kDelete = 1, kShow = 2 };

// The requests and EditName are members and not locals because their answers are read in Step,
// after Ask has returned. The assertion below keeps out members such as std::string or
// std::vector, whose destructors would have to run.
struct TParamSetState {
  std::int32_t State;
  std::int16_t Action;
  TShortString Names[kTextSetsListed];
  std::int16_t NameCount;
  TNamePage page;
  TShortString ChosenName, PreviousName, EditName;
  TPointRequest point;
  TStringRequest text;
  TYesNoRequest yesNo;
};
static_assert(std::is_trivially_destructible_v<TParamSetState>);

// Reports a missing file as an error like the others. Enter therefore reads the file itself, as
// there a missing file leads to the offer to create one.
bool ReadFile(std::vector<std::string>& lines, std::vector<TNamedEntry>& entries) {
  const std::int32_t code = ReadNamedSetFile(TextParameterSetFileName(), lines);
  if (code != 0) {
    ShowFileError(code, TextParameterSetFileName());
    return false;
  }
  entries = ScanNamedEntries(lines, kTextSetLines);
  return true;
}

bool ListNames(TParamSetState& s) {
  std::vector<std::string> names;
  // The count is cleared first, so a failed read leaves an empty list and not the old one.
  // ReadNames stops at kTextSetsListed, the size of Names, which keeps the loop inside the array.
  s.NameCount = 0;
  if (!ReadNames(names)) return false;
  for (const std::string& name : names) s.Names[s.NameCount++] = TShortString(name);
  return true;
}

void ShowSet(const TTextParameterSet& set) {
  TShortString text;
  BuildParameterLine(set, text);
  AppendMessage(text, Msg(1690));
  AppendReal(text, kShortStringMax, set.lineDistance);
  AppendMessage(text, Msg(1691));
  AppendText(text, kShortStringMax, UpperName(set.font));
  AppendMessage(text, set.byPlotScale ? Msg(1695) : Msg(1696));
  ShowInfoText(text.View());
}

// The action on the chosen name; false when the file has no set of that name.
bool RunAction(TParamSetState& s) {
  // The name is looked up in the file as it stands now, not by its place on the listed page. A
  // true result means that the set was found, even when reading it then failed; in that case an
  // apply leaves the state at the choice.
  const int n = FindSet(s.ChosenName.View());
  if (n < 0) return false;
  TTextParameterSet set;
  switch (s.Action) {
    case kApply:
      if (ReadSet(n, set)) {
        ApplyTextParameterSet(set);
        // The line is built from the settings read back, so it shows the height after scaling and
        // not the one stored in the set.
        ShowParameterLine(CurrentTextParameterSet(""));
        s.State = kMenu;
      }
      break;
    case kDelete:
      DeleteSet(n);
      // The list is read again so that the deleted name leaves the page. The state stays at the
      // choice, so another set can be deleted at once.
      ListNames(s);
      break;
    default:
      if (ReadSet(n, set)) ShowSet(set);
      break;
  }
  return true;
}

std::int16_t Ask(TParamSetState& s) {
  std::int16_t result = kModeLeave;
  switch (s.State) {
    case kMenu:
    case kMenuAfterCreate:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3913), true);
      SetKeyLabel(2, Msg(3914), true);
      SetKeyLabel(3, Msg(3915), true);
      SetKeyLabel(4, Msg(3916), true);
      ShowExitKey();
      if (s.State == kMenu) {
        SetMenuNumber(500);
        ShowPromptMessage(Msg(1681));
      }
      s.point = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.point, result);
      return result;
    case kChoose: {
      static constexpr std::int16_t kMenus[] = {666, 668, 669};
      // The delete prompt has a number of its own: 1684 tells of a text's third point.
      static constexpr std::int16_t kPrompts[] = {Msg(1682), Msg(1869), Msg(1685)};
      const int action = s.Action >= kApply && s.Action <= kShow ? s.Action : int{kApply};
      // PreviousName is what ChooseStep returns to when a typed name is not in the file. The
      // editor starts with the last chosen name, cut to the length it accepts.
      s.PreviousName = s.ChosenName;
      s.EditName = TShortString(s.ChosenName.View().substr(0, kNamedSetNameMax));
      ShowNamePage(s.Names, s.NameCount, s.page);
      SetMenuNumber(kMenus[action]);
      ShowPromptMessage(kPrompts[action]);
      s.text = TStringRequest{};
      RequestEditString(&s.EditName, kNamedSetNameMax, s.text, result);
      return result;
    }
    case kSaveName:
      ShowNamePage(s.Names, s.NameCount, s.page);
      SetMenuNumber(667);
      ShowPromptMessage(Msg(1683));
      s.EditName = TShortString();
      s.text = TStringRequest{};
      RequestEditString(&s.EditName, kNamedSetNameMax, s.text, result);
      return result;
    case kCreate:
      ShowInfoMessage(Msg(1687));
      ShowPromptMessage(Msg(1688));
      s.yesNo = TYesNoRequest{};
      RequestYesNo(0, s.yesNo, result);
      return result;
    case kReplace: {
      TShortString line;
      AssignMessageText(line, kShortStringMax, Msg(1692));
      AppendText(line, kShortStringMax, s.ChosenName.View());
      AppendMessage(line, Msg(1693));
      ShowInfoText(line.View());
      ShowPromptMessage(Msg(1694));
      s.yesNo = TYesNoRequest{};
      RequestYesNo(0, s.yesNo, result);
      return result;
    }
    default: ShowInfoText(""); return kModeLeave;
  }
}

void MenuStep(TParamSetState& s) {
  if (s.point.kind == kPointGiven) return;
  switch (s.point.functionKey) {
    case 1:
    case 3:
    case 4:
      if (!ListNames(s)) return;
      s.Action = s.point.functionKey == 1 ? kApply : s.point.functionKey == 3 ? kDelete : kShow;
      s.State = kChoose;
      return;
    case 2:
      if (!ListNames(s)) return;
      s.State = kSaveName;
      return;
    case 20: s.State = kLeave; return;
    default: return;
  }
}

void ChooseStep(TParamSetState& s) {
  if (s.text.resultKind == kInputDone) {
    s.ChosenName = s.EditName;
    // A typed name may be missing from the file. It is then reported and dropped for the earlier
    // choice, which the next editor offers again.
    if (!RunAction(s)) {
      ShowNameNotFound(s.ChosenName.View());
      s.ChosenName = s.PreviousName;
    }
    return;
  }
  const int key = IsFunctionKey(s.text.endKey) ? FunctionKeyIndex(s.text.endKey) : 0;
  int index = -1;
  switch (NamePageKey(key, s.NameCount, s.page, index)) {
    case TPageKey::kName:
      s.ChosenName = TShortString(ChosenEntryName(s.Names[index].View()));
      RunAction(s);
      return;
    case TPageKey::kTurned: return;
    case TPageKey::kOther:
      if (key == 20) s.State = kMenu;
      return;
  }
}

void SaveNameStep(TParamSetState& s) {
  if (s.text.resultKind == kInputDone) {
    if (s.EditName.Length() == 0) return;
    s.ChosenName = TShortString(UpperName(s.EditName.View()));
  } else {
    const int key = IsFunctionKey(s.text.endKey) ? FunctionKeyIndex(s.text.endKey) : 0;
    int index = -1;
    switch (NamePageKey(key, s.NameCount, s.page, index)) {
      case TPageKey::kName: s.ChosenName = TShortString(UpperName(ChosenEntryName(s.Names[index].View()))); break;
      case TPageKey::kTurned: return;
      case TPageKey::kOther:
        if (key == 20) s.State = kMenu;
        return;
    }
  }
  // An existing name goes to the replace question before anything is written. FindSet also gives
  // -1 for a file it cannot read; WriteSets then reads it again and shows the error.
  if (FindSet(s.ChosenName.View()) >= 0) {
    s.State = kReplace;
    return;
  }
  WriteSets(s.ChosenName.View());
  s.State = kMenu;
}

std::int16_t Step(TParamSetState& s) {
  switch (s.State) {
    case kMenu:
    case kMenuAfterCreate: MenuStep(s); break;
    case kChoose: ChooseStep(s); break;
    case kSaveName: SaveNameStep(s); break;
    case kCreate:
      if (s.yesNo.answer == 1) {
        if (const std::int32_t code = CreateNamedSetFile(TextParameterSetFileName()); code != 0)
          ShowFileError(code, TextParameterSetFileName());
        ShowInfoMessage(Msg(1689));
        ShowParameterLine(CurrentTextParameterSet(""));
        s.State = kMenuAfterCreate;
      } else {
        s.State = kLeave;
      }
      break;
    case kReplace:
      if (s.yesNo.answer == 1) {
        WriteSets(s.ChosenName.View());
        s.State = kMenu;
      } else {
        // A no goes back to the name prompt, so the parameters can be saved under another name.
        s.State = kSaveName;
      }
      break;
    default: s.State = kLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TParamSetState& s) {
  s.page = TNamePage{};
  s.NameCount = 0;
  std::vector<std::string> lines;
  const std::int32_t code = ReadNamedSetFile(TextParameterSetFileName(), lines);
  if (code == 0) {
    ShowParameterLine(CurrentTextParameterSet(""));
    s.State = kMenu;
  } else if (code == kNamedSetFileMissing) {
    s.State = kCreate;
  } else {
    ShowFileError(code, TextParameterSetFileName());
    return kModeLeave;
  }
  return Ask(s);
}

void Cancel(TParamSetState&) { ShowInfoText(""); }

}  // namespace text_parameter_sets
}  // namespace

std::string TextParameterSetFileName() { return NamedSetFileName(Msg(1697)); }

TTextParameterSet CurrentTextParameterSet(std::string_view name) {
  using namespace text_parameter_sets;
  const TDrawingSettings& d = Settings();
  TTextParameterSet set;
  set.name = std::string(name.substr(0, kNamedSetNameMax));
  set.height = d.Real(at::kTextHeight);
  set.angle = d.Real(at::kTextAngle);
  set.boldWidth = d.Short(at::kTextWidth);
  set.slant = d.Real(at::kTextSlant);
  set.aspect = d.Real(at::kTextAspect);
  set.lineDistance = d.Real(at::kTextLineFactor);
  set.font = d.String(at::kTextFont, kSettingsFontNameMax).Str();
  set.byPlotScale = PaperUnitSizes();
  // The factor is stored even with the switch off; ApplyTextParameterSet looks at it only when the
  // switch is on.
  set.plotFactor = static_cast<float>(CurrentPlotFactor());
  return set;
}

std::vector<std::string> TextParameterSetLines(const TTextParameterSet& set) {
  // The order of these ten lines is the file format: ParseTextParameterSet reads them by position,
  // with the height at first + 1, the font at first + 7 and the plot factor at first + 9. The star
  // marks the name line, without which the parser refuses the set.
  return {"*" + set.name.substr(0, kNamedSetNameMax),
          FormatFileReal(set.height, 6),
          FormatFileReal(set.angle),
          std::to_string(set.boldWidth),
          FormatFileReal(set.slant),
          FormatFileReal(set.aspect),
          FormatFileReal(set.lineDistance),
          set.font.substr(0, kSettingsFontNameMax),
          set.byPlotScale ? "1" : "0",
          FormatFileReal(set.plotFactor)};
}

bool ParseTextParameterSet(const std::vector<std::string>& lines, std::size_t first, std::size_t count,
                           TTextParameterSet& out) {
  if (count != kTextSetLines || first + count > lines.size() || !IsNamedEntryLine(lines[first])) return false;
  TTextParameterSet set;
  set.name = lines[first].substr(1);
  std::int32_t bold = 0, plotSwitch = 0;
  // Written as not greater than 0, the height test also turns away a NaN, which a plain <= 0 would
  // let through. The bold width is read as 32 bits and limited to -32768..32767, so the later cast
  // to 16 bits cannot change it.
  if (!ParseFileReal(lines[first + 1], set.height) || !(set.height > 0) ||
      !ParseFileReal(lines[first + 2], set.angle) || !ParseFileInteger(lines[first + 3], bold) || bold < -32768 ||
      bold > 32767 || !ParseFileReal(lines[first + 4], set.slant) || !ParseFileReal(lines[first + 5], set.aspect) ||
      !ParseFileReal(lines[first + 6], set.lineDistance) || !ParseFileInteger(lines[first + 8], plotSwitch))
    return false;
  set.font = lines[first + 7];
  if (set.font.size() > static_cast<std::size_t>(kSettingsFontNameMax)) return false;
  set.boldWidth = static_cast<std::int16_t>(bold);
  // The lowest bit alone decides: 1 and 3 switch it on, 0 and 2 switch it off.
  set.byPlotScale = (plotSwitch & 1) != 0;
  // A factor that is no number counts as none: the height is then taken as stored.
  if (!ParseFileReal(lines[first + 9], set.plotFactor)) set.plotFactor = 0;
  // The result is handed over at the very end, so a caller whose set fails to parse keeps its old
  // values.
  out = std::move(set);
  return true;
}

void ApplyTextParameterSet(const TTextParameterSet& set) {
  using namespace text_parameter_sets;
  TDrawingSettings& d = Settings();
  double height = set.height;
  // A height of 5 saved at factor 2 and applied at factor 4 becomes 5 * 4 / 2 = 10. The product is
  // formed in double and taken only if it is finite, above 0 and below 3.0e38; that bound lies
  // under the largest float, about 3.4e38, so the cast below cannot overflow. Otherwise the stored
  // height stays.
  if (set.byPlotScale && set.plotFactor > 0) {
    const double current = CurrentPlotFactor();
    const double scaled = height * current / set.plotFactor;
    if (current > 0 && std::isfinite(scaled) && scaled > 0 && scaled < 3.0e38) height = scaled;
  }
  d.SetReal(at::kTextHeight, static_cast<float>(height));
  d.SetReal(at::kTextAngle, set.angle);
  d.SetShort(at::kTextWidth, set.boldWidth);
  d.SetReal(at::kTextSlant, set.slant);
  d.SetReal(at::kTextAspect, set.aspect);
  d.SetReal(at::kTextLineFactor, set.lineDistance);
  d.SetString(at::kTextFont, kSettingsFontNameMax, set.font);
  SetPaperUnitSizes(set.byPlotScale);
}

void ShowParameterLine(const TTextParameterSet& set) {
  TShortString text;
  text_parameter_sets::BuildParameterLine(set, text);
  ShowInfoText(text.View());
}

bool ReadNames(std::vector<std::string>& names) {
  using namespace text_parameter_sets;
  names.clear();
  std::vector<std::string> lines;
  std::vector<TNamedEntry> entries;
  if (!ReadFile(lines, entries)) return false;
  for (const TNamedEntry& e : entries) {
    // The file may hold 60 sets but 59 are listed, so a sixtieth is missing from the pages.
    // FindSet looks through the whole file and can still find it by its typed name.
    if (static_cast<int>(names.size()) >= kTextSetsListed) break;
    names.push_back(ListedEntryName(lines[e.first]));
  }
  return true;
}

int FindSet(std::string_view name) {
  std::vector<std::string> lines;
  // Reads without showing an error, so -1 means either no such set or an unreadable file.
  if (ReadNamedSetFile(TextParameterSetFileName(), lines) != 0) return -1;
  return FindNamedEntry(lines, ScanNamedEntries(lines, kTextSetLines), name);
}

bool ReadSet(int index, TTextParameterSet& set) {
  using namespace text_parameter_sets;
  std::vector<std::string> lines;
  std::vector<TNamedEntry> entries;
  if (!ReadFile(lines, entries)) return false;
  if (index < 0 || index >= static_cast<int>(entries.size())) return false;
  const TNamedEntry& e = entries[static_cast<std::size_t>(index)];
  if (ParseTextParameterSet(lines, e.first, e.count, set)) return true;
  ShowFileError(kTextSetBadEntry, TextParameterSetFileName() + " " + lines[e.first]);
  return false;
}

bool WriteSets(std::string_view name) {
  using namespace text_parameter_sets;
  std::vector<std::string> lines;
  std::vector<TNamedEntry> entries;
  if (!ReadFile(lines, entries)) return false;
  // The count is taken before the new set is added: with 59 in the file one more is saved, with 60
  // it is refused.
  if (static_cast<int>(entries.size()) >= kTextSetsKept) {
    ShowInfoMessage(Msg(1686));
    return false;
  }
  std::vector<std::vector<std::string>> table;
  // Sets are carried over as raw lines without parsing, so one with a bad value is kept as it is.
  // Lines outside a scanned entry do not reach the new file.
  for (const TNamedEntry& e : entries)
    table.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(e.first),
                       lines.begin() + static_cast<std::ptrdiff_t>(e.first + e.count));
  table.push_back(TextParameterSetLines(CurrentTextParameterSet(UpperName(name))));
  SortNamedEntries(table);
  std::vector<std::string> out;
  for (const std::vector<std::string>& entry : table) out.insert(out.end(), entry.begin(), entry.end());
  if (const std::int32_t code = ReplaceNamedSetFile(TextParameterSetFileName(), out); code != 0) {
    ShowFileError(code, TextParameterSetFileName());
    return false;
  }
  return true;
}

bool DeleteSet(int index) {
  using namespace text_parameter_sets;
  std::vector<std::string> lines;
  std::vector<TNamedEntry> entries;
  if (!ReadFile(lines, entries)) return false;
  std::vector<std::string> kept;
  // An index that matches no entry, such as -1, drops nothing, and the file is rewritten with the
  // same sets.
  for (std::size_t n = 0; n < entries.size(); ++n) {
    if (static_cast<int>(n) == index) continue;
    kept.insert(kept.end(), lines.begin() + static_cast<std::ptrdiff_t>(entries[n].first),
                lines.begin() + static_cast<std::ptrdiff_t>(entries[n].first + entries[n].count));
  }
  if (const std::int32_t code = ReplaceNamedSetFile(TextParameterSetFileName(), kept); code != 0) {
    ShowFileError(code, TextParameterSetFileName());
    return false;
  }
  return true;
}

void RegisterTextParameterSetModes() {
  using namespace text_parameter_sets;
  RegisterMode(kTextParameterSetsMode, DefineMode<TParamSetState, void>(Enter, Step, Cancel));
}

}  // namespace kv
