/*
 * Keeps the parts of the file dialog that need no widgets: the slot for the installed dialog, the
 * recogniser's target and listener, the name and filter rules, and a scripted dialog. Callers
 * reach a dialog through FileDialog, which falls back on the headless one while the slot is empty.
 * A headless run records the request, takes one script entry, completes the name and checks it
 * against the options before answering.
 */
#include "platform/dialogs/file_dialog.h"

#include <stdexcept>
#include <utility>

#include "platform/files/files.h"

namespace kv::platform {

namespace {

// Changes a to z only, whatever the locale, so the bytes of longer UTF-8 characters pass through
// untouched.
char FileDialogUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool FileDialogSeparator(char c) { return c == '/' || c == '\\'; }

// The result is a view into name, and is empty when name ends in a separator.
std::string_view FileDialogLastComponent(std::string_view name) {
  std::size_t at = name.size();
  while (at > 0 && !FileDialogSeparator(name[at - 1])) --at;
  return name.substr(at);
}

// The separator stays with the folder, so this part and the last component together give the whole
// name again.
std::string_view FileDialogFolderPart(std::string_view name) {
  return name.substr(0, name.size() - FileDialogLastComponent(name).size());
}

bool FileDialogWildcard(std::string_view pattern, std::string_view text) {
  // Iterative matching with one back-track point: a run of "*" never costs more than a pass.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || FileDialogUpper(pattern[p]) == FileDialogUpper(text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for nothing; its place and the text position are kept for later
      // retries.
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest star takes one more character and the pattern restarts behind it.
      // With "*.vx6" and "a.b.vx6" the star first holds "a", fails on "b" against "v", and grows
      // until it holds "a.b".
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

struct TFileDialogRecognizer {
  TRecognizedCharTarget* target = nullptr;
  std::function<void(TRecognizedCharTarget*)> listener;
};

TFileDialogRecognizer& FileDialogRecognizer() {
  static TFileDialogRecognizer recognizer;
  return recognizer;
}

// Handing out the pointer by reference lets InstallFileDialog read and replace it in one exchange.
// The dialog is not owned and must outlive its time in the slot.
TFileDialog*& InstalledFileDialog() {
  static TFileDialog* installed = nullptr;
  return installed;
}

}  // namespace

TFileDialog& FileDialog() {
  TFileDialog* installed = InstalledFileDialog();
  return installed ? *installed : HeadlessFileDialog();
}

TFileDialog* InstallFileDialog(TFileDialog* dialog) { return std::exchange(InstalledFileDialog(), dialog); }

THeadlessFileDialog& HeadlessFileDialog() {
  static THeadlessFileDialog dialog;
  return dialog;
}

bool ChooseFolder(std::string& folder, std::string_view title) {
  TFileDialogRequest request;
  request.kind = TFileDialogKind::folder;
  request.title = title;
  request.initialFolder = folder;
  request.options = kFileDialogPathMustExist;
  const TFileDialogAnswer answer = FileDialog().RunFileDialog(request);
  // A cancelled choice leaves the caller's folder as it was.
  if (!answer.accepted) return false;
  folder = answer.fileName;
  return true;
}

TRecognizedCharTarget* RecognizerTarget() { return FileDialogRecognizer().target; }

void AnnounceRecognizerTarget(TRecognizedCharTarget* target) {
  TFileDialogRecognizer& recognizer = FileDialogRecognizer();
  // Stored before the listener runs, so a listener that asks RecognizerTarget gets the new target.
  recognizer.target = target;
  if (recognizer.listener) recognizer.listener(target);
}

void SetRecognizerAnnouncementListener(std::function<void(TRecognizedCharTarget*)> listener) {
  FileDialogRecognizer().listener = std::move(listener);
}

std::optional<std::string> TRecognizedTextCollector::Take(int code) {
  if (code != kRecognizedEnter) {
    collected_ += static_cast<char>(code & 0xFF);
    return std::nullopt;
  }
  // Enter with nothing collected answers an empty string, which differs from the nullopt of an
  // ordinary character.
  return std::exchange(collected_, std::string());
}

std::vector<TFileDialogFilterEntry> ParseFileDialogFilter(std::string_view filter) {
  std::vector<TFileDialogFilterEntry> entries;
  std::size_t at = 0;
  while (at < filter.size()) {
    const std::size_t bar = filter.find('|', at);
    if (bar == std::string_view::npos) break;
    TFileDialogFilterEntry entry;
    entry.description = filter.substr(at, bar - at);
    std::size_t end = filter.find('|', bar + 1);
    if (end == std::string_view::npos) end = filter.size();
    const std::string_view patterns = filter.substr(bar + 1, end - bar - 1);
    std::size_t from = 0;
    // The last pattern sets semicolon to the size, so from ends one past it and the loop stops:
    // for "*.A;*.B", seven characters long, from runs 0, 4, 8.
    while (from <= patterns.size()) {
      std::size_t semicolon = patterns.find(';', from);
      if (semicolon == std::string_view::npos) semicolon = patterns.size();
      std::string_view pattern = patterns.substr(from, semicolon - from);
      while (!pattern.empty() && pattern.front() == ' ') pattern.remove_prefix(1);
      while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
      if (!pattern.empty()) entry.patterns.emplace_back(pattern);
      from = semicolon + 1;
    }
    // Blank patterns were dropped above, so a list of only spaces and semicolons also ends the
    // parsing; the entries before it are kept.
    if (entry.patterns.empty()) break;
    entries.push_back(std::move(entry));
    at = end + 1;
  }
  return entries;
}

bool FileDialogPatternMatches(std::string_view pattern, std::string_view fileName) {
  const std::string_view name = FileDialogLastComponent(fileName);
  if (pattern == "*.*" || pattern == "*") return true;
  return FileDialogWildcard(pattern, name);
}

std::string WithDefaultExtension(std::string_view fileName, std::string_view defaultExtension) {
  std::string name(fileName);
  const std::string_view last = FileDialogLastComponent(fileName);
  // Only the last component is searched for a dot: with "VX6", "a.b/plan" becomes "a.b/plan.VX6",
  // while "plan.txt" stays as it is.
  if (defaultExtension.empty() || last.empty() || last.find('.') != std::string_view::npos) return name;
  name += '.';
  name += defaultExtension;
  return name;
}

TFileDialogAnswer THeadlessFileDialog::RunFileDialog(const TFileDialogRequest& request) {
  // Recorded before the script is consulted, so runs that end in a cancel or a throw are listed
  // too.
  shown.push_back(request);
  TFileDialogAnswer answer;
  answer.filterIndex = request.filterIndex < 1 ? 1 : request.filterIndex;
  if (script.empty()) return answer;
  TScripted next = std::move(script.front());
  // The entry is gone before any check can throw, so the next run goes on with the one after it.
  script.pop_front();
  if (next.extraButton) {
    if (request.extraButton.empty()) throw std::invalid_argument("the dialog shows no extra button");
    answer.extraButtonPressed = true;
    return answer;
  }
  if (!next.accepted) return answer;
  std::string name = next.fileName;
  // Only a name without a separator goes under the initial folder: "x" in "/d" becomes "/d/x", but
  // "sub/x" is taken as given.
  if (FileDialogFolderPart(name).empty()) {
    std::string folder = request.initialFolder;
    if (!folder.empty() && !FileDialogSeparator(folder.back())) folder += '/';
    name = folder + name;
  }
  if (request.kind == TFileDialogKind::folder) {
    // A folder choice ends in this branch, so it gets no default extension and no preview.
    if (!FolderExists(name)) throw std::invalid_argument("scripted folder \"" + name + "\" does not exist");
    answer.accepted = true;
    answer.fileName = std::move(name);
    return answer;
  }
  // The extension is added first, so that the preview and the existence checks see the very name
  // that is answered.
  name = WithDefaultExtension(name, request.defaultExtension);
  if (request.preview) previewed.push_back(request.preview(name));
  const std::string folder(FileDialogFolderPart(name));
  if ((request.options & kFileDialogPathMustExist) && !folder.empty() && !FolderExists(folder))
    throw std::invalid_argument("scripted file \"" + name + "\" lies in a folder that does not exist");
  if ((request.options & kFileDialogFileMustExist) && !FileExists(name))
    throw std::invalid_argument("scripted file \"" + name + "\" does not exist");
  answer.accepted = true;
  answer.fileName = std::move(name);
  if (next.filterIndex > 0) answer.filterIndex = next.filterIndex;
  return answer;
}

}  // namespace kv::platform
