/*
 * Passes the folder choice to the platform's dialog, and turns a missing folder into a question
 * whose Yes creates it. The question is put together from two string-table texts around the
 * folder's name, and the message box port shows it.
 */
#include "files/folder_dialogs.h"

#include <filesystem>
#include <system_error>

#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/files.h"

namespace kv {

namespace {

constexpr int kFolderMissingText = 65043;
constexpr int kFolderCreateText = 65044;
constexpr unsigned kFolderMbYesNoQuestion = 0x04 | 0x20;
constexpr int kFolderIdYes = 6;

// A string-table text with its written line breaks made real ones.
std::string FolderBoxText(int id) {
  std::string text = LoadResourceText(id);
  // The search starts over after each replacement and still ends, since a real line break has no
  // backslash left to find.
  for (std::size_t at; (at = text.find("\\r\\n")) != std::string::npos;) text.replace(at, 4, "\r\n");
  return text;
}

}  // namespace

bool BrowseFolder(std::string& folder) { return platform::ChooseFolder(folder); }

bool CheckDirectory(std::string_view folder) {
  if (folder.empty()) return false;
  if (platform::FolderExists(folder)) return true;
  std::string question = FolderBoxText(kFolderMissingText);
  if (const std::size_t at = question.find("%s"); at != std::string::npos) {
    question.replace(at, 2, platform::Utf8ToAnsi(folder));
  }
  question += FolderBoxText(kFolderCreateText);
  if (MessageBoxPort().ShowMessageBox(question, "", kFolderMbYesNoQuestion) != kFolderIdYes) return false;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(std::string(folder)), error);
  // The error code is not read: whether the folder exists now decides the answer.
  return platform::FolderExists(folder);
}

}  // namespace kv
