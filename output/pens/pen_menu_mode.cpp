/*
 * Runs the menu of pen tables: previewing, choosing and copying them, and making one from a
 * palette file. Step turns the answer just received into a new state, carries out at once what
 * needs no further question, and leaves it to Serve to issue the request of the resulting state.
 * The outcome for the drawing is the attribute pair PENFILE and PENFORM, which the colour pen mode
 * reads to find its table. Copies go through CopyPenTableReplacing, which works beside the target
 * and touches it last.
 */
#include "output/pens/pen_menu_mode.h"

#include <string>
#include <type_traits>

#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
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
#include "output/pens/colour_pen_mode.h"
#include "output/pens/pen_table_conversions.h"
#include "output/print/print_settings.h"
#include "platform/files/files.h"
#include "symbols/pens/pen_files.h"

namespace kv {
namespace {
namespace pen_menu_mode {

using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;

constexpr std::int16_t kPreviewKey = Msg(4897);
constexpr std::int16_t kCopyKey = Msg(4889);
constexpr std::int16_t kChooseKey = Msg(4891);
constexpr std::int16_t kFromPaletteKey = Msg(4898);
constexpr std::int16_t kMenuPrompt = Msg(4892);
constexpr std::int16_t kChoosePrompt = Msg(1931);
constexpr std::int16_t kCopyPrompt = Msg(4899);
constexpr std::int16_t kNewNamePrompt = Msg(4900);
constexpr std::int16_t kReplacePrompt = Msg(4901);
constexpr std::int16_t kPalettePrompt = Msg(4904);
constexpr std::int16_t kDefaultTableText = Msg(4911);
constexpr std::int16_t kNoTableText = Msg(4913);
constexpr std::int16_t kMissingTableText = Msg(4914);
constexpr std::int16_t kNoConversionText = Msg(4915);
constexpr std::int16_t kNoRgbText = Msg(4916);
constexpr std::int16_t kExtensionText = Msg(2889);
constexpr std::size_t kAttributeLength = 80;
constexpr std::int16_t kNewNameLength = 8;
constexpr const char* kPenFileAttribute = "PENFILE";
constexpr const char* kPenFormAttribute = "PENFORM";

// kStepChosen, kStepPreview and kStepPaletteChosen exist only within one call of Step, which acts
// on them and sets kStepMenu before Serve sees the state.
enum TPenMenuStep : std::int32_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepChoose = 10,
  kStepChosen = 11,
  kStepCopySource = 30,
  kStepCopyName = 31,
  kStepCopyTarget = 32,
  kStepCopyReplace = 33,
  kStepPreview = 50,
  kStepPalette = 60,
  kStepPaletteChosen = 61,
};

// Holds the targets of the pending requests, so it must outlive each of them. The drawing's form
// is kept twice: formValue at full width, to be stored with a newly taken table, and form narrowed
// for the table conversions.
struct TPenMenuState {
  std::int32_t state;
  std::int16_t form;
  TShortString folder;
  TShortString name;
  TShortString extension;
  TShortString chosenFile;
  TShortString paletteFolder;
  TShortString paletteName;
  TShortString paletteExtension;
  TShortString paletteFile;
  TShortString newName;
  TShortString penFileName;
  std::int32_t formValue;
  std::int16_t key;
  TSaveFileRequest file;
  TStringRequest newNameBlock;
  TYesNoCancelRequest replace;
};
static_assert(std::is_trivially_destructible_v<TPenMenuState>);

bool Exists(const std::string& name) { return PenFileExists(name); }

// The extension of the pen tables with its dot.
std::string DotExtension(const TPenMenuState& s) {
  // Accepts both spellings, so "DBF" and ".DBF" each give ".DBF"; the empty check comes first
  // because front() needs a character.
  const std::string text = s.extension.Str();
  return !text.empty() && text.front() == '.' ? text : "." + text;
}

// Looks only behind the last slash of either kind, so a dot in a folder name does not count:
// "/a.b/SRC" has none, "/a.b/SRC.DBF" has one.
bool HasDot(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return path.find('.', slash == std::string_view::npos ? 0 : slash + 1) != std::string_view::npos;
}

void StoreString(const char* name, std::string_view value) {
  const std::string_view cut = value.substr(0, kAttributeLength);
  // Update fails when the drawing lacks the attribute, and only then is it added; StoreInteger
  // works the same way.
  if (!UpdateStringAttribute(name, cut)) AddStringAttribute(name, cut);
}

void StoreInteger(const char* name, std::int32_t value) {
  if (!UpdateIntegerAttribute(name, value)) AddIntegerAttribute(name, value);
}

// The table named the drawing's, with the form the menu hands on.
void TakeTable(TPenMenuState& s, std::string_view name) {
  StoreString(kPenFileAttribute, name);
  s.penFileName = TShortString(name.substr(0, kAttributeLength));
  StoreInteger(kPenFormAttribute, s.formValue);
  // Reads PENFILE back from the drawing, so it has to follow the store.
  ShowPenFileInfo();
}

// Besides asking for a key, this resets folders and file names, so each round starts in the pen
// folder. newName is left alone and still holds the last name typed.
std::int16_t AskMenu(TPenMenuState& s) {
  s.state = kStepMenu;
  s.folder = TShortString(GetPath(kPenFilesPathSlot));
  s.name = TShortString();
  // With its dot: the file request takes it as its filter and default extension.
  const std::string extension = MessageText(kExtensionText);
  s.extension = TShortString(!extension.empty() && extension.front() == '.' ? extension : "." + extension);
  s.paletteFolder = s.folder;
  s.paletteName = TShortString();
  s.paletteFile = TShortString();
  s.paletteExtension = TShortString(".RGB");
  ClearKeyMenu();
  SetKeyLabel(1, kPreviewKey, true);
  SetKeyLabel(4, kCopyKey, true);
  SetKeyLabel(5, kChooseKey, true);
  SetKeyLabel(18, kFromPaletteKey, true);
  ShowExitKey();
  ShowPromptMessage(kMenuPrompt);
  std::int16_t result = kModeLeave;
  RequestGetKey(s.key, result);
  return result;
}

std::int16_t AskFile(TPenMenuState& s, std::int16_t kind, TShortString& name, TShortString& folder,
                     const TShortString& extension, TShortString& result, std::int16_t prompt) {
  // Cleared so that AfterFileRequest cannot judge by the status or key of an earlier request.
  s.file = TSaveFileRequest{};
  // Set before each request because the callers differ: the copy source uses the open kind, the
  // other two the save kind, though all go through RequestSaveFile.
  FileDialogKind() = kind;
  std::int16_t next = kModeLeave;
  RequestSaveFile(&name, &folder, extension.View(), prompt, 0, 0, &result, 1, s.file, next);
  return next;
}

std::int16_t AskNewName(TPenMenuState& s) {
  s.state = kStepCopyName;
  ClearKeyMenu();
  ShowPromptMessage(kNewNamePrompt);
  // Only the request block is cleared. The name itself is edited in place, so after a "no" to
  // replacing, Enter alone gives the same name again.
  s.newNameBlock = TStringRequest{};
  std::int16_t result = kModeLeave;
  RequestEditString(&s.newName, kNewNameLength, s.newNameBlock, result);
  return result;
}

// The state after a file request: on, back to the menu by the back key, or asked again.
std::int32_t AfterFileRequest(const TPenMenuState& s, std::int32_t on) {
  if (s.file.status == 0) return on;
  // Returning the unchanged state makes Serve issue the same file request once more.
  return s.file.key == kBackKey ? kStepMenu : s.state;
}

void Choose(TPenMenuState& s) {
  // Checked before the attributes are deleted, so a name without a table leaves the drawing's own
  // table in force. The form survives the deletion because TakeTable stores it from the state.
  const std::string candidate = s.folder.Str() + s.name.Str() + DotExtension(s);
  if (Exists(candidate)) {
    DeleteDrawingAttribute(kPenFileAttribute);
    DeleteDrawingAttribute(kPenFormAttribute);
    TakeTable(s, s.name.View());
  } else {
    ShowInfoText(MissingPenTableText(candidate));
  }
}

// Builds on s.folder, which the source request was given by pointer: folder "/pens/" and name
// "DST" give "/pens/DST.DBF".
std::string CopyTarget(const TPenMenuState& s) { return s.folder.Str() + s.newName.Str() + DotExtension(s); }

bool Copy(TPenMenuState& s) {
  std::string source, target;
  if (platform::ResolvePath(s.chosenFile.View(), source) != 0 || platform::ResolvePath(CopyTarget(s), target) != 0)
    return false;
  // The drawing switches to the new table only after a complete copy; on false its attributes are
  // untouched and the callers end the mode.
  if (CopyPenTableReplacing(source, target) != TDbfResult::kOk) return false;
  TakeTable(s, s.newName.View());
  return true;
}

// Goes from table to palette file to device palette. The checks all come before the palette is
// loaded, so the early returns have nothing to restore.
void Preview(TPenMenuState& s) {
  std::string name;
  if (!ReadStringAttribute(kPenFileAttribute, name)) {
    ShowInfoMessage(kNoTableText);
    return;
  }
  const std::string table = GetPath(kPenFilesPathSlot) + name;
  if (!Exists(table + ".DBF")) {
    ShowInfoMessage(kMissingTableText);
    return;
  }
  if (!WriteRgbFromPenTable(table, s.form)) {
    ShowInfoMessage(kNoConversionText);
    return;
  }
  const std::string rgb = table + ".RGB";
  if (!Exists(rgb)) {
    ShowInfoMessage(kNoRgbText);
    return;
  }
  // The palette is by drawing colour, not by pen: if colour 2 has pen 4 and the table gives pen 4
  // as 40 20 30, colour 2 is shown as 40 20 30 until the key.
  LoadPaletteRgbFile(rgb);
  LoadPaletteIntoDevice();
  RedrawDrawingWindow();
  platform::DeleteFile(rgb);
  ShowMessageAndWaitKey(false);
  // Back to the palette of the screen: the one named for the start, else the default.
  LoadPaletteRgbFile(GetPath(kPenFilesPathSlot) + std::string(Sys().graficRgb.View()) + ".RGB");
  LoadPaletteIntoDevice();
  RedrawDrawingWindow();
}

// Makes the table but does not assign it to the drawing; that takes a separate choice from the
// menu. Without a palette file it does nothing.
void FromPalette(TPenMenuState& s) {
  std::string base = s.paletteFile.Str();
  // Guards the subtraction below, which would wrap for a shorter name. Only the copied tail is put
  // in capitals, so "pal.rgb" becomes "pal" with its own case kept.
  if (base.size() >= 4) {
    std::string tail = base.substr(base.size() - 4);
    for (char& c : tail)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (tail == ".RGB") base.resize(base.size() - 4);
  }
  if (Exists(base + ".RGB")) CreatePenTableFromRgb(base, s.form);
}

std::int16_t Serve(TPenMenuState& s) {
  switch (s.state) {
    case kStepMenu: return AskMenu(s);
    case kStepChoose:
      return AskFile(s, kFileDialogKindSave, s.name, s.folder, s.extension, s.chosenFile, kChoosePrompt);
    case kStepCopySource:
      return AskFile(s, kFileDialogKindOpen, s.name, s.folder, s.extension, s.chosenFile, kCopyPrompt);
    case kStepCopyName: return AskNewName(s);
    case kStepCopyTarget: {
      ShowPromptMessage(kReplacePrompt);
      s.replace = TYesNoCancelRequest{};
      std::int16_t result = kModeLeave;
      RequestYesNoCancel(s.replace, result);
      return result;
    }
    case kStepPalette:
      return AskFile(s, kFileDialogKindSave, s.paletteName, s.paletteFolder, s.paletteExtension, s.paletteFile,
                     kPalettePrompt);
    default: return kModeLeave;
  }
}

// A new name typed: the copy, or the question whether to replace the table of that name.
void CopyNamed(TPenMenuState& s) {
  std::string target;
  // An existing target only raises the question; Copy runs later, from the answer, with the same
  // newName.
  if (platform::ResolvePath(CopyTarget(s), target) == 0 && platform::FileExists(target)) {
    s.state = kStepCopyTarget;
    return;
  }
  ClearKeyMenu();
  s.state = Copy(s) ? kStepMenu : kStepLeave;
}

// One answer may pass through several states: after F5 and a file name, kStepChoose becomes
// kStepChosen, Choose runs, the state turns to kStepMenu and Serve asks for the next key.
std::int16_t Step(TPenMenuState& s) {
  switch (s.state) {
    case kStepMenu:
      switch (FunctionKeyIndex(s.key)) {
        case 1: s.state = kStepPreview; break;
        case 4: s.state = kStepCopySource; break;
        case 5: s.state = kStepChoose; break;
        case 18: s.state = kStepPalette; break;
        case 20: s.state = kStepLeave; break;
        default: break;
      }
      break;
    case kStepChoose:
      s.state = AfterFileRequest(s, kStepChosen);
      break;
    case kStepCopySource:
      s.state = AfterFileRequest(s, kStepCopyName);
      if (s.state == kStepCopyName) {
        // A source typed as "SRC" becomes "SRC.DBF" before the check; a file that is not there
        // leads back to the source request.
        if (!HasDot(s.chosenFile.View())) AppendText(s.chosenFile, kShortStringMax, ".DBF");
        if (!Exists(s.chosenFile.Str())) s.state = kStepCopySource;
      }
      break;
    case kStepCopyName:
      if (s.newNameBlock.resultKind == kInputDone) {
        CopyNamed(s);
      } else {
        // The back key returns to the menu, while another way of ending the input leaves the mode.
        s.state = s.newNameBlock.endKey == kBackKey ? kStepMenu : kStepLeave;
      }
      break;
    case kStepCopyTarget:
      // 0 is no and asks for another name, 1 is yes and replaces the table; another answer ends
      // the mode with the table untouched.
      switch (s.replace.answer) {
        case 0: s.state = kStepCopyName; break;
        case 1:
          ClearKeyMenu();
          s.state = Copy(s) ? kStepMenu : kStepLeave;
          break;
        default: s.state = kStepLeave; break;
      }
      break;
    case kStepPalette:
      s.state = AfterFileRequest(s, kStepPaletteChosen);
      break;
    default: s.state = kStepMenu; break;
  }
  // The actions done at once; each returns to the menu.
  if (s.state == kStepChosen) {
    Choose(s);
    s.state = kStepMenu;
  } else if (s.state == kStepPreview) {
    Preview(s);
    s.state = kStepMenu;
  } else if (s.state == kStepPaletteChosen) {
    FromPalette(s);
    s.state = kStepMenu;
  }
  return Serve(s);
}

std::int16_t Enter(TPenMenuState& s) {
  std::string name;
  if (ReadStringAttribute(kPenFileAttribute, name)) {
    s.penFileName = TShortString(name);
  } else {
    const std::string standard = MessageText(kDefaultTableText).substr(0, kAttributeLength);
    AddStringAttribute(kPenFileAttribute, standard);
    s.penFileName = TShortString(standard);
  }
  // The form comes with the drawing, 1 for a drawing without one, whatever the plotter is.
  std::int32_t form = 1;
  if (!ReadIntegerAttribute(kPenFormAttribute, form)) {
    // Set again so that 1 is stored whatever the failed read left in the variable.
    form = 1;
    AddIntegerAttribute(kPenFormAttribute, form);
  }
  s.formValue = form;
  s.form = static_cast<std::int16_t>(form);
  return AskMenu(s);
}

}  // namespace pen_menu_mode
}  // namespace

platform::dbase::TDbfResult CopyPenTableReplacing(const std::string& from, const std::string& to) {
  using pen_menu_mode::TDbfResult;
  using pen_menu_mode::TDbfTable;
  // The copy is made under a new name in the target's folder (a name no table has: "~" first),
  // and only a whole copy is renamed over the target and its memo.
  const std::size_t slash = to.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : to.substr(0, slash + 1);
  const std::string leaf = slash == std::string::npos ? to : to.substr(slash + 1);
  // Being in the same folder, the copy can take the target's place by a rename: "/pens/DST.DBF" is
  // first written as "/pens/~DST.DBF", with "/pens/~DST.dbt" as its memo.
  const std::string part = folder + "~" + leaf;
  const auto memo = [](const std::string& table) {
    const std::size_t dot = table.find_last_of('.');
    const std::size_t cut = table.find_last_of('/');
    // The dot counts only behind the last slash, so "/a.b/T" gives "/a.b/T.dbt" and not "/a.dbt".
    return (dot != std::string::npos && (cut == std::string::npos || dot > cut) ? table.substr(0, dot) : table) + ".dbt";
  };
  // Leftovers of an interrupted copy go first; otherwise an old "~" memo would be taken below for
  // the memo of this copy.
  platform::DeleteFile(part);
  platform::DeleteFile(memo(part));
  const TDbfResult copied = TDbfTable::Copy(from, part);
  if (copied != TDbfResult::kOk) return copied;
  const bool withMemo = platform::FileExists(memo(part));
  // The memo moves before the table, and if that fails the table is not moved at all, so the old
  // table stays in place.
  if ((withMemo && !platform::MoveFile(memo(part), memo(to), true)) || !platform::MoveFile(part, to, true)) {
    platform::DeleteFile(part);
    platform::DeleteFile(memo(part));
    return TDbfResult::kIo;
  }
  return TDbfResult::kOk;
}

void RegisterPenMenuMode() {
  using namespace pen_menu_mode;
  RegisterMode(kPenMenuMode, DefineMode<TPenMenuState, void>(Enter, Step));
}

}  // namespace kv
