/*
 * Reads the project settings once, at construction, so later changes to the configuration file do
 * not show in an existing object.
 */
#include "foundation/files/project.h"

#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/text/short_string.h"

namespace kv {
namespace {

bool IsTrue(std::string_view value) {
  std::string upper(value);
  for (char& c : upper) c = UpCaseChar(c);
  return upper == "TRUE";
}

}  // namespace

TProject::TProject() {
  TConfigFile file;
  OpenIniFile(file, ConfigFileName());
  DoNet = IsTrue(file.ReadString("ROOT", "DoNet", ""));
  DoProject = IsTrue(file.ReadString("ROOT", "DoProject", ""));
  CurrentProject = file.ReadString("ROOT", "CurrentProject", "");
  ProjectPath = GetPath(kPathSlotProject) + CurrentProject;
}

}  // namespace kv
