#pragma once
// The file dropped last on the main window (OEM full name), kept until it is dispatched or
// forgotten. The window fills it; the commands its key starts (a symbol insertion, a reference
// drawing, the object import) take it and clear it, so that it is used once. A file fetched from
// a dropped URL keeps the URL beside it.
#include <string>
#include <string_view>

namespace kv {

struct TDroppedFile {
  std::string name;
  std::string extension;  // with the dot, as the name or the URL has it
  std::string url;        // empty for a local file
};
TDroppedFile& DroppedFile();

// The buffered extension is `extension`, compared without case.
bool DropFileIsKind(std::string_view extension);
// A name is buffered and the file exists.
bool DroppedFilePending();
void ClearDroppedFile();
void SetDroppedFile(std::string_view name);
// The URL's file is to be fetched into the temporary folder (path slot 11): a URL of at least four
// parts ("scheme:", host, folder..., file) lands as host + "_" + its last part + the extension,
// a shorter one as "kv_dropdownload" + the extension. Characters that would lead out of the
// folder become "_".
void SetDownloadedFile(std::string_view url);
// The local name SetDownloadedFile gives the URL, without the folder.
std::string DownloadedFileName(std::string_view url);

}  // namespace kv
