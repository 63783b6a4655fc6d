#include "shell/startup/startup_files.h"

#include <string>

#include "engine/input/key_buffer.h"
#include "engine/input/keyboard_macros.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/modes/work_journal.h"
#include "foundation/ports/shell.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {

namespace {

constexpr std::string_view kStartupHandoverKey = "DRAWINGNAME";
constexpr std::string_view kStartupHandoverExtension = ".VX6";
constexpr std::string_view kStartupApplicationTitle = "KAVREL";
constexpr int kStartupErrorCaptionText = 64793;
constexpr unsigned kStartupYesNoStyle = 0x04;
constexpr int kStartupAnswerYes = 6;
constexpr std::int16_t kStartupInUseExtensionMessage = Msg(2361);

void StartupTrace(std::string_view what, std::string_view name) {
  std::string line(what);
  line += ": ";
  line += name;
  Trace(line);
}

bool StartupFileExists(std::string_view oemName) { return platform::FileExists(OemNameToSystem(oemName)); }

// The whole file through the file layer; false (last error set) when it cannot be opened or read.
bool StartupReadWholeFile(std::string_view oemName, std::string& bytes) {
  bytes.clear();
  const platform::THandle handle = platform::OpenFile(OemNameToSystem(oemName), platform::kAccessRead,
                                                      platform::kShareRead | platform::kShareWrite,
                                                      platform::TDisposition::kOpenExisting);
  if (handle == platform::kInvalidHandle) return false;
  char buffer[4096];
  bool good = true;
  for (;;) {
    const std::int64_t n = platform::ReadFile(handle, buffer, sizeof buffer);
    if (n < 0) {
      good = false;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (n < static_cast<std::int64_t>(sizeof buffer)) break;
  }
  const std::int32_t error = platform::LastFileError();
  platform::CloseFile(handle);
  if (!good) platform::SetLastFileError(error);
  return good;
}

// The name a "DRAWINGNAME" line gives: from after its first `="` up to and including the first
// ".VX6" behind it; empty when either is missing.
std::string StartupHandoverName(std::string_view line) {
  const std::size_t quote = line.find("=\"");
  if (quote == std::string_view::npos) return {};
  const std::size_t start = quote + 2;
  const std::size_t extension = line.find(kStartupHandoverExtension, start);
  if (extension == std::string_view::npos) return {};
  return std::string(line.substr(start, extension + kStartupHandoverExtension.size() - start));
}

// The first line that is no comment and names the drawing, upper-cased; empty when there is none.
// Lines are read as the system's text files are: a line is cut to a short string, and CR, LF or
// CR LF ends it.
std::string StartupHandoverLine(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    TShortString line(text.substr(pos, end - pos));
    UpperCaseOem(line);
    if (line.View().substr(0, 2) != "//" && line.View().find(kStartupHandoverKey) != std::string_view::npos)
      return line.Str();
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return {};
}

// The argument names a drawing by its extension, at rest or in use (without regard to case): after
// an unclean end only its in-use file or its work file may be left, and the file layer, which knows
// every file of a drawing, decides what is left and what is to be done with it.
bool StartupNamesDrawing(std::string_view oemName) {
  const std::size_t slash = oemName.find_last_of("/\\");
  const std::size_t dot = oemName.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
  const std::string extension = platform::OemToUtf8(oemName.substr(dot));
  for (const std::int16_t message : {kDrawingExtensionMessage, kStartupInUseExtensionMessage}) {
    if (platform::CompareCaseFree(extension, platform::OemToUtf8(MessageText(message))) == 0) return true;
  }
  return false;
}

std::string StartupDefaultDrawing() { return GetPath(kDefaultDrawingPathSlot) + Dev().defaultName.Str(); }

// Names the drawing file: the drawing path and name without extension, and the caption.
void StartupTakeDrawing(std::string_view oemFile, TStartupDrawingHost& host, TStartupDrawing& drawing) {
  const std::string path = CutFileExtension(oemFile);
  drawing.drawingPath = TShortString(path);
  Sys().drawingName = ExtractFileNameShort(path);
  host.SetDrawingCaption(path + MessageText(kDrawingExtensionMessage));
}

void StartupNoDrawing(TStartupDrawingHost& host, TStartupDrawing& drawing) {
  drawing.drawingPath = TShortString();
  Sys().drawingName = TShortString();
  host.SetDrawingCaption(MessageText(kNoDrawingCaptionMessage));
}

// The command-line drawing in OEM; false, traced, when the code page or a short string cannot hold it.
bool StartupArgumentName(std::string_view argument, std::string& oem) {
  if (!SystemNameToOem(argument, oem)) {
    StartupTrace("Drawing name not in the OEM code page", argument);
    return false;
  }
  if (oem.size() > static_cast<std::size_t>(kShortStringMax)) {
    StartupTrace("Drawing name too long", argument);
    return false;
  }
  return true;
}

bool StartupJoinOffice(TStartupDrawingHost& host) {
  switch (host.JoinOfficeLink()) {
    case kOfficeLinkNotRunning:
      if (MessageBoxPort().ShowMessageBox(LoadResourceText(kOfficeNotRunningText), kStartupApplicationTitle,
                                          kStartupYesNoStyle) == kStartupAnswerYes)
        return true;
      host.FreeOfficeBinding();
      return false;
    case kOfficeLinkOutdated:
      MessageBoxPort().ShowMessageBox(LoadResourceText(kOfficeOutdatedText),
                                      LoadResourceText(kStartupErrorCaptionText), kMbOk | kMbIconError);
      return true;
    case kOfficeLinkRefused:
      host.FreeOfficeBinding();
      return false;
    default:
      return true;
  }
}

}  // namespace

TStartArguments StartArgumentsFrom(const std::vector<std::string>& argv, std::string_view startFolder) {
  TStartArguments start;
  for (const std::string& arg : argv) {
    if (arg.rfind("--", 0) == 0) continue;
    start.args.push_back(arg);
  }
  if (!start.args.empty()) {
    std::string drawing = platform::SystemForm(start.args.front());
    if (!drawing.empty() && drawing.front() != '/') {
      std::string folder(startFolder);
      if (folder.empty() || folder.back() != '/') folder += '/';
      drawing.insert(0, folder);
    }
    start.args.front() = std::move(drawing);
  }
  return start;
}

std::string ReadHandoverDrawingName() {
  const std::string file = GetPath(kHandoverPathSlot) + std::string(kHandoverFileName);
  if (!StartupFileExists(file)) return StartupDefaultDrawing();
  std::string text;
  if (!StartupReadWholeFile(file, text)) {
    // A hand-over file that cannot be read names no drawing; the start goes on without it.
    StartupTrace("Read error " + std::to_string(platform::LastFileError()), file);
    return StartupDefaultDrawing();
  }
  const std::string name = StartupHandoverName(StartupHandoverLine(text));
  if (name.empty() || !StartupFileExists(name)) return StartupDefaultDrawing();
  return name;
}

bool FindDrawingToOpen(const TStartArguments& arguments, TStartupDrawingHost& host, TStartupDrawing& drawing) {
  TSystemVariables& sys = Sys();
  sys.startMacro = false;
  ClearNameStack();
  drawing.embeddedStartMode = 0;
  drawing.startWordBeside = -1;

  const std::vector<std::string>& args = arguments.args;
  if (host.StartedByAutomation()) {
    StartupTakeDrawing(ReadHandoverDrawingName(), host, drawing);
  } else if (!args.empty()) {
    std::string oem;
    const bool named = StartupArgumentName(args[0], oem);
    if (named && (platform::FileExists(args[0]) || StartupNamesDrawing(oem)))
      StartupTakeDrawing(oem, host, drawing);
    else
      StartupNoDrawing(host, drawing);
  }

  if (args.size() >= 2) {
    // Read first, before anything a macro or the menus put in the buffer.
    PushName(TShortString(platform::Utf8ToOem(args[1])).View());
    sys.startMacro = true;
    UngetKey(kStartMacroKey);
  }
  return StartupJoinOffice(host);
}

}  // namespace kv
