/*
 * Reads a whole file into memory before splitting it into lines, and writes lines by joining them
 * into one text that passes through a temporary file to its final name. Both directions resolve
 * the name first and report failure only by returning false. The fault step lives in the context's
 * state, and each stage of a save compares itself with it.
 */
#include "symbols/pens/pen_text_file.h"

#include "foundation/core/context.h"
#include "platform/files/files.h"

namespace kv {
namespace {
namespace pen_text_file {

struct TFaultSeam {
  TTextSaveStep step = TTextSaveStep::kNone;
};

bool PenTextStepFails(TTextSaveStep step) { return TextSaveFaultStep() == step; }

std::string PenTextFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // The temporary must be in the target's own folder, as a rename replaces a file only within one
  // file system. "/a/PAL.pen" gives "/a", and a bare "PAL.pen" gives ".".
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace pen_text_file
}  // namespace

TTextSaveStep& TextSaveFaultStep() { return Ctx().State<pen_text_file::TFaultSeam>().step; }

bool ReadTextLines(std::string_view name, std::vector<std::string>& lines) {
  lines.clear();
  std::string path;
  if (platform::ResolvePath(name, path) != 0) return false;
  const platform::THandle h = platform::OpenFile(path, platform::kAccessRead, platform::kShareRead,
                                                 platform::TDisposition::kOpenExisting);
  if (h == platform::kInvalidHandle) return false;
  std::string bytes;
  char buffer[16384];
  bool ok = true;
  for (;;) {
    const std::int64_t n = platform::ReadFile(h, buffer, sizeof buffer);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  platform::CloseFile(h);
  if (!ok) return false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = bytes.size();
    std::size_t cut = end;
    // Drops one CR at most, and only from the present line.
    if (cut > start && bytes[cut - 1] == '\r') --cut;
    lines.emplace_back(bytes, start, cut - start);
    start = last ? end : end + 1;
  }
  return true;
}

bool SaveTextLinesReplacing(std::string_view name, const std::vector<std::string>& lines) {
  using pen_text_file::PenTextStepFails;
  std::string path;
  if (platform::ResolvePath(name, path) != 0) return false;
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  std::string temporary;
  if (PenTextStepFails(TTextSaveStep::kCreate)) return false;
  const platform::THandle h = platform::CreateUniqueFile(pen_text_file::PenTextFolderOf(path) + "/", ".kvtxt", ".tmp", temporary);
  if (h == platform::kInvalidHandle) return false;
  platform::SetNewFileMode(h);
  // The && chain stops at the first failed step, so a short write is neither flushed nor renamed.
  bool ok = !PenTextStepFails(TTextSaveStep::kWrite) &&
            platform::WriteFile(h, text.data(), static_cast<std::int64_t>(text.size())) ==
                static_cast<std::int64_t>(text.size());
  ok = ok && !PenTextStepFails(TTextSaveStep::kFlush) && platform::FlushFile(h);
  // CloseFile stands first so that it runs even after a failure; the handle must be closed before
  // the rename or the delete.
  const bool closed = platform::CloseFile(h) && !PenTextStepFails(TTextSaveStep::kClose);
  ok = ok && closed && !PenTextStepFails(TTextSaveStep::kRename) && platform::MoveFile(temporary, path, true);
  if (!ok) {
    platform::DeleteFile(temporary);
    return false;
  }
  platform::SyncFolderOf(path);
  return true;
}

}  // namespace kv
