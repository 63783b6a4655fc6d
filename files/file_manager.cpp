/*
 * Copies, deletes and renames files by means of a small state machine that runs on mode requests.
 * Entering and stepping both end in CarryOut, which issues the request belonging to the current
 * state and returns the code for the mode engine. Once that request has its answer,
 * StepFileManager reads it from the same state block, chooses the next state and calls CarryOut
 * again. The kind picked in the menu fixes the extension and the path slot for the commands that
 * follow. File inputs can move the slot's folder, so it is noted when a command starts and put
 * back from that note.
 */
#include "files/file_manager.h"

#include "files/drawing_file_names.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {

const TFileManagerKind kFileManagerKindTable[kFileManagerKinds] = {
    {Msg(636), 0, ".BAK"}, {Msg(274), 0, ".VX6"}, {Msg(369), 3, ".FRM"}, {Msg(308), 8, ".LY6"},
    {Msg(158), 9, ".PLT"}, {Msg(15), 2, ".SM6"},  {Msg(376), 1, ".LST"}, {Msg(627), 9, ".TXT"},
};

namespace {
namespace file_manager {

constexpr std::int16_t kDrawingKind = Msg(274);
// Has to remain the index of the Msg(274) entry in kFileManagerKindTable, because EnterFileManager
// selects the starting kind by it.
constexpr int kDrawingKindIndex = 1;
// Table entry i sits on key 5 + i, so key 6 is index 1 (.VX6) and key 11 is index 6 (.LST).
constexpr int kFirstKindKey = 5;
constexpr int kCopyKey = 1;
constexpr int kDeleteKey = 2;
constexpr int kRenameKey = 3;
constexpr std::int16_t kCopyLabel = Msg(3854);
constexpr std::int16_t kDeleteLabel = Msg(3682);
constexpr std::int16_t kRenameLabel = Msg(3683);
constexpr int kManagerMenuNumber = 379;
constexpr int kDeleteMenuNumber = 435;
constexpr int kRenameMenuNumber = 436;
constexpr std::int16_t kManagerPrompt = Msg(872);
constexpr std::int16_t kDeletePrompt = Msg(1003);
constexpr std::int16_t kRenamePrompt = Msg(1006);
constexpr std::int16_t kNewNamePrompt = Msg(400);
constexpr std::int16_t kSourcePrompt = Msg(1402);
constexpr std::int16_t kTargetPrompt = Msg(1403);
constexpr std::int16_t kDeleteQuestion = Msg(1004);
constexpr std::int16_t kQuestionEnd = Msg(678);
constexpr std::int16_t kDonePrefix = Msg(1008);
constexpr std::int16_t kDeletedWord = Msg(1005);
constexpr std::int16_t kRenameInfo = Msg(1007);
constexpr std::int16_t kRenamedWord = Msg(1009);
constexpr std::int16_t kTemplatesNotRenamed = Msg(1014);
constexpr std::int16_t kInUseByOther = Msg(2367);
constexpr std::int16_t kCopyOntoItself = Msg(1825);
constexpr std::int16_t kTargetExists = Msg(282);
constexpr std::int16_t kExistsWord = Msg(96);
constexpr std::int16_t kOverwriteQuestion = Msg(1339);
constexpr std::int16_t kNoRoom = Msg(1338);
constexpr std::int16_t kCopyingFrom = Msg(1404);
constexpr std::int16_t kCopyingTo = Msg(1405);
constexpr std::int16_t kCopyingEnd = Msg(1406);
// Templates (path slot 1) are only copied and deleted.
constexpr std::int16_t kTemplateSlot = 1;

// CarryOut has no case for this state; it reaches the default there, which returns kModeLeave and
// so ends the mode.
constexpr std::int16_t kStateLeave = 0;
constexpr std::int16_t kStateMenu = 1;
constexpr std::int16_t kStateDeleteChoose = 2;
constexpr std::int16_t kStateDeleteConfirm = 3;
constexpr std::int16_t kStateRenameChoose = 4;
constexpr std::int16_t kStateRenameTarget = 5;
constexpr std::int16_t kStateCopySource = 8;
constexpr std::int16_t kStateCopyTarget = 9;
constexpr std::int16_t kStateOverwrite = 11;

// Everything that must outlive a single step. The request blocks belong here because their answers
// are read only in the step after the one that issued them, and the one file block serves every
// file input, so its result has to be used before the next is asked.
struct TFileManagerState {
  std::int16_t state;
  std::int16_t kind;
  std::int16_t pathSlot;
  std::uint8_t toggles[kFileManagerKinds];
  // Index of the toggle that is on, or -1 until the first ChooseKind.
  std::int16_t toggleIndex;
  TShortString chosen;      // the name the file input gave
  TShortString second;      // the new name of a rename, the target of a copy
  TShortString keptFolder;  // the slot's folder when the command started
  TShortString workFolder;
  TShortString extension;
  TShortString fullName;    // the full name the file input gave
  TShortString source;
  TShortString target;
  TKeyOrPointRequest menu;
  TOpenFileRequest file;
  TYesNoRequest answer;
};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpCaseChar(c);
  return out;
}

std::string Text(std::int16_t message) { return MessageText(message); }

// A full name the file input gave, with the kind's extension when it has none (a name typed without
// one where the kind's filter names no default).
std::string WithKindExtension(std::string_view full, const TFileManagerState& s) {
  // A dot counts only when it comes after the last separator. With the extension .VX6,
  // "C:/A.B/PLAN" becomes "C:/A.B/PLAN.VX6", while "C:/A.B/PLAN.OLD" is returned unchanged.
  const std::size_t dot = full.find_last_of('.');
  const std::size_t slash = full.find_last_of("/\\");
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) return std::string(full);
  return std::string(full) + s.extension.Str();
}

// The folder part of a full name, separator included.
std::string FolderOf(std::string_view name) {
  const std::size_t at = name.find_last_of("/\\");
  return at == std::string_view::npos ? std::string() : std::string(name.substr(0, at + 1));
}

void ChooseKind(TFileManagerState& s, int index) {
  const TFileManagerKind& kind = kFileManagerKindTable[index];
  // The old toggle is cleared before the new one is set, so picking the current kind again leaves
  // it on. The range test skips the -1 of a fresh start.
  if (s.toggleIndex >= 0 && s.toggleIndex < kFileManagerKinds) s.toggles[s.toggleIndex] = 0;
  s.toggles[index] = 1;
  s.toggleIndex = static_cast<std::int16_t>(index);
  s.kind = kind.message;
  s.pathSlot = kind.pathSlot;
  s.extension = TShortString(FileManagerExtension(kind));
}

// Kinds change only in the menu state, so pathSlot is still the slot whose folder TakeMenuKey
// stored in keptFolder.
void RestoreFolder(const TFileManagerState& s) { SetPath(s.pathSlot, s.keptFolder.View()); }

// The key menu while a file is asked for: pictograms for the kinds that have them.
void InputKeyMenu(const TFileManagerState& s) {
  // The kinds 369 and 627 have no case and leave the key menu mode as it is. StepFileManager sets
  // the mode back to 0 as soon as the input is over.
  switch (s.kind) {
    case Msg(15):
    case Msg(158):
    case Msg(274):
    case Msg(308):
    case Msg(376):
    case Msg(636):
      SetKeyMenuMode(1);
      break;
    default:
      break;
  }
  ClearKeyMenu();
}

// The name, the full name and the status are read in the next step, so the name passed here must
// be a field of the state and not a local variable.
std::int16_t AskFile(TFileManagerState& s, TShortString& name, std::int16_t prompt) {
  std::int16_t result = 0;
  RequestOpenFile(&name, s.pathSlot, s.kind, prompt, 0, 0, &s.fullName, 1, s.file, result);
  return result;
}

std::int16_t CarryOut(TFileManagerState& s) {
  std::int16_t result = 0;
  switch (s.state) {
    case kStateMenu:
      FileManagerKeys(s.toggles);
      SetMenuNumber(kManagerMenuNumber);
      ShowPromptMessage(kManagerPrompt);
      RequestKeyOrPoint(0, s.menu, result);
      return result;
    case kStateDeleteChoose:
    case kStateRenameChoose:
      InputKeyMenu(s);
      s.extension = TShortString(FileManagerExtension(kFileManagerKindTable[s.toggleIndex]));
      // Read afresh each time round, since TakeChosenName may have replaced it with the folder of
      // the file renamed before.
      s.workFolder = TShortString(GetPath(s.pathSlot));
      SetMenuNumber(s.state == kStateDeleteChoose ? kDeleteMenuNumber : kRenameMenuNumber);
      s.chosen = TShortString();
      return AskFile(s, s.chosen, s.state == kStateDeleteChoose ? kDeletePrompt : kRenamePrompt);
    case kStateDeleteConfirm:
    case kStateOverwrite:
      RequestYesNo(0, s.answer, result);
      return result;
    case kStateRenameTarget:
      InputKeyMenu(s);
      // The input for the new name starts out from the old one.
      s.second = s.chosen;
      return AskFile(s, s.second, kNewNamePrompt);
    case kStateCopySource:
      InputKeyMenu(s);
      s.chosen = TShortString();
      return AskFile(s, s.chosen, kSourcePrompt);
    case kStateCopyTarget:
      s.second = TShortString();
      return AskFile(s, s.second, kTargetPrompt);
    default:
      return kModeLeave;
  }
}

void TakeMenuKey(TFileManagerState& s) {
  const std::int16_t key = s.menu.key;
  if (key == kBackKey) {
    s.state = kStateLeave;
    return;
  }
  const int index = FunctionKeyIndex(key);
  if (index == kCopyKey || index == kDeleteKey || index == kRenameKey) {
    // Tested before keptFolder and the state are touched, so a refused rename simply shows the
    // menu again.
    if (index == kRenameKey && s.pathSlot == kTemplateSlot) {
      ShowInfoMessage(kTemplatesNotRenamed);
      return;
    }
    // Must be noted before the first file input, because choosing a file elsewhere moves the
    // slot's folder and RestoreFolder would have nothing to go back to.
    s.keptFolder = TShortString(GetPath(s.pathSlot));
    s.state = index == kCopyKey ? kStateCopySource : index == kDeleteKey ? kStateDeleteChoose : kStateRenameChoose;
    return;
  }
  // Keys 5 to 12 give the indexes 0 to 7. The state stays at the menu, so CarryOut redraws the
  // keys with the new toggle.
  if (index >= kFirstKindKey && index < kFirstKindKey + kFileManagerKinds) ChooseKind(s, index - kFirstKindKey);
}

// A file input ended by a key: back to where the user chooses again.
void TakeInputKey(TFileManagerState& s) {
  const bool back = s.file.key == kBackKey;
  // While copying, the back key goes one input at a time, from target to source to menu; another
  // key leaves the state alone, and the same name is asked again.
  switch (s.state) {
    case kStateCopySource:
      if (back) {
        RestoreFolder(s);
        s.state = kStateMenu;
      }
      return;
    case kStateCopyTarget:
      if (back) {
        RestoreFolder(s);
        s.state = kStateCopySource;
      }
      return;
    default:
      if (back) RestoreFolder(s);
      s.state = kStateMenu;
      return;
  }
}

void Rename(TFileManagerState& s) {
  // Both names are built on workFolder, so the file stays in its folder: "D:/P/" with A and C
  // turns "D:/P/A.VX6" into "D:/P/C.VX6".
  const std::string oldName = s.workFolder.Str() + s.chosen.Str() + s.extension.Str();
  std::string newName = s.workFolder.Str() + s.second.Str();
  // Asked while the name has no extension yet, because IsDrawingInUse appends its own.
  if (IsDrawingInUse(newName, s.kind)) {
    ShowInfoMessage(kInUseByOther);
    s.state = kStateMenu;
    return;
  }
  newName = Upper(newName + s.extension.Str());
  if (RenameFileByName(oldName, newName) != 0) return;  // the new name is asked again
  ShowInfoText(Text(kDonePrefix) + oldName + Text(kRenamedWord) + newName);
  s.state = kStateRenameChoose;
}

void CopyToTarget(TFileManagerState& s) {
  // Read after the target's input, so that a folder chosen there is the one the copy goes to.
  std::string target = GetPath(s.pathSlot) + s.second.Str();
  if (IsDrawingInUse(target, s.kind)) {
    RestoreFolder(s);
    ShowInfoMessage(kInUseByOther);
    s.state = kStateMenu;
    return;
  }
  target = Upper(target + s.extension.Str());
  s.target = TShortString(target);
  if (FileExistsByName(target)) {
    // The source keeps the case in which it was given, so it is upper-cased for the comparison;
    // otherwise "a.vx6" and "A.VX6" would pass for two files.
    if (target == Upper(s.source.View())) {
      ShowInfoMessage(kCopyOntoItself);
      s.state = kStateMenu;
      return;
    }
    SetInputLineText(Text(kTargetExists) + target + Text(kExistsWord) + Text(kOverwriteQuestion));
    // The slot's folder is put back only after the answer. The copy made then relies on the full
    // names in source and target, not on the folder.
    s.state = kStateOverwrite;
    return;
  }
  const bool copied = CopyFileWithCheck(s.source.View(), target) == 0;
  if (copied) ShowDefaultInfoMessage();
  RestoreFolder(s);
  // A finished copy asks for the next source, a failed one returns to the menu.
  s.state = copied ? kStateCopySource : kStateMenu;
}

void TakeChosenName(TFileManagerState& s) {
  switch (s.state) {
    case kStateDeleteChoose: {
      // The extension is added for the question and the later message; the deletion itself works
      // from fullName. CarryOut empties chosen before asking again, so the extension is not added
      // twice.
      s.chosen = TShortString(Upper(s.chosen.View()) + s.extension.Str());
      const std::string end = Text(kQuestionEnd);
      // Leaves out the last character of the closing text. The test for empty keeps size() - 1
      // from wrapping round.
      SetInputLineText(Text(kDeleteQuestion) + s.chosen.Str() + end.substr(0, end.empty() ? 0 : end.size() - 1));
      s.state = kStateDeleteConfirm;
      return;
    }
    case kStateRenameChoose:
      s.chosen = TShortString(Upper(s.chosen.View()));
      // The file's own folder: a file chosen in another folder than the kind's is renamed where it is.
      if (const std::string folder = FolderOf(s.fullName.View()); !folder.empty()) s.workFolder = TShortString(folder);
      ShowInfoText(Text(kRenameInfo) + s.chosen.Str() + s.extension.Str());
      s.state = kStateRenameTarget;
      return;
    case kStateRenameTarget:
      Rename(s);
      return;
    case kStateCopySource:
      // Kept as a full name, because the target's input may move the slot's folder before the copy
      // is made.
      s.source = TShortString(WithKindExtension(s.fullName.View(), s));
      s.state = kStateCopyTarget;
      return;
    case kStateCopyTarget:
      CopyToTarget(s);
      return;
    default:
      return;
  }
}


std::int16_t EnterFileManager(TFileManagerState& s) {
  // Must come before ChooseKind, which would otherwise take the field's earlier content for a
  // toggle to clear.
  s.toggleIndex = -1;
  ChooseKind(s, kDrawingKindIndex);
  s.workFolder = TShortString(Upper(GetPath(s.pathSlot)));
  s.state = kStateMenu;
  return CarryOut(s);
}

std::int16_t StepFileManager(TFileManagerState& s) {
  switch (s.state) {
    case kStateMenu:
      TakeMenuKey(s);
      break;
    case kStateDeleteChoose:
    case kStateRenameChoose:
    case kStateRenameTarget:
    case kStateCopySource:
    case kStateCopyTarget:
      SetKeyMenuMode(0);
      // A status other than 0 means that a key ended the input, and s.file.key tells which; with 0
      // a name was given.
      if (s.file.status != 0) {
        TakeInputKey(s);
      } else {
        TakeChosenName(s);
      }
      break;
    case kStateDeleteConfirm:
      if (s.answer.answer == 0) {
        // After No, as after a finished deletion, the next file is asked for. A deletion that
        // fails leaves the state unchanged, so the yes/no request is issued again.
        s.state = kStateDeleteChoose;
      } else if (DeleteFileByName(WithKindExtension(s.fullName.View(), s)) == 0) {
        ShowInfoText(Text(kDonePrefix) + s.chosen.Str() + Text(kDeletedWord));
        s.state = kStateDeleteChoose;
      }
      break;
    case kStateOverwrite:
      // The answer is tested first, so No never reaches the copy. In either case the folder goes
      // back and the next source is asked for.
      if (s.answer.answer != 0 && CopyFileWithCheck(s.source.View(), s.target.View()) == 0) ShowDefaultInfoMessage();
      RestoreFolder(s);
      s.state = kStateCopySource;
      break;
    default:
      s.state = kStateLeave;
      break;
  }
  return CarryOut(s);
}

void CancelFileManager(TFileManagerState& s) {
  // A cancel can arrive while a file input is open, when InputKeyMenu may have set the mode to 1
  // and no further step will reset it.
  SetKeyMenuMode(0);
  s.state = kStateLeave;
}

}  // namespace file_manager
}  // namespace

std::string FileManagerExtension(const TFileManagerKind& kind) {
  const std::string text = MessageText(kind.message);
  // A message text ".bak" gives ".BAK"; a text that is empty or begins with another character
  // gives way to the table's extension.
  std::string extension = !text.empty() && text[0] == '.' ? text : std::string(kind.fallbackExtension);
  for (char& c : extension) c = UpCaseChar(c);
  return extension;
}

void FileManagerKeys(const std::uint8_t (&toggles)[kFileManagerKinds]) {
  using namespace file_manager;
  ClearKeyMenu();
  SetKeyLabel(kCopyKey, kCopyLabel, true);
  SetKeyLabel(kDeleteKey, kDeleteLabel, true);
  SetKeyLabel(kRenameKey, kRenameLabel, true);
  for (int i = 0; i < kFileManagerKinds; ++i) {
    const bool on = toggles[i] != 0;
    const std::string extension = FileManagerExtension(kFileManagerKindTable[i]);
    // The label is a mark and the extension without its dot, brought to a fixed length: ".VX6"
    // switched on becomes "*VX6" and trailing blanks. An extension of one character or none leaves
    // just the mark.
    std::string label = on ? "*" : " ";
    label += extension.size() > 1 ? extension.substr(1) : std::string();
    label.resize(kMenuKeyLabelLength, ' ');
    SetToggleKeyLabelText(kFirstKindKey + i, label, on);
  }
  ShowExitKey();
}

bool IsDrawingInUse(std::string_view name, std::int16_t kind) {
  if (kind != file_manager::kDrawingKind) return false;
  return FileExistsByName(std::string(name) + std::string(kInUseExtension));
}

std::int32_t CopyFileWithCheck(std::string_view source, std::string_view target) {
  using namespace file_manager;
  // Checked before anything is announced or written, so a lack of room leaves an existing target
  // as it was.
  if (!HasRoomForFile(source, target)) {
    ShowInfoMessage(kNoRoom);
    return 1;
  }
  ShowInfoText(Text(kCopyingFrom) + std::string(source) + Text(kCopyingTo) + std::string(target) + Text(kCopyingEnd));
  // Clears the input line, where the overwrite question may still stand.
  SetInputLineText("");
  // Failures of every sort become 1; callers compare with 0 only.
  return CopyFileByName(source, target) == 0 ? 0 : 1;
}

bool RegisterFileManagerMode() {
  using namespace file_manager;
  // The file menu calls this mode with a null parameter pointer, so none of the three functions
  // may count on a parameter block.
  return RegisterMode(kFileManagerMode,
                      DefineMode<TFileManagerState, void>(EnterFileManager, StepFileManager, CancelFileManager));
}

}  // namespace kv
