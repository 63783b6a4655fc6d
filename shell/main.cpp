/*
 * Installs the display services, then prints the program's name and version and exits with 0.
 */
#include <cstdio>

#include "display/display_services.h"
#include "kavrel_version.h"

int main() {
  kv::InstallDisplayServices();
  std::printf("%s %s\n", kv::kProgramName, kv::kVersionText);
  return 0;
}
