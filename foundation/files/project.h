#pragma once
// The project settings of the device configuration, as the project dialog reads them.
#include <string>

namespace kv {

class TProject {
 public:
  // Reads DoNet, DoProject and CurrentProject of section ROOT of vxad.cfg.
  TProject();

  bool DoNet = false;          // the value is "TRUE" in any case
  bool DoProject = false;      // the value is "TRUE" in any case
  std::string CurrentProject;  // empty when missing
  std::string ProjectPath;     // the project base (path slot 17) and CurrentProject
};

}  // namespace kv
