#pragma once
// The file-name inputs, modes 504 and 505: a command asks for the name of a file to open or to
// save, and gets the name chosen, its folder and its full name. A dialog of the platform is shown,
// or one of the program's own (fonts with a picture beside them, the macro-module chooser); when a
// macro has already put keys into the key buffer, the name is read from them instead and no dialog
// is shown.
//
// Which dialog is shown depends on FileDialogKind (foundation/modes/file_dialog_kind.h): 1 an
// open dialog, anything else a save dialog; every input puts it back to 0.
//
// Rules every name keeps:
// - A name beginning with "/" (a Linux path) or with a drive ("C:\") is absolute; a name with a
//   folder in it lies in the home folder; a bare name lies in the start folder.
// - The process's current folder is never changed: names are made absolute here, not against it.
// - A full name or folder longer than 255 characters cannot be held: the input is refused with
//   error 206 (shown on the info line) and answers cancelled. Nothing is cut.
// - The name answered is bare: no folder and no extension. The full name keeps the extension
//   only when asked to, and a missing one is the filter's default extension then.
//
// Texts are OEM, as the core keeps them; they reach the dialogs as UTF-8.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dialogs/file_dialog.h"

namespace kv {

inline constexpr std::int16_t kFileOpenMode = 504;
inline constexpr std::int16_t kFileSaveMode = 505;
// What a cancelled input answers: the status and Shift+F10.
inline constexpr std::uint8_t kFileNameCancelled = 2;
inline constexpr std::int16_t kFileNameCancelKey = 349;

// The filter as the dialog gets it and its default extension (lower case, without the dot).
struct TFileNameFilter {
  std::string dialogFilter;
  std::string defaultExtension;
};

// Filter preparation, pure, on UTF-8 texts: ".bmp" becomes the picture filter; ".prn", ".PRN",
// ".plt" and ".PLT" the plot filter (with `plottersInConfig` the configured plotters' one, and the
// filter index 1); a bare extension (".CHR") the filter of that extension; anything else stays as it
// is with the filter index 1. The default extension is a bare extension's, or the one of the first
// pattern (at most three characters, no wildcards); empty when the filter has no patterns.
TFileNameFilter PrepareFileNameFilter(std::string_view filter, bool plottersInConfig, std::int16_t& filterIndex);

// One file-name input, as both modes run it.
struct TFileNameQuery {
  // In: the proposed name (its folder and extension are dropped).
  std::string name;
  // In: the start folder; out: the chosen file's folder, ending in "/".
  std::string folder;
  // The filter text: a platform filter or a bare extension.
  std::string filter;
  // The title's message; 0 the text of the command input line.
  std::int16_t titleMessage = 0;
  // The title itself, when the caller composes it; wins over titleMessage.
  std::string titleText;
  // The caller's controls beside the dialog's file list (not shown when macro keys give the name).
  platform::TFileDialogSidePanel sidePanel;
  bool keepExtension = false;
  // In and out: the filter entry, from 1.
  std::int16_t filterIndex = 1;
  // A labelled key of the function-key menu that ends the input too, typed ahead or as the dialog's
  // extra button (status kFileNameCancelled with that key); 0 none.
  std::int16_t menuKey = 0;
  // Out.
  std::string fullName;
  std::uint8_t status = kFileNameCancelled;
  std::int16_t key = kFileNameCancelKey;
};
void FileNameInput(TFileNameQuery& query);

// The office link's project folder for a path slot, asked by mode 504 before the slot itself;
// empty (or unset, as until the office link is built) for none.
struct TFileNameHooks {
  std::function<std::string(int pathSlot)> officeFolder;
  // Unattended runs: types the program's next --keys text ahead when nothing is (true when it did),
  // so that a file-name input takes it instead of a dialog nobody can answer.
  std::function<bool()> typeAhead;
};
TFileNameHooks& FileNameHooks();

// Registers modes 504 and 505. False when either number is registered already (nothing is then
// registered). Run before the no-drawing root's registration, whose stand-in of 504 then stays out.
bool RegisterFileNameModes();

}  // namespace kv
