#include "foundation/files/program_launch.h"

#include <string>

#include "foundation/ports/seams.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/system/process.h"

namespace kv {
namespace {

// The text up to its first zero character, or false when it is longer than a launch text may be.
bool LaunchText(std::string_view text, std::string_view& out) {
  out = text.substr(0, text.find('\0'));
  return out.size() <= static_cast<std::size_t>(kLaunchTextMax);
}

// A stored file or folder name as a name on disk: UTF-8, "/" for "\", no drive letter.
std::string DiskName(std::string_view oem) { return platform::SystemForm(platform::OemToUtf8(oem)); }

// Starts the file; 0 when it runs, else the Windows error code.
int Launch(std::string_view file, std::string_view parameters, std::string_view folder) {
  std::string_view f, p, d;
  if (!LaunchText(file, f) || !LaunchText(parameters, p) || !LaunchText(folder, d))
    return platform::kLaunchNameTooLong;
  return platform::ShellOpen(DiskName(f), platform::SplitWindowsCommandLine(platform::OemToUtf8(p)), DiskName(d));
}

// The console bracket around a start from the text console.
std::int16_t WithConsoleSaved(std::string_view folder, std::string_view file, std::string_view parameters,
                              std::int32_t& error) {
  TShellPort& shell = ShellPort();
  shell.ShowCrtWindow(false);
  shell.PushCrtScreen();
  shell.SaveCrtState();
  const std::int16_t result = ExecuteWithPaths(folder, file, parameters, error);
  shell.RestoreCrtState();
  shell.PopCrtScreen();
  shell.HideCrtWindow();
  return result;
}

}  // namespace

int RunProgram(std::string_view file, std::string_view parameters, std::string_view folder, int /*show*/) {
  const int error = Launch(file, parameters, folder);
  if (error == platform::kLaunchOk) return kShellStarted;
  if (error == platform::kLaunchNoAssociation) return 31;  // the shell's "no association"
  return error <= 32 ? error : 0;
}

std::int16_t ExecuteWithPaths(std::string_view folder, std::string_view file, std::string_view parameters,
                              std::int32_t& error) {
  error = Launch(file, parameters, folder);
  return error == platform::kLaunchOk ? 1 : 0;
}

std::int16_t ExecuteFromConsole(std::string_view folder, std::string_view file, std::string_view parameters,
                                std::int32_t& error) {
  return WithConsoleSaved(folder, file, parameters, error);
}

std::int16_t RunShellDefault() {
  std::int32_t error = 0;
  const std::int16_t result = WithConsoleSaved({}, kTerminalProgram, {}, error);
  if (result != 1) {
    EnginePort().ShowInfoMessage(Msg(2430));
    EnginePort().ShowMessageAndWaitKey(true);
  }
  return result;
}

bool HasWaveOut() { return platform::HasSoundPlaybackDevice(); }

bool PlayWaveFile(std::string_view name) {
  std::string_view text;
  if (!LaunchText(name, text) || text.empty()) return false;
  return platform::PlaySoundFileAsync(DiskName(text));
}

}  // namespace kv
