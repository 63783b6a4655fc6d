#include <cstdio>

#include "kavrel_version.h"

int main() {
  std::printf("%s %s\n", kv::kProgramName, kv::kVersionText);
  return 0;
}
