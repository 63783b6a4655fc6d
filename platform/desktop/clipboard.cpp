/*
 * Hands out one process-wide clipboard through a borrowed pointer: whoever installs a clipboard
 * keeps ownership, and must keep it alive until another one or nullptr takes its place.
 */
#include "platform/desktop/clipboard.h"

namespace kv::platform {
namespace {

THeadlessClipboard& HeadlessClipboardDefault() {
  static THeadlessClipboard clipboard;
  return clipboard;
}

TClipboard*& InstalledClipboard() {
  static TClipboard* clipboard = nullptr;
  return clipboard;
}

}  // namespace

TClipboard& Clipboard() {
  TClipboard* clipboard = InstalledClipboard();
  return clipboard ? *clipboard : HeadlessClipboardDefault();
}

TClipboard* InstallClipboard(TClipboard* clipboard) {
  TClipboard* previous = InstalledClipboard();
  InstalledClipboard() = clipboard;
  return previous;
}

}  // namespace kv::platform
