#include <cstdio>

#include "annotation/annotation_services.h"
#include "display/display_services.h"
#include "kavrel_version.h"

int main() {
  kv::InstallDisplayServices();
  kv::InstallAnnotationServices();
  std::printf("%s %s\n", kv::kProgramName, kv::kVersionText);
  return 0;
}
