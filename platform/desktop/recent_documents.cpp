/*
 * Chooses the process's list of recent documents: an installed one, or else the headless recorder.
 */
#include "platform/desktop/recent_documents.h"

#include <utility>

#include "platform/files/files.h"

namespace kv::platform {
namespace {

TRecentDocuments*& InstalledRecentDocuments() {
  // Not owned: nothing here deletes it, so an installed list must be replaced before it is
  // destroyed.
  static TRecentDocuments* installed = nullptr;
  return installed;
}

}  // namespace

THeadlessRecentDocuments& HeadlessRecentDocuments() {
  static THeadlessRecentDocuments recorder;
  return recorder;
}

TRecentDocuments& RecentDocuments() {
  TRecentDocuments* installed = InstalledRecentDocuments();
  return installed ? *installed : HeadlessRecentDocuments();
}

TRecentDocuments* InstallRecentDocuments(TRecentDocuments* documents) {
  return std::exchange(InstalledRecentDocuments(), documents);
}

std::string RecentlyUsedXbelFile() {
  const std::string base = UserDataFolder();
  // Without this check an unknown folder would give "/recently-used.xbel", a path in the root.
  return base.empty() ? std::string() : base + "/recently-used.xbel";
}

}  // namespace kv::platform
