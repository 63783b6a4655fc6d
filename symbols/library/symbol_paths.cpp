/*
 * Translates between the entries of a symbol list and the full paths of symbol files, in both
 * directions. The two public functions share the helpers that end a folder with a separator, and
 * they try the configured symbol folder with the project before the one without it. Resolving an
 * entry asks the disk which candidate exists, while making an entry only compares text.
 */
#include "symbols/library/symbol_paths.h"

#include <string>

#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {


bool IsAbsoluteEntry(std::string_view path) {
  if (path.empty()) return false;
  if (path[0] == '\\' || path[0] == '/') return true;
  return path.size() >= 2 && path[1] == ':';
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

std::string UpperFolder(std::string folder) {
  TShortString text;
  AssignShortString(text, kShortStringMax, WithSeparator(std::move(folder)));
  UpperCaseOem(text);
  return text.Str();
}

bool SymbolFileExists(const std::string& candidate) {
  TShortString extension;
  AssignMessageText(extension, kShortStringMax, kSymbolFileExtension);
  return FileExistsByName(candidate + extension.Str());
}

}  // namespace

void ResolveSymbolListEntry(TShortString& path) {
  const std::string written = path.Str();
  const std::size_t separator = written.find('\\');
  if (!IsAbsoluteEntry(written) && separator != std::string::npos && separator + 1 < written.size()) {
    const std::string rest = written.substr(separator + 1);
    // The first component is dropped whatever it reads: with the folder "C:\LIB", the entry
    // "SYM\DOORS\D1" is tried as "C:\LIB\DOORS\D1".
    for (const std::string& candidate : {WithSeparator(GetConfiguredPath(kPathSlotSymbols)) + rest,
                                         WithSeparator(GetConfiguredPathNoProject(kPathSlotSymbols)) + rest,
                                         written}) {
      // A candidate too long for a name would be cut: it is no candidate.
      if (candidate.size() <= kShortStringMax && SymbolFileExists(candidate)) {
        path = TShortString(candidate);
        break;
      }
    }
  }
  UpperCaseOem(path);
}

void MakeSymbolListEntry(TShortString& path, TShortString& entry) {
  if (SymbolPathChanged()) {
    if (!IsAbsoluteEntry(path.View())) {
      TShortString placed;
      AssignShortString(placed, kShortStringMax, WithSeparator(ReadRegistryValue("KAVREL")) + path.Str());
      path = placed;
    }
    UpperCaseOem(path);
    entry = path;
    return;
  }
  UpperCaseOem(path);
  const std::string text = path.Str();
  for (const std::string& folder : {UpperFolder(GetConfiguredPath(kPathSlotSymbols)),
                                    UpperFolder(GetConfiguredPathNoProject(kPathSlotSymbols))}) {
    // A folder of one character, such as "\", would match every path from the root, so it is
    // passed over. As the folder ends in a separator, "C:\LIB2\D1" does not count as lying in
    // "C:\LIB".
    if (folder.size() > 1 && text.size() > folder.size() && text.compare(0, folder.size(), folder) == 0) {
      AssignShortString(entry, kShortStringMax, "SYM\\" + text.substr(folder.size()));
      return;
    }
  }
  entry = path;
}

}  // namespace kv
