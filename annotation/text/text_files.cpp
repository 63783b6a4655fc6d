/*
 * Runs two modes as small state machines: one places the lines of a text file as texts in the
 * drawing, the other writes the strings of selected texts to a file. In both, an enter function
 * sets the first state, an ask function starts the request that belongs to the state, and a step
 * function takes the answer, picks the next state and asks again. All that has to last between
 * those calls lies in the mode's state struct, including the blocks the requests fill in. Text
 * parameters changed during an import go straight into the shared drawing settings. A file channel
 * opened on the way has to be closed on leaving and on cancel alike.
 */
#include "annotation/text/text_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <type_traits>

#include "annotation/text/text_entry.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/ports/display.h"
#include "database/selection/selection_sets.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/highlight.h"
#include "engine/selection/selection_modes.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace text_files {

constexpr std::int16_t kImportLabel = Msg(3526);  // the undo step of one import
constexpr std::int16_t kBadExtension = Msg(1571);
constexpr int kFileMenu = 279;
constexpr std::int16_t kTextType = 7;

TDrawingSettings& Settings() { return DrawingSettings(); }

// An empty text counts as blank too, since there is no character to fail the test. A tab does not
// count as a blank here, which is why ImportTextLines tests a line a second time after replacing
// its control characters.
bool IsBlank(const TShortString& text) {
  return std::all_of(text.View().begin(), text.View().end(), [](char c) { return c == ' '; });
}

void AppendMessage(TShortString& text, std::int16_t message) {
  TShortString part;
  AssignMessageText(part, kShortStringMax, message);
  AppendText(text, kShortStringMax, part.View());
}

// Changes a to z and nothing else. Bytes above 127 stay as they are, whatever the locale.
TShortString Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return TShortString(out);
}

TShortString Extension() { return Settings().String(settings_at::kTextFileExtension, 3); }

void ShowFileError(std::int32_t code, const TShortString& name) {
  EditDisplayPort().FormatFileErrorText(code, name.View());
}

// The bare name chosen gets the extension of the filter when it has none.
TShortString WithExtension(const TShortString& fullName, std::string_view extension) {
  const std::string_view name = fullName.View();
  // The dot is looked for after the last slash, so one in a folder name does not pass for an
  // extension: with "abc", "/t.x/list" becomes "/t.x/list.abc", while "/t.x/list.doc" stays.
  const std::size_t slash = name.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (last.find('.') != std::string_view::npos || extension.empty()) return fullName;
  TShortString out = fullName;
  AppendText(out, kShortStringMax, ".");
  AppendText(out, kShortStringMax, extension);
  return out;
}

bool FileExists(const TShortString& name) {
  std::uint16_t attributes = 0;
  // The call returns 0 when it could read the attributes; any other result counts as no such file.
  return GetFileAttrDos(name.Str().c_str(), attributes) == 0;
}

// ---- Mode 252 -----------------------------------------------------------------------------------

enum TImportStep : std::int32_t {
  kImportLeave = 0,
  kImportFile = 1,
  kImportPoint = 2,
  kImportSize = 3,
  kImportRotation = 4,
  kImportWeight = 5,
  kImportSlant = 6,
  kImportAspect = 7,
  kImportExtension = 8,
  kImportLineFactor = 9,
  kImportFont = 10,
};

// The requests get the addresses of members here and put their results there while the mode waits.
// The state must therefore stay in place from an ImportAsk to the ImportStep that reads the
// answer.
struct TImportTextState {
  std::int32_t State;
  TShortString Editor;
  TShortString Mask;
  TShortString Name;
  TShortString Folder;
  TShortString FullName;
  TFileChannel File;
  // True from a successful open until CloseImportFile. It is what makes closing twice harmless.
  bool FileOpen;
  TVec3 Position;
  // Shared by the size, angle, slant, aspect and line factor questions. ImportAsk loads it from
  // the matching setting before each request, and ImportStep writes it back there.
  float value;
  std::int16_t weight;
  std::int32_t savedMenuMode;  // while the font is chosen
  TShortString fontName;
  TPointRequest Input;
  TSaveFileRequest fileBlock;
  TStringRequest stringBlock;
  TScaledLengthRequest scaledBlock;
  TAngleRequest angleBlock;
  TIntegerRequest integerBlock;
  TRealRequest realBlock;
};
// No destructor closes the file for this state, so the ways out, the default case of ImportAsk and
// ImportCancel, have to do it themselves.
static_assert(std::is_trivially_destructible_v<TImportTextState>);

void CloseImportFile(TImportTextState& s) {
  if (!s.FileOpen) return;
  CloseFileChannel(s.File);
  s.FileOpen = false;
}

void ShowFolderInfo(const TImportTextState& s) {
  // The mask always starts with ".", so a length of 1 means that no extension is set. With the
  // mask ".abc" the text shown is message 1556, the folder, "*.ABC" and message 278.
  if (s.Mask.Length() <= 1) {
    ShowInfoMessage(Msg(1572));
    return;
  }
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(1556));
  AppendText(text, kShortStringMax, GetPath(kTextFilePathSlot));
  AppendText(text, kShortStringMax, "*");
  AppendText(text, kShortStringMax, Upper(s.Mask.View()).View());
  AppendMessage(text, Msg(278));
  ShowInfoText(text.View());
}

// Starts the question that belongs to the state and returns the mode that has to run next. The
// requests set that mode through `result`, which is kModeLeave until then.
std::int16_t ImportAsk(TImportTextState& s) {
  std::int16_t result = kModeLeave;
  switch (s.State) {
    case kImportFile:
      ShowFolderInfo(s);
      SetMenuNumber(kFileMenu);
      s.Folder = TShortString(GetPath(kTextFilePathSlot));
      s.fileBlock = TSaveFileRequest{};
      // The dialog kind is a shared value that the export sets as well, so it is set again before
      // each file request.
      FileDialogKind() = kFileDialogKindOpen;
      RequestSaveFile(&s.Name, &s.Folder, s.Mask.View(), Msg(667), 0, 0, &s.FullName, 1, s.fileBlock, result);
      return result;
    case kImportExtension:
      SetMenuNumber(kFileMenu);
      ShowPromptMessage(Msg(1010));
      s.Editor = Upper(Extension().View());
      s.stringBlock = TStringRequest{};
      // Four characters leave room for a leading "." before an extension of three;
      // ReadTypedExtension takes the dot off.
      RequestEditString(&s.Editor, 4, s.stringBlock, result);
      return result;
    case kImportPoint:
      ClearKeyMenu();
      SetKeyLabel(2, Msg(3429), true);
      ShowExitKey();
      SetMenuNumber(kFileMenu);
      ShowPromptMessage(Msg(368));
      s.Input = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.Input, result);
      return result;
    case kImportSize:
      s.value = Settings().Real(settings_at::kTextHeight);
      RequestScaledLength(&s.value, Msg(365), Settings().Flag(unit_settings_at::kPaperUnitSizes) ? 1 : 0,
                          s.scaledBlock, result);
      return result;
    case kImportRotation:
    case kImportSlant:
      s.value = Settings().Real(s.State == kImportRotation ? settings_at::kTextAngle : settings_at::kTextSlant);
      RequestGetAngle(&s.value, s.State == kImportRotation ? Msg(366) : Msg(679), s.State == kImportSlant ? 1 : 0,
                      s.angleBlock, result);
      return result;
    case kImportWeight:
      s.weight = Settings().Short(settings_at::kTextWidth);
      RequestGetInteger(&s.weight, 5, Msg(367), 0, s.integerBlock, result);
      return result;
    case kImportAspect:
    case kImportLineFactor:
      s.value = Settings().Real(s.State == kImportAspect ? settings_at::kTextAspect : settings_at::kTextLineFactor);
      RequestGetReal(&s.value, 10, s.State == kImportAspect ? Msg(680) : Msg(1213), 0, s.realBlock, result);
      return result;
    case kImportFont:
      // The font choice runs with key menu mode 2 and its own caption. The old mode is kept here
      // and put back by ImportStep when the choice ends, or by ImportCancel when it is broken off;
      // a new way out of this state has to restore it too.
      s.savedMenuMode = GetKeyMenuMode();
      SetKeyMenuMode(2);
      SetKeyMenuCaption(GetPath(23));
      s.fontName = Settings().String(settings_at::kTextFont, kSettingsFontNameMax);
      // The font mode is entered directly instead of through a request function, so it gets the
      // address of the name this way. ImportStep then reads the chosen font from the same member.
      ModeParameterPointer() = &s.fontName;
      return kChooseVectorFontMode;
    default:
      // Every step that sets kImportLeave ends up here, so the file is closed in one place however
      // far the import got.
      CloseImportFile(s);
      return kModeLeave;
  }
}

void ExtensionEntered(TImportTextState& s) {
  if (s.stringBlock.resultKind != kInputDone) {
    // Back returns to the file choice. After any other ending the state stays as it is, and
    // ImportStep asks for the extension again.
    if (s.stringBlock.endKey == kBackKey) s.State = kImportFile;
    return;
  }
  TShortString extension;
  switch (ReadTypedExtension(s.Editor.View(), extension)) {
    case TExtensionEntry::taken:
      Settings().SetString(settings_at::kTextFileExtension, 3, extension.View().substr(0, 3));
      s.Mask = TShortString(".");
      AppendText(s.Mask, kShortStringMax, extension.View());
      s.State = kImportFile;
      return;
    case TExtensionEntry::cleared:
      Settings().SetString(settings_at::kTextFileExtension, 3, "");
      // A mask of just "." stands for no extension and makes ShowFolderInfo give its other
      // message.
      s.Mask = TShortString(".");
      s.State = kImportFile;
      return;
    case TExtensionEntry::refused: ShowInfoMessage(kBadExtension); return;
  }
}

void FileChosen(TImportTextState& s) {
  if (s.fileBlock.status != 0) {
    // No file was chosen: key 15 goes on to the extension question, and anything else leaves the
    // mode.
    s.State = s.fileBlock.key == FunctionKeyCode(15) ? kImportExtension : kImportLeave;
    return;
  }
  std::int32_t code = 0;
  // Opening can fail in two ways, by a returned code or by a thrown EFileError. Both end up in
  // `code`, so one check below handles them.
  try {
    code = OpenFileChannel(s.File, s.FullName.View(), true, 0);
  } catch (const EFileError& e) {
    code = e.Code();
  }
  if (code != kChannelOk) {
    // FileOpen is still false here, so CloseImportFile would do nothing and the channel is closed
    // directly. The state stays at kImportFile, which brings the file dialog back after the error.
    CloseFileChannel(s.File);
    ShowFileError(code, s.FullName);
    return;
  }
  s.FileOpen = true;
  s.State = kImportPoint;
}

// Turns a key pressed at the point question into the question for one parameter. The file stays
// open meanwhile, so parameters can be changed as often as needed before the point is given. A key
// that is not listed leaves the state alone and the point is asked for again.
void PointKey(TImportTextState& s, std::int16_t functionKey) {
  switch (functionKey) {
    case 1: s.State = kImportSize; return;
    case 2: s.State = kImportRotation; return;
    case 3: s.State = kImportWeight; return;
    case 4: s.State = kImportSlant; return;
    case 5: s.State = kImportAspect; return;
    case 18: s.State = kImportLineFactor; return;
    case 19: s.State = kImportFont; return;
    case 20: s.State = kImportLeave; return;
    default: return;
  }
}

// The fourth root of 1e-6: an aspect closer to 0 would make the texts too wide to draw.
constexpr float kLeastAspect = 0.0316f;

// Runs when the request started by ImportAsk has ended; the state still names the question, and so
// tells which member holds the answer. The parameter questions all lead back to the point.
std::int16_t ImportStep(TImportTextState& s) {
  TDrawingSettings& d = Settings();
  switch (s.State) {
    case kImportFile: FileChosen(s); break;
    case kImportExtension: ExtensionEntered(s); break;
    case kImportPoint:
      if (s.Input.kind == kPointGiven) {
        s.Position = MakeVec(s.Input.point[0], s.Input.point[1], s.Input.point[2]);
        ImportTextLines(s.File, s.Position);
        // The end of the file is the normal end of reading. After a stop key or a refused text the
        // status is still that of the last good line, so nothing is reported for those either.
        if (s.File.status != kChannelOk && s.File.status != kChannelEof) ShowFileError(s.File.status, s.FullName);
        s.State = kImportLeave;
      } else {
        PointKey(s, s.Input.functionKey);
      }
      break;
    case kImportSize:
      d.SetReal(settings_at::kTextHeight, s.value);
      s.State = kImportPoint;
      break;
    case kImportRotation:
      d.SetReal(settings_at::kTextAngle, s.value);
      s.State = kImportPoint;
      break;
    case kImportSlant:
      d.SetReal(settings_at::kTextSlant, s.value);
      s.State = kImportPoint;
      break;
    case kImportWeight:
      d.SetShort(settings_at::kTextWidth, s.weight);
      s.State = kImportPoint;
      break;
    case kImportAspect:
      // An aspect of 0 is stored, as is one of 0.0316 or more on either side of 0. With 0.02 or
      // -0.02 the setting keeps its old value and the user is back at the point question.
      if (!(s.value != 0 && std::abs(s.value) < kLeastAspect)) d.SetReal(settings_at::kTextAspect, s.value);
      s.State = kImportPoint;
      break;
    case kImportLineFactor:
      d.SetReal(settings_at::kTextLineFactor, s.value);
      s.State = kImportPoint;
      break;
    case kImportFont:
      SetKeyMenuMode(s.savedMenuMode);
      d.SetString(settings_at::kTextFont, kSettingsFontNameMax, s.fontName.View());
      s.State = kImportPoint;
      break;
    default: s.State = kImportLeave; break;
  }
  // Shown whenever the point question comes next, so the user sees the parameters with the change
  // just made before placing the texts.
  if (s.State == kImportPoint) ShowTextParameters();
  return ImportAsk(s);
}

std::int16_t ImportEnter(TImportTextState& s) {
  s.Mask = TShortString(".");
  AppendText(s.Mask, kShortStringMax, Extension().View());
  // The struct gives this flag no starting value, and CloseImportFile depends on it, so it is set
  // before the first question.
  s.FileOpen = false;
  s.State = kImportFile;
  return ImportAsk(s);
}

void ImportCancel(TImportTextState& s) {
  // savedMenuMode is filled when the font choice starts, so in any other state there is nothing to
  // put back.
  if (s.State == kImportFont) SetKeyMenuMode(s.savedMenuMode);
  CloseImportFile(s);
}

// ---- Mode 258 -----------------------------------------------------------------------------------

enum TExportStep : std::int32_t {
  kExportLeave = 0,
  kExportFile = 1,
  kExportSelect = 2,
  kExportReplace = 3,
};

struct TExportTextsState {
  std::int32_t State;
  TFileChannel File;
  bool FileOpen;
  TShortString Name;
  TShortString FullName;
  // Kept in the state because RequestSelection gets its address and the selection goes on after
  // ExportAsk has returned.
  TEntityFilter Filter;
  TSelectionPolygon Polygon;
  TOpenFileRequest fileBlock;
  TSelectionMessageRequest selectionBlock;
  TYesNoRequest yesNo;
};
static_assert(std::is_trivially_destructible_v<TExportTextsState>);

// The texts written keep their marks only while the export runs.
void ReleaseExported() {
  // The order matters: set 15 is the way to find the marked texts, so it is cleared last, after
  // the marks are off and the highlight has been redrawn.
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterSelectionSet(f, kExportedTextsSet);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f))
    SetEntityMark(r, false);
  RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kExportedTextsSet);
}

void CloseExportFile(TExportTextsState& s) {
  if (!s.FileOpen) return;
  CloseFileChannel(s.File);
  s.FileOpen = false;
}

// Used for a new name and for a file the user agreed to replace. On failure it closes the channel,
// shows the error and goes back to the file choice; on success the export starts with an empty set
// of written texts.
void CreateExportFile(TExportTextsState& s) {
  std::int32_t code = 0;
  try {
    code = CreateFileChannel(s.File, s.FullName.View(), true);
  } catch (const EFileError& e) {
    code = e.Code();
  }
  if (code != kChannelOk) {
    CloseFileChannel(s.File);
    ShowFileError(code, s.FullName);
    s.State = kExportFile;
    return;
  }
  s.FileOpen = true;
  ClearSelectionSet(kExportedTextsSet);
  s.State = kExportSelect;
}

void ExportFileChosen(TExportTextsState& s) {
  if (s.fileBlock.status != 0) {
    s.State = kExportLeave;
    return;
  }
  TShortString extension;
  AssignMessageText(extension, 3, Msg(627));
  s.FullName = WithExtension(s.FullName, extension.View());
  // A new name goes straight to creating the file. An existing one leads to the yes or no question
  // first, with the text for it put together below and shown in the input line; FullName keeps the
  // name until the answer comes.
  if (!FileExists(s.FullName)) {
    CreateExportFile(s);
    return;
  }
  TShortString line;
  AssignMessageText(line, kShortStringMax, Msg(282));
  AppendText(line, kShortStringMax, s.FullName.View());
  AppendMessage(line, Msg(96));
  AppendMessage(line, Msg(1698));
  SetInputLineText(line.View());
  s.State = kExportReplace;
}

// Every text of the selection not written yet: into set 15, marked, highlighted and written.
bool WriteSelectedTexts(TExportTextsState& s) {
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterSelectionSet(f, kSelectionResultSet);
  FilterAllowType(f, kTextType);
  // Texts written by an earlier selection of this export carry a mark and are passed over, which
  // is what keeps a text from being written twice.
  SetFilterSkipMarked(f);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f)) {
    // The mark is set only on a text that went into the set, so ReleaseExported can find each one
    // and take the mark off again.
    if (AddToSelectionSet(kExportedTextsSet, r)) SetEntityMark(r, true);
    DrawEntityHighlight(true, r, true, false);
    // Stops at the first line that cannot be written. The reason stays in the channel's status,
    // which Selected shows.
    if (WriteChannelLine(s.File, r.txt.View(), kTextFileLineMax) != kChannelOk) return false;
  }
  return true;
}

void Selected(TExportTextsState& s) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  if (b.resultKind == kSelectionMade) {
    // The state stays at kExportSelect, so ExportAsk asks for a further selection and its texts
    // are added to the same file. This goes on until the user ends the selection or a write fails.
    if (WriteSelectedTexts(s)) return;
    // The status is shown before the channel is closed, while it still tells why the write failed.
    // The user can then choose another file and starts again with an empty set.
    ShowFileError(s.File.status, s.FullName);
    CloseExportFile(s);
    ReleaseExported();
    s.State = kExportFile;
    return;
  }
  const bool nothingWritten = SelectionSetCount(kHighlightSelectionSet) == 0;
  CloseExportFile(s);
  // The file has to be closed before it can be deleted. That happens when the user backs out with
  // nothing written; after any other ending key the file stays, even if it is empty.
  if (b.resultKey == kBackKey && nothingWritten) DeleteFileByName(s.FullName.View());
  ReleaseExported();
  s.State = kExportLeave;
}

std::int16_t ExportAsk(TExportTextsState& s) {
  std::int16_t result = kModeLeave;
  switch (s.State) {
    case kExportFile:
      s.fileBlock = TOpenFileRequest{};
      FileDialogKind() = kFileDialogKindSave;
      RequestOpenFile(&s.Name, kTextFilePathSlot, Msg(627), Msg(1699), 0, 0, &s.FullName, 1, s.fileBlock, result);
      return result;
    case kExportReplace: RequestYesNo(0, s.yesNo, result); return result;
    case kExportSelect:
      // The filter is built anew for each selection. It takes in texts on all layers and skips
      // marked ones, so texts already written are not offered again.
      InitEntityFilterAllLayers(s.Filter);
      FilterAllowType(s.Filter, kTextType);
      SetFilterSkipMarked(s.Filter);
      RequestSelection(Msg(1700), &s.Filter, &s.Polygon, s.selectionBlock, result);
      return result;
    default: return kModeLeave;
  }
}

std::int16_t ExportStep(TExportTextsState& s) {
  switch (s.State) {
    case kExportFile: ExportFileChosen(s); break;
    case kExportReplace:
      // On yes the old file is deleted before the new one is created under the same name. Any
      // other answer leaves it untouched and goes back to the file choice.
      if (s.yesNo.answer == 1) {
        DeleteFileByName(s.FullName.View());
        CreateExportFile(s);
      } else {
        s.State = kExportFile;
      }
      break;
    case kExportSelect: Selected(s); break;
    default: s.State = kExportLeave; break;
  }
  return ExportAsk(s);
}

std::int16_t ExportEnter(TExportTextsState& s) {
  // ReleaseExported unmarks whatever is in this set, and a cancel can come before a file is
  // created. Emptying the set first keeps leftovers from being taken for texts of this export.
  ClearSelectionSet(kExportedTextsSet);
  s.FileOpen = false;
  s.State = kExportFile;
  return ExportAsk(s);
}

void ExportCancel(TExportTextsState& s) {
  // Lines written before the cancel stay in the file; just the channel, the marks and the
  // highlight are given up.
  CloseExportFile(s);
  ReleaseExported();
}

}  // namespace text_files
}  // namespace

// Sorts a typed entry into its three results: ".txt" gives "TXT", an empty entry, " " or "."
// clears, and "a.b" or two blanks are refused. `extension` is written in the first case alone, so
// a caller must not read it after the other two.
TExtensionEntry ReadTypedExtension(std::string_view typed, TShortString& extension) {
  using namespace text_files;
  TShortString entry = Upper(typed);
  std::string_view view = entry.View();
  if (view.empty() || view == " ") return TExtensionEntry::cleared;
  if (view.front() == '.') view.remove_prefix(1);
  const bool valid = std::all_of(view.begin(), view.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
  });
  if (!valid) return TExtensionEntry::refused;
  // Reached with an empty view when just "." was typed; the character check passes because there
  // is nothing to check.
  if (view.empty()) return TExtensionEntry::cleared;
  extension = TShortString(view);
  return TExtensionEntry::taken;
}

int ImportTextLines(TFileChannel& file, TVec3& position) {
  using namespace text_files;
  CloseLayerGroup(Settings().CurrentLayer());
  BeginUndoStep();
  // Handed to each CreateTextEntity call of this import, so that later lines can be placed
  // relative to the first.
  TTextAnchor anchor;
  TShortString line;
  int placed = 0;
  const int stride = std::max(1, BreakPort().PollStride());
  int polls = 0;
  while (ReadChannelLine(file, line, kTextFileLineMax, kTextFileLineMax) == kChannelOk) {
    if (++polls >= stride) {
      polls = 0;
      if (BreakPort().CheckBreak() != kBreakNone) break;
    }
    if (!IsBlank(line)) {
      // Without the unsigned char cast, bytes above 127 would be negative where char is signed,
      // and accented letters would be turned into blanks.
      for (std::uint8_t i = 0; i < line.len; ++i)
        if (static_cast<unsigned char>(line.ch[i]) < 32) line.ch[i] = ' ';
      // Tested again because the replacement can leave nothing but blanks: a line of tabs passes
      // the first test and is dropped here, while a tab followed by "A" becomes " A" and is
      // placed.
      if (!IsBlank(line)) {
        TNewText text;
        text.text = line;
        text.position = position;
        // True until a text has been placed, so blank lines at the top of the file do not use it
        // up.
        text.firstLine = placed == 0;
        text.justify = false;
        // A refused text ends the import, as the following lines would go to the same layer. What
        // was placed before it stays.
        if (!CreateTextEntity(text, anchor)) break;
        ++placed;
      }
    }
    // Outside the blank test, so empty lines leave a gap: with a line step of 15 at angle 0, "A",
    // an empty line and "B" starting at y = 100 put B at 70. The caller's position ends up one
    // line below the last line handled.
    position = TextLineFeed(position);
  }
  // Each break above leads here as well as the end of the file, so the step that was begun is
  // closed and one Undo covers whatever was placed.
  EndUndoStep(kImportLabel);
  return placed;
}

// Ties each mode number to its state type and its three functions, given in the order enter, step,
// cancel.
void RegisterTextFileModes() {
  using namespace text_files;
  RegisterMode(kImportTextFileMode, DefineMode<TImportTextState, void>(ImportEnter, ImportStep, ImportCancel));
  RegisterMode(kExportTextsMode, DefineMode<TExportTextsState, void>(ExportEnter, ExportStep, ExportCancel));
}

}  // namespace kv
