#pragma once
// The names of every file that belongs to one drawing, built from the drawing's path (folder and
// base name, no extension) and name (base name alone). Texts are OEM, as the core keeps names;
// the platform layer finds them without regard to case, so a name built here in another case
// than the file on disk still reaches that file. A name built here is never cut: the callers that
// must hold it in a short string refuse a name longer than 255 characters.
//
// The extensions of the drawing file's two names, of the work file and of the autosave come from
// the message file (the save and recovery paths compare them with the fixed texts below, so the
// message texts must be exactly these). The two drawing-file names and a name beside the drawing
// take their extension lower-cased, the way drawing files have always been named on disk; the
// folder and base name keep their case, since Linux file systems tell cases apart.
#include <string>
#include <string_view>

namespace kv {

inline constexpr int kMsgAtRestExtension = 274;     // ".VX6"
inline constexpr int kMsgInUseExtension = 2361;     // ".VX$"
inline constexpr int kMsgWorkFileExtension = 1019;  // ".SWP"
inline constexpr int kMsgAutosaveExtension = 29;    // ".ASV"

// The texts the messages above must hold, for tests and for the comparisons of the save paths.
inline constexpr std::string_view kAtRestExtension = ".VX6";
inline constexpr std::string_view kInUseExtension = ".VX$";
inline constexpr std::string_view kWorkFileExtension = ".SWP";
inline constexpr std::string_view kAutosaveExtension = ".ASV";
// Accepted as a drawing's extension beside the at-rest one.
inline constexpr std::string_view kAltDrawingExtension = ".VX+";
inline constexpr std::string_view kSnapshotExtension = ".TMP";
inline constexpr std::string_view kBackupExtension = ".BAK";
inline constexpr std::string_view kBackupRotationExtension = ".~AK";
// The prefix of the temporary a commit writes in the drawing's folder.
inline constexpr std::string_view kCommitTempPrefix = "SWP";

// Path slots of the drawing files: the swap folder (also temporary files) and the autosave folder.
inline constexpr int kPathSlotSwap = 11;
inline constexpr int kPathSlotAutosave = 27;

// ---- Pure name builders ----------------------------------------------------------------------

// The extension as drawing files carry it on disk: lower-cased (ASCII letters only, so "$", "~"
// and "+" stay).
std::string LowerExtension(std::string_view extension);
// The name with the extension of its last component (from its last ".") replaced by extension;
// appended when the last component has none. A "." of a folder is no extension.
std::string ReplaceExtension(std::string_view name, std::string_view extension);
// The extension of the last component, from its last "." ("" without one).
std::string_view ExtensionOf(std::string_view name);
// The last component of a path (after its last "\", "/" or ":").
std::string_view BaseNameOf(std::string_view path);
// The folder of a path with its trailing separator ("" for a bare name).
std::string_view FolderOf(std::string_view path);

// drawingPath + the extension lower-cased: the at-rest or the in-use name.
std::string DrawingFileNameFor(std::string_view drawingPath, std::string_view extension);
// swapFolder (a separator added when missing) + drawingName + extension, case kept.
std::string WorkFileNameFor(std::string_view swapFolder, std::string_view drawingName, std::string_view extension);
// In the autosave folder as drawingName + extension when that folder is given; else beside the
// drawing as drawingPath + the extension lower-cased. Both the save and the recovery look here, so
// an empty autosave slot never sends one of them to the home folder.
std::string AutosaveFileNameFor(std::string_view autosaveFolder, std::string_view drawingPath,
                                std::string_view drawingName, std::string_view extension);
// The work file's snapshot during a background save, in the work file's folder.
std::string SnapshotFileNameFor(std::string_view workFileName);
// The previous autosave kept while a new one is written.
std::string PreviousAutosaveFileNameFor(std::string_view autosaveFileName);
// drawingPath + ".BAK", and ".~AK" while the backups rotate.
std::string BackupFileNameFor(std::string_view drawingPath);
std::string BackupRotationFileNameFor(std::string_view drawingPath);
// A chosen save-as name: atRestExtension (lower-cased) appended unless the name, upper-cased,
// holds ".VX+", ".VX6" or ".ASV" anywhere.
std::string SaveAsTargetNameFor(std::string_view chosen, std::string_view atRestExtension);
// The save-as temporary: the target with the first character after the "." of its extension
// replaced by "~" ("PLAN.VX6" gives "PLAN.~X6"); "~" is appended to a bare "." and ".~" to a
// name without extension, so the temporary never is the target itself.
std::string SaveAsTemporaryNameFor(std::string_view target);
// Whether two drawing names are the same file's: compared without regard to ASCII case.
bool SameDrawingName(std::string_view a, std::string_view b);

// ---- Folders ---------------------------------------------------------------------------------

// The swap folder (path slot 11; the user's private folder when the slot is empty), ending in a
// separator.
std::string SwapFolder();
// The autosave folder (path slot 27) ending in a separator, or "" when the slot is empty, which
// puts the autosave beside the drawing.
std::string AutosaveFolder();

}  // namespace kv
