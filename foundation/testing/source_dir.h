#pragma once
// The checkout the tests were built from (SourceDir, below the platform for its own tests) and the
// tests that read the sources' rule for build folders.
#include <string>

#include "platform/testing/source_dir.h"

namespace kv::testing {

// Whether a path relative to the checkout lies in a build folder ("build/", "build-release/"), which
// the tests that read the sources skip; the building parts' folder is a source folder.
inline bool IsBuildFolder(const std::string& rel) {
  const std::string top = rel.substr(0, rel.find('/'));
  return top.rfind("build", 0) == 0 && top != "building";
}

}  // namespace kv::testing
