#pragma once
// The main window's caption for the open drawing, its recent-file list, and the save dialog that
// chooses the name a drawing is saved under.
//
// Names are OEM, as the core keeps them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/text/message_numbers.h"

namespace kv {

// The resource texts of the caption and the save dialog.
inline constexpr int kCaptionProgramText = 1000;     // "KAVREL"
inline constexpr int kCaptionDrawingText = 1003;     // " - [%s]"
inline constexpr int kCaptionReadOnlyText = 1011;    // the read-only marker
inline constexpr int kSaveCopyDialogTitle = 1012;    // "Vytvoření kopie"
// The edition text, formatted with the major version number.
inline constexpr std::string_view kCaptionEditionFormat = "zeltabor %s";
// A save-as dialog of this kind saves a copy and says so in its title.
inline constexpr int kSaveCopyDialogKind = 2;
// Shown when the chosen name is a drawing another run has open.
inline constexpr std::int16_t kTargetInUseMessage = Msg(2367);

// What the caption, the save dialog and the file menu need of the office link, not built yet.
// Empty ones answer that the link is not active.
struct TOfficeFileHooks {
  // The office project's name; empty without an active link or without a project.
  std::function<std::string()> officeProjectName;
  // The office project's drawing folder (OEM); empty without an active link.
  std::function<std::string()> officeDrawingFolder;
  // Queues the notice of a file imported into the drawing (OEM).
  std::function<void(std::string_view fileName)> noticeImport;
  // Queues the notice of a reference drawing (OEM file name): 1 inserted, 2 deleted, 3 bound.
  std::function<void(std::string_view fileName, std::int16_t value)> noticeXref;
  // The drawing was saved under its own name (a commit or the save before closing).
  std::function<void()> drawingSaved;
  // Queues the notice of a layer file written (`written`) or read: the file's name with ".LY6", and
  // for a read the layer's name with ".LY6" (OEM).
  std::function<void(std::string_view fileName, bool written, std::string_view layerName)> noticeLayerFile;
  // The office project's layer-file folder (path slot 8 resolved by the project, OEM); empty
  // without an active link.
  std::function<std::string()> officeLayerFolder;
};
TOfficeFileHooks& OfficeFileHooks();

// The caption for a drawing shown as `text` (OEM: a file name, or the no-drawing text), with the
// office project and the read-only marker of the open drawing; ANSI.
std::string DrawingCaptionText(std::string_view text);
// Makes that the main window's caption and the application's title.
void SetDrawingCaption(std::string_view text);

// Puts `name` at the top of the recent-file list, once, and hands it to the desktop's list of recent
// documents (platform/desktop/recent_documents.h); an empty name does nothing.
void AddRecentFile(std::string_view name);
// Drops the entries whose files no longer exist; the last entry is kept unchecked, so that the
// list never empties itself on a missing network drive.
void PruneRecentFiles();

// The save dialog: true with `name` set to the chosen drawing's at-rest name (".VX6"), false when
// cancelled, or when the chosen name is a drawing that another run holds (message 2367). Kind 2
// titles it "Vytvoření kopie". Nothing is deleted here: the save replaces the chosen file, and
// clears that drawing's stale autosave and work file once it succeeded (SaveDrawingAs).
bool ChooseDrawingFileName(std::string& name, int kind);

}  // namespace kv
