#include "building/info/db_link_launch.h"

#include <fstream>

#include "database/drawing/database_links.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/files/program_launch.h"
#include "platform/files/files.h"

namespace kv {
namespace {

// The configured text of the key that message n names; empty when the key or file is missing.
std::string ConfigText(int n) {
  TShortString text;
  if (ReadConfigString(MessageText(n), text) != 0) return {};
  return text.Str();
}

// The hand-over file in a folder: its name as configured, in the Windows form, found in the system
// form (a name that differs only in case is the same file).
bool WriteHandOver(std::string folder, std::string_view file, std::string_view name) {
  if (folder.empty() || file.empty()) return false;
  if (folder.back() != '\\' && folder.back() != '/') folder += '/';
  std::string path;
  if (platform::ResolvePath(folder + std::string(file), path) != 0) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::string line = HandOverLine(name);
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  out.close();
  return static_cast<bool>(out);
}

bool Start(const std::string& folder, const std::string& program, const std::string& parameters) {
  std::int32_t error = 0;
  return ExecuteWithPaths(folder, program, parameters, error) == 1;
}

// Kinds 8 and 9: every value from the configuration, by the keys that the messages name.
bool StartConfigured(std::string_view name, int workKey, int handOverKey, int programKey, int fileKey,
                     int parametersKey) {
  const std::string work = ReadConfigPath(MessageText(workKey));
  const std::string handOverFolder = ReadConfigPath(MessageText(handOverKey));
  const std::string program = ConfigText(programKey);
  const std::string file = ConfigText(fileKey);
  if (work.empty() || program.empty()) return false;
  if (!WriteHandOver(handOverFolder, file, name)) return false;
  return Start(work, program, ConfigText(parametersKey));
}

}  // namespace

std::string QuoteWindowsArgument(std::string_view text) {
  // Backslashes mean something only before a quote: those are doubled, as are the ones before the
  // closing quote, and every quote of the text is escaped.
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string HandOverLine(std::string_view name) {
  std::string line(name);
  if (line.size() < kHandOverNameWidth) line.append(kHandOverNameWidth - line.size(), ' ');
  return line + "\r\n";
}

bool OpenDbLink(const TDbLink& link) {
  const std::string name = link.table.Str();
  switch (link.type) {
    case kDbLinkKindCommandLine: {
      const std::string program = MessageText(2880);
      if (program.empty()) return false;
      // The name is the drawing's text: quoted, it reaches the program as one argument.
      const std::string mode = link.key.View() == MessageText(2963) ? "E " : "A ";
      return Start(GetPath(29), program, mode + QuoteWindowsArgument(name));
    }
    case kDbLinkKindHandOver: {
      if (!WriteHandOver(GetPath(33), MessageText(2968), name)) return false;
      const std::string program = ConfigText(2917);
      if (program.empty()) return false;
      return Start(GetPath(32), program, ConfigText(2933) + MessageText(2967));
    }
    case kDbLinkKindHandOver8: return StartConfigured(name, 2985, 2986, 2995, 2997, 2996);
    case kDbLinkKindHandOver9: return StartConfigured(name, 2998, 2999, 3003, 3005, 3004);
    default: return false;
  }
}

}  // namespace kv
