#pragma once
// The desktop's list of recently used documents, where file choosers and launchers offer a drawing
// again: on Windows the shell's list (SHAddToRecentDocs), here the freedesktop list
// "recently-used.xbel" in the user's data folder ($XDG_DATA_HOME, default ~/.local/share) that GTK,
// KDE and Qt's own dialogs read.
//
// One list serves the process: the program installs the xbel writer (recent_documents_qt.cpp); until
// then, and in tests, a headless recorder keeps the paths it was given and writes nothing.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

class TRecentDocuments {
 public:
  virtual ~TRecentDocuments() = default;
  // `path` is an absolute system path (UTF-8). false when the list could not be written; the
  // caller goes on either way, as the shell's call gives no answer. A writer may finish the list
  // after it has answered (the desktop's does), at the latest when it goes.
  virtual bool AddRecentDocument(std::string_view path) = 0;
};

// The installed list, or the headless recorder.
TRecentDocuments& RecentDocuments();
// nullptr puts the headless recorder back; answers what was installed before.
TRecentDocuments* InstallRecentDocuments(TRecentDocuments* documents);

class THeadlessRecentDocuments final : public TRecentDocuments {
 public:
  bool AddRecentDocument(std::string_view path) override {
    added.emplace_back(path);
    return true;
  }
  std::vector<std::string> added;
};
THeadlessRecentDocuments& HeadlessRecentDocuments();

// The freedesktop list in `xbelFile` (kavrel_ui, recent_documents_qt.cpp). A document already listed
// is moved up (its modification and visit times renewed, the program's count raised), a new one is
// added; every other entry and every other program's data stays as it was. The file is replaced
// atomically; one that is not well-formed XML or not a bookmark list is left untouched (false).
bool AddToXbelFile(const std::string& xbelFile, std::string_view path, std::string_view application);
// "recently-used.xbel" in $XDG_DATA_HOME, or ~/.local/share; empty when neither is known.
std::string RecentlyUsedXbelFile();
// The writer the program installs: AddToXbelFile on RecentlyUsedXbelFile(), as "Kavrel", on a
// thread of its own (false only when no list is known); its end waits for the last write.
std::unique_ptr<TRecentDocuments> MakeXbelRecentDocuments();

}  // namespace kv::platform
