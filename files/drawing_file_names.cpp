/*
 * Builds the names of a drawing's files by cutting and joining text, without looking at the disk.
 * The functions that take a path apart share one search for the start of the last component, so a
 * dot in a folder name is not mistaken for an extension. Only the two folder functions at the end
 * read configured paths; their results are meant as input for the work file and autosave builders.
 */
#include "files/drawing_file_names.h"

#include <cstddef>

#include "foundation/files/file_names.h"
#include "foundation/files/paths.h"
#include "foundation/text/short_string.h"

namespace kv {

namespace {

bool RolesEndsInSeparator(std::string_view path) { return !path.empty() && IsPathSeparator(path.back()); }

// Where the last component of a path begins.
std::size_t RolesLastComponent(std::string_view path) {
  // The index runs one past the character looked at, so returning it gives the position after the
  // separator: "C:Dum" gives 2.
  for (std::size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (IsPathSeparator(c) || c == ':') return i;
  }
  return 0;
}

std::string RolesUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpCaseChar(c);
  return out;
}

// An empty folder stays empty; adding a separator would turn a relative name into one at the root.
std::string RolesFolderWithSeparator(std::string folder) {
  if (!folder.empty() && !RolesEndsInSeparator(folder)) folder += '/';
  return folder;
}

}  // namespace

std::string LowerExtension(std::string_view extension) {
  std::string out(extension);
  for (char& c : out) c = LowCaseChar(c);
  return out;
}

// This and the two functions below return views into the caller's text, which must outlive them.
std::string_view BaseNameOf(std::string_view path) { return path.substr(RolesLastComponent(path)); }

std::string_view FolderOf(std::string_view path) { return path.substr(0, RolesLastComponent(path)); }

std::string_view ExtensionOf(std::string_view name) {
  const std::string_view base = BaseNameOf(name);
  const std::size_t dot = base.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : base.substr(dot);
}

std::string ReplaceExtension(std::string_view name, std::string_view extension) {
  // The extension is the tail of the name, so subtracting lengths finds the cut: "/swap/Dum.SWP"
  // has 13 characters, less 4 leaves "/swap/Dum".
  const std::size_t keep = name.size() - ExtensionOf(name).size();
  std::string out(name.substr(0, keep));
  out += extension;
  return out;
}

std::string DrawingFileNameFor(std::string_view drawingPath, std::string_view extension) {
  // Appends and does not replace, so a drawing called "Dum.v2" keeps its ".v2".
  return std::string(drawingPath) + LowerExtension(extension);
}

std::string WorkFileNameFor(std::string_view swapFolder, std::string_view drawingName, std::string_view extension) {
  return RolesFolderWithSeparator(std::string(swapFolder)) + std::string(drawingName) + std::string(extension);
}

std::string AutosaveFileNameFor(std::string_view autosaveFolder, std::string_view drawingPath,
                                std::string_view drawingName, std::string_view extension) {
  // Only the name beside the drawing gets a lower-cased extension; in a folder of its own the
  // autosave is named like a work file.
  if (autosaveFolder.empty()) return DrawingFileNameFor(drawingPath, extension);
  return WorkFileNameFor(autosaveFolder, drawingName, extension);
}

std::string SnapshotFileNameFor(std::string_view workFileName) {
  return ReplaceExtension(workFileName, kSnapshotExtension);
}

std::string PreviousAutosaveFileNameFor(std::string_view autosaveFileName) {
  return ReplaceExtension(autosaveFileName, kSnapshotExtension);
}

std::string BackupFileNameFor(std::string_view drawingPath) {
  return std::string(drawingPath) + std::string(kBackupExtension);
}

std::string BackupRotationFileNameFor(std::string_view drawingPath) {
  return std::string(drawingPath) + std::string(kBackupRotationExtension);
}

std::string SaveAsTargetNameFor(std::string_view chosen, std::string_view atRestExtension) {
  // The known extensions are upper-case, so the search runs on an upper-cased copy while the
  // caller's spelling is returned.
  const std::string upper = RolesUpper(chosen);
  for (std::string_view known : {kAltDrawingExtension, kAtRestExtension, kAutosaveExtension}) {
    if (upper.find(known) != std::string::npos) return std::string(chosen);
  }
  return std::string(chosen) + LowerExtension(atRestExtension);
}

std::string SaveAsTemporaryNameFor(std::string_view target) {
  std::string out(target);
  const std::string_view extension = ExtensionOf(target);
  if (extension.empty()) return out + ".~";
  // The position just after the dot: for "/w/Novy.vx6" it is 11 - 4 + 1 = 8, the "v", which gives
  // "/w/Novy.~x6".
  const std::size_t at = target.size() - extension.size() + 1;
  // A bare "." at the end leaves no character to replace.
  if (at >= out.size()) return out + "~";
  out[at] = '~';
  // A target whose extension already begins with "~" would be its own temporary.
  if (out == target) out.insert(at, "~");
  return out;
}

bool SameDrawingName(std::string_view a, std::string_view b) { return RolesUpper(a) == RolesUpper(b); }

std::string SwapFolder() { return RolesFolderWithSeparator(GetPath(kPathSlotSwap)); }

std::string AutosaveFolder() {
  // An empty slot expands to the home folder; it means "beside the drawing" instead.
  if (StoredConfiguredPath(kPathSlotAutosave).empty()) return {};
  return RolesFolderWithSeparator(GetPath(kPathSlotAutosave));
}

}  // namespace kv
